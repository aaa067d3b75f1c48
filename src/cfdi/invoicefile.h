#pragma once

#include "cfdi/invoice.h"

#include <QString>
#include <optional>

namespace velkaro::cfdi {

// What kind of document a file holds, told from its root element.
enum class DocumentKind {
    Cfdi32,      // cfd/3 with a version other than 3.3: the CFDI 3.2 record and its reader
    Cfdi33,      // cfd/3 with Version="3.3"
    Cfdi40,      // cfd/4
    Retenciones, // a CFDI de Retenciones e información de pagos (1.0 or 2.0)
    Cfd2,        // a CFD 2.x (before stamps existed)
    Other,       // anything else
};

// How reading an invoice file ended.
enum class InvoiceOutcome {
    LoadFailed, // not readable, or not well-formed XML
    TooLarge,   // past the size limits below
    NotInvoice, // well-formed, but no invoice this program reads (a CFD 2.x, other roots)
    NotStamped, // a 3.2 invoice without the fiscal stamp
    Draft,      // a 3.3, 4.0 or Retenciones without the fiscal stamp: read, and shown marked as a
                // draft
    Read,       // a stamped invoice
};

// The limits of one read. No invoice comes near them (a 4.0 of 20,000 concepts with their
// taxes is 11 MB and 120,000 nodes); they bound the time and memory one file can take, in
// every mode, to a few seconds and a few hundred megabytes.
inline constexpr qint64 MaxInvoiceFileBytes = 16LL * 1024 * 1024;
inline constexpr qsizetype MaxInvoiceNodes = 150000;

struct InvoiceRead {
    InvoiceOutcome outcome = InvoiceOutcome::LoadFailed;
    DocumentKind kind = DocumentKind::Other;
    QString message; // what to tell the user, for every outcome but Read
    // Why a file could not be loaded, in the XML parser's words ("line 3, column 7: ..."),
    // for LoadFailed.
    QString parserError;
    QString xmlText; // the side panel's texts; empty when the file could not be read
    QString dataText;
    // The invoice read: a 3.2 that was Read, a 3.3, 4.0 or Retenciones read into its model
    // (stamped or not).
    std::optional<Invoice> invoice;
};

// The messages of a read, exactly as the user sees them.
QString MsgDemasiadoGrande(qint64 bytes); // bytes < 0: a file read up to the limit and past it
QString MsgDemasiadosNodos();
QString MsgCfd2(const QString& version);
QString MsgOtraRaiz(const QString& rootName, const QString& namespaceUri);
// Why a 3.3/4.0 or a Retenciones without its stamp is shown as a draft (the window's status
// line, the command line's warning, the batch's note); version is "4.0" or "de Retenciones 2.0".
QString MsgSinTimbre(const QString& version);

// An amount of the file that is not a number the program can hold: where, and its text (cut
// when long).
QString MsgImporteIlegible(const ImporteIlegible& importe);

// Why the file at path cannot be read, in the user's words ("no existe", "es una carpeta",
// "no se puede leer: permiso denegado", "está vacío"), asked before the parser; empty when it
// can be read.
QString UnreadableReason(const QString& path);
// The parser's reason for a LoadFailed read in the user's words (XmlErrorReason): "no es un
// XML bien formado (línea 3, columna 8)", with the particular reason where there is one, or
// "no es un documento XML" when the parser found no element at all.
QString ParserReason(const QString& parserError);
// Why the file at path gave LoadFailed: what is wrong with the file, else what the parser said.
QString LoadFailureReason(const QString& path, const QString& parserError);

// Reads the file at path: a 3.2 invoice into its record, a 3.3 or 4.0 into the model; any
// other document gets a message that says what it is.
// The side panel's texts are built only where they are shown (the window); the exports ask
// for none, which saves the time and memory of a second copy of the document as text.
// With bytes, the file's bytes as read are kept there (to check the seal on the same bytes
// without reading the file again).
enum class PanelTexts { Build, Skip };
InvoiceRead ReadInvoiceFile(const QString& path, PanelTexts panel = PanelTexts::Build,
                            QByteArray* bytes = nullptr);
// The same for a file already in memory (an entry of a zip archive, say).
InvoiceRead ReadInvoiceBytes(const QByteArray& bytes, PanelTexts panel = PanelTexts::Build);

} // namespace velkaro::cfdi
