#pragma once

#include <QString>
#include <cmath>
#include <limits>
#include <optional>

namespace velkaro {

// Conversions of texts to binary numbers, for values that are not amounts (layout positions,
// settings); amounts are read exactly with Decimal::parse. Texts are read in the invariant
// notation of CFDI attributes, whatever the user's locale: optional sign, digits with "."
// as the decimal separator, an optional exponent, surrounding whitespace allowed. Grouping
// separators, "NaN", "INF" and values outside the target's range are not numbers: the
// result is empty.
std::optional<float> ParseSingle(const QString& text);
std::optional<double> ParseDouble(const QString& text);

// A floating-point value as an integer of type I, clamped to I's range first (a plain cast of
// a value outside it is undefined); NaN gives 0. The value is truncated toward zero.
template <class I> I ClampedInteger(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<I>::max());
    if (value <= low)
        return std::numeric_limits<I>::min();
    if (value >= high)
        return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

} // namespace velkaro
