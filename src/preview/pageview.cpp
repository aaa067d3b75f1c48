/*
 * Shows one page zoomed. setZoomSize sizes the widget and either draws an image copy with drawCopy
 * or arranges to take a copy offered through offerCopy. paintEvent copies the exposed part of that
 * image or, with none, replays the page there. m_drawnSize and m_drawnRatio record what the copy
 * was drawn at; setPage and pageChanged clear them so the next setZoomSize draws again.
 */
#include "preview/pageview.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace velkaro {

PageView::PageView(const Hoja* page, QWidget* parent) : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("HojaLrg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double PageView::scale() const {
    // 0 with no page or a page of zero width, rather than dividing by zero.
    return m_page && m_page->width() > 0 ? width() / m_page->width() : 0;
}

void PageView::setPage(const Hoja* page) {
    m_page = page;
    // Cleared before setZoomSize so its same-size shortcut does not keep the old page's copy.
    const QSize drawn = m_drawnSize;
    m_drawnSize = QSize();
    if (!drawn.isEmpty())
        setZoomSize(drawn);
    else
        update();
}

void PageView::pageChanged() {
    m_drawnSize = QSize();
    if (m_takeAtPaint) {
        m_takeAtPaint = false;
        takeOffered(); // the copy shows the page as it was
        m_cache = QImage();
    }
}

void PageView::offerCopy(const Hoja* page, const QSize& device, qreal ratio,
                         std::function<QImage()> take) {
    takeOffered();
    m_offeredPage = page;
    m_offeredSize = device;
    m_offeredRatio = ratio;
    m_take = std::move(take);
}

QImage PageView::takeOffered() const {
    m_offeredPage = nullptr;
    // Exchanged out first, so the take function runs at most once.
    const std::function<QImage()> take = std::exchange(m_take, nullptr);
    return take ? take() : QImage();
}

const QImage& PageView::cachedImage() const {
    if (m_takeAtPaint) {
        m_takeAtPaint = false;
        QImage copy = takeOffered();
        // Kept only if it matches what setZoomSize asked for: 1000×1400 pixels at ratio 1.5 needs
        // 1500×2100 device pixels at 1.5; anything else is drawn here.
        m_cache = !copy.isNull() && copy.size() == deviceSize(m_drawnSize, m_drawnRatio) &&
                          copy.devicePixelRatio() == m_drawnRatio
                      ? std::move(copy)
                      : drawCopy(m_page, m_drawnSize, m_drawnRatio);
    }
    return m_cache;
}

QImage PageView::drawCopy(const Hoja* page, const QSize& size, qreal ratio) {
    const QSize device = deviceSize(size, ratio);
    // 5000×6000 device pixels is 30,000,000, over MaxCachedPixels, so no image is kept and
    // paintEvent replays the page where exposed.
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
    const QSize device = deviceSize(size, ratio);
    m_takeAtPaint = m_take && m_page && m_offeredPage == m_page && m_offeredSize == device &&
                    m_offeredRatio == ratio;
    if (m_takeAtPaint) {
        // Taken at the first paint: the window goes on meanwhile.
        m_cache = QImage();
    } else {
        // The drawing elsewhere is waited for and dropped before this page is drawn here.
        takeOffered();
        m_cache = drawCopy(m_page, size, ratio);
    }
    update();
}

void PageView::paintEvent(QPaintEvent* event) {
    cachedImage(); // the copy offered, when it is the one shown
    QPainter painter(this);
    if (!m_cache.isNull()) {
        // The cache is in device pixels, so the exposed rectangle is scaled by its ratio to pick
        // the source.
        painter.drawImage(event->rect(), m_cache,
                          QRectF(QPointF(event->rect().topLeft()) * m_cache.devicePixelRatio(),
                                 QSizeF(event->rect().size()) * m_cache.devicePixelRatio()));
        return;
    }
    // Drawn here: a copy still being drawn elsewhere is waited for first.
    takeOffered();
    painter.setClipRect(event->rect());
    if (m_page)
        m_page->replay(painter, scale());
    else
        painter.fillRect(event->rect(), Qt::white);
}

} // namespace velkaro
