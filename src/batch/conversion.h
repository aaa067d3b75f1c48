#pragma once

#include "cfdi/invoicefile.h"
#include "compose/estilo.h"
#include "export/outputfile.h"
#include "verify/verificacion.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velkaro {

class ExportCache;

namespace batch {

// One invoice to convert: a file, or the bytes of an archive's entry.
struct InvoiceSource {
    QString path;     // the file; for an archive's entry, the name it is shown by
    QByteArray bytes; // an archive's entry: its bytes (the file is not read)
    bool inMemory = false;
};

// What one invoice is converted to, and with what.
struct ConversionRequest {
    QString json, pdf, png; // where each output goes; empty: not made. png: see PageImagePaths
    int dpi = 150;          // of the PNG pages
    bool verify = false;    // check the seal on the bytes read (the JSON then carries it)
    QString programFolder;  // where the layout file and its background picture are
    QStringList satFolders; // where the SAT's certificates are, for the stamp's seal
    QString title;          // the PDF's title
    // The user's look for the composed pages (--estilo); default: the pages' own. With a
    // cache its pictures are read once for the thread and what it goes without is not told
    // (the batch tells it once, see CheckEstilo); without one it is told with the warnings.
    Estilo estilo;
    // What the message of a PNG set past MaxImageExportPixels advises (MsgPixelesDeMas).
    QString pixelAdvice;
    // True: the first output not made ends the conversion (one file from the command line);
    // false: the other outputs are still made (a batch).
    bool stopAtFirstFailure = false;
    // The images of a set are made pages 2…N first and page 1 last (see WritePageImages).
    bool firstPageLast = false;
    // Where the notices of the read and the drawing go as they arise (amounts the reader could
    // not take, what the page went on without); null keeps them in readWarnings and warnings.
    std::function<void(const QString&)> notice;
    // Called once the invoice is read (and its seal checked, when asked), whatever the read
    // gave, before any output is made: what the file turned out to be, for a summary of it.
    std::function<void(const cfdi::InvoiceRead&, const std::optional<verify::VerificacionSello>&)>
        onRead;
    // What the thread keeps between its conversions; null for one conversion alone.
    ExportCache* cache = nullptr;
};

// The output sets of an invoice: its JSON, its PDF, its page images.
enum OutputSet { JsonSet = 1, PdfSet = 2, PngSet = 4 };

// Makes the output at path of one set with write. False when it was not made: a PNG set then
// stops there. Whoever converts decides how outputs are written and named (at once, or later
// and together) and what to say when one is not.
using OutputSink = std::function<bool(const QString& path, int set, const OutputWriter& write)>;

// How converting one invoice ended.
struct Conversion {
    enum class Status {
        Unreadable, // not readable, not well-formed XML, or past the size limits
        NotInvoice, // read, but not a stamped invoice this program draws
        NoLayout,   // a 3.2 invoice whose layout file cannot be read: no page was made
        Converted,  // read; its outputs made as the sink said
    } status = Status::Unreadable;
    // Why, for Unreadable ("Error leyendo archivo: no es un XML bien formado (…)"),
    // NotInvoice and NoLayout (FormatoFailureText).
    QString message;
    QString uuid; // the stamp's UUID, when the invoice was read
    // A 3.3/4.0 without its stamp, converted as a draft (its pages marked): why, to tell; else
    // empty.
    QString draft;
    // The checks of its seal, when the request asks for them and the invoice was read.
    std::optional<verify::VerificacionSello> verificacion;
    QStringList readWarnings; // amounts the reader could not take, told first
    QStringList messages;     // outputs the conversion refused, and why
    // Told after the outputs: the 3.2 invoice has more lines than its layout's rows
    // (OverflowMessage); why the document stops short of the invoice's end.
    QString overflow, stopped;
    QStringList warnings; // what the page went on without (a background that cannot be drawn)
    // An output asked for was refused by the conversion itself (its reason in messages): a PNG
    // set past the pixel limit, a document that could not be composed. Outputs the sink did
    // not make are the sink's to count.
    bool failed = false;
};

// Reads the invoice, checks its seal when asked, and makes the outputs asked for through
// output: its JSON, then its pages drawn once for its PDF and its PNG set (pages 2…N first and
// page 1 last, so that a set with its first page is whole). The one conversion of the command
// line, the batch and the window's folder conversion.
Conversion ConvertInvoice(const InvoiceSource& source, const ConversionRequest& request,
                          const OutputSink& output);

} // namespace batch
} // namespace velkaro
