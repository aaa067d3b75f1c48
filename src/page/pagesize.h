#pragma once

namespace velkaro {

// The invoice page at 100 %, in twips (8.21 × 10.73 in), and the scale its pages are drawn
// at: a page's coordinates are twips × ZoomFactor.
inline constexpr double PageWidth = 11827;
inline constexpr double PageHeight = 15456;
inline constexpr int ZoomFactor = 2;

// A paper the pages are printed on: the sheet, and the page drawn centred on it (twips at
// 100 %). The page is the sheet less the same border on every paper, the one the Letter page
// has always left (206.5 twips at each side, 192 at the top and the foot).
struct Paper {
    double sheetWidth;
    double sheetHeight;
    constexpr double pageWidth() const { return sheetWidth - (12240 - PageWidth); }
    constexpr double pageHeight() const { return sheetHeight - (15840 - PageHeight); }
};

inline constexpr Paper LetterPaper{12240, 15840}; // 8.5 × 11 in
inline constexpr Paper A4Paper{11906, 16838};     // 210 × 297 mm
static_assert(LetterPaper.pageWidth() == PageWidth && LetterPaper.pageHeight() == PageHeight);

// The paper a page of width × height page units (twips × ZoomFactor) is printed on: A4 for an
// A4 page, Letter for any other.
constexpr const Paper& PaperOfPage(double width, double height) {
    return width == A4Paper.pageWidth() * ZoomFactor && height == A4Paper.pageHeight() * ZoomFactor
               ? A4Paper
               : LetterPaper;
}

} // namespace velkaro
