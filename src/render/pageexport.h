#pragma once

#include "documento.h"
#include "hoja.h"

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

namespace velkaro {

// Writes the document as a US Letter PDF, one sheet per page, each invoice page centred on
// its sheet at its printed size; text stays text, with its fonts embedded. False when nothing
// could be written (an empty document included).
bool WriteDocumentPdf(const Documento& doc, QIODevice& device, const QString& title);

// The page alone at dpi dots per inch, as its printed size (8.21 × 10.73 in).
QImage RenderPageImage(const Hoja& hoja, int dpi);

// Where the images of a document of pageCount pages go, given the path asked for: the path
// itself for one page; for more, the page number before the extension (factura.png gives
// factura-1.png, factura-2.png, …).
QStringList PageImagePaths(const QString& path, int pageCount);

} // namespace velkaro
