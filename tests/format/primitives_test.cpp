/*
 * Tests FieldPrinter's placement, clipping, prefix fitting and wrapping against FixedPage, a fake
 * TextSurface whose widths are fixed per character, so every expected position and cut can be
 * worked out by hand. The fixture builds the printer over the page and over clipWidth. The tests
 * read clipWidth back after AlignX and PrintWrapped to see the room they set, and set it
 * themselves before PrintClipped to choose the room it cuts to. FixedPage records each printed
 * line with the position it started at, and counts width measurements so tests can bound how many
 * the search takes.
 */
#include "format/primitives.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using namespace velkaro;

namespace {

// A page whose characters are 100 twips wide ("W" 300, a zero-width space 0) and whose lines
// are 200 high.
class FixedPage : public TextSurface {
public:
    struct Printed {
        float x, y;
        QString text;
    };

    float currentX() const override { return x; }
    float currentY() const override { return y; }
    void setCurrentX(float v) override { x = v; }
    void setCurrentY(float v) override { y = v; }
    // Each call adds one to measures, even though the method is const, so FitChars tests can cap
    // how many prefixes the search measures.
    double textWidth(const QString& text) const override {
        ++measures;
        double w = 0;
        for (QChar c : text)
            w += c == u'W' ? 300 : c == u'\u200B' ? 0 : 100;
        return w;
    }
    // Records where the line started, then returns x to 0 and moves y down one 200-twip line.
    void printLine(const QString& text) override {
        printed.push_back({x, y, text});
        x = 0;
        y += 200;
    }

    float x = 0, y = 0;
    std::vector<Printed> printed;
    mutable int measures = 0;
};

class Primitives : public testing::Test {
protected:
    FixedPage page;
    float clipWidth = 0;
    FieldPrinter printer{page, clipWidth};
};

TEST_F(Primitives, AlignXPlacesAndSetsTheRoom) {
    // "abc" is 300 wide. Centred in a room of 1500 it starts at 500+(1500-300)/2=1100, and
    // right-aligned at 2000-300=1700. A 1000-wide text right-aligned to a limit of 1000 starts at
    // 0, left of x.
    const struct {
        const char* name;
        double x, rightLimit;
        const char* text;
        int align;
        double expectedX;
        float clip;
    } cases[] = {
        {"no_limit", 500, 0, "abc", AlignRight, 500, 0},
        {"left", 500, 2000, "abc", AlignLeft, 500, 1500},
        {"centred", 500, 2000, "abc", AlignCenter, 1100, 1500},
        {"centred_exact_fit", 500, 2000, "abcdefghijklmno", AlignCenter, 500, 1500},
        {"centred_too_wide", 500, 1000, "abcdefghij", AlignCenter, 500, 500},
        {"right", 500, 2000, "abc", AlignRight, 1700, 1500},
        {"right_too_wide_starts_left_of_x", 500, 1000, "abcdefghij", AlignRight, 0, 500},
        {"unknown_code", 500, 2000, "abc", 7, 500, 1500},
        {"limit_left_of_x", 2000, 500, "abc", AlignLeft, 2000, -1500},
    };
    for (const auto& c : cases) {
        // Set to a value no case expects before each call, so the check below proves AlignX wrote
        // the room: 0 without a limit, otherwise rightLimit minus x, such as 2000-500=1500 or
        // 500-2000=-1500.
        clipWidth = 12345;
        EXPECT_EQ(printer.AlignX(c.x, c.rightLimit, QString::fromUtf8(c.text), c.align),
                  c.expectedX)
            << c.name;
        EXPECT_EQ(clipWidth, c.clip) << c.name;
    }
}

TEST_F(Primitives, PrintClippedCutsToTheRoom) {
    // In "cut", "abcd" is 400 wide and fits in 450 while "abcde" at 500 does not. In
    // "first_character_too_wide", a 300-wide W over a room of 200 prints an empty line that still
    // moves down.
    const struct {
        const char* name;
        float clip;
        const char* text;
        const char* printed;
    } cases[] = {
        {"no_cut_without_room", 0, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
        {"fits", 500, "abcde", "abcde"},
        {"cut", 450, "abcdefgh", "abcd"},
        {"first_crlf_removed", 0, "ab\r\ncd\r\nef", "abcd\r\nef"},
        {"first_character_too_wide", 200, "Wabc", ""},
        {"negative_room", -100, "abc", ""},
    };
    for (const auto& c : cases) {
        // Each case starts at x 300, y 1000, so its single line is checked at x 300 and the page
        // ends at y 1200.
        page = FixedPage();
        page.x = 300;
        page.y = 1000;
        clipWidth = c.clip;
        printer.PrintClipped(QString::fromUtf8(c.text));
        ASSERT_EQ(page.printed.size(), 1u) << c.name;
        EXPECT_EQ(page.printed[0].text, QString::fromUtf8(c.printed)) << c.name;
        EXPECT_EQ(page.printed[0].x, 300) << c.name;
        EXPECT_EQ(page.x, 0) << c.name; // always ends on the next line
        EXPECT_EQ(page.y, 1200) << c.name;
    }
    page = FixedPage();
    page.x = 300;
    // An empty input prints no line at all and leaves x alone, unlike a text cut down to nothing,
    // which still prints a line.
    printer.PrintClipped(QString());
    EXPECT_TRUE(page.printed.empty());
    EXPECT_EQ(page.x, 300);
}

TEST_F(Primitives, FitCharsFindsTheLongestPrefixWithFewMeasures) {
    const QString text(40, u'a');
    // A prefix whose width equals the room counts as fitting, so 300 takes all three characters
    // and 299 takes two.
    EXPECT_EQ(printer.FitChars(QStringLiteral("abc"), 301), 3);
    EXPECT_EQ(printer.FitChars(QStringLiteral("abc"), 300), 3);
    EXPECT_EQ(printer.FitChars(QStringLiteral("abc"), 299), 2);
    EXPECT_EQ(printer.FitChars(QStringLiteral("Wabc"), 299), 0);
    EXPECT_EQ(printer.FitChars(QStringLiteral("abc"), 0), 0);
    EXPECT_EQ(printer.FitChars(QStringLiteral("abc"), -50), 0);
    // Five a's make 500 and one W brings the total to 800, which fits. A second W would make 1100,
    // so the answer is 6.
    EXPECT_EQ(printer.FitChars(QStringLiteral("aaaaaWWWWW"), 1000), 6);
    page.measures = 0;
    // Fifteen a's measure 1500 and sixteen measure 1600, which is over 1550.
    EXPECT_EQ(printer.FitChars(text, 1550), 15);
    EXPECT_LE(page.measures, 5); // the estimate starts two above the answer

    // A few wide characters and a flood of zero-width ones put the estimate far above the
    // answer; the search still measures only a few prefixes.
    const QString hostile = QString(200, u'W') + QString(300000, QChar(0x200B));
    page.measures = 0;
    // A hundred W's fill exactly 100 × 300 = 30000, and the 101st W overflows before any
    // zero-width character is reached.
    EXPECT_EQ(printer.FitChars(hostile, 30000), 100);
    EXPECT_LE(page.measures, 25);
}

TEST_F(Primitives, RemoveFirstCrLf) {
    EXPECT_EQ(RemoveFirstCrLf(QString()), u"");
    EXPECT_EQ(RemoveFirstCrLf(QStringLiteral("\r\nab")), u"ab");
    EXPECT_EQ(RemoveFirstCrLf(QStringLiteral("a\r\nb\r\nc")), u"ab\r\nc");
    // A lone LF or CR is not a CR LF pair and is kept.
    EXPECT_EQ(RemoveFirstCrLf(QStringLiteral("a\nb\rc")), u"a\nb\rc");
}

QStringList printedTexts(const FixedPage& page) {
    QStringList out;
    for (const auto& p : page.printed)
        out << p.text;
    return out;
}

TEST_F(Primitives, PrintWrappedOneLineAligned) {
    // "abc" is 300 wide in the room from 1000 to 2000: left starts at 1000, centred at
    // 1000+(1000-300)/2=1350, right at 2000-300=1700. The page starts at x 55, so each expected x
    // shows the printer moved it.
    for (const auto& [align, x] : std::vector<std::pair<int, float>>{
             {AlignLeft, 1000}, {AlignCenter, 1350}, {AlignRight, 1700}}) {
        page = FixedPage();
        page.x = 55;
        page.y = 4000;
        printer.PrintWrapped(1000, 2000, QStringLiteral("abc"), align);
        ASSERT_EQ(page.printed.size(), 1u);
        EXPECT_EQ(page.printed[0].x, x);
        EXPECT_EQ(page.printed[0].y, 4000);
        EXPECT_EQ(clipWidth, 1000);
    }
    page = FixedPage();
    page.x = 55;
    // Unlike AlignX, which returns x for an unknown code, here the line starts at the page's own
    // 55 rather than at 1000.
    printer.PrintWrapped(1000, 2000, QStringLiteral("abc"), 9); // unknown code: x untouched
    EXPECT_EQ(page.printed[0].x, 55);
}

TEST_F(Primitives, PrintWrappedMakesLinesOfAboutEqualLength) {
    // 25 characters in a room of 10: three lines of 9, 9 and 7, not 10, 10 and 5.
    printer.PrintWrapped(0, 1000, QStringLiteral("abcdefghijklmnopqrstuvwxy"), AlignLeft);
    EXPECT_EQ(printedTexts(page),
              (QStringList{QStringLiteral("abcdefghi"), QStringLiteral("jklmnopqr"),
                           QStringLiteral("stuvwxy")}));
    // The third line lies two 200-twip lines below the start at y 0.
    EXPECT_EQ(page.printed[2].y, 400);
}

TEST_F(Primitives, PrintWrappedShortensAWideLine) {
    // Lines of 8: the second, "WWaaaaa", is 1100 wide and takes the 6 characters that fit.
    printer.PrintWrapped(0, 1000, QStringLiteral("aaaaaaaWWWaaaaa"), AlignLeft);
    // The first line, "aaaaaaaW", is exactly 1000 wide and fits. The character the second line
    // gives up is printed on a third line.
    EXPECT_EQ(printedTexts(page), (QStringList{QStringLiteral("aaaaaaaW"), QStringLiteral("WWaaaa"),
                                               QStringLiteral("a")}));
}

TEST_F(Primitives, PrintWrappedStopsAfterElevenLines) {
    // Two hundred characters at ten per line would need twenty lines. Only eleven full lines are
    // printed and the rest is dropped.
    printer.PrintWrapped(0, 1000, QString(200, u'x'), AlignLeft);
    ASSERT_EQ(page.printed.size(), 11u);
    for (const auto& p : page.printed)
        EXPECT_EQ(p.text.size(), 10);
}

TEST_F(Primitives, PrintWrappedPrintsNothing) {
    clipWidth = 42;
    // A limit of 0 lies left of x 1000, and the second call has empty text. Neither sets the room,
    // so clipWidth stays 42.
    printer.PrintWrapped(1000, 0, QStringLiteral("abc"), AlignLeft);
    printer.PrintWrapped(1000, 2000, QString(), AlignLeft);
    EXPECT_EQ(clipWidth, 42);
    // This call does set the room to 200, but a W is 300 wide, so no line is printed.
    printer.PrintWrapped(0, 200, QStringLiteral("WWWW"), AlignLeft); // no character fits
    EXPECT_TRUE(page.printed.empty());
    EXPECT_EQ(clipWidth, 200);
}

} // namespace
