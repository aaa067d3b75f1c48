// The summary row of each document, the totals per currency and the rows as CSV.
#include "batch/resumen.h"
#include "common/corpusdir.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace velkaro::batch {
namespace {

// Stamp that the builders below put into each complement; every stamped row expects its UUID,
// "UUID-1", in the uuid column.
const QByteArray Tfd = "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
                       "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"UUID-1\" "
                       "FechaTimbrado=\"2024-01-02T03:04:05\"/>";

const QByteArray ImpLocal =
    "<implocal:ImpuestosLocales xmlns:implocal=\"http://www.sat.gob.mx/implocal\" version=\"1.0\" "
    "TotaldeRetenciones=\"5.00\" TotaldeTraslados=\"30.00\">"
    "<implocal:RetencionesLocales ImpLocRetenido=\"Cedular\" TasadeRetencion=\"0.50\" "
    "Importe=\"5.00\"/><implocal:TrasladosLocales ImpLocTrasladado=\"ISH\" TasadeTraslado=\"3.00\" "
    "Importe=\"30.00\"/></implocal:ImpuestosLocales>";

// Builds a 4.0 invoice with a fixed date, issuer and receiver, so every 4.0 row shares those
// columns; the body goes before the complement, and stamped=false leaves the complement empty,
// which the draft case reads as "borrador" with no UUID.
QByteArray cfdi40(const QByteArray& attrs, const QByteArray& body, bool stamped = true) {
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
           "Fecha=\"2024-03-04T05:06:07\" " +
           attrs +
           "><cfdi:Emisor Rfc=\"AAA010101AAA\" Nombre=\"Emisora\" RegimenFiscal=\"601\"/>"
           "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"Cliente\" UsoCFDI=\"G03\"/>" +
           body + "<cfdi:Complemento>" + (stamped ? Tfd : QByteArray()) +
           "</cfdi:Complemento></cfdi:Comprobante>";
}

// Builds a 3.2 invoice, whose attribute names are lower case; the caller chooses the complements,
// so cfdi32("") has no stamp and its row expects "sin timbre".
QByteArray cfdi32(const QByteArray& complementos) {
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\" "
           "serie=\"A\" folio=\"123\" fecha=\"2014-05-01T09:00:00\" formaDePago=\"Una sola "
           "exhibición\" subTotal=\"1000.00\" descuento=\"10.50\" total=\"1109.50\" "
           "metodoDePago=\"Transferencia\" tipoDeComprobante=\"Ingreso\" Moneda=\"MXN\">"
           "<cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Emisora 3.2\"/>"
           "<cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"Público\"/>"
           "<cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" descripcion=\"Renta\" "
           "valorUnitario=\"1000.00\" importe=\"1000.00\"/></cfdi:Conceptos>"
           "<cfdi:Impuestos><cfdi:Retenciones><cfdi:Retencion impuesto=\"ISR\" importe=\"100.00\"/>"
           "<cfdi:Retencion impuesto=\"IVA\" importe=\"106.67\"/></cfdi:Retenciones>"
           "<cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"160.00\"/>"
           "</cfdi:Traslados></cfdi:Impuestos><cfdi:Complemento>" +
           complementos + "</cfdi:Complemento></cfdi:Comprobante>";
}

// Builds a Retenciones document of version 1 or 2, which differ in attribute names (RFCEmisor
// against RfcE, montoTotOperacion against MontoTotOperacion); only the 2.0 receiver has a name, so
// the 1.0 row's receiver name is empty; the stamp is always added.
QByteArray retenciones(int version, const QByteArray& impRetenidos) {
    const QByteArray v = QByteArray::number(version);
    const bool v1 = version == 1;
    return "<r:Retenciones xmlns:r=\"http://www.sat.gob.mx/esquemas/retencionpago/" + v +
           "\" Version=\"" + v + ".0\" FolioInt=\"R-9\" " +
           (v1 ? "FechaExp=\"2019-01-31T10:00:00-06:00\"" : "FechaExp=\"2024-01-31T10:00:00\"") +
           " CveRetenc=\"16\">" +
           (v1 ? "<r:Emisor RFCEmisor=\"BAN010101AAA\" NomDenRazSocE=\"Banco\"/>"
                 "<r:Receptor Nacionalidad=\"Nacional\"><r:Nacional RFCRecep=\"PEPJ800101AB1\"/>"
               : "<r:Emisor RfcE=\"BAN010101AAA\" NomDenRazSocE=\"Banco\" RegimenFiscalE=\"601\"/>"
                 "<r:Receptor NacionalidadR=\"Nacional\"><r:Nacional RfcR=\"PEPJ800101AB1\" "
                 "NomDenRazSocR=\"Juan Pérez\"/>") +
           "</r:Receptor>" +
           (v1 ? "<r:Totales montoTotOperacion=\"2000.00\" montoTotGrav=\"2000\" "
                 "montoTotExent=\"0\" montoTotRet=\"320.00\">"
               : "<r:Totales MontoTotOperacion=\"2000.00\" MontoTotGrav=\"2000\" "
                 "MontoTotExent=\"0\" MontoTotRet=\"320.00\">") +
           impRetenidos + "</r:Totales><r:Complemento>" + Tfd + "</r:Complemento></r:Retenciones>";
}

// The row's document fields in one line, amounts as their exact text ("-" when absent), so a
// case reads as the row it expects.
std::string describe(const FilaResumen& f) {
    // Amounts are tested like optionals: absent gives "-", so a missing amount differs from an
    // empty text column, whose two bars then stand side by side.
    const auto a = [](const cfdi::Amount& x) { return x ? x->toString() : QStringLiteral("-"); };
    const QStringList parts = {
        TextoEstado(f.estado),
        f.version,
        f.fecha,
        f.tipo,
        f.serie,
        f.folio,
        f.emisorRfc,
        f.emisorNombre,
        f.receptorRfc,
        f.receptorNombre,
        f.moneda,
        a(f.subTotal),
        a(f.descuento),
        a(f.ivaTrasladado),
        a(f.ivaRetenido),
        a(f.isrRetenido),
        a(f.iepsTrasladado),
        a(f.iepsRetenido),
        a(f.localesTrasladados),
        a(f.localesRetenidos),
        a(f.total),
        f.uuid,
        f.formaPago,
        f.metodoPago,
        f.usoCfdi,
        f.sello,
    };
    // Bars join the fields in FilaResumen's column order, which the expected strings below must
    // follow.
    return parts.join(u'|').toStdString();
}

// Each case goes through the reader and then ResumirLectura, and its whole row is compared as one
// string.
TEST(Resumen, OneRowPerDocumentFromWhatTheReaderGives) {
    const QByteArray impuestos40 =
        "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"01010101\" Cantidad=\"1\" "
        "ClaveUnidad=\"H87\" Descripcion=\"X\" ValorUnitario=\"1000.00\" Importe=\"1000.00\" "
        "ObjetoImp=\"02\"/></cfdi:Conceptos>"
        "<cfdi:Impuestos TotalImpuestosRetenidos=\"206.67\" TotalImpuestosTrasladados=\"255.00\">"
        "<cfdi:Retenciones><cfdi:Retencion Impuesto=\"001\" Importe=\"100.00\"/>"
        "<cfdi:Retencion Impuesto=\"002\" Importe=\"106.67\"/></cfdi:Retenciones>"
        "<cfdi:Traslados>"
        "<cfdi:Traslado Base=\"500.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.160000\" Importe=\"80.00\"/>"
        "<cfdi:Traslado Base=\"500.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.080000\" Importe=\"40.00\"/>"
        "<cfdi:Traslado Base=\"100.00\" Impuesto=\"002\" TipoFactor=\"Exento\"/>"
        "<cfdi:Traslado Base=\"500.00\" Impuesto=\"003\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.265000\" Importe=\"132.50\"/>"
        "<cfdi:Traslado Base=\"25.00\" Impuesto=\"003\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.100000\" Importe=\"2.50\"/>"
        "</cfdi:Traslados></cfdi:Impuestos>";
    // The stamp comes after the local taxes: the complement is read whatever its place.
    QByteArray factura40 = cfdi40("Serie=\"F\" Folio=\"7\" FormaPago=\"03\" MetodoPago=\"PUE\" "
                                  "SubTotal=\"1000.00\" Descuento=\"0.00\" Moneda=\"USD\" "
                                  "TipoCambio=\"17.0\" Total=\"1073.33\" TipoDeComprobante=\"I\"",
                                  impuestos40);
    // Puts the local taxes before the stamp inside the complement.
    factura40.replace("<cfdi:Complemento>", "<cfdi:Complemento>" + ImpLocal);

    // A single zero-priced concept, reused as the body for the payment, payroll and draft
    // documents.
    const QByteArray pagos =
        "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" "
        "ClaveUnidad=\"ACT\" Descripcion=\"Pago\" ValorUnitario=\"0\" Importe=\"0\" "
        "ObjetoImp=\"01\"/></cfdi:Conceptos>";
    // Payment in currency XXX whose comprobante totals are 0; the row expects 0, not the 500.00 of
    // the Pagos complement.
    QByteArray pago = cfdi40(
        "Folio=\"P1\" SubTotal=\"0\" Moneda=\"XXX\" Total=\"0\" TipoDeComprobante=\"P\"", pagos);
    // The Pagos complement is put before the stamp, as the local taxes are above.
    pago.replace("<cfdi:Complemento>",
                 "<cfdi:Complemento><pago20:Pagos xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\" "
                 "Version=\"2.0\"><pago20:Totales MontoTotalPagos=\"500.00\"/><pago20:Pago "
                 "FechaPago=\"2024-03-01T00:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" "
                 "Monto=\"500.00\"/></pago20:Pagos>");

    // Payroll; its row keeps SubTotal 10000.00, Descuento 1500.00 and Total 8500.00, and no tax
    // column is filled.
    const QByteArray nomina = cfdi40("Folio=\"N1\" FormaPago=\"99\" MetodoPago=\"PUE\" "
                                     "SubTotal=\"10000.00\" Descuento=\"1500.00\" Moneda=\"MXN\" "
                                     "Total=\"8500.00\" TipoDeComprobante=\"N\"",
                                     pagos);

    // Retenciones 2.0: the "001" line gives 200.00 in the ISR-withheld column, and the two "002"
    // lines add up to 100.00 + 20.00 = 120.00 in the IVA-withheld column.
    const QByteArray ret20 = retenciones(
        2, "<r:ImpRetenidos BaseRet=\"2000\" ImpuestoRet=\"001\" MontoRet=\"200.00\" "
           "TipoPagoRet=\"01\"/><r:ImpRetenidos ImpuestoRet=\"002\" MontoRet=\"100.00\" "
           "TipoPagoRet=\"01\"/><r:ImpRetenidos ImpuestoRet=\"002\" MontoRet=\"20.00\" "
           "TipoPagoRet=\"01\"/>");
    // 1.0 numbers its taxes with two digits: "01" is ISR there, never IVA.
    const QByteArray ret10 =
        retenciones(1, "<r:ImpRetenidos Impuesto=\"01\" montoRet=\"320.00\" "
                       "TipoPagoRet=\"Pago definitivo\"/><r:ImpRetenidos Impuesto=\"003\" "
                       "montoRet=\"1.00\" TipoPagoRet=\"Pago definitivo\"/>");

    // Unstamped 4.0 credit note; its row expects the state "borrador" and a motivo containing "no
    // está timbrado".
    const QByteArray borrador =
        cfdi40("Folio=\"B1\" SubTotal=\"50\" Moneda=\"MXN\" Total=\"58\" TipoDeComprobante=\"E\"",
               pagos, false);

    // Reader input, an optional seal result, the expected row, and part of the expected motivo.
    const struct {
        const char* name;
        QByteArray xml;
        // nullopt leaves the last column empty; a result shows as its text, for example Valido as
        // "válido".
        std::optional<verify::Resultado> sello;
        const char* row;
        // Only a substring is checked, so the rest of the message can change without breaking the
        // test.
        const char* motivo; // a part of it; nullptr: empty
    } cases[] = {
        {"3.2 with local taxes kept as written", cfdi32(ImpLocal + Tfd), std::nullopt,
         "comprobante|3.2|2014-05-01T09:00:00|ingreso|A|123|AAA010101AAA|Emisora 3.2|"
         "XAXX010101000|Público|MXN|1000.00|10.50|160.00|106.67|100.00|-|-|30.00|5.00|1109.50|"
         "UUID-1|Una sola exhibición|Transferencia||",
         nullptr},
        {"4.0 with IVA at two rates, an exempt line, IEPS and local taxes", factura40,
         verify::Resultado::Valido,
         "comprobante|4.0|2024-03-04T05:06:07|ingreso|F|7|AAA010101AAA|Emisora|XAXX010101000|"
         "Cliente|USD|1000.00|0.00|120.00|106.67|100.00|135.00|-|30.00|5.00|1073.33|UUID-1|03|"
         "PUE|G03|válido",
         nullptr},
        {"payment keeps its comprobante totals", pago, verify::Resultado::Invalido,
         "comprobante|4.0|2024-03-04T05:06:07|pago||P1|AAA010101AAA|Emisora|XAXX010101000|"
         "Cliente|XXX|0|-|-|-|-|-|-|-|-|0|UUID-1|||G03|inválido",
         nullptr},
        {"payroll keeps its comprobante totals", nomina, std::nullopt,
         "comprobante|4.0|2024-03-04T05:06:07|nómina||N1|AAA010101AAA|Emisora|XAXX010101000|"
         "Cliente|MXN|10000.00|1500.00|-|-|-|-|-|-|-|8500.00|UUID-1|99|PUE|G03|",
         nullptr},
        {"Retenciones 2.0", ret20, std::nullopt,
         "comprobante|Retenciones 2.0|2024-01-31T10:00:00|retenciones||R-9|BAN010101AAA|Banco|"
         "PEPJ800101AB1|Juan Pérez||-|-|-|120.00|200.00|-|-|-|-|2000.00|UUID-1||||",
         nullptr},
        {"Retenciones 1.0", ret10, std::nullopt,
         "comprobante|Retenciones 1.0|2019-01-31T10:00:00-06:00|retenciones||R-9|BAN010101AAA|"
         "Banco|PEPJ800101AB1|||-|-|-|-|320.00|-|-|-|-|2000.00|UUID-1||||",
         nullptr},
        {"draft", borrador, verify::Resultado::NoVerificable,
         "borrador|4.0|2024-03-04T05:06:07|egreso||B1|AAA010101AAA|Emisora|XAXX010101000|"
         "Cliente|MXN|50|-|-|-|-|-|-|-|-|58||||G03|no verificable",
         "no está timbrado"},
        {"3.2 without its stamp", cfdi32(""), std::nullopt,
         "sin timbre|3.2||||||||||-|-|-|-|-|-|-|-|-|-|||||", "dañado"},
        {"not well-formed", "<cfdi:Comprobante", std::nullopt,
         "ilegible|||||||||||-|-|-|-|-|-|-|-|-|-|||||", "XML bien formado"},
        {"another document", "<html><body/></html>", std::nullopt,
         "no es factura|||||||||||-|-|-|-|-|-|-|-|-|-|||||", "html"},
    };
    // In the 4.0 case, IVA transferred is 80.00 + 40.00 = 120.00 (the exempt line has no amount),
    // and IEPS is 132.50 + 2.50 = 135.00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PanelTexts::Skip is passed to the reader in every test of this file.
        const cfdi::InvoiceRead read = cfdi::ReadInvoiceBytes(c.xml, cfdi::PanelTexts::Skip);
        // The path is passed straight into archivo, and c.sello fills the seal column.
        const FilaResumen fila = ResumirLectura(QStringLiteral("dir/f.xml"), read, c.sello);
        EXPECT_EQ(fila.archivo, u"dir/f.xml");
        // On a mismatch the reader's own message is printed next to the row.
        EXPECT_EQ(describe(fila), c.row) << read.message.toStdString();
        // When a case names no motivo, the row's motivo must be empty, not just free of that text.
        if (c.motivo)
            EXPECT_TRUE(fila.motivo.contains(QString::fromUtf8(c.motivo)))
                << fila.motivo.toStdString();
        else
            EXPECT_EQ(fila.motivo, u"");
    }
}

// The document is stamped and well formed, but its SubTotal "1,000.00" and one IVA amount,
// "sesenta", cannot be read as amounts.
TEST(Resumen, AnAmountTheReaderCouldNotTakeIsEmptyAndTold) {
    const QByteArray xml = cfdi40("SubTotal=\"1,000.00\" Moneda=\"MXN\" Total=\"1160.00\" "
                                  "TipoDeComprobante=\"I\"",
                                  "<cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado "
                                  "Impuesto=\"002\" TipoFactor=\"Tasa\" Importe=\"100.00\"/>"
                                  "<cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Tasa\" "
                                  "Importe=\"sesenta\"/></cfdi:Traslados></cfdi:Impuestos>");
    // Called without a seal result.
    const FilaResumen fila = ResumirLectura(QStringLiteral("f.xml"),
                                            cfdi::ReadInvoiceBytes(xml, cfdi::PanelTexts::Skip));
    // Unreadable amounts do not change the state; the row is still a stamped document.
    EXPECT_EQ(fila.estado, EstadoFila::Comprobante);
    EXPECT_FALSE(fila.subTotal);
    // Half the IVA is not the IVA: the column stays empty rather than show 100.00.
    EXPECT_FALSE(fila.ivaTrasladado);
    // Total is still read, since its own text is valid.
    EXPECT_EQ(fila.total->toString(), u"1160.00");
    // The motivo quotes each rejected text, so the user can find both in the file.
    EXPECT_TRUE(fila.motivo.contains(u"1,000.00")) << fila.motivo.toStdString();
    EXPECT_TRUE(fila.motivo.contains(u"sesenta")) << fila.motivo.toStdString();
}

// Builds a row with only the fields that the totals read; a null total or IVA leaves that amount
// absent, and the type is read as UTF-8 because of "nómina".
FilaResumen fila(EstadoFila estado, const char* moneda, const char* tipo, const char* total,
                 const char* iva = nullptr) {
    FilaResumen f;
    f.estado = estado;
    f.moneda = QString::fromLatin1(moneda);
    f.tipo = QString::fromUtf8(tipo);
    if (total)
        f.total = Decimal::parse(QString::fromLatin1(total));
    if (iva)
        f.ivaTrasladado = Decimal::parse(QString::fromLatin1(iva));
    return f;
}

// Only Comprobante rows are summed, grouped by their exact currency text, with the empty currency
// as a key of its own.
TEST(Resumen, TotalsPerCurrencyNeverMixedAndOnlyOfStampedDocuments) {
    // Each currency mixes types: the egreso is added, not subtracted, and one MXN row has no
    // total.
    const std::vector<FilaResumen> filas = {
        fila(EstadoFila::Comprobante, "MXN", "ingreso", "1160.00", "160.00"),
        fila(EstadoFila::Comprobante, "USD", "ingreso", "0.1", "0.016"),
        fila(EstadoFila::Comprobante, "MXN", "egreso", "116.00", "16.00"),
        fila(EstadoFila::Comprobante, "USD", "ingreso", "0.2"),
        fila(EstadoFila::Comprobante, "MXN", "nómina", "8500.005"),
        fila(EstadoFila::Comprobante, "MXN", "ingreso", nullptr),
        fila(EstadoFila::Comprobante, "", "retenciones", "2000.00"),
        fila(EstadoFila::Borrador, "MXN", "ingreso", "999.00", "1.00"),
        fila(EstadoFila::Borrador, "EUR", "ingreso", "5.00"),
        fila(EstadoFila::Ilegible, "", "", nullptr),
        fila(EstadoFila::SinTimbre, "", "", nullptr),
    };
    // SumarPorMoneda gives a map keyed by currency; at() below requires each key to be there.
    const auto totales = SumarPorMoneda(filas);
    // EUR appears only on a draft, so it has no entry; the Ilegible and SinTimbre rows add nothing
    // to the empty-currency entry either.
    ASSERT_EQ(totales.size(), 3u); // MXN, USD and the constancia without currency; no EUR
    const TotalesMoneda& mxn = totales.at(QStringLiteral("MXN"));
    // Four MXN documents are counted, including the one without a total, which is also counted in
    // sinTotal.
    EXPECT_EQ(mxn.documentos, 4);
    EXPECT_EQ(mxn.sinTotal, 1);
    // The draft's 999.00 is left out, and the sum keeps the most decimals of its terms, three
    // here.
    EXPECT_EQ(mxn.total.toString(), u"9776.005"); // 1160.00 + 116.00 + 8500.005
    // 160.00 + 16.00; rows without IVA add nothing.
    EXPECT_EQ(mxn.ivaTrasladado.toString(), u"176.00");
    EXPECT_TRUE(mxn.exacto);
    const TotalesMoneda& usd = totales.at(QStringLiteral("USD"));
    EXPECT_EQ(usd.documentos, 2);
    // 0.1 + 0.2 gives exactly 0.3, as an exact decimal sum does.
    EXPECT_EQ(usd.total.toString(), u"0.3");
    EXPECT_EQ(usd.ivaTrasladado.toString(), u"0.016");
    // The constancia without currency is summed under an empty QString key.
    EXPECT_EQ(totales.at(QString()).total.toString(), u"2000.00");

    // A sum past the range of an exact decimal is marked, not wrapped.
    const auto grande = SumarPorMoneda({
        fila(EstadoFila::Comprobante, "MXN", "ingreso", "9999999999999999999"),
        fila(EstadoFila::Comprobante, "MXN", "ingreso", "1"),
    });
    // Adding 1 passes the range, so the entry is marked inexact.
    EXPECT_FALSE(grande.at(QStringLiteral("MXN")).exacto);
    // The total keeps the last value that fit instead of a wrapped result.
    EXPECT_EQ(grande.at(QStringLiteral("MXN")).total.toString(), u"9999999999999999999");
}

// Writes the rows as CSV into memory and checks that the writer reports success.
QByteArray csv(const std::vector<FilaResumen>& filas) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(EscribirCsvComprobantes(out, filas));
    return bytes;
}

// Values starting with "@", "-" or "=" get a leading apostrophe; fields with a comma, quote or
// line break are quoted, with quotes doubled; amounts are written unchanged.
TEST(Resumen, CsvQuotesEscapesFormulasAndKeepsAmountsExact) {
    FilaResumen a = fila(EstadoFila::Comprobante, "MXN", "ingreso", "1234567.890000", "0.16");
    a.archivo = QStringLiteral("facturas/a.xml");
    a.emisorNombre = QStringLiteral("Comercial \"La Paz\", S.A. de C.V.");
    a.receptorNombre = QStringLiteral("=HYPERLINK(\"http://x\")");
    a.folio = QStringLiteral("-12");
    a.serie = QStringLiteral("@A");
    // A negative amount keeps its "-", unlike the folio "-12".
    a.descuento = Decimal::parse(QStringLiteral("-0.50")); // an amount is never prefixed
    FilaResumen b = fila(EstadoFila::Ilegible, "", "", nullptr);
    b.archivo = QStringLiteral("roto.xml");
    b.motivo = QStringLiteral("no es un XML bien formado\n(línea 1, columna 2)");
    const QByteArray bytes = csv({a, b});

    // The output starts with the UTF-8 byte order mark, which is dropped before the split.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Rows end with CRLF, so the bare "\n" inside the quoted motivo stays within its line.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // header, two rows, and nothing after the last CRLF
    EXPECT_EQ(lines[0], ColumnasCsv().join(u','));
    // The 40 characters fix the order and names of the first six columns.
    EXPECT_EQ(lines[0].left(40), u"Archivo,Estado,Motivo,Versión,Fecha,Tipo");
    // The apostrophe goes inside the quotes of the HYPERLINK value, and 1234567.890000 keeps its
    // trailing zeros.
    EXPECT_EQ(lines[1], u"facturas/a.xml,comprobante,,,,ingreso,'@A,'-12,,"
                        "\"Comercial \"\"La Paz\"\", S.A. de C.V.\",,"
                        "\"'=HYPERLINK(\"\"http://x\"\")\",MXN,,-0.50,0.16,,,,,,,"
                        "1234567.890000,,,,,");
    // An unreadable row fills only the file, state and motivo; every other column is empty.
    EXPECT_EQ(lines[2], u"roto.xml,ilegible,\"no es un XML bien formado\n(línea 1, columna 2)\","
                        ",,,,,,,,,,,,,,,,,,,,,,,,");
    // The last row also ends in CRLF, so the split leaves an empty last element.
    EXPECT_EQ(lines[3], u"");
}

// Reads every XML file at the top of the corpus folder; this test is skipped when no corpus is
// present.
TEST(Resumen, EveryCorpusFileGivesARowWithItsVersionAndTotal) {
    SKIP_WITHOUT_CORPUS();
    std::vector<FilaResumen> filas;
    const QStringList files = corpus().entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const cfdi::InvoiceRead read =
            cfdi::ReadInvoiceFile(corpus().filePath(name), cfdi::PanelTexts::Skip);
        // The bare file name is used as archivo, not the full path.
        filas.push_back(ResumirLectura(name, read));
        const FilaResumen& f = filas.back();
        // Other states carry no document fields to check.
        if (f.estado != EstadoFila::Comprobante && f.estado != EstadoFila::Borrador)
            continue;
        EXPECT_FALSE(f.version.isEmpty());
        EXPECT_FALSE(f.emisorRfc.isEmpty());
        EXPECT_TRUE(f.total);
        // A UUID is present exactly when the row is not a draft.
        EXPECT_EQ(f.uuid.isEmpty(), f.estado == EstadoFila::Borrador);
        // The type is "retenciones" exactly when the version names Retenciones.
        EXPECT_EQ(f.tipo == u"retenciones", f.version.startsWith(u"Retenciones"));
    }
    const QByteArray bytes = csv(filas);
    // Each file gives one CRLF-ended row, plus one for the header, whatever each file's state is.
    EXPECT_EQ(bytes.count("\r\n"), static_cast<qsizetype>(files.size()) + 1);
}

} // namespace
} // namespace velkaro::batch
