#pragma once

#include <QString>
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

} // namespace velkaro
