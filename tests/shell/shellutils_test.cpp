/*
 * Tests the shell's helpers that need no window, each against a table of literal cases: stripping
 * quotes from a command-line path, choosing the folder of the program's files from folders made in
 * a temporary tree, drawing the built-in icon, and keeping a stored or design window rectangle on
 * the screens. It also tests the settings store, whose values live as text in an INI file under
 * keys of a Settings group joined with the form's prefix.
 */
#include "shell/appicon.h"
#include "shell/settingsstore.h"
#include "shell/shellutils.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

TEST(ShellUtils, CommandLineQuotes) {
    // One leading and one trailing quote are each stripped on their own: a quote at only one end
    // still goes, a doubled pair loses just the outer quotes, and a lone quote leaves nothing.
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"/a b/f.xml\"")), u"/a b/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("/a/f.xml")), u"/a/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"/a/f.xml")), u"/a/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("/a/f.xml\"")), u"/a/f.xml");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"\"x\"\"")), u"\"x\"");
    EXPECT_EQ(StripCommandLineQuotes(QStringLiteral("\"")), u"");
}

// The program's files: beside the program when its layout is there, else in the installed
// share folder, else (nothing found) beside the program again, where the message looks.
TEST(ShellUtils, ProgramFilesFolder) {
    const struct {
        const char* name;
        const char* layout; // where VelkaroXML.vkp is made, a file or (ending in /) a folder
        bool shareFolder;   // whether share/velkaro-xml exists
        const char* found;
    } cases[] = {
        {"beside_the_program", "bin/VelkaroXML.vkp", false, "bin"},
        {"beside_wins_over_share", "bin/VelkaroXML.vkp", true, "bin"},
        {"a_folder_beside_counts_so_its_message_names_it", "bin/VelkaroXML.vkp/", true, "bin"},
        {"installed", "share/velkaro-xml/VelkaroXML.vkp", true, "share/velkaro-xml"},
        {"installed_without_layout", "", true, "share/velkaro-xml"},
        {"nowhere", "", false, "bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QDir root(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
        if (c.shareFolder) {
            ASSERT_TRUE(root.mkpath(QStringLiteral("share/velkaro-xml")));
        }
        // A layout ending in '/' becomes a folder and any other non-empty one an empty file,
        // created by opening it for writing; an empty layout makes nothing.
        const QString layout = QString::fromUtf8(c.layout);
        if (layout.endsWith(u'/')) {
            ASSERT_TRUE(root.mkpath(layout));
        } else if (!layout.isEmpty()) {
            QFile f(root.filePath(layout));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The share path is given relative to bin, yet the result is compared as text with root's
        // share/velkaro-xml, so it must come back with the ".." resolved.
        EXPECT_EQ(ProgramFilesFolder(root.filePath(QStringLiteral("bin")),
                                     QStringLiteral("../share/velkaro-xml")),
                  root.filePath(QString::fromUtf8(c.found)));
    }
}

// The icon is built in and draws the sheet: transparent around it, opaque on it.
TEST(ShellUtils, AppIconDrawsTheSheetAtEverySize) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size).toImage();
        // The size is asserted first so that both pixel reads stay inside the image.
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

TEST(ShellUtils, PlacementStaysOnAScreen) {
    // Worked on the 1280x1000 primary: far_left's x of -5000 with width 800 becomes -700, leaving
    // 100 px on screen; far_right becomes 1180 = 1280 - 100; below becomes 900 = 1000 - 100; a top
    // above 0 becomes 0; sizes under 100 rise to 100, even with no screen.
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
    // A rectangle off every screen is clamped against the first screen listed, so -9000,-9000 ends
    // at -700,0 on the primary.
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreen(c.stored, c.screens), c.placed) << c.name;
}

TEST(ShellUtils, DesignPlacementFitsASmallScreen) {
    // Worked: on 800x600 the origin stays at 15,57 and the size shrinks to 775x503, ending at
    // 790,560; on 60x60 the 100x100 minimum wins; an empty screen leaves the design as it is.
    const QRect design(15, 57, 949, 771);
    const struct {
        const char* name;
        QRect screen;
        QRect placed;
    } cases[] = {
        {"large_screen", {0, 0, 1280, 1024}, design},
        {"small_screen", {0, 0, 800, 600}, {15, 57, 775, 503}},
        {"tiny_screen", {0, 0, 60, 60}, {15, 57, 100, 100}},
        {"no_screen", {}, design},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesignPlacement(design, c.screen), c.placed) << c.name;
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
        // sync writes the file before the raw QSettings below opens it.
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
    // Text that does not parse as the asked type yields the default: "arriba" read as a single
    // gives 7, and "2.5" read as an int gives 9, not 2.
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
