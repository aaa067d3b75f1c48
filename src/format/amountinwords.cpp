/*
 * Spells an amount of money in upper-case Spanish words. The public overloads round the amount to
 * cents, then deal with the sign, the upper limit and zero before handing the whole part to
 * wholeWords. wholeWords splits the whole part into twelve digits and picks a table word for each
 * non-zero digit by its place in its group of three. It then joins those words with MIL and MILLON
 * or MILLONES between the groups. The currency word and the cents over 100 come last.
 */
#include "format/amountinwords.h"

#include <array>
#include <cstdint>

namespace velkaro {

namespace {

using Words = std::array<const char*, 10>; // indexed by a digit 1 to 9

const Words Units = {"",       " UN",   " DOS",   " TRES", " CUATRO",
                     " CINCO", " SEIS", " SIETE", " OCHO", " NUEVE"};
const Words Tens = {"",           " DIEZ",    " VEINTE",  " TREINTA", " CUARENTA",
                    " CINCUENTA", " SESENTA", " SETENTA", " OCHENTA", " NOVENTA"};
const Words Hundreds = {"",
                        " CIENTO",
                        " DOSCIENTOS",
                        " TRESCIENTOS",
                        " CUATROCIENTOS",
                        " QUINIENTOS",
                        " SEISCIENTOS",
                        " SETECIENTOS",
                        " OCHOCIENTOS",
                        " NOVECIENTOS"};
const Words Teens = {"",        " ONCE",      " DOCE",       " TRECE",     " CATORCE",
                     " QUINCE", " DIECISEIS", " DIECISIETE", " DIECIOCHO", " DIECINUEVE"};
const Words Twenties = {"",
                        " VEINTIUN",
                        " VEINTIDOS",
                        " VEINTITRES",
                        " VEINTICUATRO",
                        " VEINTICINCO",
                        " VEINTISEIS",
                        " VEINTISIETE",
                        " VEINTIOCHO",
                        " VEINTINUEVE"};

const QString CurrencyWord = QStringLiteral("PESOS");
const QString LimitMessage = QStringLiteral("ERROR !!!. LIMITE EXCEDIDO....");
constexpr std::int64_t MaxWhole = 999'999'999'999;

// The words of a whole number from 1 to 999,999,999,999, without the currency.
QString wholeWords(std::int64_t whole) {
    // Digits are stored right-aligned, so 1234 gives d[9]=1, d[10]=2, d[11]=3, d[12]=4 with
    // d[1..8] zero. The groups are d[1..3] (thousands of millions), d[4..6] (millions), d[7..9]
    // (thousands) and d[10..12].
    std::array<int, 13> d{}; // d[1] .. d[12], d[1] the leftmost of twelve digits
    std::int64_t rest = whole;
    for (int pos = 12; pos >= 1; --pos) {
        d[pos] = static_cast<int>(rest % 10);
        rest /= 10;
    }
    std::array<QString, 13> word;
    for (int pos = 12; pos >= 1; --pos) {
        const int digit = d[pos];
        if (digit == 0)
            continue;
        // pos % 3 gives 0 for 3, 6, 9 and 12 (units), 2 for 2, 5, 8 and 11 (tens), and 1 for 1, 4,
        // 7 and 10 (hundreds).
        switch (pos % 3) {
        case 0: // units place
            word[pos] = QLatin1String(Units[digit]);
            break;
        // The loop runs right to left, so the units word at pos + 1 is already set when its tens
        // digit is reached. For 11 to 29 the tens digit replaces both with one word and clears the
        // units word: 15 gives " QUINCE". 45 keeps both: " CUARENTA Y" + " CINCO".
        case 2: { // tens place
            const int units = d[pos + 1];
            if (units == 0) {
                word[pos] = QLatin1String(Tens[digit]);
            } else if (digit == 1) {
                word[pos] = QLatin1String(Teens[units]);
                word[pos + 1].clear();
            } else if (digit == 2) {
                word[pos] = QLatin1String(Twenties[units]);
                word[pos + 1].clear();
            } else {
                word[pos] = QLatin1String(Tens[digit]) + QLatin1String(" Y");
            }
            break;
        }
        // " CIEN" is used only when the whole group is exactly 100; 101 gives " CIENTO UN".
        case 1: // hundreds place
            word[pos] = digit == 1 && d[pos + 1] == 0 && d[pos + 2] == 0
                            ? QStringLiteral(" CIEN")
                            : QLatin1String(Hundreds[digit]);
            break;
        }
    }
    QString out;
    for (int pos = 1; pos <= 12; ++pos) {
        out += word[pos];
        // Every table word starts with a space, so the pieces join with single spaces. Tracing
        // 1234: pos 9 gives " UN" and then " MIL", then " DOSCIENTOS", " TREINTA Y" and " CUATRO"
        // follow.
        if (pos == 3 && whole >= 1'000'000'000)
            out += QLatin1String(" MIL");
        // The millions word is added whenever the whole is at least a million, even if d[4..6] are
        // zero. So 1,000,000,000 gives " UN MIL MILLONES". The singular applies only below
        // 2,000,000.
        if (pos == 6 && whole >= 1'000'000)
            out += whole < 2'000'000 ? QLatin1String(" MILLON") : QLatin1String(" MILLONES");
        // The thousands word depends on its own group alone: 1,000,500 gives " UN MILLON
        // QUINIENTOS", with no MIL.
        if (pos == 9 && (d[7] != 0 || d[8] != 0 || d[9] != 0))
            out += QLatin1String(" MIL");
    }
    return out;
}

} // namespace

QString AmountInWords(const Decimal& amount) {
    return AmountInWords(amount, CurrencyWord);
}

QString AmountInWords(const Decimal& amount, const QString& currencyWord) {
    // Whole part and cents from the amount rounded to cents, half away from zero: cents
    // that round to 100 carry into the whole part.
    const Decimal rounded = amount.withScale(2);
    // The sign is tested after rounding, and the recursion works on the rounded absolute value.
    if (rounded.isNegative())
        return QStringLiteral("MENOS ") + AmountInWords(rounded.abs(), currencyWord);
    const auto wholePart = rounded.wholePart();
    // An absent whole part and one above MaxWhole both give the limit message instead of words.
    if (!wholePart || *wholePart > static_cast<std::uint64_t>(MaxWhole))
        return LimitMessage;
    const auto whole = static_cast<std::int64_t>(*wholePart);
    const QString centsText = QString::fromLatin1(rounded.fractionDigits()) + QLatin1String("/100");
    // A zero whole part is written as CERO before the currency: 0.25 gives "CERO PESOS 25/100".
    if (whole == 0)
        return QStringLiteral("CERO ") + currencyWord + u' ' + centsText;
    QString out = wholeWords(whole);
    // Whole millions take " DE " before the currency: 2,000,000 gives "DOS MILLONES DE PESOS"
    // followed by the cents.
    out += whole % 1'000'000 == 0 ? QLatin1String(" DE ") : QLatin1String(" ");
    out += currencyWord + u' ' + centsText;
    // trimmed drops the leading space that the first table word brings.
    return out.trimmed();
}

QString AmountInWords(const QString& amount) {
    return AmountInWords(Decimal::parse(amount).value_or(Decimal()));
}

} // namespace velkaro
