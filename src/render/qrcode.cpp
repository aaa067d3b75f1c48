#include "qrcode.h"

namespace velkaro {

bool DrawQrCode(Hoja&, const QString&, const QRectF&) {
    return false; // drawn from libqrencode's module matrix (to be written)
}

} // namespace velkaro
