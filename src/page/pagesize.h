#pragma once

namespace velkaro {

// The invoice page at 100 %, in twips (8.21 × 10.73 in), and the scale its pages are drawn
// at: a page's coordinates are twips × ZoomFactor.
inline constexpr double PageWidth = 11827;
inline constexpr double PageHeight = 15456;
inline constexpr int ZoomFactor = 2;

} // namespace velkaro
