/*
 * Turns a zoom percentage, the visible area and the page size (all in twips) into where the page
 * lies and what the scroll bars show, with one bar unit equal to 10 twips. LayoutPage sizes the
 * page with ZoomedPageSize, derives each bar's maximum, and centres each side with centre; the
 * fit, step and key functions compute percentages and bar positions on their own. None of them
 * keep state.
 */
#include "preview/zoommath.h"

#include "page/pagesize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace velkaro {

namespace {

constexpr int ScrollStep = 100;

// A bar maximum outside this range makes LayoutPage return nothing.
bool fitsInt16(double v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

// Where a side of the page starts and the bar's value that goes with it (CenterPage).
void centre(double size, double visible, double& start, int& value) {
    start = size >= visible ? 0 : (visible - size) / 2;
    // Example: a side 8000 long in a visible 10005 starts at 1002.5, and floor(100.25) negated
    // gives -100.
    value = -static_cast<int>(std::floor(start / 10));
}

} // namespace

std::optional<int> ParseZoomText(const QString& text) {
    QString t = text;
    if (t.endsWith(u'%'))
        t.chop(1);
    t = t.trimmed();
    // Four characters cover "1000" and keep toInt from overflowing; the digit loop then rejects
    // signs and inner spaces.
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int p = t.toInt();
    if (p < MinZoom || p > MaxZoom)
        return std::nullopt;
    return p;
}

std::optional<PageLayout> LayoutPage(int percent, double visibleWidth, double visibleHeight,
                                     double pageWidth, double pageHeight) {
    if (percent < MinZoom || percent > MaxZoom)
        return std::nullopt;
    PageLayout l;
    const QSizeF size = ZoomedPageSize(percent, pageWidth, pageHeight);
    l.width = size.width();
    l.height = size.height();
    // Example: a Letter page at 100 % (15456 high) in a visible height of 10000 gives 545.6, which
    // rounds to 546.
    const double vMax = std::nearbyint((l.height - visibleHeight) / 10);
    const double hMax = std::nearbyint((l.width - visibleWidth) / 10);
    if (!fitsInt16(vMax) || !fitsInt16(hMax))
        return std::nullopt;
    l.vMax = static_cast<int>(vMax);
    l.hMax = static_cast<int>(hMax);
    l.vEnabled = l.vMax >= 0;
    l.hEnabled = l.hMax >= 0;
    centre(l.width, visibleWidth, l.left, l.hValue);
    centre(l.height, visibleHeight, l.top, l.vValue);
    return l;
}

QSizeF ZoomedPageSize(int percent, double pageWidth, double pageHeight) {
    // The float cast rounds the size to float precision; 50 % of 11827 gives 5913.5.
    return QSizeF(static_cast<float>(percent * (pageWidth / 100)),
                  static_cast<float>(percent * (pageHeight / 100)));
}

int FitPercent(double visibleWidth, double pageWidth) {
    return static_cast<int>(std::nearbyint(visibleWidth * 100 / pageWidth));
}

int FitPercentDown(double visibleWidth, double pageWidth) {
    // The quotient is narrowed to float before rounding down, so 99.99999999 becomes 100.0f and
    // then 100.
    return static_cast<int>(std::floor(static_cast<float>(visibleWidth * 100 / pageWidth)));
}

int FitPagePercent(double visibleWidth, double visibleHeight, double pageWidth, double pageHeight) {
    const double percent =
        std::min(visibleWidth * 100 / pageWidth, visibleHeight * 100 / pageHeight);
    return std::max(MinZoom, static_cast<int>(std::floor(static_cast<float>(percent))));
}

int NextZoomStep(int current, int direction) {
    static constexpr int Steps[] = {10,  25,  50,  75,  100, 125, 150,
                                    175, 200, 300, 400, 500, 750, 1000};
    if (direction > 0) {
        for (int step : Steps)
            if (step > current)
                return step;
    } else {
        // Scans from the top so the largest step below current wins: 110 goes down to 100 and up
        // to 125.
        for (auto it = std::rbegin(Steps); it != std::rend(Steps); ++it)
            if (*it < current)
                return *it;
    }
    return current;
}

int ScrollByKey(ScrollKey key, int value, int maximum) {
    switch (key) {
    case ScrollKey::StepDown:
        // Clamped at maximum: 950 with maximum 1000 gives 1000. StepUp likewise stops at 0.
        return value + std::min(ScrollStep, maximum - value);
    case ScrollKey::StepUp:
        return value - std::min(ScrollStep, value);
    case ScrollKey::ToMaximum:
        return maximum;
    case ScrollKey::ToMinimum:
        return 0;
    }
    return value;
}

} // namespace velkaro
