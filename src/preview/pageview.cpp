#include "preview/pageview.h"

#include <QPaintEvent>
#include <QPainter>

namespace velkaro {

PageView::PageView(const Hoja* page, QWidget* parent) : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("HojaLrg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double PageView::scale() const {
    return m_page && m_page->width() > 0 ? width() / m_page->width() : 0;
}

void PageView::setPage(const Hoja* page) {
    m_page = page;
    const QSize drawn = m_drawnSize;
    m_drawnSize = QSize();
    if (!drawn.isEmpty())
        setZoomSize(drawn);
    else
        update();
}

void PageView::pageChanged() {
    m_drawnSize = QSize();
}

void PageView::offerCopy(const Hoja* page, QImage copy) {
    m_offeredPage = page;
    m_offered = std::move(copy);
}

QImage PageView::drawCopy(const Hoja* page, const QSize& size, qreal ratio) {
    const QSize device(qRound(size.width() * ratio), qRound(size.height() * ratio));
    if (qint64(device.width()) * device.height() > MaxCachedPixels || device.isEmpty())
        return QImage();
    QImage copy(device, QImage::Format_RGB32);
    copy.setDevicePixelRatio(ratio);
    copy.fill(Qt::white);
    if (page) {
        QPainter painter(&copy);
        page->replay(painter, page->width() > 0 ? size.width() / page->width() : 0);
    }
    return copy;
}

void PageView::setZoomSize(const QSize& size) {
    const double ratio = devicePixelRatioF();
    if (size == m_drawnSize && ratio == m_drawnRatio)
        return; // a resize of the window at the same zoom only moves the copy
    m_drawnSize = size;
    m_drawnRatio = ratio;
    resize(size);
    const QSize device(qRound(size.width() * ratio), qRound(size.height() * ratio));
    const bool offered = m_page && m_offeredPage == m_page && !m_offered.isNull() &&
                         m_offered.size() == device && m_offered.devicePixelRatio() == ratio;
    m_cache = offered ? std::move(m_offered) : drawCopy(m_page, size, ratio);
    m_offeredPage = nullptr;
    m_offered = QImage();
    update();
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!m_cache.isNull()) {
        painter.drawImage(event->rect(), m_cache,
                          QRectF(QPointF(event->rect().topLeft()) * m_cache.devicePixelRatio(),
                                 QSizeF(event->rect().size()) * m_cache.devicePixelRatio()));
        return;
    }
    painter.setClipRect(event->rect());
    if (m_page)
        m_page->replay(painter, scale());
    else
        painter.fillRect(event->rect(), Qt::white);
}

} // namespace velkaro
