#include "document/cp1252.h"
#include "format/scramble.h"

#include <gtest/gtest.h>

using namespace velkaro;

namespace {

const QString Key = QStringLiteral("quetzalmx");

QString E(const QString& line) {
    return ScrambleLine(QStringLiteral("E"), Key, line);
}
QString D(const QString& line) {
    return ScrambleLine(QStringLiteral("D"), Key, line);
}

TEST(ScrambleLine, KnownCodes) {
    // 'V' 0x56 ^ 'q' 0x71 = 0x27; 'e' 0x65 ^ 'u' 0x75 = 0x10; 'e' ^ 'e' = 0 -> " 0";
    // 'f' 0x66 ^ 't' 0x74 = 0x12; 'j' 0x6A ^ 'z' 0x7A = 0x10; 'h' 0x68 ^ 'a' 0x61 = " 9".
    EXPECT_EQ(E(QStringLiteral("Veefjh")), u"2710 01210 9");
    // The key starts again at its first character on every line, and wraps after nine.
    EXPECT_EQ(E(QStringLiteral("qqqqqqqqqq")).right(2), u" 0");
    EXPECT_EQ(E(QStringLiteral("qqqqqqqqqq")).left(2), u" 0");
}

TEST(ScrambleLine, RoundTripsEveryCode) {
    QString all;
    for (char16_t c : Cp1252Table())
        all += QChar(c);
    const QString lines[] = {QString(),
                             QStringLiteral("Velkaro"),
                             QStringLiteral("frmFactura"),
                             QString::fromUtf8("AñoSize = 1440"),
                             QString::fromUtf8("PrnBackImage=fondo €¿ÁÉÍÓÚÜ‰.png"),
                             all};
    for (const QString& line : lines) {
        const QString scrambled = E(line);
        EXPECT_EQ(scrambled.size(), 2 * line.size());
        for (QChar c : scrambled)
            EXPECT_TRUE(c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
        EXPECT_EQ(D(scrambled), line);
    }
}

TEST(ScrambleLine, ModesAndOddInput) {
    const QString plain = QStringLiteral("Velkaro");
    EXPECT_EQ(ScrambleLine(QStringLiteral("e"), Key, plain), E(plain));
    EXPECT_EQ(ScrambleLine(QStringLiteral("d"), Key, E(plain)), plain);
    EXPECT_EQ(ScrambleLine(QStringLiteral("X"), Key, plain), u"");
    EXPECT_EQ(ScrambleLine(QString(), Key, plain), u"");
    EXPECT_EQ(ScrambleLine(QStringLiteral("E"), QString(), plain), u"");
    // Lower-case digits read too; a last single character is one hexadecimal digit.
    EXPECT_EQ(D(QStringLiteral("27")), u"V");
    EXPECT_EQ(D(QStringLiteral("2710 0")).right(1), u"e");
    EXPECT_EQ(D(QStringLiteral("27 9")).size(), 2);
    EXPECT_EQ(D(QStringLiteral("27 9")).at(1), QChar(0x9 ^ 'u'));
    EXPECT_EQ(D(QStringLiteral("271o")).at(1), QChar(0x1 ^ 'u')); // leading digits only
    EXPECT_EQ(D(QStringLiteral("2710")), D(QStringLiteral("2710").toLower()));
}

TEST(ScrambleLine, CharacterOutsideTheCodePageIsRefused) {
    EXPECT_EQ(E(QString::fromUtf8("Año ✓")), u"");
    EXPECT_EQ(E(QString::fromUtf8("Ā")), u"");
}

} // namespace
