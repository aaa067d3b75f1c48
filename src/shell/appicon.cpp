#include "shell/appicon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velkaro {

QList<QImage> AppIconImages() {
    // Drawn here rather than left to Qt's SVG icon plugin, so that the icon never depends on
    // a plugin being found at run time.
    QSvgRenderer drawing(QStringLiteral(":/velkaro/velkaro-xml.svg"));
    QList<QImage> images;
    if (!drawing.isValid())
        return images;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        images.append(image);
    }
    return images;
}

QIcon AppIconFrom(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QIcon AppIcon() {
    return AppIconFrom(AppIconImages());
}

std::future<QList<QImage>> DrawAppIconAhead() {
    return std::async(std::launch::async, AppIconImages);
}

} // namespace velkaro
