#pragma once

#include "page/pagesize.h"

#include <QSizeF>
#include <QString>
#include <optional>

namespace velkaro {

// Where the zoomed page lies in the preview, in twips: its size, its top-left corner
// relative to the visible area, and the two scroll bars (one unit is 10 twips).
struct PageLayout {
    double width = 0;
    double height = 0;
    double left = 0;
    double top = 0;
    int hMax = 0; // negative when the page is narrower than the visible area
    int vMax = 0;
    bool hEnabled = false;
    bool vEnabled = false;
    int hValue = 0; // the bars' positions after centring (negative when centred)
    int vValue = 0;
};

// Zoom percentages the preview takes.
inline constexpr int MinZoom = 1;
inline constexpr int MaxZoom = 1000;

// The zoom percentage a typed text names: a whole number from 1 to 1000, with or without a
// final "%". Anything else names none.
[[nodiscard]] std::optional<int> ParseZoomText(const QString& text);

// The page at percent in a visible area of visibleWidth × visibleHeight twips: sized
// percent × pageWidth / 100 by percent × pageHeight / 100 (the page's twips at 100 %: 118.27 by
// 154.56 a percent for the Letter page), centred where it is smaller than the area, the bars'
// maxima rounded half to even. Empty when percent is outside 1 to 1000 or a maximum leaves
// the 16-bit range.
[[nodiscard]] std::optional<PageLayout> LayoutPage(int percent, double visibleWidth,
                                                   double visibleHeight,
                                                   double pageWidth = PageWidth,
                                                   double pageHeight = PageHeight);

// The page's size at percent, in twips, as LayoutPage sizes it: the size the preview's copy
// of the page has.
[[nodiscard]] QSizeF ZoomedPageSize(int percent, double pageWidth, double pageHeight);

// The percentage that fits the page's width in visibleWidth, rounded half to even ("Escalar").
[[nodiscard]] int FitPercent(double visibleWidth, double pageWidth = PageWidth);

// The same rounded down (a maximised preview, and "Escalar": the page's width never passes
// the visible width, so no bar is left with a few pixels to travel).
[[nodiscard]] int FitPercentDown(double visibleWidth, double pageWidth = PageWidth);

// The percentage, rounded down, at which the whole page (width and height) fits in a visible
// area of visibleWidth × visibleHeight twips ("Página completa"); at least 1.
[[nodiscard]] int FitPagePercent(double visibleWidth, double visibleHeight,
                                 double pageWidth = PageWidth, double pageHeight = PageHeight);

// The zoom Ctrl++ (direction 1) or Ctrl+- (direction -1) goes to from current: the next of
// 10, 25, 50, 75, 100, 125, 150, 175, 200, 300, 400, 500, 750 and 1000 in that direction, or
// current itself past the last one.
[[nodiscard]] int NextZoomStep(int current, int direction);

// The bar position reached by a key, as the preview's keys move it: a step of 100 units down
// or up, to the maximum or to the minimum (0).
enum class ScrollKey { StepUp, StepDown, ToMinimum, ToMaximum };
[[nodiscard]] int ScrollByKey(ScrollKey key, int value, int maximum);

} // namespace velkaro
