/*
 * Tests Hoja, a page that measures text in twips, records printed text and pictures as items, and
 * replays them onto any QPainter at a chosen scale. The widths are checked against the faces'
 * design advances and against Qt's layout of a whole string. printLine is shown to capture the
 * font and colour current when it is called, and replay is shown to put pictures and text in their
 * boxes on a white page. Text drawn from a font file must match Qt's own drawing pixel for pixel.
 * PagePicture loading must refuse broken files, and plain SVG texts become captions painted as
 * text.
 */
#include "page/hoja.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QtMath>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// Widths from the faces' design advances: an Arial digit is 1139/2048 em, every Courier New
// character 1229/2048 em; one point is 20 twips.
TEST(Hoja, MeasuresTextInTwipsAsTheFacesAreDesigned) {
    // A worked case: ten Arial digits at 10 pt are 10 × 1139/2048 em × 200 twips ≈ 1112.3 twips.
    // At 16.5 pt an em is 330 twips. The tolerance is 0.5% of the design width.
    const struct {
        const char* font;
        bool bold;
        double points;
        const char* text;
        double designWidth;
    } cases[] = {
        {"Arial", false, 10, "0123456789", 10 * 1139.0 / 2048 * 200},
        {"Arial", true, 10, "0123456789", 10 * 1139.0 / 2048 * 200},
        {"Arial", false, 16.5, "2024", 4 * 1139.0 / 2048 * 330},
        {"Courier New", true, 10, "ABCDEFGHIJ", 10 * 1229.0 / 2048 * 200},
        {"Courier New", false, 7, "A-123 x", 7 * 1229.0 / 2048 * 140},
    };
    Hoja page;
    for (const auto& c : cases) {
        page.setFontName(QLatin1String(c.font));
        page.setFontBold(c.bold);
        page.setFontSize(c.points);
        const double w = page.textWidth(QLatin1String(c.text));
        EXPECT_NEAR(w, c.designWidth, c.designWidth * 0.005) << c.font << " " << c.text;
    }
    // An empty text measures zero.
    EXPECT_EQ(page.textWidth(QString()), 0);

    // A text measures as the face lays it out as a whole.
    page.setFontName(QStringLiteral("Arial"));
    page.setFontBold(false);
    page.setFontSize(9);
    const QString text = QString::fromUtf8("Régimen fiscal: Ñandú, 1,234.50 — \xF0\x9F\x99\x82 ok");
    // 1440 / 0.0254 dots per metre is 1440 dpi, so one device unit is one twip and Qt's advance is
    // directly comparable with textWidth.
    QImage twipDevice(1, 1, QImage::Format_RGB32);
    twipDevice.setDotsPerMeterX(qRound(1440 / 0.0254));
    twipDevice.setDotsPerMeterY(qRound(1440 / 0.0254));
    const QFontMetricsF whole(Hoja::makeFont(QStringLiteral("Arial"), 9, false), &twipDevice);
    // The whole string is measured at once, including characters beyond Latin and an em dash,
    // within 0.1%.
    EXPECT_NEAR(page.textWidth(text), whole.horizontalAdvance(text),
                whole.horizontalAdvance(text) * 0.001);
}

TEST(Hoja, FontNamesResolveToMetricCompatibleFaces) {
    for (const char* name : {"Arial", "Courier New"}) {
        // QFontInfo reports the face the system actually picked. Either the named face or a
        // Liberation substitute passes.
        const QString family = QFontInfo(Hoja::makeFont(QLatin1String(name), 10, false)).family();
        EXPECT_TRUE(family.contains(QLatin1String("Liberation")) || family == QLatin1String(name))
            << name << " resolved to " << family.toStdString();
    }
}

TEST(Hoja, PrintLineRecordsTheTextAndMovesToTheNextLine) {
    Hoja page;
    page.setFontName(QStringLiteral("Arial"));
    page.setFontSize(10);
    // 986895 is 0x0F0F0F, which gives the recorded QColor(15,15,15). Later, 192 reads as red 192,
    // green 0 and blue 0, so the low byte is red.
    page.setForeColor(986895);
    page.setCurrentX(500);
    page.setCurrentY(1000);
    page.printLine(QStringLiteral("Hola"));
    const double line = page.lineHeight();
    // (1854+434)/2048 × 200 ≈ 223.4 twips for 10 pt Arial.
    EXPECT_NEAR(line, (1854.0 + 434.0) / 2048 * 200, 5); // ascent and descent of the face
    EXPECT_EQ(page.currentX(), 0);
    EXPECT_NEAR(page.currentY(), 1000 + line, 0.01);
    page.setFontName(QStringLiteral("Courier New"));
    page.setFontBold(true);
    page.setForeColor(192);
    page.printLine(QString()); // an empty text draws nothing but still moves
    // The empty line moves down by the new line height of bold Courier New, not by Arial's.
    EXPECT_NEAR(page.currentY(), 1000 + line + page.lineHeight(), 0.01);
    ASSERT_EQ(page.items().size(), 1u);
    // The single item keeps Arial, not bold, and the first colour, although the font and colour
    // changed after it was printed.
    const auto& t = std::get<Hoja::TextItem>(page.items()[0]);
    EXPECT_EQ(t.text, u"Hola");
    EXPECT_EQ(t.x, 500);
    EXPECT_EQ(t.y, 1000);
    EXPECT_EQ(t.fontName, u"Arial");
    EXPECT_EQ(t.fontSize, 10);
    EXPECT_FALSE(t.bold);
    EXPECT_EQ(t.color, QColor(15, 15, 15));
    EXPECT_EQ(page.foreColor(), QColor(192, 0, 0));
}

// A pixel counts as dark when its grey value is below 128.
bool isDark(QRgb c) {
    return qGray(c) < 128;
}

// QRect's right() and bottom() are inclusive, so every pixel of the area is counted.
int darkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += isDark(image.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(Hoja, ReplayDrawsTextAndPicturesAtAnyScale) {
    Hoja page;
    page.setSize(4000, 2000);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Items are recorded in call order: the red raster, then the SVG, then the text, which is why
    // items()[1] is the SVG.
    page.paintPicture(PagePicture::fromImage(red), QRectF(0, 0, 1000, 1000));
    page.paintPicture(*PagePicture::fromSvg("<svg xmlns='http://www.w3.org/2000/svg' width='10' "
                                            "height='10'><rect width='10' height='10' "
                                            "fill='#0000ff'/></svg>"),
                      QRectF(3000, 1000, 1000, 1000));
    page.setFontName(QStringLiteral("Arial"));
    page.setFontSize(20);
    page.setForeColor(0);
    page.setCurrentX(1200);
    page.setCurrentY(1200);
    const double width = page.textWidth(QStringLiteral("MMMM"));
    page.printLine(QStringLiteral("MMMM"));
    EXPECT_TRUE(std::get<Hoja::PictureItem>(page.items()[1]).picture.isSvg());

    for (const double scale : {0.1, 0.25}) {
        QImage image(qRound(4000 * scale), qRound(2000 * scale), QImage::Format_RGB32);
        // The image starts grey, so reading white at (2500, 200) shows replay painted the page
        // itself white.
        image.fill(Qt::gray);
        QPainter painter(&image);
        page.replay(painter, scale);
        painter.end();
        auto at = [&](double x, double y) {
            return image.pixelColor(qRound(x * scale), qRound(y * scale));
        };
        EXPECT_EQ(at(500, 500), QColor(Qt::red)) << scale;
        EXPECT_EQ(at(3500, 1500), QColor(Qt::blue)) << scale;
        EXPECT_EQ(at(2500, 200), QColor(Qt::white)) << scale; // the page is white
        // The text lies inside its measured box and nowhere else.
        const QRect box(qRound(1200 * scale), qRound(1200 * scale), qRound(width * scale),
                        qRound(page.lineHeight() * scale));
        // More than a tenth of the measured box must be dark. A strip starting 100 twips past the
        // box's right edge and 300 wide must have no dark pixel.
        EXPECT_GT(darkPixels(image, box), box.width() * box.height() / 10) << scale;
        const QRect right(box.right() + qRound(100 * scale), box.top(), qRound(300 * scale),
                          box.height());
        EXPECT_EQ(darkPixels(image, right), 0) << scale;
    }
}

// Text drawn on a picture from its font file looks exactly as Qt lays the same text out and
// draws it (the way printers still draw it): every pixel the same, at the preview's scales and
// at an export's, for plain and bold text, for text the file does not draw on its own
// (drawn by Qt), and after a text of another size.
TEST(Hoja, TextDrawnFromTheFontFileIsWhatQtDraws) {
    Hoja page;
    page.setSize(9000, 3000);
    page.setFontName(QStringLiteral("Arial"));
    page.setForeColor(0x734f1d);
    const struct {
        double points;
        bool bold;
        const char* text;
    } lines[] = {
        {8.25, false, "Certificación fiscal: Ñandú, Mérida, Yucatán (fi fl ffi) 1,234.56 $"},
        {7, true, "TOTAL IMPORTE CON LETRA: OCHO MIL CIENTO TREINTA Y SEIS PESOS 07/100 M.N."},
        {10.5, false, "AV. JUÁREZ #1042 – «Colonia» ¿qué? ¡sí! ü ç ß ø 0123456789"},
        {6, false, "L+N8YCaAeLtSLm+V1Qe54eEuWYoGVu4t5uctC/3ld+kFZg=="},
        {9, false, "漢字 and Ελληνικά e\u0301"},
    };
    double y = 100;
    for (const auto& line : lines) {
        page.setFontSize(line.points);
        page.setFontBold(line.bold);
        page.drawText(137.3, y, QString::fromUtf8(line.text), page.foreColor());
        y += 500;
    }
    // The scales are 96, 144 and 200 dots per inch expressed per twip. At 96/1440 the page is 600
    // × 200 pixels.
    for (const double scale : {96.0 / 1440, 1.5 * 96 / 1440, 200.0 / 1440}) {
        const QSize size(qCeil(9000 * scale), qCeil(3000 * scale));
        QImage drawn(size, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        page.replay(painter, scale);
        painter.end();

        QImage laidOut(size, QImage::Format_RGB32);
        laidOut.fill(Qt::white);
        painter.begin(&laidOut);
        // Scaling by twips-per-pixel makes one painter unit a twip.
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A point size multiplied by 1440 over the image's dpi yields a pixel size of points × 20,
        // so the font's em is measured in twips in the scaled painter.
        const double pointScale = 1440.0 / laidOut.logicalDpiY();
        for (const Hoja::Item& item : page.items()) {
            const auto& t = std::get<Hoja::TextItem>(item);
            const QFont font = Hoja::makeFont(t.fontName, t.fontSize * pointScale, t.bold);
            painter.setFont(font);
            painter.setPen(t.color);
            // Items record the top of the line, so the baseline is y plus the ascent measured on
            // the same image.
            painter.drawText(QPointF(t.x, t.y + QFontMetricsF(font, &laidOut).ascent()), t.text);
        }
        painter.end();
        // Requiring over 1000 dark pixels keeps two blank images from passing the equality check.
        EXPECT_GT(darkPixels(drawn, drawn.rect()), 1000) << scale;
        EXPECT_TRUE(drawn == laidOut) << scale;
    }
}

TEST(Hoja, LoadsPicturesAndRefusesWhatIsNone) {
    QTemporaryDir dir;
    // Writes raw bytes under a name in the temporary folder and returns the full path.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QImage png(3, 2, QImage::Format_RGB32);
    png.fill(Qt::green);
    const QString pngPath = dir.filePath(QStringLiteral("fondo.png"));
    ASSERT_TRUE(png.save(pngPath));
    const auto raster = PagePicture::load(pngPath);
    ASSERT_TRUE(raster.has_value());
    EXPECT_FALSE(raster->isSvg());
    EXPECT_EQ(raster->image().size(), QSize(3, 2));

    const auto svg = PagePicture::load(
        write("fondo.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>"));
    ASSERT_TRUE(svg.has_value());
    EXPECT_TRUE(svg->isSvg());

    // Refused: a missing file, a directory, a PNG header followed by junk, and an unclosed SVG.
    // Each gives an empty optional.
    EXPECT_FALSE(PagePicture::load(dir.filePath(QStringLiteral("no-existe.png"))));
    EXPECT_FALSE(PagePicture::load(dir.path()));
    EXPECT_FALSE(PagePicture::load(write("roto.png", "\x89PNG\r\n basura")));
    EXPECT_FALSE(PagePicture::load(write("roto.svg", "<svg><rect")));
}

TEST(Hoja, PlainSvgTextsArePaintedAsText) {
    const auto picture = PagePicture::fromSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2000 1000' font-family='Arial'>"
        "<rect x='0' y='0' width='2000' height='1000' fill='#ffffff'/>"
        "<text x='1000' y='400' font-size='200' fill='#000000' text-anchor='middle' "
        "font-weight='bold'>  TOTAL\n </text>"
        "<text x='100' y='900' font-size='100' transform='rotate(5)'>girado</text>"
        "<g><text x='100' y='700' font-size='100'>en grupo</text></g></svg>");
    ASSERT_TRUE(picture.has_value());
    // Only the top-level text with no transform becomes a caption. The rotated text and the one
    // inside a group do not.
    ASSERT_EQ(picture->captions().size(), 1u); // the other two stay with the SVG renderer
    const auto& c = picture->captions()[0];
    // Surrounding spaces and the newline are trimmed. The family comes from the root svg element.
    EXPECT_EQ(c.text, u"TOTAL");
    EXPECT_EQ(c.fontSize, 200);
    EXPECT_TRUE(c.bold);
    EXPECT_EQ(c.anchor, Qt::AlignHCenter);
    EXPECT_EQ(c.fontFamily, u"Arial");

    // Painted over a 400 × 200 image: the caption sits centred on its baseline.
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture->paint(painter, QRectF(0, 0, 400, 200));
    painter.end();
    // The 2000 × 1000 viewBox painted at 400 × 200 is a scale of 0.2. The caption is centred at x
    // 200 with its baseline at y 80 and 40 pixels high. Ink falls between x 120 and 279 above the
    // baseline, and none falls in the side strips.
    EXPECT_GT(darkPixels(image, QRect(120, 50, 160, 30)), 300);
    EXPECT_EQ(darkPixels(image, QRect(0, 50, 90, 30)), 0);
    EXPECT_EQ(darkPixels(image, QRect(310, 50, 90, 30)), 0);
}

} // namespace
