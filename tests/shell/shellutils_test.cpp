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

TEST(ShellUtils, PlacementStaysOnAScreen) {
    const QRect primary(0, 0, 1280, 1000), right(1280, 0, 1920, 1080);
    const struct {
        const char* name;
        QRect stored;
        QList<QRect> screens;
        QRect placed;
    } cases[] = {
        {"inside", {40, 60, 800, 600}, {primary}, {40, 60, 800, 600}},
        {"larger_than_the_screen", {0, 0, 3000, 2000}, {primary}, {0, 0, 3000, 2000}},
        {"far_left_keeps_100_px", {-5000, 50, 800, 600}, {primary}, {-700, 50, 800, 600}},
        {"far_right", {90000, 50, 800, 600}, {primary}, {1180, 50, 800, 600}},
        {"title_bar_above_the_top", {10, -400, 800, 600}, {primary}, {10, 0, 800, 600}},
        {"below_the_bottom", {10, 5000, 800, 600}, {primary}, {10, 900, 800, 600}},
        {"tiny", {10, 10, 0, -5}, {primary}, {10, 10, 100, 100}},
        {"on_the_second_screen", {1500, 100, 800, 600}, {primary, right}, {1500, 100, 800, 600}},
        {"off_every_screen_goes_to_the_primary",
         {-9000, -9000, 800, 600},
         {primary, right},
         {-700, 0, 800, 600}},
        {"no_screen", {-9000, 5, 10, 10}, {}, {-9000, 5, 100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreen(c.stored, c.screens), c.placed) << c.name;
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
