#include "compose/numberforms.h"

namespace velkaro {

namespace {

// ASCII digits in the locale's own digits ("0" to "9" where the locale writes those).
QString localDigits(const QLocale& locale, QStringView digits) {
    const QString zero = locale.zeroDigit();
    if (zero.isEmpty() || zero == u"0")
        return digits.toString();
    const char32_t zeroCode = zero.toUcs4().value(0);
    QString out;
    for (const QChar c : digits) {
        const char32_t code = zeroCode + static_cast<char32_t>(c.unicode() - u'0');
        out += QString::fromUcs4(&code, 1);
    }
    return out;
}

} // namespace

QLocale PageLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Spanish, QLocale::Mexico);
    return system;
}

QString GeneralNumber(const QLocale& locale, const Decimal& value) {
    const QString plain = value.abs().toPlainString();
    const qsizetype point = plain.indexOf(u'.');
    QString out = value.isNegative() ? locale.negativeSign() : QString();
    if (point < 0)
        return out + localDigits(locale, plain);
    return out + localDigits(locale, QStringView(plain).left(point)) + locale.decimalPoint() +
           localDigits(locale, QStringView(plain).mid(point + 1));
}

QString CurrencyText(const QLocale& locale, const Decimal& value) {
    const Decimal cents = value.withScale(2);
    const Decimal magnitude = cents.abs();
    // The whole part through the locale's integer form, which is exact and carries its
    // grouping; the two decimals after the locale's separator.
    QString number;
    if (const auto whole = magnitude.wholePart())
        number = locale.toString(static_cast<qulonglong>(*whole));
    else
        number = localDigits(locale, QString::fromLatin1(magnitude.integerDigits()));
    number += locale.decimalPoint() +
              localDigits(locale, QString::fromLatin1(magnitude.fractionDigits()));
    // The locale's currency pattern, from the form it gives zero.
    const QString zero = locale.toString(0.0, 'f', 2);
    QString text = locale.toCurrencyString(0.0, locale.currencySymbol(), 2);
    const qsizetype at = text.indexOf(zero);
    if (at >= 0)
        text.replace(at, zero.size(), number);
    else
        text = locale.currencySymbol() + number;
    return cents.isNegative() ? locale.negativeSign() + text : text;
}

QString CurrencyText(const QLocale& locale, const QString& amount) {
    if (amount.isEmpty())
        return amount;
    if (const auto v = Decimal::parse(amount))
        return CurrencyText(locale, *v);
    return amount;
}

} // namespace velkaro
