#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace velkaro {

// The command-line path without one leading and then one trailing double quote.
QString StripCommandLineQuotes(const QString& text);

// Smallest part of a window that must show on a screen, in pixels a side.
inline constexpr int MinVisiblePixels = 100;

// Where the main window opens: the stored placement, kept on a screen. Of the screens'
// available areas (the first is the primary one) it takes the one the window overlaps most
// (the primary one when it overlaps none) and moves the window so that its title bar is on
// it and at least 100 × 100 pixels of it show; a size below 100 pixels becomes 100.
QRect PlaceOnScreen(const QRect& stored, const QList<QRect>& screens);

} // namespace velkaro
