#include "page/hoja.h"

#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace velkaro {

namespace {

constexpr double TwipsPerInch = 1440.0;

// A device of dpi dots per inch to measure fonts on.
QImage deviceOf(int dpi) {
    QImage image(1, 1, QImage::Format_ARGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// A device of 1440 dots per inch: fonts measured on it give widths in twips.
const QPaintDevice& twipDevice() {
    static const QImage device = deviceOf(Hoja::MeasuringDpi);
    return device;
}

// The bytes of a font file, read once for every thread that draws with it.
QByteArray fontFileBytes(const QString& path) {
    static std::mutex lock;
    static QHash<QString, QByteArray> files;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = files.constFind(path);
    if (it == files.cend()) {
        QFile file(path);
        it = files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

// The font of a file at a pixel size, as the painter draws glyphs with it: one per file and
// size on each thread (a font engine belongs to the thread that made it). Invalid when the file
// cannot be loaded.
QRawFont drawingFont(const PageFontFile& file, int pixelSize) {
    thread_local QHash<QString, QRawFont> bases;
    thread_local QHash<std::pair<QString, int>, QRawFont> sized;
    const std::pair<QString, int> key(file.path(), pixelSize);
    auto it = sized.constFind(key);
    if (it != sized.cend())
        return *it;
    auto base = bases.constFind(file.path());
    if (base == bases.cend())
        base = bases.insert(
            file.path(), QRawFont(fontFileBytes(file.path()), pixelSize, QFont::PreferNoHinting));
    QRawFont font = *base;
    if (font.isValid() && font.pixelSize() != pixelSize)
        font.setPixelSize(pixelSize);
    // Sizes without end (a zoom through every size) do not keep fonts without end.
    if (sized.size() >= 256)
        sized.clear();
    return *sized.insert(key, font);
}

} // namespace

const QPaintDevice& Hoja::measuringDevice() {
    return twipDevice();
}

bool DrawFileText(QPainter& painter, const QPointF& baseline, QStringView text, const QColor& color,
                  const PageFontFile& file, int pixelSize) {
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster ||
        file.faceIndex() != 0 || pixelSize <= 0 || pixelSize > MaxFilePixelSize)
        return false;
    // Glyphs drawn as big as Qt draws as shapes rather than from its glyph cache (64 pixels, or
    // QT_MAX_CACHED_GLYPH_SIZE) are left to Qt, which places those another way.
    static const int maxCached = [] {
        bool set = false;
        const int size = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE", &set);
        return set ? size : 64;
    }();
    if (double(pixelSize) * pixelSize * std::abs(painter.combinedTransform().determinant()) >=
        double(maxCached) * maxCached)
        return false;
    const qsizetype n = text.size();
    QVarLengthArray<quint32, 64> glyphs(n);
    QVarLengthArray<QPointF, 64> positions(n);
    double x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar::Script script = c.script();
        if (c.isSurrogate() || c == u'\t' ||
            (script != QChar::Script_Common && script != QChar::Script_Latin))
            return false;
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
        const unsigned glyph = file.glyph(c.unicode());
        if (glyph == 0)
            return false;
        glyphs[i] = glyph;
        positions[i] = QPointF(x, 0);
        x += file.advance(glyph, pixelSize);
    }
    const QRawFont font = drawingFont(file, pixelSize);
    if (!font.isValid())
        return false;
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(glyphs.constData(), positions.constData(), int(n));
    painter.setPen(color);
    // The run is placed as Qt places a text it draws: the painter moved to the start, taken to
    // 1/64 of a unit across, so that each glyph lands on the same fraction of a pixel.
    const QTransform world = painter.worldTransform();
    painter.translate(std::round(baseline.x() * 64) / 64, baseline.y());
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.setWorldTransform(world);
    return true;
}

Hoja::Measures::Measures(const QString& name, double points, bool bold, bool italic, int dpi)
    : m_font(makeFont(name, points, bold)), m_dpi(dpi) {
    m_font.setItalic(italic);
    std::fill(std::begin(m_latin1), std::end(m_latin1), std::nan(""));
    m_pixelSize = PagePixelSize(m_font.pointSizeF(), dpi);
    if (m_pixelSize > 0 && m_pixelSize <= MaxFilePixelSize)
        m_file = PageFontFile::find(name, bold, italic);
}

Hoja::Measures::Measures(const QFont& font, int dpi)
    : Measures(font.family(), font.pointSizeF(), font.bold(), font.italic(), dpi) {}

const QFontMetricsF& Hoja::Measures::qtMetrics() {
    if (!m_qt) {
        if (m_dpi == MeasuringDpi) {
            m_qt.emplace(m_font, &twipDevice());
        } else {
            const QImage device = deviceOf(m_dpi);
            m_qt.emplace(m_font, &device);
        }
    }
    return *m_qt;
}

// The characters the file measures: those of the scripts whose font Qt takes from the
// family itself (Latin and the characters common to every script), when the file has them.
bool Hoja::Measures::fromFile(QChar c) const {
    if (!m_file || c.isSurrogate())
        return false;
    const QChar::Script script = c.script();
    return script == QChar::Script_Common || script == QChar::Script_Inherited ||
           script == QChar::Script_Latin;
}

double Hoja::Measures::measured(QChar c) {
    // Qt gives a mark that goes over another character no room of its own.
    if (c.category() == QChar::Mark_NonSpacing)
        return 0;
    if (fromFile(c)) {
        if (const unsigned glyph = m_file->glyph(c.unicode()))
            return m_file->advance(glyph, m_pixelSize);
        // A control character (the mark that ends a value, say), which no font draws: Qt
        // gives it the room of the font's glyph for what is missing.
        if (c.category() == QChar::Other_Control)
            return m_file->advance(0, m_pixelSize);
    }
    return qtMetrics().horizontalAdvance(c);
}

double Hoja::Measures::advance(QChar c) {
    if (c.unicode() < 256) {
        double& advance = m_latin1[c.unicode()];
        if (std::isnan(advance))
            advance = measured(c);
        return advance;
    }
    auto it = m_advances.constFind(c.unicode());
    if (it == m_advances.cend())
        it = m_advances.insert(c.unicode(), measured(c));
    return *it;
}

double Hoja::Measures::advance(QStringView piece) {
    if (piece.size() == 1)
        return advance(piece[0]);
    const char32_t codePoint =
        piece.size() == 2 && piece[0].isHighSurrogate() && piece[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(piece[0], piece[1])
            : 0;
    if (codePoint == 0)
        return qtMetrics().horizontalAdvance(piece.toString());
    auto it = m_advances.constFind(codePoint);
    if (it == m_advances.cend())
        it = m_advances.insert(codePoint, qtMetrics().horizontalAdvance(piece.toString()));
    return *it;
}

double Hoja::Measures::width(QStringView text) {
    double width = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Characters outside the basic plane are a surrogate pair: one code point, one
        // advance, cached like the others.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            width += advance(text.mid(i, 2));
            ++i;
        } else {
            width += advance(c);
        }
    }
    return width;
}

double Hoja::Measures::runWidth(const QString& text) {
    for (const QChar c : text) {
        if (!fromFile(c) || c.script() == QChar::Script_Inherited ||
            c.category() == QChar::Mark_NonSpacing || m_file->glyph(c.unicode()) == 0)
            return qtMetrics().horizontalAdvance(text);
    }
    return width(text);
}

double Hoja::Measures::ascent() {
    return m_file ? m_file->ascent(m_pixelSize) : qtMetrics().ascent();
}

double Hoja::Measures::height() {
    return m_file ? m_file->ascent(m_pixelSize) + m_file->descent(m_pixelSize)
                  : qtMetrics().height();
}

std::shared_ptr<Hoja::Measures> HojaFonts::measures(const QString& name, double points, bool bold) {
    const HojaFontKey key{name, points, bold};
    auto it = m_fonts.constFind(key);
    if (it != m_fonts.cend())
        return *it;
    // Sizes without end (a layout of every size) do not keep fonts without end; a page keeps
    // its current font's.
    if (m_fonts.size() >= 256)
        m_fonts.clear();
    return *m_fonts.insert(key, std::make_shared<Hoja::Measures>(name, points, bold));
}

Hoja::Hoja() = default;
Hoja::~Hoja() = default;

void Hoja::setFonts(std::shared_ptr<HojaFonts> fonts) {
    m_fonts = std::move(fonts);
    m_measures.reset();
}

Hoja::Measures& Hoja::measures() const {
    if (!m_measures) {
        if (!m_fonts)
            m_fonts = std::make_shared<HojaFonts>();
        m_measures = m_fonts->measures(m_fontName, m_fontSize, m_bold);
    }
    return *m_measures;
}

void Hoja::setSize(double width, double height) {
    m_width = width;
    m_height = height;
}

void Hoja::clear() {
    m_items.clear();
    m_x = 0;
    m_y = 0;
}

QFont Hoja::makeFont(const QString& name, double points, bool bold) {
    QFont font(name);
    font.setPointSizeF(points > 0 ? points : 0.01);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

void Hoja::setFontName(const QString& name) {
    if (name != m_fontName) {
        m_fontName = name;
        m_measures.reset();
    }
}

void Hoja::setFontSize(double points) {
    if (points != m_fontSize) {
        m_fontSize = points;
        m_measures.reset();
    }
}

void Hoja::setFontBold(bool bold) {
    if (bold != m_bold) {
        m_bold = bold;
        m_measures.reset();
    }
}

void Hoja::setForeColor(int bgr) {
    m_color = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

double Hoja::textWidth(const QString& text) const {
    return textWidth(QStringView(text));
}

double Hoja::textWidth(QStringView text) const {
    return measures().width(text);
}

double Hoja::lineHeight() const {
    return measures().height();
}

double Hoja::ascent() const {
    return measures().ascent();
}

void Hoja::printLine(const QString& text) {
    if (!text.isEmpty())
        m_items.emplace_back(TextItem{m_x, m_y, text, m_fontName, m_fontSize, m_bold, m_color});
    m_x = 0;
    m_y = static_cast<float>(m_y + lineHeight());
}

void Hoja::drawText(double x, double y, const QString& text, const QColor& color) {
    if (!text.isEmpty())
        m_items.emplace_back(TextItem{static_cast<float>(x), static_cast<float>(y), text,
                                      m_fontName, m_fontSize, m_bold, color});
}

void Hoja::compact(std::size_t spare) {
    if (m_items.capacity() <= m_items.size() + spare)
        return;
    std::vector<Item> tight;
    tight.reserve(m_items.size() + spare);
    std::move(m_items.begin(), m_items.end(), std::back_inserter(tight));
    m_items.swap(tight);
}

void Hoja::paintPicture(const PagePicture& picture, const QRectF& rect) {
    m_items.emplace_back(PictureItem{rect, picture});
}

void Hoja::paintPictureBeneath(const PagePicture& picture, const QRectF& rect) {
    m_items.insert(m_items.begin(), PictureItem{rect, picture});
}

void Hoja::fillRect(const QRectF& rect, const QColor& fill) {
    m_items.emplace_back(RectItem{rect, fill, Qt::transparent, 0});
}

void Hoja::drawRect(const QRectF& rect, const QColor& pen, double penWidth, const QColor& fill) {
    m_items.emplace_back(RectItem{rect, fill, pen, penWidth});
}

void Hoja::replay(QPainter& painter, double scale) const {
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(0, 0, m_width, m_height), Qt::white);
    // Fonts are sized for the painter's device so that, under the twip scale, one point
    // is twenty units as on the measuring device.
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    const double pointScale = TwipsPerInch / (deviceDpi > 0 ? deviceDpi : 96);
    // Text is drawn from its font file where it can be (see DrawFileText).
    std::shared_ptr<const PageFontFile> file;
    const QString* fileName = nullptr;
    bool fileBold = false;
    for (const Item& item : m_items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            if (!fileName || *fileName != t->fontName || fileBold != t->bold) {
                file = PageFontFile::find(t->fontName, t->bold, false);
                fileName = &t->fontName;
                fileBold = t->bold;
            }
            if (file) {
                const int pixelSize = PagePixelSize(t->fontSize * pointScale, deviceDpi);
                if (DrawFileText(painter, QPointF(t->x, t->y + file->ascent(pixelSize)), t->text,
                                 t->color, *file, pixelSize))
                    continue;
            }
            const QFont font = makeFont(t->fontName, t->fontSize * pointScale, t->bold);
            painter.setFont(font);
            painter.setPen(t->color);
            const QFontMetricsF fm(font, painter.device());
            painter.drawText(QPointF(t->x, t->y + fm.ascent()), t->text);
        } else if (const auto* p = std::get_if<PictureItem>(&item)) {
            p->picture.paint(painter, p->rect);
        } else if (const auto* r = std::get_if<RectItem>(&item)) {
            // Fills that touch (a QR code's modules) must not show seams between them.
            painter.setRenderHint(QPainter::Antialiasing, r->penWidth > 0);
            if (r->penWidth > 0)
                painter.setPen(
                    QPen(r->pen, r->penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(r->fill.alpha() > 0 ? QBrush(r->fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r->rect);
            painter.setRenderHint(QPainter::Antialiasing);
        }
    }
    painter.restore();
}

} // namespace velkaro
