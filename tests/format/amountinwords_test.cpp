/*
 * Checks that an amount becomes upper-case Spanish words followed by the cents as NN/100, both
 * from a parsed Decimal and from plain text. The table covers units, tens, hundreds, thousands and
 * millions, the singular and plural of MILLON, rounding of the cents, negative amounts, and the
 * limit past which only an error text comes back. Text that does not parse as an amount reads as
 * zero.
 */
#include "common/qstringprinter.h"
#include "format/amountinwords.h"

#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// Cents round half away from zero on the exact decimal digits. For example, 2.675 gives 68, while
// a double holding 2.675 sits just below it. 0.995 reaches 100 cents and carries to UN PESOS
// 00/100, and 999999999999.995 carries to 1000000000000, which is past the limit.
TEST(AmountInWords, EveryCaseOfTheTable) {
    const struct {
        const char* amount;
        const char* words;
    } cases[] = {
        {"0", "CERO PESOS 00/100"},
        {"0.5", "CERO PESOS 50/100"},
        {"1", "UN PESOS 00/100"},
        {"10", "DIEZ PESOS 00/100"},
        {"15", "QUINCE PESOS 00/100"},
        {"20", "VEINTE PESOS 00/100"},
        {"21", "VEINTIUN PESOS 00/100"},
        {"31", "TREINTA Y UN PESOS 00/100"},
        {"45", "CUARENTA Y CINCO PESOS 00/100"},
        {"100", "CIEN PESOS 00/100"},
        {"101", "CIENTO UN PESOS 00/100"},
        {"115", "CIENTO QUINCE PESOS 00/100"},
        {"1000", "UN MIL PESOS 00/100"},
        {"21000", "VEINTIUN MIL PESOS 00/100"},
        {"100000", "CIEN MIL PESOS 00/100"},
        {"1234.50", "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100"},
        {"1000000", "UN MILLON DE PESOS 00/100"},
        {"1000001", "UN MILLON UN PESOS 00/100"},
        {"1500000", "UN MILLON QUINIENTOS MIL PESOS 00/100"},
        {"2000000", "DOS MILLONES DE PESOS 00/100"},
        {"123456789.12", "CIENTO VEINTITRES MILLONES CUATROCIENTOS CINCUENTA Y SEIS MIL "
                         "SETECIENTOS OCHENTA Y NUEVE PESOS 12/100"},
        {"1000000000", "UN MIL MILLONES DE PESOS 00/100"},
        {"999999999999",
         "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES "
         "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS 00/100"},
        {"1000000000000", "ERROR !!!. LIMITE EXCEDIDO...."},
        {"9999999999999999999.99", "ERROR !!!. LIMITE EXCEDIDO...."},
        {"0.05", "CERO PESOS 05/100"},
        {"8136.07", "OCHO MIL CIENTO TREINTA Y SEIS PESOS 07/100"},
        // Amounts a binary float or double gets wrong.
        {"987654.33",
         "NOVECIENTOS OCHENTA Y SIETE MIL SEISCIENTOS CINCUENTA Y CUATRO PESOS 33/100"},
        {"12345678.90", "DOCE MILLONES TRESCIENTOS CUARENTA Y CINCO MIL SEISCIENTOS SETENTA Y "
                        "OCHO PESOS 90/100"},
        // Cents rounded half away from zero, from the exact decimals.
        {"1.005", "UN PESOS 01/100"},
        {"2.675", "DOS PESOS 68/100"},
        {"2.125", "DOS PESOS 13/100"},
        {"2.124999", "DOS PESOS 12/100"},
        {"0.995", "UN PESOS 00/100"},
        // Cents that round to 100 carry into the whole part.
        {"1.996", "DOS PESOS 00/100"},
        {"999999.999", "UN MILLON DE PESOS 00/100"},
        {"999999999999.994", "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE "
                             "MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
                             "NUEVE PESOS 99/100"},
        {"999999999999.995", "ERROR !!!. LIMITE EXCEDIDO...."},
        // Negative amounts read as their absolute value after MENOS; one that rounds to zero
        // is zero.
        {"-45.5", "MENOS CUARENTA Y CINCO PESOS 50/100"},
        {"-2.675", "MENOS DOS PESOS 68/100"},
        {"-0.004", "CERO PESOS 00/100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const auto amount = Decimal::parse(QString::fromLatin1(c.amount));
        // The ASSERT ends this case before an empty optional could be dereferenced.
        ASSERT_TRUE(amount.has_value());
        EXPECT_EQ(AmountInWords(*amount), QString::fromUtf8(c.words));
        // The text overload must give the same words as the Decimal overload for every amount in
        // the table.
        EXPECT_EQ(AmountInWords(QString::fromLatin1(c.amount)), QString::fromUtf8(c.words));
    }
}

TEST(AmountInWords, TextThatIsNotAnAmountCountsAsZero) {
    // Unparseable text counts as zero. So does a thousands separator, and so does 1e25, which
    // gives zero instead of the limit error.
    for (const char* text : {"mil pesos", "", "1,234.50", "1e25"})
        EXPECT_EQ(AmountInWords(QString::fromLatin1(text)), u"CERO PESOS 00/100") << text;
    // Surrounding spaces and an exponent are accepted, so 12.5E1 reads as 125.
    EXPECT_EQ(AmountInWords(QStringLiteral(" 12.5E1 ")), u"CIENTO VEINTICINCO PESOS 00/100");
}

} // namespace
