#pragma once

#include "document/decimal.h"

#include <QLocale>
#include <QString>

namespace velkaro {

// The locale whose number forms the page uses: the user's, or Mexican Spanish where the
// user has no regional settings (the C locale).
QLocale PageLocale();

// A quantity or a percentage as a plain decimal: the exact value, trailing zeros of the
// decimals dropped, the locale's decimal separator, no grouping, never an exponent.
// 3 gives "3", 2.50 "2.5", 0.00005 "0.00005".
QString GeneralNumber(const QLocale& locale, const Decimal& value);

// An amount in the locale's currency form with two decimals: "$1,234.50" in Mexico. The
// symbol, its place and the separators come from the locale; the digits are the exact value
// rounded half away from zero (1.005 gives "$1.01"). A negative amount is the locale's minus
// sign before the positive form: "-$150.00".
QString CurrencyText(const QLocale& locale, const Decimal& value);

// A text amount in currency form when it reads as a number ("." as the decimal
// separator); any other text as it is, an empty text empty.
QString CurrencyText(const QLocale& locale, const QString& amount);

} // namespace velkaro
