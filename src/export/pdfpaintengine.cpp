/*
 * Turns QPainter drawing into PDF content-stream text, and formats the numbers that text holds.
 * PdfPathRecorder is a paint device sized in page units at 72 dpi, and its Engine records QPainter
 * calls. Each drawn path becomes a bracketed block of colour, line-style and path operators, in
 * device coordinates, appended to one byte array. Anything the stream cannot express clears a
 * single flag instead of being written: raster images, clipping, composition other than
 * source-over, brushes that are not solid or not fully opaque, and bad dash patterns. A caller
 * paints on the recorder, then reads content() and checks supported() before relying on it.
 */
#include "export/pdfpaintengine.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <algorithm>
#include <climits>
#include <cmath>

namespace velkaro {

// Digits are written backwards from the end of text, and the returned pointer is where they begin.
// For example, -2.5 gives -2500 thousandths, a fraction of 500 trimmed to 5, then "2" and "-",
// which reads "-2.5". NaN and infinities become 0.
const char* FormatPdfNumber(char (&text)[32], double v) {
    // Readers take reals within about ±32767 in old versions and ±3.4e38 in new ones; page
    // units stay far inside ten million, so anything past it is a runaway value.
    constexpr double Limit = 1e7;
    if (!std::isfinite(v))
        v = 0;
    v = std::clamp(v, -Limit, Limit);
    // Thousandths, rounded half away from zero, written as integer and fraction.
    long long thousandths = std::llround(v * 1000);
    char* end = text + sizeof text;
    char* p = end;
    const bool negative = thousandths < 0;
    // rest is the magnitude, and the sign is added last.
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(thousandths)
                                       : static_cast<unsigned long long>(thousandths);
    int fraction = static_cast<int>(rest % 1000);
    rest /= 1000;
    if (fraction != 0) {
        int digits = 3;
        // Trailing zeros are dropped with their digits: a fraction of 250 becomes 25 over 2
        // digits, giving ".25". 250 cannot reach 0 here, since fraction is nonzero.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    // A do-while always writes at least one integer digit, so 0.5 comes out as "0.5".
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--p = '-';
    return p;
}

class PdfPathRecorder::Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Only the state that paintPath reads is kept. A clip path or region counts as enabled unless
    // its operation is NoClip, and any enabled clip makes later paths unsupported.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
        if (flags & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        if (flags & (DirtyClipPath | DirtyClipRegion))
            m_clipEnabled = state.clipOperation() != Qt::NoClip;
        if ((flags & DirtyCompositionMode) &&
            state.compositionMode() != QPainter::CompositionMode_SourceOver)
            m_supported = false;
    }

    void drawPath(const QPainterPath& path) override { paintPath(path, true); }

    // A polyline stays open and is stroked only. The other modes close the path and carry their
    // fill rule into the fill operator.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count <= 0)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode) {
            path.closeSubpath();
            path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        }
        paintPath(path, mode != PolylineMode);
    }

    // The pen's brush becomes the fill and the pen is removed. Both are restored afterwards so
    // later paths see the painter's own state.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        // Text the drawing holds beyond its captions goes as outlines filled with the pen.
        QPainterPath path;
        path.addText(p, item.font(), item.text());
        const QPen pen = m_pen;
        const QBrush brush = m_brush;
        m_brush = pen.brush();
        m_pen = Qt::NoPen;
        paintPath(path, true);
        m_pen = pen;
        m_brush = brush;
    }

    // Raster content has no path form, so the recording is marked unsupported.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { m_supported = false; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        m_supported = false;
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {
        m_supported = false;
    }

    QByteArray content;
    bool m_supported = true;

private:
    // The colour a solid brush paints with, or nothing when it paints nothing; anything other
    // than a solid colour at full opacity cannot be written.
    bool solidColor(const QBrush& brush, QColor& color) {
        // NoBrush or a fully transparent colour paints nothing but is still supported. Colour
        // alpha is multiplied by painter opacity: 0.5 at opacity 1 gives 0.5, which is
        // unsupported.
        if (brush.style() == Qt::NoBrush)
            return false;
        if (brush.style() != Qt::SolidPattern) {
            m_supported = false;
            return false;
        }
        color = brush.color();
        const double alpha = color.alphaF() * m_opacity;
        if (alpha <= 0)
            return false;
        if (alpha < 1) {
            m_supported = false;
            return false;
        }
        return true;
    }

    void paintPath(const QPainterPath& path, bool mayFill) {
        // A path under a clip is skipped entirely once the flag is cleared.
        if (m_clipEnabled) {
            m_supported = false;
            return;
        }
        QColor fill;
        QColor stroke;
        const bool filled = mayFill && solidColor(m_brush, fill);
        const bool stroked = m_pen.style() != Qt::NoPen && solidColor(m_pen.brush(), stroke);
        if (!filled && !stroked)
            return;
        // The path is mapped to device coordinates here, so the stream needs no matrix operator.
        // The stroke width is scaled by the square root of the determinant: a uniform scale of 2
        // has determinant 4, which doubles the width.
        const QPainterPath device = m_transform.map(path);
        if (device.isEmpty())
            return;
        // q and Q bracket each path so its colours, width and dash state do not carry over to the
        // next one.
        content += "q\n";
        if (filled)
            AppendPdfColor(content, fill, "rg");
        if (stroked) {
            AppendPdfColor(content, stroke, "RG");
            double width = m_pen.widthF();
            if (!m_pen.isCosmetic())
                width *= std::sqrt(std::abs(m_transform.determinant()));
            AppendPdfNumber(content, width);
            content += " w ";
            content += m_pen.capStyle() == Qt::RoundCap    ? "1 J "
                       : m_pen.capStyle() == Qt::SquareCap ? "2 J "
                                                           : "0 J ";
            content += m_pen.joinStyle() == Qt::RoundJoin   ? "1 j "
                       : m_pen.joinStyle() == Qt::BevelJoin ? "2 j "
                                                            : "0 j ";
            // The miter limit is kept at least 1.
            AppendPdfNumber(content, std::max(1.0, m_pen.miterLimit()));
            content += " M\n";
            if (m_pen.style() != Qt::SolidLine) {
                // A reader takes a dash pattern of lengths that are not negative and not all
                // nothing; any other the drawing cannot say.
                const QList<qreal> pattern = m_pen.dashPattern();
                double total = 0;
                for (const qreal dash : pattern) {
                    if (!(dash >= 0) || !std::isfinite(dash))
                        m_supported = false;
                    total += dash;
                }
                if (!(total > 0))
                    m_supported = false;
                content += '[';
                // Qt dash lengths are in pen widths, so they are multiplied by the width, and a
                // zero-width pen counts as 1. A pattern of 4 2 at width 0.5 is written as 2 1.
                const double unit = width > 0 ? width : 1;
                for (const double dash : pattern) {
                    AppendPdfNumber(content, dash * unit);
                    content += ' ';
                }
                content += "] ";
                AppendPdfNumber(content, m_pen.dashOffset() * unit);
                content += " d\n";
            }
        }
        AppendPdfPath(content, device);
        // The odd-even fill rule selects the starred fill operators.
        const bool evenOdd = device.fillRule() == Qt::OddEvenFill;
        if (filled && stroked)
            content += evenOdd ? "B*\n" : "B\n";
        else if (filled)
            content += evenOdd ? "f*\n" : "f\n";
        else
            content += "S\n";
        content += "Q\n";
    }

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    double m_opacity = 1;
    bool m_clipEnabled = false;
};

PdfPathRecorder::PdfPathRecorder(const QSizeF& size)
    : m_size(size), m_engine(std::make_unique<Engine>()) {}

PdfPathRecorder::~PdfPathRecorder() = default;

QPaintEngine* PdfPathRecorder::paintEngine() const {
    return m_engine.get();
}

const QByteArray& PdfPathRecorder::content() const {
    return m_engine->content;
}

bool PdfPathRecorder::supported() const {
    return m_engine->m_supported;
}

// At 72 dpi one device unit is one point. Sizes are rounded up and kept within 1 to INT_MAX/2: a
// width of 100.2 reports 101, and 72 units report 25.4 mm, rounded up to 26.
int PdfPathRecorder::metric(PaintDeviceMetric metric) const {
    const auto clamp = [](double v) {
        return static_cast<int>(std::clamp(std::ceil(v), 1.0, double(INT_MAX / 2)));
    };
    switch (metric) {
    case PdmWidth:
        return clamp(m_size.width());
    case PdmHeight:
        return clamp(m_size.height());
    case PdmWidthMM:
        return clamp(m_size.width() * 25.4 / 72);
    case PdmHeightMM:
        return clamp(m_size.height() * 25.4 / 72);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    // Metrics not listed above report 0.
    return 0;
}

} // namespace velkaro
