// The bytes as an amount: in words, and read exactly and written in the page's number forms.
// A number read back from its own text is the same number.
#include "compose/numberforms.h"
#include "document/decimal.h"
#include "format/amountinwords.h"

#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velkaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QLocale locales[] = {QLocale(QLocale::Spanish, QLocale::Mexico), QLocale::c(),
                                      QLocale(QLocale::German, QLocale::Germany)};
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    (void)AmountInWords(text);
    for (const QLocale& locale : locales)
        (void)CurrencyText(locale, text);

    const auto value = Decimal::parse(text);
    if (!value)
        return 0;
    if (Decimal::parse(value->toString()) != value ||
        Decimal::parse(value->toPlainString()) != value)
        std::abort();
    (void)AmountInWords(*value);
    (void)AmountInWords(*value, QStringLiteral("DÓLARES"));
    (void)value->toDouble();
    (void)value->wholePart();
    for (int decimals : {0, 2, 6, Decimal::MaxScale})
        (void)value->toFixed(decimals);
    for (const QLocale& locale : locales) {
        (void)CurrencyText(locale, *value);
        (void)GeneralNumber(locale, *value);
    }
    return 0;
}
