#include "numberforms.h"

namespace velkaro {

QLocale PageLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Spanish, QLocale::Mexico);
    return system;
}

QString GeneralNumber(const QLocale& locale, double value) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

QString GeneralNumber(const QLocale& locale, Currency value) {
    return GeneralNumber(locale, value.toDouble());
}

QString CurrencyText(const QLocale& locale, double value) {
    return locale.toCurrencyString(value);
}

QString CurrencyText(const QLocale& locale, const QString& amount) {
    if (amount.isEmpty())
        return amount;
    if (const auto v = ParseDouble(amount))
        return CurrencyText(locale, *v);
    return amount;
}

} // namespace velkaro
