#include "settingsstore.h"
#include "shellutils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

TEST(ShellUtils, CommandLineQuotes) {
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"/a b/f.xml\"")), u"/a b/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("/a/f.xml")), u"/a/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"/a/f.xml")), u"/a/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("/a/f.xml\"")), u"/a/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"\"x\"\"")), u"\"x\"");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"")), u"");
}

TEST(SettingsStore, ValuesAreTextAndBadTextReadsAsTheDefault) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    {
        SettingsStore s(QStringLiteral("frmMDI"), ini);
        s.writeSingle(QStringLiteral("Left"), 3825.5f);
        s.writeBool(QStringLiteral("PicPanel"), false);
        s.writeInt(QStringLiteral("WindowState"), 2);
        s.writeText(QStringLiteral("Top"), QStringLiteral("arriba"));
        s.writeText(QStringLiteral("Height"), QStringLiteral("2.5"));
        s.sync();
    }
    QSettings raw(ini, QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Settings/frmMDILeft")).toString(), u"3825.5");
    EXPECT_EQ(raw.value(QStringLiteral("Settings/frmMDIPicPanel")).toString(), u"False");
    EXPECT_EQ(raw.value(QStringLiteral("Settings/frmMDIWindowState")).toString(), u"2");

    SettingsStore s(QStringLiteral("frmMDI"), ini);
    EXPECT_EQ(s.readSingle(QStringLiteral("Left"), 0), 3825.5f);
    EXPECT_FALSE(s.readBool(QStringLiteral("PicPanel"), true));
    EXPECT_EQ(s.readInt(QStringLiteral("WindowState"), 0), 2);
    EXPECT_EQ(s.readSingle(QStringLiteral("Top"), 7), 7.0f);
    EXPECT_EQ(s.readInt(QStringLiteral("Height"), 9), 9);
    EXPECT_EQ(s.readText(QStringLiteral("InitDir"), QStringLiteral("/opt")), u"/opt");
}

TEST(SettingsStore, BooleanTexts) {
    EXPECT_EQ(ParseBoolText(QStringLiteral("True")), true);
    EXPECT_EQ(ParseBoolText(QStringLiteral("false")), false);
    EXPECT_EQ(ParseBoolText(QStringLiteral("0")), false);
    EXPECT_EQ(ParseBoolText(QStringLiteral("-1")), true);
    EXPECT_EQ(ParseBoolText(QStringLiteral("sí")), std::nullopt);
}

} // namespace
