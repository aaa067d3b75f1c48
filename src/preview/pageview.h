#pragma once

#include "page/hoja.h"

#include <QImage>
#include <QWidget>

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
    bool hasCachedImage() const { return !m_cache.isNull(); }
    const QImage& cachedImage() const { return m_cache; }

    // A copy of page drawn already (ahead of time, on another thread) with drawCopy: the next
    // setZoomSize shows it in place of drawing the page again, if it is then showing that page
    // at the copy's size and device pixel ratio. Any other copy is dropped there.
    void offerCopy(const Hoja* page, QImage copy);
    // The copy of page (white where null) at size pixels and ratio device pixels a pixel, as
    // the view draws it; none (a null image) past MaxCachedPixels, which the view draws where
    // exposed instead.
    static QImage drawCopy(const Hoja* page, const QSize& size, qreal ratio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const; // pixels per twip of the page
    const Hoja* m_page;
    QImage m_cache;
    QSize m_drawnSize; // the size the copy was last drawn at; empty: none
    double m_drawnRatio = 0;
    const Hoja* m_offeredPage = nullptr; // the page of m_offered, see offerCopy
    QImage m_offered;
};

} // namespace velkaro
