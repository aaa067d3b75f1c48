#pragma once

#include "document/decimal.h"

#include <QString>

namespace velkaro {

// The amount in upper-case Spanish words, "PESOS" and the cents over 100:
// 1234.5 gives "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100". The cents are the exact
// amount rounded half away from zero, and cents that round to 100 carry into the whole
// part. Whole parts above 999,999,999,999 give "ERROR !!!. LIMITE EXCEDIDO....". A negative
// amount is written as its absolute value after "MENOS ".
QString AmountInWords(const Decimal& amount);
// The same with another currency's word in place of "PESOS": "DÓLARES", "EUROS".
QString AmountInWords(const Decimal& amount, const QString& currencyWord);

// The same for an amount written as text ("." as the decimal separator); a text that is
// not a number counts as 0.
QString AmountInWords(const QString& amount);

} // namespace velkaro
