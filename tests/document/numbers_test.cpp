/*
 * Tests ParseSingle, ParseDouble and ClampedInteger. A parameterised suite feeds each SingleCase's
 * text to ParseSingle and checks that it either refuses the text or gives exactly the expected
 * float. A second test sets both Qt's default locale and the C library locale to German and checks
 * that '.' is still the decimal point and ',' is still refused. A last test checks how
 * ClampedInteger truncates, saturates and handles NaN.
 */
#include "document/numbers.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// An empty expected means ParseSingle must refuse the text; PrintTo makes gtest show only the case
// name.
struct SingleCase {
    const char* name;
    const char* text;
    std::optional<float> expected;
    friend void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }
};

class ParseSingleTest : public testing::TestWithParam<SingleCase> {};

TEST_P(ParseSingleTest, ConvertsOrRefuses) {
    const auto& c = GetParam();
    const auto v = ParseSingle(QString::fromUtf8(c.text));
    ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.text;
    if (v) {
        EXPECT_EQ(*v, *c.expected) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseSingleTest,
    testing::Values(
        SingleCase{"nearest_float", "1234567.89", 1234567.875f},
        SingleCase{"plain", "106.67", 106.67f}, SingleCase{"integer", "4685", 4685.0f},
        SingleCase{"surrounding_space", " \t12.5\r\n", 12.5f}, SingleCase{"plus_sign", "+3", 3.0f},
        SingleCase{"minus_fraction_only", "-.5", -0.5f}, SingleCase{"trailing_point", "7.", 7.0f},
        SingleCase{"exponent", "1.5E3", 1500.0f}, SingleCase{"underflow_is_zero", "1e-60", 0.0f},
        SingleCase{"grouping_refused", "1,234.50", std::nullopt},
        SingleCase{"comma_decimal_refused", "12,5", std::nullopt},
        SingleCase{"empty", "", std::nullopt}, SingleCase{"word", "abc", std::nullopt},
        SingleCase{"nan", "NaN", std::nullopt}, SingleCase{"inf", "inf", std::nullopt},
        SingleCase{"overflow", "1e39", std::nullopt}, SingleCase{"sign_only", "-", std::nullopt},
        SingleCase{"point_only", ".", std::nullopt}, SingleCase{"bad_exponent", "1e", std::nullopt},
        SingleCase{"inner_space", "1 2", std::nullopt},
        SingleCase{"fullwidth_digit", "\xef\xbc\x91", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The German locales would read "106,67" as a number; the test proves the parser ignores them.
// Both locales are put back at the end so later tests see the defaults, the C one as "C" rather
// than as its saved value.
TEST(Numbers, DecimalPointWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing on the machine; harmless then
    EXPECT_EQ(ParseSingle(QStringLiteral("106.67")), 106.67f);
    EXPECT_EQ(ParseDouble(QStringLiteral("2.5")), 2.5);
    EXPECT_FALSE(ParseSingle(QStringLiteral("106,67")).has_value());
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
}

} // namespace

namespace {

// Truncates toward zero (3.7 to 3, -3.7 to -3), saturates at the target type's limits instead of
// overflowing (40000.0 to int16 gives 32767), and maps NaN to 0.
TEST(Numbers, ClampedIntegerClampsBeforeConverting) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(velkaro::ClampedInteger<int>(3.7), 3);
    EXPECT_EQ(velkaro::ClampedInteger<int>(-3.7), -3);
    EXPECT_EQ(velkaro::ClampedInteger<int>(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(velkaro::ClampedInteger<int>(-1e30), std::numeric_limits<int>::min());
    EXPECT_EQ(velkaro::ClampedInteger<int>(nan), 0);
    EXPECT_EQ(velkaro::ClampedInteger<qsizetype>(1e300), std::numeric_limits<qsizetype>::max());
    EXPECT_EQ(velkaro::ClampedInteger<std::int16_t>(40000.0), 32767);
}

} // namespace
