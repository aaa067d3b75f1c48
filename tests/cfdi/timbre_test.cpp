// The stamp's original chain and the text of the two-dimensional code.
#include "cfdi/timbre.h"
#include "cfditest.h"

namespace velkaro::cfdi {
namespace {

using namespace test;

// A 1.1 stamp with short values in each field the chain uses, so the expected chains can be read
// field by field.
TimbreFiscalDigital timbre11() {
    TimbreFiscalDigital t;
    t.Version = QStringLiteral("1.1");
    t.UUID = QStringLiteral("U-1");
    t.FechaTimbrado = QStringLiteral("2024-01-02T03:04:05");
    t.RfcProvCertif = QStringLiteral("SAT970701NN3");
    t.SelloCFD = QStringLiteral("SCFD");
    t.NoCertificadoSAT = QStringLiteral("0001");
    return t;
}

TEST(CadenaTimbre, Version11WithAndWithoutLeyenda) {
    TimbreFiscalDigital t = timbre11();
    // The chain is "||", then Version, UUID, FechaTimbrado, RfcProvCertif, the optional Leyenda,
    // SelloCFD and NoCertificadoSAT joined by "|", then "||".
    EXPECT_EQ(CadenaOriginalTimbre(t), u"||1.1|U-1|2024-01-02T03:04:05|SAT970701NN3|SCFD|0001||");
    t.Leyenda = QStringLiteral("  Leyenda\tdel\r\n  PAC ");
    // In Leyenda, runs of spaces, tabs and line ends collapse to one space and the ends are
    // trimmed. A Leyenda that is only whitespace is dropped together with its separator.
    EXPECT_EQ(CadenaOriginalTimbre(t),
              u"||1.1|U-1|2024-01-02T03:04:05|SAT970701NN3|Leyenda del PAC|SCFD|0001||");
    t.Leyenda = QStringLiteral(" \t ");
    EXPECT_EQ(CadenaOriginalTimbre(t), u"||1.1|U-1|2024-01-02T03:04:05|SAT970701NN3|SCFD|0001||");
    t.SelloCFD = QStringLiteral("\nAB  CD\n"); // a required value stays, normalised
    t.RfcProvCertif.clear();
    // An empty required field keeps its place as an empty field between two separators.
    EXPECT_EQ(CadenaOriginalTimbre(t), u"||1.1|U-1|2024-01-02T03:04:05||AB CD|0001||");
}

TEST(CadenaTimbre, Version10KeepsItsChainAsWritten) {
    TimbreFiscalDigital t = timbre11();
    t.Version = QStringLiteral("1.0");
    t.SelloCFD = QStringLiteral(" S ");
    // Version 1.0 leaves out RfcProvCertif and Leyenda, and it keeps its values untouched, spaces
    // included.
    EXPECT_EQ(CadenaOriginalTimbre(t), u"||1.0|U-1|2024-01-02T03:04:05| S |0001||");
}

TEST(CadenaTimbre, CorpusStampsGiveTheExpectedChains) {
    SKIP_WITHOUT_CORPUS();
    const Read nomina = readCorpus("cfdi40-nomina12-nodecfdi.xml");
    ASSERT_TRUE(nomina.comprobante && nomina.comprobante->timbre());
    EXPECT_EQ(CadenaOriginalTimbre(*nomina.comprobante->timbre()),
              u"||1.1|00000000-0000-0000-0000-000000000000|2026-04-28T13:25:27|AAA010101AAA||"
              "00001000000000000000||");
    const Read valid = readCorpus("cfdi40-valid-cfdiutils.xml");
    ASSERT_TRUE(valid.comprobante && valid.comprobante->timbre());
    const QString chain = CadenaOriginalTimbre(*valid.comprobante->timbre());
    EXPECT_TRUE(chain.startsWith(u"||1.1|6F35D3B5-3651-5370-BC2C-14CDBE384CD7|"
                                 "2025-02-19T08:37:30|CVD110412TF6|CcujSbJv"));
    EXPECT_TRUE(chain.endsWith(QLatin1Char('|') + valid.comprobante->timbre()->NoCertificadoSAT +
                               QLatin1String("||")));
    // The 3.2 record keeps its own chain, version 1.0.
    const Read real32 = readCorpus("cfdi32-real-cfdiutils.xml");
    // A 3.2 file is read into a Factura, which carries its stamp chain ready-made in CadenaTimbre.
    EXPECT_TRUE(real32.factura.CadenaTimbre.startsWith(
        u"||1.0|80824F3B-323E-407B-8F8E-40D83FE2E69F|2017-03-21T08:18:08|NMoGn8m"));
    EXPECT_TRUE(real32.factura.CadenaTimbre.endsWith(u"|00001000000404477432||"));
}

TEST(CodigoQr, TotalKeepsSixDecimalsAtMostAndOneAtLeast) {
    // Rounding is to six decimals, with a half rounded up ("0.0000005" gives 0.000001). The cut
    // looks at the seventh decimal only ("1.23456749" gives 1.234567), and a carry can reach the
    // integer part (999999.9999995 gives 1000000.0). Trailing zeros go, but one decimal always
    // remains.
    const std::pair<const char*, const char*> table[] = {
        {"1000.00", "1000.0"},      {"0", "0.0"},
        {"123.450", "123.45"},      {"2382870", "2382870.0"},
        {"2010.01", "2010.01"},     {"0.0000005", "0.000001"},
        {"1.23456749", "1.234567"}, {"999999.9999995", "1000000.0"},
    };
    for (const auto& [total, text] : table)
        EXPECT_EQ(QrTotal(dec(total)), QString::fromLatin1(text)) << total;
}

TEST(CodigoQr, Version32PadsTheTotalAndEscapesTheAmpersand) {
    // The 3.2 text orders re, rr, tt and id. An "&" in an RFC becomes "&amp;" while Ñ stays as it
    // is, and tt is padded to ten integer and six decimal digits.
    EXPECT_EQ(CodigoQrTexto32(QStringLiteral("AAA010101AAA"), QStringLiteral("E&Ñ831019M53"),
                              dec("40600.00"), QStringLiteral("e403f396")),
              u"?re=AAA010101AAA&rr=E&amp;Ñ831019M53&tt=0000040600.000000&id=e403f396");
    // Empty values give empty parameters, and the padded total rounds as QrTotal does.
    EXPECT_EQ(CodigoQrTexto32(QString(), QString(), dec("0.0000005"), QString()),
              u"?re=&rr=&tt=0000000000.000001&id=");
}

TEST(CodigoQr, CorpusFilesGiveTheExpectedTexts) {
    SKIP_WITHOUT_CORPUS();
    const std::pair<const char*, const char*> table[] = {
        {"cfdi33-real-cfdiutils.xml",
         "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=CEE4BE01-ADFA-4DEB-"
         "8421-ADD60F0BEDAC&re=POT9207213D6&rr=DIM8701081LA&tt=2010.01&fe=/OAgdg=="},
        {"cfdi40-real-cfdiutils.xml",
         "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=C2832671-DA6D-11EF-"
         "A83D-00155D012007&re=ISD950921HE5&rr=COSC8001137NA&tt=1000.0&fe=hNjeNw=="},
        {"cfdi40-valid-cfdiutils.xml",
         "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=6F35D3B5-3651-5370-"
         "BC2C-14CDBE384CD7&re=EKU9003173C9&rr=MCI7306249Y1&tt=3327.01&fe=KklI5Q=="},
    };
    for (const auto& [file, text] : table) {
        const Read r = readCorpus(file);
        ASSERT_TRUE(r.comprobante) << file;
        // For 3.3 and 4.0 the whole text comes from the read Comprobante, address prefix included.
        EXPECT_EQ(CodigoQrTexto(*r.comprobante), QString::fromLatin1(text)) << file;
    }
    const std::pair<const char*, const char*> table32[] = {
        {"cfdi32-real-cfdiutils.xml",
         "?re=CTO021007DZ8&rr=XAXX010101000&tt=0000004685.000000&id=80824F3B-323E-407B-8F8E-"
         "40D83FE2E69F"},
        {"cfdi32-ejemplo-retenciones-satcfdi.xml",
         "?re=AAA010101AAA&rr=E&amp;Ñ831019M53&tt=0000040600.000000&id=e403f396-6a57-4625-adb4-"
         "bb436b00789f"},
    };
    for (const auto& [file, text] : table32) {
        const Read r = readCorpus(file);
        const Factura& f = r.factura;
        // The 3.2 texts are built from the Factura's fields; the 3.2 Retenciones example goes
        // through the same function.
        EXPECT_EQ(CodigoQrTexto32(f.EmisorRfc, f.ReceptorRfc, f.Total, f.Uuid),
                  QString::fromUtf8(text))
            << file;
    }
}

} // namespace
} // namespace velkaro::cfdi
