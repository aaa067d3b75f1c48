// The PDF file written from the pages: text that readers find where the page measured it,
// fonts embedded as subsets, pictures written once, a file whose structure checks out, and
// write failures reported.
#include "common/testfiles.h"
#include "export/pageexport.h"
#include "export/pdfpaintengine.h"
#include "page/pagesize.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace velkaro;

namespace {

// Where page units land on the sheet, in points: the page centred on a Letter sheet.
constexpr double SheetLeft = (12240 - PageWidth) / 2 / 20;
constexpr double SheetTop = (15840 - PageHeight) / 2 / 20;
double toPoints(double units) {
    return units / 20 / ZoomFactor;
}

QString run(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

bool haveTools() {
    for (const char* tool : {"pdftotext", "pdffonts", "pdfimages", "pdftoppm", "qpdf"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

// Writes doc to path and checks the file's structure (cross-reference offsets, streams).
void writePdf(const Documento& doc, const QString& path) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteDocumentPdf(doc, out, QStringLiteral("prueba.xml")));
    out.close();
    int status = 0;
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    EXPECT_TRUE(check.contains(QLatin1String("No syntax or stream encoding errors")))
        << check.toStdString();
}

// Page `page` (from 1) of the PDF at 72 dots per inch: one pixel per point.
QImage sheet(const QString& pdf, int page, TempFiles& files) {
    const QString stem = files.path(QStringLiteral("hoja%1").arg(page));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
         QStringLiteral("-png"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// The sheet's pixel under the page point (x, y) in page units.
QColor pixelAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(SheetLeft + toPoints(x)),
                            static_cast<int>(SheetTop + toPoints(y)));
}

TEST(PdfWriter, TextIsEmbeddedSearchableAndWhereThePageMeasuredIt) {
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    const struct {
        const char* text;
        bool bold;
        const char* font;
        const char* read; // what a reader gets back, when not the text itself
    } lines[] = {
        {"Facturación electrónica: ñandú €1,234.50", false, "Arial", nullptr},
        {"ÁÉÍÓÚ Ü ¿Qué? ¡Sí! «Pago» — 100%", true, "Arial", nullptr},
        // Characters the page font lacks come from the font Qt falls back on.
        {"Símbolos ☺ ✓ ★ fin", false, "Arial", nullptr},
        // Soft hyphens and zero-width characters show nothing, on screen as in the file; a
        // glyph that stands for two characters reads as the one it stands for each time.
        {"ca\u00ADsa pago\u00A0único uno\u200Bdos", false, "Arial", "casa pago único unodos"},
        {"UUID 2865592D-4284-4295 final", false, "Arial", nullptr},
    };
    Documento doc;
    Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
    page.setFontSize(24);
    constexpr int Lines = std::size(lines);
    double widths[Lines] = {};
    for (int i = 0; i < Lines; ++i) {
        page.setFontName(QLatin1String(lines[i].font));
        page.setFontBold(lines[i].bold);
        page.setCurrentX(2000);
        page.setCurrentY(2000 + i * 1200);
        const QString text = QString::fromUtf8(lines[i].text);
        widths[i] =
            page.textWidth(QString::fromUtf8(lines[i].read ? lines[i].read : lines[i].text));
        page.printLine(text);
    }
    TempFiles files;
    const QString pdf = files.path(QStringLiteral("texto.pdf"));
    writePdf(doc, pdf);

    const QStringList text =
        run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(u'\n');
    for (const auto& line : lines)
        EXPECT_TRUE(text.contains(QString::fromUtf8(line.read ? line.read : line.text)))
            << line.text;

    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(rows.size(), 3) << fonts.toStdString(); // regular, bold, the fallback
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral(
            "^[A-Z]{6}\\+\\S+ +CID (TrueType|Type 0C|Type 0) +Identity-H +yes yes yes"))))
            << row.toStdString();

    // Each line ends where the page measured it: the right edge of its last word.
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (int i = 0; i < Lines; ++i) {
        const QString line =
            QString::fromUtf8(lines[i].read ? lines[i].read : lines[i].text).toHtmlEscaped();
        const QString first = line.section(u' ', 0, 0);
        const QString last = line.section(u' ', -1);
        double xMin = -1;
        double xMax = -1;
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(3) == first && xMin < 0)
                xMin = m.captured(1).toDouble();
            if (m.captured(3) == last)
                xMax = m.captured(2).toDouble();
        }
        SCOPED_TRACE(lines[i].text);
        EXPECT_NEAR(xMin, SheetLeft + toPoints(2000), 0.5);
        EXPECT_NEAR(xMax, SheetLeft + toPoints(2000 + widths[i]), 0.5);
    }
}

// Fonts that are not TrueType: PostScript outlines in an OpenType file are embedded like the
// others; a font that cannot be embedded at all (Type 1) is drawn as shapes. Either way each
// line shows, ending where the page measured it.
TEST(PdfWriter, TextInOtherKindsOfFontShowsWhereThePageMeasuredIt) {
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    // Here URW Gothic is an OpenType file of PostScript outlines; Courier, Nimbus Sans and
    // Times come from Type 1 files.
    const char* const fonts[] = {"URW Gothic", "Courier", "Nimbus Sans", "Times"};
    const QString text = QString::fromUtf8("MMMM Año 2024, pág. 3 MMMM");
    Documento doc;
    Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
    page.setFontSize(30);
    double widths[std::size(fonts)] = {};
    for (std::size_t i = 0; i < std::size(fonts); ++i) {
        page.setFontName(QLatin1String(fonts[i]));
        page.setCurrentX(2000);
        page.setCurrentY(2000 + i * 1600);
        widths[i] = page.textWidth(text);
        page.printLine(text);
    }
    TempFiles files;
    const QString pdf = files.path(QStringLiteral("otras.pdf"));
    writePdf(doc, pdf);
    // The embedded one stays text.
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(text));
    const QImage image = sheet(pdf, 1, files);
    ASSERT_FALSE(image.isNull());
    for (std::size_t i = 0; i < std::size(fonts); ++i) {
        SCOPED_TRACE(fonts[i]);
        // The ink of the line: its leftmost and rightmost dark pixels.
        const int top = static_cast<int>(SheetTop + toPoints(2000 + i * 1600));
        const int bottom = static_cast<int>(SheetTop + toPoints(2000 + i * 1600 + 600));
        int left = image.width();
        int right = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        EXPECT_NEAR(left, SheetLeft + toPoints(2000), 2.0);
        EXPECT_NEAR(right, SheetLeft + toPoints(2000 + widths[i]), 2.0);
    }
}

TEST(PdfWriter, PicturesAreWrittenOnceAndDrawnWhereThePagePutsThem) {
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const PagePicture raster = PagePicture::fromImage(red);
    // Plain shapes stay vector; a gradient is more than paths can say, so that drawing goes
    // as an image of itself.
    const auto shapes = PagePicture::fromSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\">"
        "<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#0000ff\"/>"
        "<line x1=\"0\" y1=\"25\" x2=\"100\" y2=\"25\" stroke=\"#00ff00\" stroke-width=\"4\"/>"
        "</svg>");
    const auto gradient = PagePicture::fromSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><defs>"
        "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
        "<stop offset=\"1\" stop-color=\"#ffff00\"/></linearGradient></defs>"
        "<rect width=\"10\" height=\"10\" fill=\"url(#g)\"/></svg>");
    // A drawing whose box is the unit square, red above and blue below.
    const auto unit =
        PagePicture::fromSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\">"
                             "<rect width=\"1\" height=\"0.5\" fill=\"#ff0000\"/>"
                             "<rect y=\"0.5\" width=\"1\" height=\"0.5\" fill=\"#0000ff\"/></svg>");
    ASSERT_TRUE(shapes && gradient && unit);

    const QRectF rasterAt(2000, 2000, 8000, 4000);
    const QRectF shapesAt(12000, 2000, 8000, 4000);
    const QRectF gradientAt(2000, 10000, 4000, 4000);
    const QRectF translucentAt(12000, 10000, 4000, 4000);
    const QRectF outlineAt(2000, 20000, 8000, 4000);
    const QRectF afterFillAt(12000, 20000, 4000, 2000);
    const QRectF unitAt(18000, 20000, 4000, 4000);
    Documento doc;
    for (int i = 0; i < 3; ++i) {
        Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
        page.paintPicture(raster, rasterAt);
        page.paintPicture(*shapes, shapesAt);
        page.paintPicture(*gradient, gradientAt);
        page.fillRect(translucentAt, QColor(0, 0, 0, 128));
        page.drawRect(outlineAt, Qt::black, 200);
        // Pictures after a translucent fill are as opaque as before it.
        page.paintPicture(raster, afterFillAt);
        page.paintPicture(*unit, unitAt);
    }
    TempFiles files;
    const QString pdf = files.path(QStringLiteral("dibujos.pdf"));
    writePdf(doc, pdf);

    // Two images in the file (the raster picture and the gradient), however many pages and
    // times they are drawn (three a page).
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .mid(2);
    QSet<QString> objects;
    for (const QString& row : images)
        objects.insert(row.simplified().section(u' ', 10, 10));
    EXPECT_EQ(images.size(), 9) << images.join(u'\n').toStdString();
    EXPECT_EQ(objects.size(), 2) << images.join(u'\n').toStdString();

    const QImage last = sheet(pdf, 3, files);
    ASSERT_FALSE(last.isNull());
    const auto centre = [&](const QRectF& r, double dy = 0) {
        return pixelAt(last, r.center().x(), r.center().y() + dy);
    };
    EXPECT_EQ(centre(rasterAt).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(centre(shapesAt, -1000).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(centre(shapesAt).rgb(), QColor(Qt::green).rgb());
    const QColor warm = centre(gradientAt);
    EXPECT_GE(warm.red(), 250);
    EXPECT_GT(warm.green(), 60);
    EXPECT_LT(warm.green(), 200);
    EXPECT_NEAR(centre(translucentAt).red(), 127, 3);
    EXPECT_EQ(centre(outlineAt).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(pixelAt(last, outlineAt.left(), outlineAt.center().y()).rgb(),
              QColor(Qt::black).rgb());
    EXPECT_EQ(centre(afterFillAt).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(centre(unitAt, -1000).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(centre(unitAt, 1000).rgb(), QColor(Qt::blue).rgb());
}

// Sizes a layout file can ask for: whatever they are, the file is written and sound.
// A JPEG goes into the PDF as the file it is (no bigger than on disk), once however many pages
// draw it, and shows where the page puts it; a picture of other kind is not taken for one.
TEST(PdfWriter, AJpegIsWrittenAsItsOwnBytesOnce) {
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    TempFiles files;
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(QColor(200, 0, 0));
    const QString jpegPath = files.path(QStringLiteral("logo.jpg"));
    ASSERT_TRUE(red.save(jpegPath, "JPEG", 90));
    QImage grey(32, 32, QImage::Format_Grayscale8);
    grey.fill(40);
    const QString greyPath = files.path(QStringLiteral("gris.jpg"));
    ASSERT_TRUE(grey.save(greyPath, "JPEG", 90));
    const QString pngPath = files.path(QStringLiteral("logo.png"));
    ASSERT_TRUE(red.save(pngPath));
    QString why;
    const auto jpeg = PagePicture::read(jpegPath, &why);
    const auto greyJpeg = PagePicture::read(greyPath, &why);
    const auto png = PagePicture::read(pngPath, &why);
    ASSERT_TRUE(jpeg && greyJpeg && png) << why.toStdString();
    QFile file(jpegPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(jpeg->jpeg(), file.readAll());
    EXPECT_FALSE(greyJpeg->jpeg().isEmpty());
    EXPECT_TRUE(png->jpeg().isEmpty());

    Documento doc;
    for (int i = 0; i < 3; ++i) {
        Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
        page.paintPicture(*jpeg, QRectF(4000, 4000, 4000, 2000));
        page.paintPicture(*greyJpeg, QRectF(4000, 8000, 2000, 2000));
    }
    const QString pdf = files.path(QStringLiteral("jpeg.pdf"));
    writePdf(doc, pdf);
    const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_EQ(list.count(QStringLiteral(" jpeg ")), 6) << list.toStdString(); // 2 a page
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().count("/Filter /DCTDecode"), 2);
    for (int page = 1; page <= 3; ++page) {
        const QImage image = sheet(pdf, page, files);
        const QColor colour = pixelAt(image, 6000, 5000);
        EXPECT_GT(colour.red(), 150);
        EXPECT_LT(colour.green(), 60);
        EXPECT_LT(pixelAt(image, 5000, 9000).lightness(), 80);
    }
}

TEST(PdfWriter, AbsurdFontSizesStillMakeASoundFile) {
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    Documento doc;
    Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
    page.setFontName(QStringLiteral("Arial"));
    for (const double size : {65536.0, 1e-9, 0.0, -5.0, std::nan(""), 1e30}) {
        page.setFontSize(size);
        page.setCurrentX(2000);
        page.setCurrentY(2000);
        page.printLine(QString::fromUtf8("Año ☺ 1,234.50"));
    }
    TempFiles files;
    writePdf(doc, files.path(QStringLiteral("tamanos.pdf")));
}

TEST(PdfWriter, AWriteThatFailsIsReported) {
    Documento doc;
    Hoja& page = doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
    page.printLine(QStringLiteral("Hoja"));
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(WriteDocumentPdf(doc, readOnly, QString()));
}

TEST(PdfNumbers, AtMostThreeDecimalsNoExponentAndRunawayValuesClamped) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0004, "0"},
        {1.5, "1.5"},
        {-12.3456, "-12.346"},
        {0.1, "0.1"},
        {100, "100"},
        {0.0005, "0.001"},
        {1234567.891, "1234567.891"},
        {1e30, "10000000"},
        {-1e30, "-10000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& c : cases) {
        QByteArray out;
        AppendPdfNumber(out, c.value);
        EXPECT_EQ(out, QByteArray(c.text)) << c.value;
    }
}

} // namespace
