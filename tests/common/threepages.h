#pragma once

#include "page/documento.h"
#include "page/pagesize.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace velkaro::test {

// What page index of ThreePages() says, and where its black band lies (page units).
inline QString ThreePagesText(int index) {
    static const char* const names[] = {"Hoja uno", "Hoja dos", "Hoja tres"};
    return QString::fromLatin1(names[index]);
}
inline QRectF ThreePagesBand(int index) {
    return QRectF(2000, 4000 + index * 9000, 18000, 3000);
}

// A document of three full-size pages told apart by their text and by a black band lower
// down on each next page.
inline Documento ThreePages() {
    Documento doc;
    for (int i = 0; i < 3; ++i) {
        Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
        page.setFontName(QStringLiteral("Arial"));
        page.setFontSize(40);
        page.setCurrentX(2000);
        page.setCurrentY(1200);
        page.printLine(ThreePagesText(i));
        page.fillRect(ThreePagesBand(i), Qt::black);
    }
    return doc;
}

} // namespace velkaro::test
