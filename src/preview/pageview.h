#pragma once

#include "page/hoja.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace velkaro {

// The visible, zoomed copy of one page: the page's display list replayed at the widget's
// size. The copy is kept as an image while it is of a reasonable size, so scrolling only
// moves it; a larger copy is drawn from the display list where it is exposed.
class PageView : public QWidget {
    Q_OBJECT
public:
    // Copies larger than this many device pixels are not kept as an image.
    static constexpr qint64 MaxCachedPixels = 24'000'000;

    // page: the page shown, or null for a blank one.
    explicit PageView(const Hoja* page, QWidget* parent = nullptr);

    // Shows another page (or a blank one, null) at the size the copy has.
    void setPage(const Hoja* page);
    const Hoja* page() const { return m_page; }

    // Sizes the copy (pixels) and draws it again at that size; a copy already drawn at that
    // size is kept.
    void setZoomSize(const QSize& size);
    // The page was drawn again: the next setZoomSize redraws the copy whatever its size.
    void pageChanged();
    // The copy as drawn (a copy offered and still being drawn is waited for).
    bool hasCachedImage() const { return !cachedImage().isNull(); }
    const QImage& cachedImage() const;

    // A copy of page being drawn ahead of time (on another thread, with drawCopy) at device
    // pixels a pixel ratio and device size; take gives it once drawn, waiting for it (a null
    // image when none came). If the next setZoomSize shows that page at that size and ratio,
    // the view takes the copy when it is first painted or asked for, in place of drawing the
    // page; otherwise it waits for the drawing to end (the page's pictures are the other
    // thread's until then) and drops it, as it does before it draws a page again.
    void offerCopy(const Hoja* page, const QSize& device, qreal ratio,
                   std::function<QImage()> take);
    // The copy of page (white where null) at size pixels and ratio device pixels a pixel, as
    // the view draws it; none (a null image) past MaxCachedPixels, which the view draws where
    // exposed instead.
    static QImage drawCopy(const Hoja* page, const QSize& size, qreal ratio);
    // The device pixels of a copy of size pixels at ratio device pixels a pixel.
    static QSize deviceSize(const QSize& size, qreal ratio) {
        return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const; // pixels per twip of the page
    // The copy offered, once drawn, and the offer done with (null when there was none).
    QImage takeOffered() const;
    const Hoja* m_page;
    mutable QImage m_cache;
    QSize m_drawnSize; // the size the copy was last drawn at; empty: none
    double m_drawnRatio = 0;
    // The copy offered (see offerCopy): its page, size and ratio, and how to take it.
    mutable const Hoja* m_offeredPage = nullptr;
    QSize m_offeredSize;
    qreal m_offeredRatio = 0;
    mutable std::function<QImage()> m_take;
    mutable bool m_takeAtPaint = false; // the copy is the offered one, not taken yet
};

} // namespace velkaro
