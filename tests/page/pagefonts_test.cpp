#include "page/hoja.h"
#include "page/pagefonts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velkaro::Hoja;

namespace {

QImage deviceOf(int dpi) {
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    return device;
}

// What a page shows: Latin letters with their accents, digits, signs, the punctuation of
// prices and addresses, marks over letters, control characters (the composer marks the end
// of a value with one), and a few characters the family may lack.
QString sampleCharacters() {
    QString s;
    for (char16_t c = 0; c < 0x250; ++c)
        s += QChar(c);
    for (char16_t c = 0x300; c < 0x370; ++c)
        s += QChar(c);
    s += QStringLiteral("\t€“”‘’–—•…™°№←→✓\u200b\u00ad\u2009\u202f");
    s += QStringLiteral("Ωπж中あ");
    return s;
}

} // namespace

// Measures read from the font file must be exactly Qt's: the same advance for every
// character, the same ascent and height, at every size a layout may ask for, bold, italic,
// for families that are installed, stood in for, or unknown.
TEST(PageFonts, MeasuresFromTheFileAreQtsOwn) {
    const QString chars = sampleCharacters();
    struct Font {
        const char* family;
        bool bold;
        bool italic;
    };
    const Font fonts[] = {{"Arial", false, false},
                          {"Arial", true, false},
                          {"Arial", false, true},
                          {"Arial", true, true},
                          {"Times New Roman", false, false},
                          {"Courier New", true, false},
                          {"DejaVu Sans", false, false},
                          {"DejaVu Sans", true, false},
                          {"Fuente que no existe", false, false}};
    int fromFile = 0;
    for (const Font& f : fonts) {
        for (const double points : {0.5, 6.0, 7.0, 7.5, 8.0, 8.25, 10.3333, 13.0, 72.0}) {
            for (const int dpi : {Hoja::MeasuringDpi, 96}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 pt%3%4 at %5 dpi")
                                 .arg(QLatin1String(f.family))
                                 .arg(points)
                                 .arg(f.bold ? " bold" : "")
                                 .arg(f.italic ? " italic" : "")
                                 .arg(dpi)
                                 .toStdString());
                Hoja::Measures measures(QLatin1String(f.family), points, f.bold, f.italic, dpi);
                QFont font = Hoja::makeFont(QLatin1String(f.family), points, f.bold);
                font.setItalic(f.italic);
                const QImage device = deviceOf(dpi);
                const QFontMetricsF qt(font, &device);
                if (measures.file())
                    ++fromFile;
                EXPECT_EQ(measures.ascent(), qt.ascent());
                EXPECT_EQ(measures.height(), qt.height());
                int wrong = 0;
                for (const QChar c : chars) {
                    if (measures.advance(c) != qt.horizontalAdvance(c) && wrong++ < 5)
                        ADD_FAILURE() << "U+" << std::hex << int(c.unicode()) << ": "
                                      << measures.advance(c) << " vs " << qt.horizontalAdvance(c);
                }
                const QString pair = QStringLiteral("\U0001F600");
                EXPECT_EQ(measures.advance(QStringView(pair)), qt.horizontalAdvance(pair));
            }
        }
    }
    // The file measured most of them: the comparison above is not Qt against itself.
    EXPECT_GT(fromFile, 100);
}

// A text placed by its end or middle is as wide as the sum of its characters, as Qt lays it
// out: no ligature or kerning changes a width.
TEST(PageFonts, ATextIsAsWideAsItsCharacters) {
    const QString texts[] = {QStringLiteral("Representación impresa de un CFDI"),
                             QStringLiteral("office fluffy affirm ffi ffl fi fl"),
                             QStringLiteral("AVATAR Tý Wa Yo LT PA \"quoted\" 'x'"),
                             QStringLiteral("Sello digital del SAT: ÁÉÍÓÚÑáéíóúñü ¿¡ $1,234.56")};
    for (const bool bold : {false, true}) {
        for (const double points : {7.0, 8.0, 9.7}) {
            Hoja::Measures measures(QStringLiteral("Arial"), points, bold);
            const QFontMetricsF qt(Hoja::makeFont(QStringLiteral("Arial"), points, bold),
                                   &Hoja::measuringDevice());
            for (const QString& text : texts)
                EXPECT_DOUBLE_EQ(measures.width(text), qt.horizontalAdvance(text))
                    << text.toStdString() << " at " << points;
        }
    }
}

// Which file a family is drawn from is kept in the user's cache folder: the next process
// finds it there without starting fontconfig, until the font configuration or a font folder
// changes.
TEST(PageFonts, FilesFoundAreKeptForTheProcessesToComeWhileTheFontsStayTheSame) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString kept = cache.path() + QStringLiteral("/velkaro-xml/fuentes");
    const auto findArial = [] {
        velkaro::PageFontFile::forgetFound(); // as a new process would start
        const auto file = velkaro::PageFontFile::find(QStringLiteral("Arial"), true, false);
        return file ? file->path() : QString();
    };

    const int asked = velkaro::PageFontFile::fontconfigMatchesMade();
    const QString first = findArial();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(velkaro::PageFontFile::fontconfigMatchesMade(), asked + 1);
    ASSERT_TRUE(QFileInfo::exists(kept));

    EXPECT_EQ(findArial(), first);
    EXPECT_EQ(velkaro::PageFontFile::fontconfigMatchesMade(), asked + 1) << "read from the cache";

    // A folder or configuration file whose time is not the one kept: fontconfig is asked again.
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const qsizetype stamp = text.indexOf("\nsello\t") + 7;
    ASSERT_GT(stamp, 7);
    text.insert(stamp, "1");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_EQ(findArial(), first);
    EXPECT_EQ(velkaro::PageFontFile::fontconfigMatchesMade(), asked + 2);
    EXPECT_EQ(findArial(), first);
    EXPECT_EQ(velkaro::PageFontFile::fontconfigMatchesMade(), asked + 2) << "kept again";

    velkaro::PageFontFile::forgetFound();
    if (before.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", before);
}
