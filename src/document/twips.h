#pragma once

#include "document/numbers.h"

#include <QtGlobal>
#include <cmath>

namespace velkaro {

// Window and page geometry is in twips (1/1440 inch); a screen pixel at 96 dpi is 15 twips.
inline constexpr double TwipsPerPixel = 15.0;

inline int TwipsToPixels(double twips) {
    return ClampedInteger<int>(std::nearbyint(twips / TwipsPerPixel));
}
inline double PixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

} // namespace velkaro
