#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace velkaro {

// An exact decimal number, kept as written in a CFDI attribute: "100.00" keeps its two
// decimals, "2382870" none. Amounts travel from the file to the page, the JSON and the amount
// in words in this form and are rounded only for display, half away from zero.
//
// Range: at most 18 decimals and an absolute value below 10^19 (a CFDI amount has at most 18
// integer digits and 6 decimals). Texts outside it are not numbers of this type.
class Decimal {
public:
    static constexpr int MaxScale = 18;
    static constexpr int MaxIntegerDigits = 19;

    constexpr Decimal() = default;

    // Reads a text in the invariant notation of CFDI amounts: optional sign, digits with "."
    // as the decimal separator, an optional exponent, surrounding whitespace allowed.
    // Grouping separators, "NaN", "INF" and values outside the range give nothing.
    static std::optional<Decimal> parse(const QString& text);
    // A whole number.
    static Decimal fromInteger(std::int64_t value);

    // Decimals as written (trailing zeros included).
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    Decimal abs() const;
    Decimal negated() const;
    // The exact sum, at the larger of the two scales ("1.5" + "2.25" gives "3.75", "1.10" +
    // "2" gives "3.10"); nothing when it falls outside the range.
    static std::optional<Decimal> sum(const Decimal& a, const Decimal& b);

    // The value rounded to the given number of decimals, half away from zero; a value with
    // no more decimals than that is returned unchanged.
    Decimal rounded(int decimals) const;
    // The same, with exactly that many decimals written (zeros added where needed).
    Decimal withScale(int decimals) const;

    // The text as kept: "-" when negative, the integer digits (at least "0"), then "." and
    // the decimals when there are any. "100.00" stays "100.00", "+.5" gives "0.5".
    QString toString() const;
    std::string toStdString() const;
    // The shortest exact text: trailing zeros of the decimals dropped, no exponent, the
    // point only when decimals remain ("100.00" gives "100", "0.00005" "0.00005").
    QString toPlainString() const;
    // The value rounded half away from zero to exactly decimals places, as text.
    QString toFixed(int decimals) const { return withScale(decimals).toString(); }

    // The integer part of the absolute value, and its decimal digits (scale() of them).
    std::string integerDigits() const;
    std::string fractionDigits() const;
    // The absolute value's whole part when it fits in 64 bits.
    std::optional<std::uint64_t> wholePart() const;

    // An approximation for uses that are not amounts (positions, comparisons to zero).
    double toDouble() const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        return a.compare(b) <=> 0;
    }

private:
    int compare(const Decimal& other) const;

    // A 128-bit integer (a compiler extension, hence the marker that keeps -Wpedantic quiet).
    __extension__ typedef __int128 Units;

    Units m_units = 0; // value × 10^m_scale
    int m_scale = 0;
};

} // namespace velkaro
