// Exporting a document: every page on a PDF sheet of its own, and where each page's image goes.
#include "common/testfiles.h"
#include "common/threepages.h"
#include "export/pageexport.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace velkaro;
using namespace velkaro::test;

namespace {

// Returns only standard output, decoded as UTF-8. A program that fails to start yields an empty
// string, which the caller's checks then reject.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PageExport, PdfHasOneLetterSheetPerPageInOrderEachPlacedAlike) {
    // Both tools read the written file back, so the test is skipped where either one is missing.
    for (const char* tool : {"pdfinfo", "pdftotext"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    TempFiles files;
    const QString pdf = files.path(QStringLiteral("tres.pdf"));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteDocumentPdf(ThreePages(), out, QStringLiteral("tres.xml")));
    out.close();

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The trailing newline in the pattern keeps a count such as 30 from passing for 3.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +3\\n"))))
        << info.toStdString();
    // 612 by 792 points is the US Letter sheet, 8.5 by 11 inches.
    EXPECT_TRUE(info.contains(QLatin1String("612 x 792 pts"))) << info.toStdString();

    // Each sheet holds its own page's text, where the first sheet holds it: the invoice page
    // centred on the sheet, the text 2000 units (1000 twips) from its left edge.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Hoja</word>"));
    // Each sheet is extracted on its own, so its text checks both the content and the page order.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString page = QString::number(i + 1);
        const QString text =
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), page, QStringLiteral("-l"), page, pdf, QStringLiteral("-")});
        EXPECT_EQ(text.simplified(), ThreePagesText(i));
        const auto at = word.match(run(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), QStringLiteral("-f"), page,
                                        QStringLiteral("-l"), page, pdf, QStringLiteral("-")}));
        ASSERT_TRUE(at.hasMatch());
        // Half of 12240 minus 11827 is 206.5 twips; adding 1000 gives 1206.5, which is 60.325
        // points at 20 twips a point. Every sheet must give this same figure.
        EXPECT_NEAR(at.captured(1).toDouble(), ((12240 - 11827) / 2.0 + 1000) / 20, 1.0);
        // In the same way, (15840 − 15456) / 2 + 600 = 792 twips, or 39.6 points, checked with a
        // looser margin.
        EXPECT_NEAR(at.captured(2).toDouble(), ((15840 - 15456) / 2.0 + 600) / 20, 6.0);
    }
}

// A page image goes to PNG exactly: every pixel's colour, its size and its resolution.
TEST(PageExport, PngHoldsTheImageExactly) {
    // The colours vary with both x and y, so any shift, crop or channel swap shows. For example,
    // pixel (36, 22) is red 252, green 242, and blue 792 mod 256 = 24.
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    image.setDotsPerMeterX(5906); // 150 dpi
    image.setDotsPerMeterY(5906);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePng(image, buffer));
    const QImage read = QImage::fromData(bytes, "PNG");
    ASSERT_EQ(read.size(), image.size());
    // The decoder may return another pixel format, so the image is converted before the exact
    // comparison.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(read.dotsPerMeterX(), 5906);

    QBuffer readOnly(&bytes);
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    // Writing to a device that is open only for reading must return false.
    EXPECT_FALSE(WritePng(image, readOnly));
}

TEST(PageExport, AnEmptyDocumentWritesNoPdf) {
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // A document with no pages gives false instead of an empty PDF.
    EXPECT_FALSE(WriteDocumentPdf(Documento(), buffer, QString()));
}

TEST(PageExport, ImagesOfSeveralPagesAreNumberedBeforeTheExtension) {
    const struct {
        const char* asked;
        int pages;
        QStringList paths;
    } cases[] = {
        {"/tmp/factura.png", 1, {"/tmp/factura.png"}},
        {"/tmp/factura.png", 3, {"/tmp/factura-1.png", "/tmp/factura-2.png", "/tmp/factura-3.png"}},
        {"salida", 2, {"salida-1", "salida-2"}},
        {"dir.v2/salida", 2, {"dir.v2/salida-1", "dir.v2/salida-2"}},
        {"copia.2024.PNG", 2, {"copia.2024-1.PNG", "copia.2024-2.PNG"}},
        {"dir/.png", 2, {"dir/.png-1", "dir/.png-2"}},
    };
    // One page keeps the path as given. Several pages get -1, -2 and so on before the last dot of
    // the file name only, so a dotted directory or a bare .png name puts the number at the end.
    // The extension's case is kept.
    for (const auto& c : cases)
        EXPECT_EQ(PageImagePaths(QString::fromUtf8(c.asked), c.pages), c.paths)
            << c.asked << " " << c.pages;
}

} // namespace
