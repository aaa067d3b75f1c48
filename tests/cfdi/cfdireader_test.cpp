/*
 * Tests ReadFactura, which loads an invoice XML file into a Factura and returns a ReadResult
 * holding an outcome, the file's text and a panel listing the attributes it visited. Each test
 * builds an invoice in memory with invoice(), and readBytes writes it to a temporary file, clears
 * a record and reads it back. Together the tests pin down the reader's rules: attribute names
 * match without case, tax kinds match exactly, and only the first 21 attributes of an element and
 * the first 11 children of Retenciones are visited. Concepts fill 101 slots by child position, the
 * first element of each section wins, and amounts are paired with their kind. Amounts parse as
 * exact decimals whatever the locale, and a file that fails to load leaves the record untouched.
 * ClearFactura and OverflowMessage are tested on their own at the end.
 */
#include "cfdi/cfdireader.h"
#include "common/testfiles.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// Declared on the root element, so these two count as its first attributes and open the panel as
// "prefix - URI" lines.
const QByteArray Namespaces = "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
                              "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"";

// A minimal stamp; its attributes fill Uuid, FechaTimbrado, Sello, NoCertificadoSat and SelloSat
// and feed CadenaTimbre.
const QByteArray Stamp = "<tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"AAAA-1111\" "
                         "FechaTimbrado=\"2024-05-01T10:00:00\" selloCFD=\"SELLOCFD\" "
                         "noCertificadoSAT=\"00001000000500000001\" selloSAT=\"SELLOSAT\"/>";

// An invoice whose comprobante start tag holds attrs and whose body is body.
QByteArray invoice(const QByteArray& attrs, const QByteArray& body) {
    // attrs goes after the namespace declarations, which is why attribute counts in the tests
    // below start at three.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante " + Namespaces + " " +
           attrs + ">\n" + body + "\n</cfdi:Comprobante>\n";
}

struct Read {
    Factura factura;
    ReadResult result;
};

// Clears the record first, as a fresh Factura is not assumed to be empty, then reads the written
// file into it.
Read readBytes(const QByteArray& bytes) {
    TempFiles files;
    Read r;
    ClearFactura(r.factura);
    r.result = ReadFactura(files.write(QStringLiteral("f.xml"), bytes), r.factura);
    return r;
}

TEST(CfdiReader, FillsEverySectionFromAStampedInvoice) {
    const Read r = readBytes(invoice(
        "version=\"3.2\" serie=\"A\" folio=\"123\" fecha=\"2024-05-01T09:00:00\" "
        "sello=\"SELLOCOMP\" "
        "formaDePago=\"Una sola exhibición\" noCertificado=\"00001000000400000001\" "
        "subTotal=\"1000.00\" descuento=\"10.50\" total=\"1160.00\" metodoDePago=\"Transferencia\" "
        "tipoDeComprobante=\"ingreso\" Moneda=\"MXN\" LugarExpedicion=\"Toluca\" "
        "NumCtaPago=\"0291\"",
        "<cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Emisora Ñandú\">"
        "<cfdi:DomicilioFiscal calle=\"Av. Uno\" noExterior=\"1\" noInterior=\"B\" "
        "colonia=\"Centro\" "
        "localidad=\"Metepec\" municipio=\"Toluca\" estado=\"México\" pais=\"México\" "
        "codigoPostal=\"50000\"/><cfdi:RegimenFiscal Regimen=\"General de Ley\"/></cfdi:Emisor>"
        "<cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"Público\"><cfdi:Domicilio calle=\"Calle 2\" "
        "noExterior=\"2\" noInterior=\"3\" colonia=\"Sur\" localidad=\"L\" municipio=\"M\" "
        "estado=\"E\" pais=\"P\" codigoPostal=\"52172\"/></cfdi:Receptor>"
        "<cfdi:Conceptos><cfdi:Concepto cantidad=\"2.5\" unidad=\"PIEZA\" noIdentificacion=\"P-1\" "
        "descripcion=\"Tornillo\" valorUnitario=\"400.00005\" "
        "importe=\"1000.00\"/></cfdi:Conceptos>"
        "<cfdi:Impuestos totalImpuestosTrasladados=\"160.00\"><cfdi:Traslados>"
        "<cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"160.00\"/></cfdi:Traslados>"
        "</cfdi:Impuestos><cfdi:Complemento>" +
            Stamp + "</cfdi:Complemento>"));
    const Factura& f = r.factura;
    // A stamped invoice gives the Read outcome.
    EXPECT_EQ(r.result.outcome, ReadOutcome::Read);
    EXPECT_EQ(f.Serie, u"A");
    EXPECT_EQ(f.Folio, u"123");
    EXPECT_EQ(f.Fecha, u"2024-05-01T09:00:00");
    EXPECT_EQ(f.FormaDePago, QString::fromUtf8("Una sola exhibición"));
    EXPECT_EQ(f.MetodoDePago, u"Transferencia");
    EXPECT_EQ(f.NumCtaPago, u"0291");
    EXPECT_EQ(f.LugarExpedicion, u"Toluca");
    EXPECT_EQ(f.Moneda, u"MXN");
    EXPECT_EQ(f.TipoDeComprobante, u"ingreso");
    EXPECT_EQ(f.NoCertificado, u"00001000000400000001");
    EXPECT_EQ(f.Descuento, u"10.50");
    EXPECT_EQ(f.SubTotal.toString(), u"1000.00");
    EXPECT_EQ(f.Total.toString(), u"1160.00");
    EXPECT_EQ(f.EmisorRfc, u"AAA010101AAA");
    EXPECT_EQ(f.EmisorNombre, QString::fromUtf8("Emisora Ñandú"));
    EXPECT_EQ(f.EmisorCalle, u"Av. Uno");
    EXPECT_EQ(f.EmisorNoExterior, u"1");
    EXPECT_EQ(f.EmisorNoInterior, u"B");
    EXPECT_EQ(f.EmisorColonia, u"Centro");
    EXPECT_EQ(f.EmisorLocalidad, u"Metepec");
    EXPECT_EQ(f.EmisorMunicipio, u"Toluca");
    EXPECT_EQ(f.EmisorEstado, QString::fromUtf8("México"));
    EXPECT_EQ(f.EmisorPais, QString::fromUtf8("México"));
    EXPECT_EQ(f.EmisorCodigoPostal, u"50000");
    EXPECT_EQ(f.EmisorRegimen, u"General de Ley");
    EXPECT_EQ(f.ReceptorRfc, u"XAXX010101000");
    EXPECT_EQ(f.ReceptorNombre, QString::fromUtf8("Público"));
    EXPECT_EQ(f.ReceptorCalle, u"Calle 2");
    EXPECT_EQ(f.ReceptorNoExterior, u"2");
    EXPECT_EQ(f.ReceptorNoInterior, u"3");
    EXPECT_EQ(f.ReceptorColonia, u"Sur");
    EXPECT_EQ(f.ReceptorLocalidad, u"L");
    EXPECT_EQ(f.ReceptorMunicipio, u"M");
    EXPECT_EQ(f.ReceptorEstado, u"E");
    EXPECT_EQ(f.ReceptorPais, u"P");
    EXPECT_EQ(f.ReceptorCodigoPostal, u"52172");
    EXPECT_TRUE(f.EmisorTelefono.isEmpty());
    EXPECT_TRUE(f.ReceptorTelefono.isEmpty());
    EXPECT_EQ(f.IvaTrasladado.toString(), u"160.00");
    EXPECT_EQ(f.Uuid, u"AAAA-1111");
    EXPECT_EQ(f.FechaTimbrado, u"2024-05-01T10:00:00");
    EXPECT_EQ(f.NoCertificadoSat, u"00001000000500000001");
    EXPECT_EQ(f.Sello, u"SELLOCFD"); // the stamp's copy overwrites the comprobante's
    EXPECT_EQ(f.SelloSat, u"SELLOSAT");
    // The chain joins the stamp's version, UUID, FechaTimbrado, selloCFD and noCertificadoSAT with
    // "|" between leading and trailing "||".
    EXPECT_EQ(f.CadenaTimbre,
              u"||1.0|AAAA-1111|2024-05-01T10:00:00|SELLOCFD|00001000000500000001||");
    // A read leaves 101 concept slots whatever the number of concepts, while NumConceptos reports
    // how many were filled.
    ASSERT_EQ(f.Conceptos.size(), 101u);
    EXPECT_EQ(f.NumConceptos, 1);
    const Concepto& c = f.Conceptos[0];
    EXPECT_EQ(c.Cantidad.toString(), u"2.5");
    EXPECT_EQ(c.Unidad, u"PIEZA");
    EXPECT_EQ(c.NoIdentificacion, u"P-1");
    EXPECT_EQ(c.Descripcion, u"Tornillo");
    EXPECT_EQ(c.ValorUnitario.toString(), u"400.00005"); // not rounded at read
    EXPECT_EQ(c.Importe.toString(), u"1000.00");
    EXPECT_TRUE(c.Descuento.isZero());
    // xmlText holds the file's text as written.
    EXPECT_TRUE(r.result.xmlText.contains(QLatin1String("<cfdi:Concepto cantidad=\"2.5\"")));
}

// The panel lists each visited attribute as "name - value" with CRLF endings, in document order,
// with entities decoded ("E&amp;Ñ" shows as "E&Ñ"); the stamp's attributes come last because it is
// the last element.
TEST(CfdiReader, PanelListsEveryVisitedAttributeAsWritten) {
    const Read r = readBytes(invoice(
        "Total=\"5\"",
        "<cfdi:Emisor rfc=\"E&amp;Ñ\"/><cfdi:RegimenFiscal Regimen=\"R\"/>"
        "<cfdi:Conceptos><cfdi:Concepto descripcion=\"x\"/></cfdi:Conceptos>"
        "<cfdi:Impuestos totalImpuestosTrasladados=\"0\"/><cfdi:Traslado impuesto=\"IVA\"/>" +
            Stamp));
    EXPECT_EQ(r.result.dataText,
              QString::fromUtf8("cfdi - http://www.sat.gob.mx/cfd/3\r\n"
                                "tfd - http://www.sat.gob.mx/TimbreFiscalDigital\r\n"
                                "Total - 5\r\n"
                                "rfc - E&Ñ\r\n"
                                "Regimen - R\r\n"
                                "descripcion - x\r\n"
                                "totalImpuestosTrasladados - 0\r\n"
                                "impuesto - IVA\r\n"
                                "version - 1.0\r\nUUID - AAAA-1111\r\n"
                                "FechaTimbrado - 2024-05-01T10:00:00\r\nselloCFD - SELLOCFD\r\n"
                                "noCertificadoSAT - 00001000000500000001\r\n"
                                "selloSAT - SELLOSAT\r\n"));
}

// 2 declarations + 18 fillers = 20, so "total" is the 21st and is read and listed, while "folio"
// is the 22nd and is neither stored nor listed.
TEST(CfdiReader, OnlyTwentyOneAttributesOfAnElementAreVisited) {
    // Two namespace declarations and 18 filler attributes come first: "total" is the 21st
    // attribute and "folio" the 22nd.
    QByteArray attrs;
    for (int i = 0; i < 18; ++i)
        attrs += "a" + QByteArray::number(i) + "=\"v\" ";
    const Read r = readBytes(invoice(attrs + "total=\"7\" folio=\"F\"", Stamp));
    EXPECT_EQ(r.factura.Total.toString(), u"7");
    EXPECT_TRUE(r.factura.Folio.isEmpty());
    EXPECT_TRUE(r.result.dataText.contains(QLatin1String("total - 7\r\n")));
    EXPECT_FALSE(r.result.dataText.contains(QLatin1String("folio")));
}

// Names such as TOTAL, FoLiO, IMPUESTO and Importe are found, but the values "iva" and "Iva" are
// no tax kind, so those amounts are never paired.
TEST(CfdiReader, KeysMatchWithoutCaseButTaxKindsExactly) {
    const Read r =
        readBytes(invoice("TOTAL=\"12\" SubTotal=\"10\" FoLiO=\"9\"",
                          "<cfdi:Retenciones><cfdi:Retencion impuesto=\"iva\" importe=\"5\"/>"
                          "<cfdi:Retencion IMPUESTO=\"ISR\" Importe=\"3\"/></cfdi:Retenciones>"
                          "<cfdi:Traslado impuesto=\"Iva\" importe=\"2\"/>" +
                              Stamp));
    EXPECT_EQ(r.factura.Total.toString(), u"12");
    EXPECT_EQ(r.factura.SubTotal.toString(), u"10");
    EXPECT_EQ(r.factura.Folio, u"9");
    EXPECT_EQ(r.factura.IvaRetenido.toString(), u"0"); // "iva" is not "IVA"
    EXPECT_EQ(r.factura.IsrRetenido.toString(), u"3");
    EXPECT_EQ(r.factura.IvaTrasladado.toString(), u"0");
}

// One pairing scenario; iva, isr and traslado are the expected toString values of IvaRetenido,
// IsrRetenido and IvaTrasladado.
struct PairingCase {
    const char* name;
    QByteArray retenciones;           // children of cfdi:Retenciones
    QByteArray traslados;             // elements after it
    const char *iva, *isr, *traslado; // the amounts as kept
    // Lets failure messages name the case instead of dumping its bytes.
    friend void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }
};

class CfdiReaderPairing : public testing::TestWithParam<PairingCase> {};

// The withholdings go inside cfdi:Retenciones and the transfer elements follow it as siblings,
// ahead of the stamp.
TEST_P(CfdiReaderPairing, PairsAmountWithKind) {
    const auto& c = GetParam();
    const Read r = readBytes(invoice("", "<cfdi:Retenciones>" + c.retenciones +
                                             "</cfdi:Retenciones>" + c.traslados + Stamp));
    EXPECT_EQ(r.factura.IvaRetenido.toString(), QLatin1String(c.iva));
    EXPECT_EQ(r.factura.IsrRetenido.toString(), QLatin1String(c.isr));
    EXPECT_EQ(r.factura.IvaTrasladado.toString(), QLatin1String(c.traslado));
}

// An amount pairs with its kind only if it parses, lies in range and is above zero; a zero or
// failed amount leaves the kind pending for the next child, and an amount without a kind waits for
// one. Another kind clears the pair, a later pair of the same kind replaces an earlier one, and
// nothing carries over from Retenciones to a Traslado. Only the first Traslado counts, and the
// eleven comments fill every visited child slot, so the withholding after them is never read.
INSTANTIATE_TEST_SUITE_P(
    CfdiReader, CfdiReaderPairing,
    testing::Values(
        PairingCase{"isr_then_iva_any_attribute_order",
                    "<cfdi:Retencion impuesto=\"ISR\" importe=\"100.00\"/>"
                    "<cfdi:Retencion importe=\"106.67\" impuesto=\"IVA\"/>",
                    "", "106.67", "100.00", "0"},
        PairingCase{"zero_amount_leaves_kind_pending_for_next_child",
                    "<cfdi:Retencion impuesto=\"ISR\" importe=\"0.00\"/>"
                    "<cfdi:Retencion importe=\"50.00\" impuesto=\"IVA\"/>",
                    "", "0", "50.00", "0"},
        PairingCase{"amount_without_kind_waits_for_next_kind",
                    "<cfdi:Retencion importe=\"8.00\"/><cfdi:Retencion impuesto=\"IVA\"/>", "",
                    "8.00", "0", "0"},
        PairingCase{"other_kind_resets_the_pair",
                    "<cfdi:Retencion impuesto=\"IEPS\" importe=\"4\"/>"
                    "<cfdi:Retencion impuesto=\"IVA\"/>",
                    "", "0", "0", "0"},
        PairingCase{"last_pair_of_a_kind_wins",
                    "<cfdi:Retencion impuesto=\"ISR\" importe=\"1\"/>"
                    "<cfdi:Retencion impuesto=\"ISR\" importe=\"2\"/>",
                    "", "0", "2", "0"},
        PairingCase{"amount_not_a_number_never_pairs",
                    "<cfdi:Retencion impuesto=\"ISR\" importe=\"cien\"/>", "", "0", "0", "0"},
        PairingCase{"only_eleven_children",
                    QByteArray().fill('x', 11).replace("x", "<!-- hueco -->") +
                        "<cfdi:Retencion impuesto=\"ISR\" importe=\"9\"/>",
                    "", "0", "0", "0"},
        PairingCase{"only_first_traslado", "",
                    "<cfdi:Traslado impuesto=\"IEPS\" importe=\"30\"/>"
                    "<cfdi:Traslado impuesto=\"IVA\" importe=\"16\"/>",
                    "0", "0", "0"},
        PairingCase{"traslado_amount_first", "",
                    "<cfdi:Traslado importe=\"16\" tasa=\"16\" impuesto=\"IVA\"/>", "0", "0", "16"},
        // A withholding left half-paired does not lend its kind to the transferred VAT.
        PairingCase{"pending_withholding_does_not_reach_traslado",
                    "<cfdi:Retencion importe=\"0.00\" impuesto=\"IVA\"/>"
                    "<cfdi:Retencion importe=\"0.00\" impuesto=\"ISR\"/>",
                    "<cfdi:Traslado importe=\"5600.00\" tasa=\"16.00\" impuesto=\"IVA\"/>", "0",
                    "0", "5600.00"},
        // An amount outside the range of an amount is no number: the kind waits for the next.
        PairingCase{"out_of_range_amount_never_pairs",
                    "<cfdi:Retencion impuesto=\"ISR\" importe=\"1e19\"/>"
                    "<cfdi:Retencion importe=\"7.10\"/>",
                    "", "0", "7.10", "0"},
        PairingCase{"any_amount_above_zero_pairs",
                    "<cfdi:Retencion impuesto=\"IVA\" importe=\"0.000001\"/>", "", "0.000001", "0",
                    "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Slots follow child nodes, not concepts: the comment takes slot 1, so the second concept lands in
// slot 2, and NumConceptos is 1 although two concepts were read.
TEST(CfdiReader, ConceptSlotsFollowChildNodes) {
    const Read r = readBytes(
        invoice("", "<cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" importe=\"5\"/><!-- nota -->"
                    "<cfdi:Concepto descripcion=\"Segundo\" cantidad=\"x\" valorUnitario=\"1,5\"/>"
                    "</cfdi:Conceptos>" +
                        Stamp));
    const Factura& f = r.factura;
    EXPECT_EQ(f.NumConceptos, 1);
    EXPECT_EQ(f.Conceptos[0].Cantidad.toString(), u"1"); // kept although not counted
    EXPECT_EQ(f.Conceptos[0].Importe.toString(), u"5");
    EXPECT_TRUE(f.Conceptos[1].Descripcion.isEmpty()); // the comment holds slot 1
    EXPECT_EQ(f.Conceptos[2].Descripcion, u"Segundo");
    EXPECT_TRUE(f.Conceptos[2].Cantidad.isZero());      // not a number: unchanged
    EXPECT_TRUE(f.Conceptos[2].ValorUnitario.isZero()); // comma is no decimal point
}

// With 150 concepts only slots 0 to 100 are filled; "L101" and later appear neither in the record
// nor in the panel.
TEST(CfdiReader, AtMostOneHundredOneConcepts) {
    QByteArray body = "<cfdi:Conceptos>";
    for (int i = 0; i < 150; ++i)
        body += "<cfdi:Concepto descripcion=\"L" + QByteArray::number(i) + "\"/>";
    const Read r = readBytes(invoice("", body + "</cfdi:Conceptos>" + Stamp));
    EXPECT_EQ(r.factura.NumConceptos, 101);
    ASSERT_EQ(r.factura.Conceptos.size(), 101u);
    EXPECT_EQ(r.factura.Conceptos[100].Descripcion, u"L100");
    EXPECT_FALSE(r.result.dataText.contains(QLatin1String("L101")));
}

// The second Emisor and the Domicilio inside the Addenda are ignored. Within the first
// RegimenFiscal, every attribute is stored as the regime, so the last one stays, and the second
// RegimenFiscal is never read.
TEST(CfdiReader, FirstElementOfEachSectionWins) {
    const Read r = readBytes(invoice(
        "", "<cfdi:Emisor rfc=\"E1\"><cfdi:RegimenFiscal Regimen=\"Primero\" otro=\"Ultimo\"/>"
            "<cfdi:RegimenFiscal Regimen=\"Segundo\"/></cfdi:Emisor>"
            "<cfdi:Receptor rfc=\"R1\"><cfdi:Domicilio calle=\"Receptor\"/></cfdi:Receptor>"
            "<cfdi:Emisor rfc=\"E2\"/><cfdi:Addenda><cfdi:Domicilio "
            "calle=\"Addenda\"/></cfdi:Addenda>" +
                Stamp));
    EXPECT_EQ(r.factura.EmisorRfc, u"E1");
    EXPECT_EQ(r.factura.EmisorRegimen, u"Ultimo"); // every attribute, the last one stays
    EXPECT_EQ(r.factura.ReceptorCalle, u"Receptor");
}

// All three keys match Total without case and are applied in order: "5.50" is stored, while
// "cinco" and "1e19" fail to parse and leave it unchanged. Both SubTotal values fail, so it stays
// at zero.
TEST(CfdiReader, NumberThatIsNotANumberKeepsTheField) {
    // "1e19" and nineteen decimals are outside the range of an amount.
    const Read r = readBytes(invoice("total=\"5.50\" TOTAL=\"cinco\" ToTaL=\"1e19\" "
                                     "subTotal=\"1,234.00\" SUBTOTAL=\"0.1234567890123456789\"",
                                     Stamp));
    EXPECT_EQ(r.factura.Total.toString(), u"5.50");
    EXPECT_EQ(r.factura.SubTotal.toString(), u"0");
}

// Switches both the Qt default locale and the C locale to comma decimals, saving the Qt default so
// both can be reset before the expectations run.
TEST(CfdiReader, AmountsAreExactWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); // comma decimals
    std::setlocale(LC_ALL, "es_ES.UTF-8"); // may be missing on the machine; harmless then
    const Read r = readBytes(
        invoice("total=\"1234567.89\" subTotal=\"12345678.90\"",
                "<cfdi:Conceptos><cfdi:Concepto cantidad=\"0.00005\" valorUnitario=\"987654.33\" "
                "importe=\"49.3827165\"/></cfdi:Conceptos>" +
                    Stamp));
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    EXPECT_EQ(r.factura.Total.toString(), u"1234567.89"); // a float holds 1234567.875
    EXPECT_EQ(r.factura.SubTotal.toString(), u"12345678.90");
    // Each amount keeps every digit as written, down to five and seven decimals.
    EXPECT_EQ(r.factura.Conceptos[0].Cantidad.toString(), u"0.00005");
    EXPECT_EQ(r.factura.Conceptos[0].ValorUnitario.toString(), u"987654.33");
    EXPECT_EQ(r.factura.Conceptos[0].Importe.toString(), u"49.3827165");
}

// Without a stamp the outcome is NotStamped, but the record and panel are still filled and the
// chain is built with empty stamp fields: "||" + "1.0|" + "" + "|" + "" + "|SC|" + "" + "||".
TEST(CfdiReader, WithoutStampTheChainIsStillBuiltAndTheFileRejected) {
    const Read r = readBytes(invoice("sello=\"SC\" folio=\"1\"", "<cfdi:Emisor rfc=\"E\"/>"));
    EXPECT_EQ(r.result.outcome, ReadOutcome::NotStamped);
    EXPECT_EQ(r.factura.Sello, u"SC");
    EXPECT_EQ(r.factura.CadenaTimbre, u"||1.0|||SC|||");
    EXPECT_TRUE(r.result.dataText.contains(QLatin1String("rfc - E\r\n")));
}

// A stamp lacking selloCFD leaves the comprobante's seal in Sello and in the chain, and still
// counts as Read.
TEST(CfdiReader, StampWithoutSelloCfdKeepsTheComprobanteSeal) {
    const Read r = readBytes(invoice("sello=\"SC\"", "<tfd:TimbreFiscalDigital UUID=\"U\"/>"));
    EXPECT_EQ(r.result.outcome, ReadOutcome::Read);
    EXPECT_EQ(r.factura.Sello, u"SC");
    EXPECT_EQ(r.factura.CadenaTimbre, u"||1.0|U||SC|||");
}

// Sections are found by their "cfdi:" qualified names, so under prefix "c" neither total nor
// Emisor is read or listed; the stamp is still found under "tfd", and its namespace and UUID make
// up the whole panel.
TEST(CfdiReader, OtherPrefixFindsNoInvoiceSectionsButTheStamp) {
    const Read r = readBytes(
        "<c:Comprobante xmlns:c=\"http://www.sat.gob.mx/cfd/3\" total=\"9\">"
        "<c:Emisor rfc=\"E\"/><tfd:TimbreFiscalDigital "
        "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" UUID=\"U\"/></c:Comprobante>");
    EXPECT_EQ(r.result.outcome, ReadOutcome::Read);
    EXPECT_TRUE(r.factura.Total.isZero());
    EXPECT_TRUE(r.factura.EmisorRfc.isEmpty());
    EXPECT_EQ(r.factura.Uuid, u"U");
    EXPECT_EQ(r.result.dataText,
              u"tfd - http://www.sat.gob.mx/TimbreFiscalDigital\r\nUUID - U\r\n");
}

// A truncated document, a missing file and a directory each give LoadFailed; the record keeps its
// earlier Folio, no concept slots are created and both texts stay empty.
TEST(CfdiReader, LoadFailureLeavesRecordAndPanelsAlone) {
    TempFiles files;
    for (const QString& path : {files.write(QStringLiteral("roto.xml"), "<cfdi:Comprobante"),
                                files.path(QStringLiteral("no-existe.xml")), files.dir()}) {
        Factura f;
        ClearFactura(f);
        f.Folio = QStringLiteral("anterior");
        const ReadResult r = ReadFactura(path, f);
        EXPECT_EQ(r.outcome, ReadOutcome::LoadFailed) << path.toStdString();
        EXPECT_EQ(f.Folio, u"anterior");
        EXPECT_TRUE(f.Conceptos.empty());
        EXPECT_TRUE(r.xmlText.isEmpty());
        EXPECT_TRUE(r.dataText.isEmpty());
    }
}

// ClearFactura empties the texts and sets the amounts to "0", but leaves the concept slots and
// NumConceptos as they were.
TEST(CfdiReader, ClearFacturaEmptiesTextsAndAmountsButNotConcepts) {
    Factura f;
    f.Folio = f.TipoDeComprobante = f.CadenaTimbre = f.EmisorTelefono = QStringLiteral("x");
    f.Total = f.SubTotal = f.IvaTrasladado = f.IvaRetenido = f.IsrRetenido =
        *Decimal::parse(QStringLiteral("3.00"));
    f.Conceptos.resize(101);
    f.Conceptos[0].Descripcion = QStringLiteral("d");
    f.NumConceptos = 1;
    ClearFactura(f);
    EXPECT_TRUE(f.Folio.isEmpty() && f.TipoDeComprobante.isEmpty() && f.CadenaTimbre.isEmpty() &&
                f.EmisorTelefono.isEmpty());
    for (const Decimal* amount :
         {&f.Total, &f.SubTotal, &f.IvaTrasladado, &f.IvaRetenido, &f.IsrRetenido})
        EXPECT_EQ(amount->toString(), u"0");
    EXPECT_EQ(f.NumConceptos, 1);
    EXPECT_EQ(f.Conceptos[0].Descripcion, u"d");
}

// The message embeds the concept count and the limit, with a CRLF between its two sentences and a
// trailing space.
TEST(CfdiReader, OverflowMessageText) {
    EXPECT_EQ(OverflowMessage(12, 10),
              u"El Archivo XML contiene 12 conceptos\r\nEl Formato solo puede mostrar 10 ");
}

} // namespace
