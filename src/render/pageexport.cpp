#include "pageexport.h"

#include "previewdocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace velkaro {

namespace {

constexpr double LetterWidth = 12240;  // 8.5 in, twips
constexpr double LetterHeight = 15840; // 11 in, twips

} // namespace

bool WritePagePdf(const Hoja& hoja, QIODevice& device, const QString& title) {
    QPdfWriter pdf(&device);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(1440); // one unit is one twip
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Velkaro XML"));
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    painter.translate((LetterWidth - PageWidth) / 2, (LetterHeight - PageHeight) / 2);
    hoja.replay(painter, 1.0 / ZoomFactor);
    return painter.end();
}

QImage RenderPageImage(const Hoja& hoja, int dpi) {
    const double pixelsPerTwip = dpi / 1440.0;
    QImage image(qRound(PageWidth * pixelsPerTwip), qRound(PageHeight * pixelsPerTwip),
                 QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    hoja.replay(painter, pixelsPerTwip / ZoomFactor);
    painter.end();
    return image;
}

} // namespace velkaro
