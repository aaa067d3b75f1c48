#include "preview/zoommath.h"

#include <gtest/gtest.h>

using namespace velkaro;

namespace {

TEST(ZoomMath, ZoomTextIsAWholePercentageFromOneToAThousand) {
    const struct {
        const char* text;
        std::optional<int> zoom;
    } cases[] = {{"150", 150},
                 {"150%", 150},
                 {"1", 1},
                 {"1000%", 1000},
                 {"0", std::nullopt},
                 {"1001", std::nullopt},
                 {"-5", std::nullopt},
                 {"12.5", std::nullopt},
                 {"abc", std::nullopt},
                 {"", std::nullopt},
                 {"%", std::nullopt},
                 {"150%%", std::nullopt},
                 {"99999", std::nullopt},
                 {"Escalar", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseZoomText(QString::fromUtf8(c.text)), c.zoom) << c.text;
}
struct LayoutCase {
    const char* name;
    int percent;
    double visibleWidth, visibleHeight;
    double width, height, left, top;
    bool hEnabled, vEnabled;
    int hMax, vMax, hValue, vValue;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class ZoomLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ZoomLayout, SizesBarsAndCentring) {
    const auto& c = GetParam();
    const auto l = LayoutPage(c.percent, c.visibleWidth, c.visibleHeight);
    ASSERT_TRUE(l.has_value());
    EXPECT_FLOAT_EQ(l->width, c.width);
    EXPECT_FLOAT_EQ(l->height, c.height);
    EXPECT_DOUBLE_EQ(l->left, c.left);
    EXPECT_DOUBLE_EQ(l->top, c.top);
    EXPECT_EQ(l->hEnabled, c.hEnabled);
    EXPECT_EQ(l->vEnabled, c.vEnabled);
    EXPECT_EQ(l->hMax, c.hMax);
    EXPECT_EQ(l->vMax, c.vMax);
    EXPECT_EQ(l->hValue, c.hValue);
    EXPECT_EQ(l->vValue, c.vValue);
}

INSTANTIATE_TEST_SUITE_P(ZoomMath, ZoomLayout,
                         testing::Values(
                             // 100 % in a wide window: centred across, the horizontal bar disabled.
                             LayoutCase{"hundred_in_wide_window", 100, 20000, 10000, 11827, 15456,
                                        4086.5, 0, false, true, -817, 546, -408, 0},
                             // 300 %: the page is 46 368 twips high.
                             LayoutCase{"three_hundred", 300, 8000, 6000, 35481, 46368, 0, 0, true,
                                        true, 2748, 4037, 0, 0},
                             // Half to even: (11827 * 0.5 - 6000) / 10 = -8.65 -> -9.
                             LayoutCase{"fifty_small_window", 50, 6000, 4000, 5913.5, 7728, 43.25,
                                        0, false, true, -9, 373, -4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomMath, FitPercentagesForEscalarAndMaximised) {
    EXPECT_EQ(FitPercent(6000), 51);     // 50.73 rounds to 51
    EXPECT_EQ(FitPercentDown(6000), 50); // a maximised window rounds down
    EXPECT_EQ(FitPercent(11827), 100);
    EXPECT_EQ(FitPercent(5913.5), 50); // 50.0
    EXPECT_EQ(FitPercent(0), 0);
}

TEST(ZoomMath, PageDownAtThreeHundredShowsTheBottomEdge) {
    const double visibleHeight = 9000;
    const auto l = LayoutPage(300, 8000, visibleHeight);
    ASSERT_TRUE(l.has_value());
    const int value = ScrollByKey(ScrollKey::ToMaximum, 0, l->vMax);
    const double bottom = -10.0 * value + l->height;
    EXPECT_NEAR(bottom, visibleHeight, 5);
}

TEST(ZoomMath, RefusedPercentages) {
    for (int p : {0, -5, 1001, 32767})
        EXPECT_FALSE(LayoutPage(p, 8000, 6000).has_value()) << p;
    EXPECT_TRUE(LayoutPage(1000, 8000, 6000).has_value());
    EXPECT_TRUE(LayoutPage(1, 8000, 6000).has_value());
}

// An A4 page is laid out and fitted by its own size, not the Letter page's.
TEST(ZoomMath, AnA4PageByItsOwnSize) {
    const double w = A4Paper.pageWidth(), h = A4Paper.pageHeight();
    const auto l = LayoutPage(100, 8000, 9000, w, h);
    ASSERT_TRUE(l.has_value());
    EXPECT_NEAR(l->width, w, 0.01);
    EXPECT_NEAR(l->height, h, 0.01);
    EXPECT_EQ(l->vMax, static_cast<int>(std::nearbyint((h - 9000) / 10)));
    EXPECT_EQ(FitPercent(w / 2, w), 50);
    EXPECT_EQ(FitPercentDown(w - 1, w), 99);
    // Taller than Letter: the whole A4 page fits at a smaller percentage in the same area.
    EXPECT_EQ(FitPagePercent(20000, h / 2, w, h), 50);
    EXPECT_LT(FitPagePercent(20000, 8000, w, h), FitPagePercent(20000, 8000));
}

TEST(ZoomMath, KeysStepWithinTheBar) {
    EXPECT_EQ(ScrollByKey(ScrollKey::StepDown, 0, 250), 100);
    EXPECT_EQ(ScrollByKey(ScrollKey::StepDown, 200, 250), 250);
    EXPECT_EQ(ScrollByKey(ScrollKey::StepUp, 250, 250), 150);
    EXPECT_EQ(ScrollByKey(ScrollKey::StepUp, 40, 250), 0);
    EXPECT_EQ(ScrollByKey(ScrollKey::ToMaximum, 40, 250), 250);
    EXPECT_EQ(ScrollByKey(ScrollKey::ToMinimum, 40, 250), 0);
}

} // namespace
