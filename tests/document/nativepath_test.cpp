// File names as bytes: DecodePath, EncodePath and DisplayPath, and the reader opening a file
// whose name is not UTF-8.
#include "common/bytepaths.h"
#include "common/qstringprinter.h"
#include "document/filecontrol.h"
#include "document/nativepath.h"
#include "document/xmldom.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// A text from UTF-16 units, lone surrogates included.
QString units(std::initializer_list<char16_t> list) {
    QString text;
    for (char16_t u : list)
        text += QChar(u);
    return text;
}

struct CodecCase {
    const char* name;
    QByteArray bytes;
    QString text;    // what DecodePath gives
    bool raw;        // HoldsRawBytes
    QString display; // what DisplayPath gives
};

TEST(NativePath, DecodesValidUtf8AndEscapesEachByteOfAnInvalidSequence) {
    const QString fffd = units({0xFFFD});
    const CodecCase cases[] = {
        {"ascii", "factura.xml", u"factura.xml"_qs, false, u"factura.xml"_qs},
        {"utf-8 ñ", "fact\xc3\xb1ura.xml", u"factñura.xml"_qs, false, u"factñura.xml"_qs},
        {"lone Latin-1 ñ", "factura-\xf1.xml", u"factura-"_qs + units({0xDCF1}) + u".xml"_qs, true,
         u"factura-\\xf1.xml"_qs},
        {"lead byte cut short at the end", "a\xc3", units({u'a', 0xDCC3}), true, u"a\\xc3"_qs},
        {"lead byte before ASCII",
         "\xc3"
         "A",
         units({0xDCC3, u'A'}), true, u"\\xc3A"_qs},
        {"three-byte sequence cut short", "\xe2\x82x", units({0xDCE2, 0xDC82, u'x'}), true,
         u"\\xe2\\x82x"_qs},
        {"overlong NUL", QByteArray("\xc0\x80", 2), units({0xDCC0, 0xDC80}), true,
         u"\\xc0\\x80"_qs},
        {"overlong slash", "\xe0\x80\xaf", units({0xDCE0, 0xDC80, 0xDCAF}), true,
         u"\\xe0\\x80\\xaf"_qs},
        {"encoded surrogate", "\xed\xa0\x80", units({0xDCED, 0xDCA0, 0xDC80}), true,
         u"\\xed\\xa0\\x80"_qs},
        {"past U+10FFFF", "\xf4\x90\x80\x80", units({0xDCF4, 0xDC90, 0xDC80, 0xDC80}), true,
         u"\\xf4\\x90\\x80\\x80"_qs},
        {"stray continuation byte", "a\x80z", units({u'a', 0xDC80, u'z'}), true, u"a\\x80z"_qs},
        // A real U+FFFD is text like any other, told apart from an escaped byte.
        {"name with U+FFFD", "a\xef\xbf\xbd.xml", u"a"_qs + fffd + u".xml"_qs, false,
         u"a"_qs + fffd + u".xml"_qs},
        {"byte order mark kept",
         "\xef\xbb\xbf"
         "a",
         units({0xFEFF, u'a'}), false, units({0xFEFF, u'a'})},
        {"four-byte character", "\xf0\x9f\x98\x80", units({0xD83D, 0xDE00}), false,
         units({0xD83D, 0xDE00})},
        // U+10080 is the pair D800 DC80: its second half is in the escapes' range, and is not
        // one.
        {"pair ending in the escapes' range", "\xf0\x90\x82\x80", units({0xD800, 0xDC80}), false,
         units({0xD800, 0xDC80})},
        {"valid and invalid mixed", "\xc3\xb1\xf1\xc3\xb1", units({u'ñ', 0xDCF1, u'ñ'}), true,
         u"ñ\\xf1ñ"_qs},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodePath(c.bytes), c.text);
        EXPECT_EQ(EncodePath(c.text), c.bytes);
        EXPECT_EQ(HoldsRawBytes(c.text), c.raw);
        EXPECT_EQ(DisplayPath(c.text), c.display);
    }
}

TEST(NativePath, EveryHighByteAloneIsEscapedAndShownInHex) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray bytes = "x" + QByteArray(1, char(b)) + "y";
        const QString text = DecodePath(bytes);
        ASSERT_EQ(text, units({u'x', char16_t(0xDC00 + b), u'y'})) << b;
        EXPECT_EQ(EncodePath(text), bytes) << b;
        EXPECT_EQ(DisplayPath(text), QStringLiteral("x\\x%1y").arg(b, 2, 16, QChar(u'0'))) << b;
    }
}

// Names that DecodePath did not make (no escaped byte) are encoded as Qt encodes them, lone
// surrogates outside the escapes' range included.
TEST(NativePath, TextWithoutEscapedBytesEncodesAsQFileDoes) {
    const QString texts[] = {u""_qs,
                             u"/tmp/factura ñ €.xml"_qs,
                             units({u'a', 0xD800, u'b'}),
                             units({u'a', 0xDC7F}),
                             units({0xDE00, u'z'}),
                             units({0xD800, 0xDC80})};
    for (const QString& text : texts) {
        EXPECT_FALSE(HoldsRawBytes(text)) << text.toStdString();
        EXPECT_EQ(EncodePath(text), QFile::encodeName(text)) << text.toStdString();
        EXPECT_EQ(DisplayPath(text), text);
    }
}

// Whatever the bytes (no NUL: no path holds one), the text gives them back; the display form
// is valid UTF-8 that holds no escaped byte.
TEST(NativePath, EveryByteStringRoundTrips) {
    const auto check = [](const QByteArray& bytes) {
        const QString text = DecodePath(bytes);
        ASSERT_EQ(EncodePath(text), bytes) << bytes.toHex().constData();
        const QByteArray shown = DisplayPath(text).toUtf8();
        ASSERT_EQ(DecodePath(shown).toUtf8(), shown) << bytes.toHex().constData();
        ASSERT_FALSE(HoldsRawBytes(DecodePath(shown))) << bytes.toHex().constData();
        ASSERT_EQ(HoldsRawBytes(text), !QByteArrayView(bytes).isValidUtf8())
            << bytes.toHex().constData();
    };
    for (int a = 1; a <= 0xFF; ++a)
        for (int b = 1; b <= 0xFF; ++b)
            check(QByteArray{char(a), char(b)});
    // Longer strings, drawn mostly from the bytes of multi-byte sequences.
    QRandomGenerator random(20240611);
    const char pool[] = {'a',    '/',    '.',    '\x7f', '\x80', '\x8f', '\x90',
                         '\xa0', '\xbf', '\xc0', '\xc2', '\xc3', '\xdf', '\xe0',
                         '\xe2', '\xed', '\xef', '\xf0', '\xf4', '\xf5', '\xff'};
    for (int n = 0; n < 20000; ++n) {
        QByteArray bytes;
        const int length = random.bounded(1, 12);
        for (int i = 0; i < length; ++i)
            bytes += random.bounded(4) == 0 ? char(random.bounded(1, 256))
                                            : pool[random.bounded(int(sizeof pool))];
        check(bytes);
    }
}

TEST(NativePath, TheReaderOpensAFileWhoseNameIsNotUtf8) {
    test::ByteNamedFolder dir;
    const QByteArray name = dir.path() + "/factura-\xf1.xml";
    const QByteArray xml = "<r a=\"1\"/>";
    test::WriteBytes(name, xml);

    XmlDocument doc;
    QByteArray kept;
    ASSERT_TRUE(doc.load(DecodePath(name), &kept)) << doc.errorText().toStdString();
    EXPECT_EQ(doc.root()->name, u"r");
    EXPECT_EQ(kept, xml);
    // The name as Qt decodes it (U+FFFD for the byte) names no file.
    EXPECT_FALSE(doc.load(QFile::decodeName(name)));
    // The window asks whether the file is there before it opens it.
    EXPECT_TRUE(FileExists(DecodePath(name)));
    EXPECT_FALSE(FileExists(QFile::decodeName(name)));
    EXPECT_FALSE(FileExists(DecodePath(dir.path())));
}

} // namespace
