#pragma once

#include "page/hoja.h"

#include <QRectF>
#include <QString>

namespace velkaro {

// Draws the two-dimensional code of text (QR, error correction M) as vector squares on the
// page, scaled to the largest square that fits in box (page units) and centred in it, with
// the quiet zone the code needs inside the box. Draws nothing and returns false when the text
// cannot be encoded or the box is empty.
bool DrawQrCode(Hoja& hoja, const QString& text, const QRectF& box);

} // namespace velkaro
