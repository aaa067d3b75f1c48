/*
 * Tests Decimal, which reads numbers from text and keeps them exactly. Parsing keeps the digits as
 * written, including the trailing decimal zeros, and accepts values below 10^19 with at most 18
 * decimals. It ignores the process locale. Rounding goes half away from zero. rounded and
 * withScale differ only in whether they pad with zeros. Comparison is by value while each value
 * keeps its own text, and sum is exact at the larger scale or returns nothing past the range. The
 * helper dec parses text that must be valid and marks the test failed otherwise.
 */
#include "common/qstringprinter.h"
#include "document/decimal.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <limits>

using namespace velkaro;

namespace {

// On refusal the failure is recorded and zero is returned, so the remaining checks of that case
// still run.
Decimal dec(const char* text) {
    const auto d = Decimal::parse(QString::fromUtf8(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

struct ParseCase {
    const char* name;
    const char* text;
    const char* kept; // toString(), or nullptr when the text is not a number of the type
    // Lets GoogleTest print the case by its name instead of its raw bytes.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class DecimalParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DecimalParse, KeepsTheNumberAsWrittenOrRefuses) {
    const auto& c = GetParam();
    const auto d = Decimal::parse(QString::fromUtf8(c.text));
    // parse signals refusal with an empty optional; a null kept means the case expects refusal.
    ASSERT_EQ(d.has_value(), c.kept != nullptr) << c.text;
    if (d) {
        EXPECT_EQ(d->toString(), QString::fromLatin1(c.kept));
        // toStdString must give the same text as toString.
        EXPECT_EQ(QString::fromStdString(d->toStdString()), QString::fromLatin1(c.kept));
    }
}

// Each instance is named after its case, for example DecimalParse.two_decimals. Two rows are worth
// tracing. "-0.00" keeps its scale and loses the sign. "0.0000000000000000000000" has 22 zero
// decimals, is accepted and is cut to 18, while "0.1234567890123456789" is refused because its
// nineteenth decimal is not zero.
INSTANTIATE_TEST_SUITE_P(
    Decimal, DecimalParse,
    testing::Values(
        // As written: trailing zeros of the decimals stay, leading zeros and "+" go.
        ParseCase{"two_decimals", "100.00", "100.00"}, ParseCase{"integer", "2382870", "2382870"},
        ParseCase{"total", "987654.33", "987654.33"},
        ParseCase{"eight_digits", "12345678.90", "12345678.90"},
        ParseCase{"negative", "-150.00", "-150.00"}, ParseCase{"plus_fraction_only", "+.5", "0.5"},
        ParseCase{"trailing_point", "7.", "7"}, ParseCase{"leading_zeros", "007.10", "7.10"},
        ParseCase{"surrounding_space", " \t12.50\r\n", "12.50"},
        ParseCase{"six_decimals", "400.000050", "400.000050"},
        // Exponent forms become plain decimals.
        ParseCase{"exponent", "1.5E3", "1500"}, ParseCase{"exponent_keeps_zeros", "1.50e1", "15.0"},
        ParseCase{"negative_exponent", "25e-4", "0.0025"},
        ParseCase{"tiny_exponent", "5E-05", "0.00005"},
        ParseCase{"exponent_plus_sign", "-2.5e+2", "-250"},
        // Zeros.
        ParseCase{"zero", "0", "0"}, ParseCase{"zero_decimals", "0.000", "0.000"},
        ParseCase{"negative_zero", "-0.00", "0.00"},
        ParseCase{"zero_huge_exponent", "0e99999999", "0"},
        ParseCase{"zero_many_decimals", "0.0000000000000000000000", "0.000000000000000000"},
        // Range: below 10^19, at most 18 decimals.
        ParseCase{"largest", "9999999999999999999", "9999999999999999999"},
        ParseCase{"largest_negative_with_decimals", "-9999999999999999999.999999999999999999",
                  "-9999999999999999999.999999999999999999"},
        ParseCase{"ten_to_nineteen", "10000000000000000000", nullptr},
        ParseCase{"exponent_to_the_limit", "99.99e17", "9999000000000000000"},
        ParseCase{"exponent_past_the_limit", "1e19", nullptr},
        ParseCase{"huge_exponent", "1e99999999999", nullptr},
        ParseCase{"eighteen_decimals", "0.123456789012345678", "0.123456789012345678"},
        ParseCase{"nineteen_decimals", "0.1234567890123456789", nullptr},
        ParseCase{"exponent_below_the_limit", "1e-18", "0.000000000000000001"},
        ParseCase{"exponent_past_the_decimals", "1e-19", nullptr},
        ParseCase{"leading_zeros_do_not_count", "0000000000000000000000001.5", "1.5"},
        // Not numbers.
        ParseCase{"empty", "", nullptr}, ParseCase{"blank", "  ", nullptr},
        ParseCase{"word", "doce", nullptr}, ParseCase{"grouping", "1,234.50", nullptr},
        ParseCase{"comma_decimal", "12,5", nullptr}, ParseCase{"nan", "NaN", nullptr},
        ParseCase{"inf", "inf", nullptr}, ParseCase{"sign_only", "-", nullptr},
        ParseCase{"point_only", ".", nullptr}, ParseCase{"bad_exponent", "1e", nullptr},
        ParseCase{"inner_space", "1 2", nullptr}, ParseCase{"currency_sign", "$5", nullptr},
        ParseCase{"hex", "0x10", nullptr}, ParseCase{"two_points", "1.2.3", nullptr},
        ParseCase{"fullwidth_digit", "\xef\xbc\x91", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decimal, ReadsThePointWhateverTheLocale) {
    const QLocale before;
    // The German locale writes the decimal mark as a comma. The point must still be read and the
    // comma refused, so parse cannot depend on QLocale or the C locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing on the machine; harmless then
    const auto point = Decimal::parse(QStringLiteral("1234567.89"));
    const auto comma = Decimal::parse(QStringLiteral("1234567,89"));
    // Both locales are restored before the assertions, so a failing ASSERT cannot leave later
    // tests under the German locale.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->toString(), u"1234567.89");
    EXPECT_FALSE(comma.has_value());
}

TEST(Decimal, RoundsHalfAwayFromZero) {
    const struct {
        const char* text;
        int decimals;
        const char* rounded;   // rounded(decimals)
        const char* withScale; // withScale(decimals), also toFixed(decimals)
    } cases[] = {
        {"987654.33", 2, "987654.33", "987654.33"},
        {"12345678.90", 2, "12345678.90", "12345678.90"},
        {"1.005", 2, "1.01", "1.01"},
        {"2.675", 2, "2.68", "2.68"},
        {"-2.675", 2, "-2.68", "-2.68"},
        {"2.665", 2, "2.67", "2.67"}, // half goes up whatever the digit before it
        {"2.6749999", 2, "2.67", "2.67"},
        {"0.995", 2, "1.00", "1.00"},
        {"1.996", 2, "2.00", "2.00"},
        {"99.995", 2, "100.00", "100.00"},
        {"0.00005", 4, "0.0001", "0.0001"},
        {"0.00005", 2, "0.00", "0.00"},
        {"-0.004", 2, "0.00", "0.00"}, // no minus sign on a zero
        {"-0.005", 2, "-0.01", "-0.01"},
        {"-150", 2, "-150", "-150.00"},
        {"2.5", 3, "2.5", "2.500"},
        {"2.5", 0, "3", "3"},
        {"-2.5", 0, "-3", "-3"},
        {"1234.5678", 0, "1235", "1235"},
        {"0.123456789012345678", 17, "0.12345678901234568", "0.12345678901234568"},
        {"9999999999999999999.994", 2, "9999999999999999999.99", "9999999999999999999.99"},
        // Rounding may carry past the largest value read.
        {"9999999999999999999.995", 2, "10000000000000000000.00", "10000000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.decimals));
        const Decimal d = dec(c.text);
        // rounded never adds decimals ("-150" stays "-150"), while withScale pads to exactly that
        // many ("-150.00"). Traced: 2.665 to 2 decimals gives 2.67, because a half goes up even
        // after an even digit. 9999999999999999999.995 carries to 10^19, past the largest value
        // parse accepts.
        EXPECT_EQ(d.rounded(c.decimals).toString(), QString::fromLatin1(c.rounded));
        EXPECT_EQ(d.withScale(c.decimals).toString(), QString::fromLatin1(c.withScale));
        // toFixed gives the same text as withScale.
        EXPECT_EQ(d.toFixed(c.decimals), QString::fromLatin1(c.withScale));
    }
}

TEST(Decimal, PlainTextAndParts) {
    const struct {
        const char* text;
        const char* plain;
        const char* integer;
        const char* fraction;
        std::uint64_t whole;
    } cases[] = {
        {"100.00", "100", "100", "00", 100},
        {"0.00005", "0.00005", "0", "00005", 0},
        {"5E-05", "0.00005", "0", "00005", 0},
        {"-2.50", "-2.5", "2", "50", 2},
        {"1.5E3", "1500", "1500", "", 1500},
        {"-0.0", "0", "0", "0", 0},
        {"-1234.050", "-1234.05", "1234", "050", 1234},
        {"9999999999999999999.5", "9999999999999999999.5", "9999999999999999999", "5",
         9999999999999999999ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Decimal d = dec(c.text);
        // toPlainString drops trailing decimal zeros and a bare point: "100.00" becomes "100", and
        // "-2.50" becomes "-2.5".
        EXPECT_EQ(d.toPlainString(), QString::fromLatin1(c.plain));
        // The digit parts carry no sign and keep the stored scale: "-1234.050" gives "1234" and
        // "050", and "1.5E3" has no fraction digits.
        EXPECT_EQ(d.integerDigits(), c.integer);
        EXPECT_EQ(d.fractionDigits(), c.fraction);
        // wholePart is the unsigned magnitude of the integer part, so -2.50 gives 2 and the
        // 19-digit value still fits.
        EXPECT_EQ(d.wholePart(), c.whole);
    }
    EXPECT_EQ(Decimal().toString(), u"0");
    EXPECT_EQ(Decimal::fromInteger(-7).toString(), u"-7");
    // The magnitude of the smallest int64, 9223372036854775808, is one more than int64 can hold,
    // yet it comes out whole.
    EXPECT_EQ(Decimal::fromInteger(std::numeric_limits<std::int64_t>::min()).toString(),
              u"-9223372036854775808");
    EXPECT_EQ(dec("-3.25").abs().toString(), u"3.25");
    EXPECT_EQ(dec("3.25").negated().toString(), u"-3.25");
    EXPECT_EQ(dec("0.1").toDouble(), 0.1);
    EXPECT_EQ(dec("12345678.90").toDouble(), 12345678.9);
}

TEST(Decimal, ComparesByValue) {
    EXPECT_EQ(dec("1.0"), dec("1.00"));
    EXPECT_EQ(dec("1"), dec("1.000"));
    EXPECT_EQ(dec("-0"), Decimal());
    EXPECT_EQ(dec("1.5e3"), dec("1500.0"));
    EXPECT_NE(dec("987654.33"), dec("987654.31"));
    EXPECT_LT(dec("2.5"), dec("2.50001"));
    EXPECT_LT(dec("0.09"), dec("0.1"));
    EXPECT_LT(dec("-3"), dec("-2.9"));
    // The smallest step, 10^-18, still compares as greater than zero.
    EXPECT_GT(dec("0.000000000000000001"), Decimal());
    EXPECT_LT(dec("-0.000000000000000001"), Decimal());
    EXPECT_GT(dec("9999999999999999999"), dec("9999999999999999998.999999999999999999"));
    EXPECT_LT(dec("-9999999999999999999.999999999999999999"), dec("-9999999999999999999"));
    // Equal values keep their own texts.
    EXPECT_NE(dec("1.0").toString(), dec("1.00").toString());
}

TEST(Decimal, AddsExactlyAtTheLargerScale) {
    const struct {
        const char *a, *b, *sum;
    } cases[] = {
        {"1.10", "2", "3.10"},
        {"0.1", "0.2", "0.3"}, // exact, where a double gives 0.30000000000000004
        {"1160.00", "-160.000001", "999.999999"},
        {"-5", "5.00", "0.00"},
        {"9999999999999999998.5", "0.499999999999999999", "9999999999999999998.999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        // sum returns an optional, which is empty when the result falls outside the range.
        const auto sum = Decimal::sum(dec(c.a), dec(c.b));
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->toString(), QString::fromLatin1(c.sum));
    }
    // Past the range (19 integer digits) there is no sum, in either direction.
    EXPECT_FALSE(Decimal::sum(dec("9999999999999999999"), dec("1")));
    // -9999999999999999999.5 plus -0.5 is exactly -10^19, one past the negative limit.
    EXPECT_FALSE(Decimal::sum(dec("-9999999999999999999.5"), dec("-0.5")));
}

} // namespace
