#include "amountinwords.h"

#include <gtest/gtest.h>

using namespace velkaro;

namespace {

TEST(AmountInWords, EveryCaseOfTheTable) {
    const struct {
        double amount;
        const char* words;
    } cases[] = {
        {0, "CERO PESOS 00/100"},
        {0.5, "CERO PESOS 50/100"},
        {1, "UN PESOS 00/100"},
        {10, "DIEZ PESOS 00/100"},
        {15, "QUINCE PESOS 00/100"},
        {20, "VEINTE PESOS 00/100"},
        {21, "VEINTIUN PESOS 00/100"},
        {45, "CUARENTA Y CINCO PESOS 00/100"},
        {100, "CIEN PESOS 00/100"},
        {101, "CIENTO UN PESOS 00/100"},
        {115, "CIENTO QUINCE PESOS 00/100"},
        {1000, "UN MIL PESOS 00/100"},
        {21000, "VEINTIUN MIL PESOS 00/100"},
        {100000, "CIEN MIL PESOS 00/100"},
        {1234.50, "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100"},
        {1000000, "UN MILLON DE PESOS 00/100"},
        {1000001, "UN MILLON UN PESOS 00/100"},
        {1500000, "UN MILLON QUINIENTOS MIL PESOS 00/100"},
        {2000000, "DOS MILLONES DE PESOS 00/100"},
        {123456789.12, "CIENTO VEINTITRES MILLONES CUATROCIENTOS CINCUENTA Y SEIS MIL "
                       "SETECIENTOS OCHENTA Y NUEVE PESOS 12/100"},
        {1000000000, "UN MIL MILLONES DE PESOS 00/100"},
        {999999999999, "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES "
                       "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS 00/100"},
        {1000000000000, "ERROR !!!. LIMITE EXCEDIDO...."},
        {2.125, "DOS PESOS 12/100"},
        {2.375, "DOS PESOS 38/100"},
        {0.05, "CERO PESOS 05/100"},
        {31, "TREINTA Y UN PESOS 00/100"},
        {8136.07, "OCHO MIL CIENTO TREINTA Y SEIS PESOS 07/100"},
        // Cents that round to 100 carry into the whole part.
        {1.99609375, "DOS PESOS 00/100"},
        {999999999999.996, "ERROR !!!. LIMITE EXCEDIDO...."},
        // Negative amounts read as their absolute value after MENOS.
        {-45.5, "MENOS CUARENTA Y CINCO PESOS 50/100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

TEST(AmountInWords, TextAmounts) {
    EXPECT_EQ(AmountInWords(QStringLiteral("1234.50")),
              u"UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100");
    EXPECT_EQ(AmountInWords(QStringLiteral("mil pesos")), u"CERO PESOS 00/100");
    EXPECT_EQ(AmountInWords(QStringLiteral("")), u"CERO PESOS 00/100");
}

} // namespace
