#pragma once

#include "format/textsurface.h"

#include <QString>

namespace velkaro {

// Alignment codes of a field.
enum FieldAlign { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

// Places, measures, cuts and wraps field texts on a page. ClipWidth is the width, in
// twips, to which PrintClipped cuts the next text (0: no cutting); it is shared by the
// whole program and keeps its value between calls.
class FieldPrinter {
public:
    FieldPrinter(TextSurface& page, float& clipWidth) : m_page(page), ClipWidth(clipWidth) {}

    // The X at which a field's text starts between x and rightLimit (0: no limit) for the
    // alignment; sets ClipWidth to the room (0 without a limit).
    double AlignX(double x, double rightLimit, const QString& text, int align);

    // Prints text at the current position, without its first CR LF and cut to ClipWidth,
    // and moves to the next line. An empty text prints nothing and does not move.
    void PrintClipped(const QString& text);

    // How many leading characters of text fit in width twips.
    int FitChars(const QString& text, double width) const;

    // Prints text as up to 11 lines of about equal length between x and rightLimit, from
    // the current Y down, each placed by the alignment. Sets ClipWidth to the room.
    void PrintWrapped(double x, double rightLimit, const QString& text, int align);

    // Lines PrintWrapped prints at most.
    static constexpr int MaxWrappedLines = 11;

private:
    TextSurface& m_page;
    float& ClipWidth;
};

// The text without its first CR LF pair.
QString RemoveFirstCrLf(const QString& text);

} // namespace velkaro
