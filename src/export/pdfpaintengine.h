#pragma once

#include <QByteArray>
#include <QColor>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <cstddef>
#include <initializer_list>
#include <memory>

namespace velkaro {

// A paint device that writes what is painted on it as PDF path operators: fills and strokes
// of paths, polygons, rectangles and lines in solid colours, in the device's own units with y
// growing downwards (the units of a form whose box is (0, 0, size)). Text is written as its
// outlines. What a PDF path cannot say this way (pictures, gradients, patterns, clipping,
// translucency, other composition modes) is not written: supported() turns false, and the
// caller draws the whole thing some other way.
class PdfPathRecorder : public QPaintDevice {
public:
    explicit PdfPathRecorder(const QSizeF& size);
    ~PdfPathRecorder() override;

    QPaintEngine* paintEngine() const override;
    // The operators written so far.
    const QByteArray& content() const;
    // False once something was painted that the operators do not show.
    bool supported() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSizeF m_size;
    std::unique_ptr<Engine> m_engine;
};

// Writes v as a PDF number into text (at most three decimals, no trailing zeros, no
// exponent; values beyond what readers accept are clamped) and returns where it starts; it
// ends at the end of text.
const char* FormatPdfNumber(char (&text)[32], double v);

// Appends v to out as a PDF number.
template <class Bytes> void AppendPdfNumber(Bytes& out, double v) {
    char text[32];
    const char* start = FormatPdfNumber(text, v);
    out.append(start, static_cast<std::size_t>(text + sizeof text - start));
}

// Appends numbers separated by spaces.
template <class Bytes> void AppendPdfNumbers(Bytes& out, std::initializer_list<double> values) {
    bool first = true;
    for (const double v : values) {
        if (!first)
            out += ' ';
        first = false;
        AppendPdfNumber(out, v);
    }
}

// Appends a colour's red, green and blue and the operator that sets it ("rg" to fill,
// "RG" to stroke), ending the line.
template <class Bytes> void AppendPdfColor(Bytes& out, const QColor& color, const char* op) {
    AppendPdfNumbers(out, {color.redF(), color.greenF(), color.blueF()});
    out += ' ';
    out += op;
    out += '\n';
}

// Appends a rectangle and the operator that paints it ("f" to fill, "S" to outline).
template <class Bytes> void AppendPdfRect(Bytes& out, const QRectF& rect, const char* op) {
    AppendPdfNumbers(out, {rect.x(), rect.y(), rect.width(), rect.height()});
    out += " re ";
    out += op;
    out += '\n';
}

// Appends the path's construction operators (moves, lines, curves), one element a line; the
// caller appends the operator that paints it.
template <class Bytes> void AppendPdfPath(Bytes& out, const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || e.isLineTo()) {
            AppendPdfNumbers(out, {e.x, e.y});
            out += e.isMoveTo() ? " m\n" : " l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            AppendPdfNumbers(out, {e.x, e.y, c2.x, c2.y, to.x, to.y});
            out += " c\n";
            i += 2;
        }
    }
}

} // namespace velkaro
