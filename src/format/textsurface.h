#pragma once

#include <QString>

namespace velkaro {

// What the field primitives need of a page: a current position in twips, the width of a
// text in the current font, and text output that moves to the left edge of the next line.
class TextSurface {
public:
    virtual ~TextSurface() = default;

    virtual float currentX() const = 0;
    virtual float currentY() const = 0;
    virtual void setCurrentX(float x) = 0;
    virtual void setCurrentY(float y) = 0;

    // Width of text in the current font, in twips.
    virtual double textWidth(const QString& text) const = 0;

    // Draws text with its top-left corner at the current position, then moves the position
    // to x 0 and one line of the current font lower.
    virtual void printLine(const QString& text) = 0;
};

} // namespace velkaro
