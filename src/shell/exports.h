#pragma once

#include "page/documento.h"

#include <QString>

namespace velkaro {

// The save dialog's filters of the two exports.
inline const QString PdfFilter = QStringLiteral("PDF (*.pdf)");
inline const QString PngFilter = QStringLiteral("Imagen PNG (*.png)");
// The resolution of the images the window exports.
inline constexpr int ImageExportDpi = 150;

// The file an export of the invoice at invoicePath proposes: the invoice's name with extension
// (given without its dot) in the invoice's folder, as an absolute path.
[[nodiscard]] QString ProposedExportPath(const QString& invoicePath, const QString& extension);

// The message of an output that could not be written: the file, then why.
[[nodiscard]] QString MsgNoSePudoEscribir(const QString& path, const QString& reason);

// The message of an export to path that went: the file written, or, for the images of
// pageImages pages (0 for a PDF), how many and the first and the last.
[[nodiscard]] QString MsgSeGuardo(const QString& path, int pageImages = 0);

// Why the window refuses to export the images of a document of pages pages at dpi: together
// they would make pixels pixels, more than one image export writes.
[[nodiscard]] QString MsgImagenesDemasiadoGrandes(int pages, int dpi, qint64 pixels);

// Writes doc as a PDF file at path, replacing what is there (the save dialog asked about it);
// invoicePath, the invoice shown, names the document and is never written over. Returns the
// message that tells why nothing was written, or an empty text.
[[nodiscard]] QString ExportPdf(const Documento& doc, const QString& path,
                                const QString& invoicePath);

// Why an image export of doc at dpi is refused (its images together would pass
// MaxImageExportPixels), or an empty text when it is not.
[[nodiscard]] QString ImageExportRefusal(const Documento& doc, int dpi);

// Writes doc as PNG images at dpi: one page to path, more to the paths PageImagePaths gives,
// each replaced when there. A document ImageExportRefusal refuses has nothing written; the first
// image that cannot be written stops the export (the pages before it stay written, each one whole).
// Returns the message that tells why, or an empty text.
[[nodiscard]] QString ExportImages(const Documento& doc, const QString& path,
                                   const QString& invoicePath, int dpi = ImageExportDpi);

} // namespace velkaro
