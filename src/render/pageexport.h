#pragma once

#include "hoja.h"

#include <QIODevice>
#include <QImage>
#include <QString>

namespace velkaro {

// Writes the page as a one-page US Letter PDF, the invoice page centred on the sheet at its
// printed size; text stays text, with its fonts embedded. False when nothing could be
// written.
bool WritePagePdf(const Hoja& hoja, QIODevice& device, const QString& title);

// The page alone at dpi dots per inch, as its printed size (8.21 × 10.73 in).
QImage RenderPageImage(const Hoja& hoja, int dpi);

} // namespace velkaro
