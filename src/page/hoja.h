#pragma once

#include "format/textsurface.h"
#include "page/pagefonts.h"
#include "page/pagepicture.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QPainter;

namespace velkaro {

class HojaFonts;

// The page surface: what is drawn on it is kept as a display list in twips, which can be
// replayed onto any painter (screen image, printer, PDF) at any scale. Text is measured
// with unhinted font metrics at 1440 dots per inch, so one device unit is one twip and a
// text measures the same on every machine with the same fonts.
class Hoja : public TextSurface {
public:
    // One text drawn: its top-left corner at (x, y) in twips, in the font and colour current
    // at the time.
    struct TextItem {
        double x = 0;
        double y = 0;
        QString text;
        QString fontName;
        double fontSize = 0; // points
        bool bold = false;
        QColor color;
    };
    // One picture stretched over a rectangle in twips.
    struct PictureItem {
        QRectF rect;
        PagePicture picture;
    };
    // One rectangle in twips: filled (unless the fill is transparent) and outlined with a pen
    // of penWidth twips (none when 0).
    struct RectItem {
        QRectF rect;
        QColor fill;
        QColor pen;
        double penWidth = 0;
    };
    using Item = std::variant<TextItem, PictureItem, RectItem>;

    Hoja();
    ~Hoja() override;

    // Page size in twips; resizing clears nothing.
    void setSize(double width, double height);
    double width() const { return m_width; }
    double height() const { return m_height; }

    // Empties the page: no items, position (0, 0).
    void clear();

    float currentX() const override { return m_x; }
    float currentY() const override { return m_y; }
    void setCurrentX(float x) override { m_x = x; }
    void setCurrentY(float y) override { m_y = y; }

    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    // The colour as a 0x00BBGGRR number: 192 is red 192.
    void setForeColor(int bgr);
    QString fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    bool fontBold() const { return m_bold; }
    QColor foreColor() const { return m_color; }

    double textWidth(const QString& text) const override;
    double textWidth(QStringView text) const;
    // Height of one line of the current font, in twips.
    double lineHeight() const;
    // Ascent of the current font (top of a line to its baseline), in twips.
    double ascent() const;
    void printLine(const QString& text) override;
    // Draws text with the current font at (x, y) (twips, the top of the line) in color; the
    // current position stays where it was. For pages laid out by coordinates rather than by
    // the current position.
    void drawText(double x, double y, const QString& text, const QColor& color);

    // Paints picture stretched to the rectangle (twips).
    void paintPicture(const PagePicture& picture, const QRectF& rect);
    // The same beneath everything drawn so far (a watermark added once the page is full).
    void paintPictureBeneath(const PagePicture& picture, const QRectF& rect);
    // A rectangle (twips) filled with fill, no outline: boxes, bands, the QR code's modules.
    void fillRect(const QRectF& rect, const QColor& fill);
    // A rectangle (twips) outlined with a pen penWidth twips wide, and filled unless fill is
    // transparent.
    void drawRect(const QRectF& rect, const QColor& pen, double penWidth,
                  const QColor& fill = Qt::transparent);

    const std::vector<Item>& items() const { return m_items; }
    // Gives back the room the list keeps for items to come but spare: for a page whose body
    // is finished.
    void compact(std::size_t spare);

    // Draws the page (white background, then every item in order) with painter, at scale
    // device units per twip, the page's top-left corner at the painter's origin.
    void replay(QPainter& painter, double scale) const;

    // Shares the fonts the page measures with, and what they measured, with other pages (those
    // of a document, or of one thread's many documents); null gives the page fonts of its own.
    // Pages that share them are used on one thread.
    void setFonts(std::shared_ptr<HojaFonts> fonts);

    // The font that measures and draws text: name, size in points and weight, unhinted.
    static QFont makeFont(const QString& name, double points, bool bold);
    // The device of 1440 dots per inch that text is measured on.
    static const QPaintDevice& measuringDevice();

    // A font as the page measures with it, and the advances measured in it so far. Where the
    // font's file can be read directly (see PageFontFile) the measures come from the file;
    // what it lacks (a character another font draws) and what it cannot be read for are
    // measured by Qt's font engine, the same values either way.
    class Measures {
    public:
        // The font name at points (bold, italic) on a device of dpi dots per inch (the
        // measuring device's by default).
        Measures(const QString& name, double points, bool bold, bool italic = false,
                 int dpi = MeasuringDpi);
        // The same for a font made like makeFont's (family, size, weight, slant).
        explicit Measures(const QFont& font, int dpi = MeasuringDpi);
        // The advance of a character of the basic plane; of a surrogate pair given as a
        // string of two.
        double advance(QChar c);
        double advance(QStringView piece);
        // The sum of the characters' advances (kerning is off, hinting too, so a text is as
        // wide as its characters).
        double width(QStringView text);
        // The width of the text as Qt lays it out in one run: the same as width() for text
        // the file measures (Latin and common characters, no ligatures and no kerning), the
        // laid-out width otherwise.
        double runWidth(const QString& text);
        double ascent();
        double height(); // ascent and descent, no leading

        // The font as Qt draws it.
        const QFont& font() const { return m_font; }
        // The file the measures come from; null when Qt's font engine gives them all.
        const std::shared_ptr<const PageFontFile>& file() const { return m_file; }

    private:
        double measured(QChar c);
        bool fromFile(QChar c) const;
        const QFontMetricsF& qtMetrics();

        QFont m_font;
        int m_dpi;
        std::shared_ptr<const PageFontFile> m_file; // null: Qt measures everything
        int m_pixelSize = 0;
        std::optional<QFontMetricsF> m_qt;  // made when first needed
        QHash<char32_t, double> m_advances; // by code point, from 256 on
        double m_latin1[256];               // the first 256 (NaN: not measured yet)
    };
    // The dots per inch of the measuring device.
    static constexpr int MeasuringDpi = 1440;

private:
    Measures& measures() const;

    double m_width = 0;
    double m_height = 0;
    float m_x = 0;
    float m_y = 0;
    QString m_fontName = QStringLiteral("Arial");
    double m_fontSize = 8.25;
    bool m_bold = false;
    QColor m_color = Qt::black;
    std::vector<Item> m_items;
    mutable std::shared_ptr<HojaFonts> m_fonts;
    mutable std::shared_ptr<Measures> m_measures; // of the current font; null until asked
};

// Draws text with its baseline starting at baseline, as a run of the font file's glyphs placed as
// Qt places a text it draws (the start to 1/64 of a unit across, then the file's advances) at
// pixelSize pixels per em (the font's size on the painter's device, before the painter's
// transformation): what Qt's text layout draws for such a text in that font, without the layout's
// shaping and without a font engine matched in Qt's font database for each size. Only on a raster
// device (the screen, a picture: printers and PDF devices lay text out themselves, to embed the
// font their way), for a file that is the first face of its own, and for text the file measures on
// its own (Latin and common characters it has, no marks, no control or format characters, no tabs);
// false, having drawn nothing, otherwise.
bool DrawFileText(QPainter& painter, const QPointF& baseline, QStringView text, const QColor& color,
                  const PageFontFile& file, int pixelSize);

// The fonts pages measure with, by name, size and weight, each with the advances measured in
// it: made once for all the pages that share them.
// A page font as the page names it: its name, size in points and weight.
struct HojaFontKey {
    QString name;
    double points;
    bool bold;
    bool operator==(const HojaFontKey&) const = default;
    friend size_t qHash(const HojaFontKey& k, size_t seed = 0) {
        return qHashMulti(seed, k.name, k.points, k.bold);
    }
};

class HojaFonts {
public:
    std::shared_ptr<Hoja::Measures> measures(const QString& name, double points, bool bold);

private:
    QHash<HojaFontKey, std::shared_ptr<Hoja::Measures>> m_fonts;
};

} // namespace velkaro
