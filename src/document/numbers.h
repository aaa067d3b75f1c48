#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace velkaro {

// A money amount with four decimal places, held as the value × 10 000.
struct Currency {
    static constexpr std::int64_t Scale = 10000;
    std::int64_t units = 0;

    double toDouble() const { return static_cast<double>(units) / Scale; }
    friend auto operator<=>(const Currency&, const Currency&) = default;
};

// Conversions of attribute texts to numbers. Texts are read in the invariant notation of
// CFDI amounts, whatever the user's locale: optional sign, digits with "." as the decimal
// separator, an optional exponent, surrounding whitespace allowed. Grouping separators,
// "NaN", "INF" and values outside the target's range are not numbers: the result is empty.
std::optional<float> ParseSingle(const QString& text);
std::optional<double> ParseDouble(const QString& text);
// Rounds to four decimal places, ties to even, exactly from the decimal digits.
std::optional<Currency> ParseCurrency(const QString& text);

} // namespace velkaro
