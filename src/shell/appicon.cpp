#include "shell/appicon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velkaro {

QIcon AppIcon() {
    // Drawn here rather than left to Qt's SVG icon plugin, so that the icon never depends on
    // a plugin being found at run time.
    QSvgRenderer drawing(QStringLiteral(":/velkaro/velkaro-xml.svg"));
    QIcon icon;
    if (!drawing.isValid())
        return icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace velkaro
