#include "page/qrcode.h"

#include <QByteArray>
#include <QColor>
#include <algorithm>
#include <memory>
#include <qrencode.h>

namespace velkaro {

namespace {

// The blank margin the code needs around it, in modules, on each side.
constexpr int QuietZone = 4;
// The most bytes a code of level M holds (version 40). A longer text has no code, and the
// encoder would lay out every one of its bits before finding that out.
constexpr qsizetype MaxBytes = 2331;

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

bool DrawQrCode(Hoja& hoja, const QString& text, const QRectF& box) {
    if (box.isEmpty())
        return false;
    // The text's UTF-8 bytes in byte mode, as read back: no upper-casing, no kanji guessing.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > MaxBytes)
        return false;
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
        0, QR_ECLEVEL_M));
    if (!code || code->width <= 0)
        return false;

    const int modules = code->width;
    const double side = std::min(box.width(), box.height());
    const double module = side / (modules + 2 * QuietZone);
    const double left = box.center().x() - module * modules / 2;
    const double top = box.center().y() - module * modules / 2;
    // One rectangle per run of dark modules in a row: bit 0 of each byte is the module.
    for (int y = 0; y < modules; ++y) {
        const unsigned char* row = code->data + static_cast<std::ptrdiff_t>(y) * modules;
        int x = 0;
        while (x < modules) {
            if (!(row[x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < modules && (row[x] & 1))
                ++x;
            // Edges from the module grid, so that neighbouring rows and runs meet exactly.
            hoja.fillRect(QRectF(QPointF(left + start * module, top + y * module),
                                 QPointF(left + x * module, top + (y + 1) * module)),
                          Qt::black);
        }
    }
    return true;
}

} // namespace velkaro
