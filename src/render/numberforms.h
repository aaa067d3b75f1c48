#pragma once

#include "numbers.h"

#include <QLocale>
#include <QString>

namespace velkaro {

// The locale whose number forms the page uses: the user's, or Mexican Spanish where the
// user has no regional settings (the C locale).
QLocale PageLocale();

// A number in the platform's general form: as many decimals as it needs (at most 15
// significant digits), no grouping, the locale's decimal separator. 3 gives "3", 2.5 "2.5".
QString GeneralNumber(const QLocale& locale, double value);
QString GeneralNumber(const QLocale& locale, Currency value);

// An amount in the locale's currency form: "$1,234.50" in Mexico.
QString CurrencyText(const QLocale& locale, double value);

// A text amount in currency form when it reads as a number ("." as the decimal
// separator); any other text as it is, an empty text empty.
QString CurrencyText(const QLocale& locale, const QString& amount);

} // namespace velkaro
