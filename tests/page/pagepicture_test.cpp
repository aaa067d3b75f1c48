// Background pictures are drawn only within their limits of size, pixels and elements.
#include "common/testfiles.h"
#include "page/pagepicture.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace velkaro {
namespace {

// Each case is one file built to sit just past one limit. A non-empty reason means the load must
// fail with a message that ends in that text and names the file's path.
TEST(PagePictureLimits, PicturesPastTheirLimitsAreSkippedWithAReason) {
    TempFiles files;
    // A picture of 42 million pixels (one bit each, so the test itself stays small).
    QImage huge(7000, 6000, QImage::Format_Mono);
    huge.fill(0);
    const QString hugePng = files.path(QStringLiteral("enorme.png"));
    ASSERT_TRUE(huge.save(hugePng));
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString smallPng = files.path(QStringLiteral("chica.png"));
    ASSERT_TRUE(small.save(smallPng));
    // The loop runs from 0 through MaxSvgNodes inclusive, so the drawing holds MaxSvgNodes + 1
    // groups, one past the element limit.
    QByteArray crowded = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">";
    for (qsizetype i = 0; i <= PagePicture::MaxSvgNodes; ++i)
        crowded += "<g/>";
    crowded += "</svg>";
    const QString big = files.path(QStringLiteral("grande.svg"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // Growing the file to MaxBytes + 1 puts it one byte over the size limit while the SVG text
        // inside stays a few bytes long.
        ASSERT_TRUE(f.resize(PagePicture::MaxBytes + 1)); // sparse
    }
    const struct {
        QString path;
        const char* reason; // "" when the picture is drawn
    } cases[] = {
        {smallPng, ""},
        {hugePng, "mide 7000 × 6000 píxeles y el máximo es 40 millones de píxeles."},
        {files.write(QStringLiteral("muchos.svg"), crowded), "tiene más de 200000 elementos."},
        {big, "mide 17 MB y el máximo es 16 MB."},
        {files.write(QStringLiteral("roto.png"), "no es una imagen"),
         "no es una imagen que se pueda leer."},
        {files.path(QStringLiteral("no-existe.png")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        const auto picture = PagePicture::load(c.path, &why);
        if (*c.reason) {
            EXPECT_FALSE(picture);
            EXPECT_TRUE(why.endsWith(QString::fromUtf8(c.reason))) << why.toStdString();
            EXPECT_TRUE(why.contains(c.path));
        } else {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString(); // drawn, or simply not there
        }
    }
    // The reason pointer may be null: a picture within its limits still loads without one.
    EXPECT_TRUE(PagePicture::load(smallPng, nullptr));
}

} // namespace
} // namespace velkaro
