#pragma once

#include "export/outputfile.h"
#include "page/documento.h"
#include "page/hoja.h"

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

namespace velkaro {

class ExportCache;

// Writes the document as a PDF, one sheet per page of the page's paper (US Letter, or A4 for
// a page composed on A4; see PaperOfPage), each page centred on its sheet at its printed size; text
// stays text, with its fonts embedded. False when nothing could be written (an empty document
// included). cache: what one thread's many exports keep from one file to the next (the file is
// complete on its own either way), or null.
bool WriteDocumentPdf(const Documento& doc, QIODevice& device, const QString& title,
                      ExportCache* cache = nullptr);

// The page alone at dpi dots per inch, as its printed size (8.21 × 10.73 in for a Letter
// page, 7.98 × 11.43 in for an A4 one).
QImage RenderPageImage(const Hoja& hoja, int dpi);
// The pixels of one such image of a Letter page.
qint64 PageImagePixels(int dpi);
// The most pixels one image export writes, all pages together: beyond it the export would
// take more than a few seconds, and is refused.
inline constexpr qint64 MaxImageExportPixels = 200'000'000;
// Why an image export is refused: its pages at dpi would make pixels in all, more than
// MaxImageExportPixels; advice says what to do instead.
QString MsgPixelesDeMas(int pages, int dpi, qint64 pixels, const QString& advice);
// What the command line advises then.
inline const QString AdviceLowerDpiOrPdf =
    QStringLiteral("use una resolución menor con --dpi o exporte a PDF con --pdf.");

// Writes image as a PNG file (8-bit RGB, with its resolution), packed for speed: a page is
// mostly white, which any packing shrinks well. False when a write failed.
bool WritePng(const QImage& image, QIODevice& device);

// The pixels of the document's page images at dpi, all pages together.
qint64 DocumentImagePixels(const Documento& doc, int dpi);

// Writes the page images of doc at dpi to the paths PageImagePaths gives for path, each through
// write(path, writer), in page order; with firstPageLast, pages 2…N first and page 1 last, so
// that a set with its first page is whole (a batch's: one left half-way by a failure or an
// interruption is completed by the next run). Stops at the first image write says was not
// written; false then.
bool WritePageImages(const Documento& doc, int dpi, const QString& path,
                     const std::function<bool(const QString&, const OutputWriter&)>& write,
                     bool firstPageLast = false);

// Where the images of a document of pageCount pages go, given the path asked for: the path
// itself for one page; for more, the page number before the extension (factura.png gives
// factura-1.png, factura-2.png, …).
QStringList PageImagePaths(const QString& path, int pageCount);

} // namespace velkaro
