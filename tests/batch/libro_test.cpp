// The accountant's spreadsheet: the detail rows of each kind of document, the sheets as CSV
// files, and the workbook written from the command line and read back by openpyxl.
#include "batch/libro.h"
#include "batchfiles.h"
#include "common/cfdi40sample.h"
#include "common/corpusdir.h"
#include "common/leerlibro.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velkaro::test;

namespace velkaro::batch {
namespace {

// Stamp element shared by every sample document. %UUID% is replaced per document, and that UUID is
// what the sheets show as the document's identifier (F-1, P-1, N-1, R-1).
const QByteArray Tfd = "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
                       "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"%UUID%\" "
                       "FechaTimbrado=\"2024-01-02T03:04:05\"/>";

// Builds a CFDI 4.0 Comprobante with a fixed issuer, receiver and Fecha. The caller's attributes
// go on the root and its body goes between Receptor and Complemento. Any complements go before the
// stamp inside Complemento.
QByteArray cfdi40(const QByteArray& uuid, const QByteArray& attrs, const QByteArray& body,
                  const QByteArray& complementos = {}) {
    // Tfd is const and QByteArray::replace edits in place, so the template is copied before the
    // UUID is put in.
    QByteArray tfd = Tfd;
    tfd.replace("%UUID%", uuid);
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
           "Fecha=\"2024-03-04T05:06:07\" " +
           attrs +
           "><cfdi:Emisor Rfc=\"AAA010101AAA\" Nombre=\"Emisora\" RegimenFiscal=\"601\"/>"
           "<cfdi:Receptor Rfc=\"PEPJ800101AB1\" Nombre=\"Juan Pérez\" UsoCFDI=\"G03\"/>" +
           body + "<cfdi:Complemento>" + complementos + tfd +
           "</cfdi:Complemento></cfdi:Comprobante>";
}

// An invoice of two concepts: the first with IVA, IEPS and withholdings, the second exempt.
QByteArray Factura(const QByteArray& uuid = "F-1", const QByteArray& total = "1304.17",
                   const QByteArray& moneda = "MXN") {
    // SubTotal 1100.00 is the two concept amounts, 1000.00 + 100. Each 16% IVA, 8% IEPS and
    // withholding is taken on the base 990.00 = 1000.00 − 10.00, e.g. 0.16 × 990 = 158.40. The
    // folio "=1+1" looks like a spreadsheet formula on purpose, to test escaping.
    return cfdi40(
        uuid,
        "Serie=\"A\" Folio=\"=1+1\" FormaPago=\"03\" MetodoPago=\"PUE\" SubTotal=\"1100.00\" "
        "Descuento=\"10.00\" Moneda=\"" +
            moneda + "\" Total=\"" + total + "\" TipoDeComprobante=\"I\" Exportacion=\"01\"",
        "<cfdi:Conceptos>"
        "<cfdi:Concepto ClaveProdServ=\"50192100\" NoIdentificacion=\"SKU-1\" Cantidad=\"2.5\" "
        "ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Botana, picante\" "
        "ValorUnitario=\"400.000000\" Importe=\"1000.00\" Descuento=\"10.00\" ObjetoImp=\"02\">"
        "<cfdi:Impuestos><cfdi:Traslados>"
        "<cfdi:Traslado Base=\"990.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.160000\" Importe=\"158.40\"/>"
        "<cfdi:Traslado Base=\"990.00\" Impuesto=\"003\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.080000\" Importe=\"79.20\"/></cfdi:Traslados>"
        "<cfdi:Retenciones><cfdi:Retencion Base=\"990.00\" Impuesto=\"001\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.012500\" Importe=\"12.37\"/>"
        "<cfdi:Retencion Base=\"990.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.106666\" Importe=\"105.60\"/></cfdi:Retenciones></cfdi:Impuestos>"
        "</cfdi:Concepto>"
        "<cfdi:Concepto ClaveProdServ=\"01010101\" Cantidad=\"1\" ClaveUnidad=\"E48\" "
        "Descripcion=\"Servicio\" ValorUnitario=\"100\" Importe=\"100\" ObjetoImp=\"02\">"
        "<cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"100\" Impuesto=\"002\" "
        "TipoFactor=\"Exento\"/></cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>"
        "</cfdi:Conceptos>"
        "<cfdi:Impuestos TotalImpuestosRetenidos=\"117.97\" TotalImpuestosTrasladados=\"237.60\">"
        "<cfdi:Retenciones><cfdi:Retencion Impuesto=\"001\" Importe=\"12.37\"/>"
        "<cfdi:Retencion Impuesto=\"002\" Importe=\"105.60\"/></cfdi:Retenciones>"
        "<cfdi:Traslados><cfdi:Traslado Base=\"990.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
        "TasaOCuota=\"0.160000\" Importe=\"158.40\"/><cfdi:Traslado Base=\"990.00\" "
        "Impuesto=\"003\" TipoFactor=\"Tasa\" TasaOCuota=\"0.080000\" Importe=\"79.20\"/>"
        "</cfdi:Traslados></cfdi:Impuestos>");
}

// One zero-amount concept shared by the payment receipt and the payslip, so each of them adds
// exactly one row to the concepts sheet.
const QByteArray ConceptoPago =
    "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" "
    "ClaveUnidad=\"ACT\" Descripcion=\"Pago\" ValorUnitario=\"0\" Importe=\"0\" "
    "ObjetoImp=\"01\"/></cfdi:Conceptos>";

// A receipt of two payments: the first pays two invoices, the second names none.
QByteArray Pago20() {
    // The first Pago lists two related documents and the second lists none, which gives 2 + 1 = 3
    // payment rows. Moneda XXX and Total 0 make the receipt its own currency group in the totals.
    return cfdi40(
        "P-1", "Folio=\"P1\" SubTotal=\"0\" Moneda=\"XXX\" Total=\"0\" TipoDeComprobante=\"P\"",
        ConceptoPago,
        "<pago20:Pagos xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\">"
        "<pago20:Totales MontoTotalPagos=\"1500.00\"/>"
        "<pago20:Pago FechaPago=\"2024-03-01T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" "
        "TipoCambioP=\"1\" Monto=\"1000.00\">"
        "<pago20:DoctoRelacionado IdDocumento=\"D-1\" Serie=\"A\" Folio=\"10\" MonedaDR=\"MXN\" "
        "EquivalenciaDR=\"1\" NumParcialidad=\"2\" ImpSaldoAnt=\"1500.00\" ImpPagado=\"600.00\" "
        "ImpSaldoInsoluto=\"900.00\" ObjetoImpDR=\"01\"/>"
        "<pago20:DoctoRelacionado IdDocumento=\"D-2\" MonedaDR=\"USD\" EquivalenciaDR=\"0.058\" "
        "NumParcialidad=\"1\" ImpSaldoAnt=\"23.20\" ImpPagado=\"23.20\" ImpSaldoInsoluto=\"0\" "
        "ObjetoImpDR=\"01\"/></pago20:Pago>"
        "<pago20:Pago FechaPago=\"2024-03-02T00:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" "
        "TipoCambioP=\"1\" Monto=\"500.00\"/></pago20:Pagos>");
}

// The figures agree with each other: 10000.00 perceptions − 1500.00 deductions + 200.00 other
// payments = 8700.00, the Total that the test expects as the net.
QByteArray Nomina12() {
    return cfdi40(
        "N-1",
        "Folio=\"N1\" FormaPago=\"99\" MetodoPago=\"PUE\" SubTotal=\"10000.00\" "
        "Descuento=\"1500.00\" Moneda=\"MXN\" Total=\"8700.00\" TipoDeComprobante=\"N\"",
        ConceptoPago,
        "<nomina12:Nomina xmlns:nomina12=\"http://www.sat.gob.mx/nomina12\" Version=\"1.2\" "
        "TipoNomina=\"O\" FechaPago=\"2024-03-15\" FechaInicialPago=\"2024-03-01\" "
        "FechaFinalPago=\"2024-03-15\" NumDiasPagados=\"15.000\" TotalPercepciones=\"10000.00\" "
        "TotalDeducciones=\"1500.00\" TotalOtrosPagos=\"200.00\">"
        "<nomina12:Receptor Curp=\"PEPJ800101HDFRRN09\" TipoContrato=\"01\" TipoRegimen=\"02\" "
        "NumEmpleado=\"0042\" PeriodicidadPago=\"04\" ClaveEntFed=\"JAL\"/></nomina12:Nomina>");
}

// A withholding constancia has its own root and namespace and names no currency, so it is built
// here rather than through cfdi40. The second ImpRetenidos has no BaseRet, which checks an absent
// base.
QByteArray Retenciones20() {
    QByteArray tfd = Tfd;
    tfd.replace("%UUID%", "R-1");
    return "<r:Retenciones xmlns:r=\"http://www.sat.gob.mx/esquemas/retencionpago/2\" "
           "Version=\"2.0\" FolioInt=\"R-9\" FechaExp=\"2024-01-31T10:00:00\" CveRetenc=\"16\">"
           "<r:Emisor RfcE=\"BAN010101AAA\" NomDenRazSocE=\"Banco\" RegimenFiscalE=\"601\"/>"
           "<r:Receptor NacionalidadR=\"Nacional\"><r:Nacional RfcR=\"PEPJ800101AB1\" "
           "NomDenRazSocR=\"Juan Pérez\"/></r:Receptor>"
           "<r:Periodo MesIni=\"01\" MesFin=\"12\" Ejercicio=\"2023\"/>"
           "<r:Totales MontoTotOperacion=\"2000.00\" MontoTotGrav=\"2000\" MontoTotExent=\"0\" "
           "MontoTotRet=\"300.00\">"
           "<r:ImpRetenidos BaseRet=\"2000\" ImpuestoRet=\"001\" MontoRet=\"200.00\" "
           "TipoPagoRet=\"01\"/><r:ImpRetenidos ImpuestoRet=\"002\" MontoRet=\"100.00\" "
           "TipoPagoRet=\"02\"/></r:Totales><r:Complemento>" +
           tfd + "</r:Complemento></r:Retenciones>";
}

// Parses the bytes with panel texts skipped and summarizes them under a file name (f.xml unless
// given). This matches what the batch does for each input.
ResumenDocumento resumir(const QByteArray& xml, const QString& archivo = QStringLiteral("f.xml")) {
    return Resumir(archivo, cfdi::ReadInvoiceBytes(xml, cfdi::PanelTexts::Skip));
}

// Prints an absent amount as "-" so that joined rows tell "missing" apart from "0".
QString a(const cfdi::Amount& x) {
    return x ? x->toString() : QStringLiteral("-");
}

TEST(Libro, ConceptsCarryTheirOwnTaxesByTax) {
    const ResumenDocumento r = resumir(Factura());
    // The motivo is printed on failure because it explains why the document was not classed as a
    // comprobante.
    ASSERT_EQ(r.fila.estado, EstadoFila::Comprobante) << r.fila.motivo.toStdString();
    ASSERT_EQ(r.conceptos.size(), 2u);
    const FilaConcepto& c = r.conceptos[0];
    // Every field of the first concept is joined in column order, so one string compare covers
    // them all.
    const QStringList first = {
        c.claveProdServ,  c.noIdentificacion,  a(c.cantidad),      c.claveUnidad,
        c.unidad,         c.descripcion,       a(c.valorUnitario), a(c.importe),
        a(c.descuento),   c.objetoImp,         a(c.ivaTrasladado), a(c.ivaRetenido),
        a(c.isrRetenido), a(c.iepsTrasladado), a(c.iepsRetenido)};
    // Taxes are sorted by code: 001 is ISR, 002 is IVA and 003 is IEPS. That puts the 105.60
    // withheld with 002 under IVA retenido and 12.37 under ISR. Amounts keep their written text,
    // such as 400.000000, and nothing is rounded or reformatted.
    EXPECT_EQ(first.join(u'|'), u"50192100|SKU-1|2.5|H87|Pieza|Botana, picante|400.000000|"
                                u"1000.00|10.00|02|158.40|105.60|12.37|79.20|-");
    // An exempt transfer carries no amount: the IVA column stays empty, not zero.
    EXPECT_FALSE(r.conceptos[1].ivaTrasladado);
    // The exempt concept's amount stays "100", as written, not "100.00".
    EXPECT_EQ(a(r.conceptos[1].importe), u"100");
    // An invoice adds nothing to the payment, payroll or withholding sheets.
    EXPECT_TRUE(r.pagos.empty() && r.nominas.empty() && r.retenciones.empty());
}

TEST(Libro, APaymentGivesARowPerPaidDocumentAndAPaymentWithoutOneStillShows) {
    const ResumenDocumento r = resumir(Pago20());
    // Three rows: one for each document paid by the first payment, plus one for the second
    // payment, which lists none.
    ASSERT_EQ(r.pagos.size(), 3u);
    // Joins payment-level and document-level fields, with the payment's ordinal first.
    const auto describe = [](const FilaPago& p) {
        return (QStringList{QString::number(p.pago), p.fechaPago, p.formaPago, p.moneda, a(p.monto),
                            p.idDocumento, p.serie, p.folio, p.monedaDR, a(p.equivalenciaDR),
                            p.parcialidad, a(p.saldoAnterior), a(p.importePagado),
                            a(p.saldoInsoluto)})
            .join(u'|');
    };
    EXPECT_EQ(describe(r.pagos[0]),
              u"1|2024-03-01T12:00:00|03|MXN|1000.00|D-1|A|10|MXN|1|2|1500.00|600.00|900.00");
    // Absent Serie and Folio give empty text, not "-", since they are strings and not amounts.
    EXPECT_EQ(describe(r.pagos[1]),
              u"1|2024-03-01T12:00:00|03|MXN|1000.00|D-2|||USD|0.058|1|23.20|23.20|0");
    // The document-free payment still fills its own date, form, currency and amount. Every
    // document column is empty or "-".
    EXPECT_EQ(describe(r.pagos[2]), u"2|2024-03-02T00:00:00|01|MXN|500.00|||||-||-|-|-");
    EXPECT_EQ(r.conceptos.size(), 1u); // the receipt's own concept
}

TEST(Libro, PagosOneZeroGivesItsExchangeRateAsTheEquivalence) {
    QByteArray xml = Pago20();
    // Rewrites the 2.0 receipt as Pagos 1.0 by changing namespace, prefix and version and dropping
    // Totales. It renames the USD document's EquivalenciaDR to the 1.0 TipoCambioDR.
    // "xmlns:pago20" needs its own replace because "pago20:" does not occur in it.
    xml.replace("http://www.sat.gob.mx/Pagos20", "http://www.sat.gob.mx/Pagos")
        .replace("pago20:", "pago10:")
        .replace("xmlns:pago20", "xmlns:pago10")
        .replace("Version=\"2.0\"><pago10:Totales MontoTotalPagos=\"1500.00\"/>",
                 "Version=\"1.0\">")
        .replace("EquivalenciaDR=\"0.058\"", "TipoCambioDR=\"0.058\" MetodoDePagoDR=\"PPD\"");
    const ResumenDocumento r = resumir(xml);
    ASSERT_EQ(r.pagos.size(), 3u) << r.fila.motivo.toStdString();
    // In 1.0 the TipoCambioDR value lands in the same equivalence column that 2.0 fills from
    // EquivalenciaDR.
    EXPECT_EQ(a(r.pagos[1].equivalenciaDR), u"0.058");
    EXPECT_EQ(r.pagos[1].idDocumento, u"D-2");
}

TEST(Libro, APayslipGivesItsPeriodTotalsAndNet) {
    const ResumenDocumento r = resumir(Nomina12());
    ASSERT_EQ(r.nominas.size(), 1u);
    const FilaNomina& n = r.nominas[0];
    // Net, 8700.00, follows the columns for days paid (15.000) and the three totals.
    EXPECT_EQ((QStringList{n.curp, n.numEmpleado, n.tipoNomina, n.fechaPago, n.fechaInicialPago,
                           n.fechaFinalPago, a(n.diasPagados), a(n.totalPercepciones),
                           a(n.totalDeducciones), a(n.totalOtrosPagos), a(n.neto)})
                  .join(u'|'),
              u"PEPJ800101HDFRRN09|0042|O|2024-03-15|2024-03-01|2024-03-15|15.000|10000.00|"
              u"1500.00|200.00|8700.00");
}

TEST(Libro, APayslipOfA32IsReadFromItsComplementAsWritten) {
    // Skips unless the sample corpus folder is present.
    SKIP_WITHOUT_CORPUS();
    // A CFDI 3.2 carrying Nómina 1.1, which has a different layout from 1.2. OtrosPagos comes out
    // absent ("-") for it.
    const ResumenDocumento r =
        resumir(ReadAll(corpus().filePath(QStringLiteral("cfdi32-nomina11-satcfdi.xml"))));
    ASSERT_EQ(r.nominas.size(), 1u) << r.fila.motivo.toStdString();
    const FilaNomina& n = r.nominas[0];
    // Nómina 1.1 writes its totals as taxed plus exempt.
    EXPECT_EQ((QStringList{n.curp, n.numEmpleado, n.fechaPago, n.fechaInicialPago, n.fechaFinalPago,
                           a(n.diasPagados), a(n.totalPercepciones), a(n.totalDeducciones),
                           a(n.totalOtrosPagos), a(n.neto)})
                  .join(u'|'),
              u"FXXH921011HDGBPZ50|ABC123|2015-01-14|2015-01-01|2015-01-15|14|9590.10|167.66|-|"
              u"40600.00");
}

TEST(Libro, AConstanciaGivesARowPerWithheldTax) {
    const ResumenDocumento r = resumir(Retenciones20());
    // Two rows, one for each ImpRetenidos. The period and key are repeated on each row.
    ASSERT_EQ(r.retenciones.size(), 2u) << r.fila.motivo.toStdString();
    const auto describe = [](const FilaRetencion& f) {
        return (QStringList{f.ejercicio, f.mesInicial, f.mesFinal, f.cveRetenc, a(f.base),
                            f.impuesto, f.tipoPago, a(f.montoRetenido)})
            .join(u'|');
    };
    EXPECT_EQ(describe(r.retenciones[0]), u"2023|01|12|16|2000|001|01|200.00");
    // The second withholding has no BaseRet, so its base is shown as "-".
    EXPECT_EQ(describe(r.retenciones[1]), u"2023|01|12|16|-|002|02|100.00");
    // A constancia has no concepts, so it adds nothing to that sheet.
    EXPECT_TRUE(r.conceptos.empty());

    // One without withheld taxes still shows, with its period and key.
    QByteArray sin = Retenciones20();
    // Cuts everything from the first ImpRetenidos up to the closing Totales tag, which leaves
    // Totales with no children.
    sin.replace(sin.indexOf("<r:ImpRetenidos"),
                sin.indexOf("</r:Totales>") - sin.indexOf("<r:ImpRetenidos"), "");
    const ResumenDocumento s = resumir(sin);
    ASSERT_EQ(s.retenciones.size(), 1u);
    // Even with no withheld tax, one row keeps the year, months and key. The tax columns are empty
    // or "-".
    EXPECT_EQ(describe(s.retenciones[0]), u"2023|01|12|16|-|||-");
}

// Serials follow the spreadsheet's 1900 system, where whole days count from 1900-01-01 = 1 and the
// time is a fraction of 86400 seconds. For example, 05:06:07 adds 18367 / 86400.
TEST(Libro, DatesBecomeSpreadsheetSerialsAndAnythingElseStaysText) {
    const struct {
        const char* text;
        // 1900-03-01 is 61 because that system counts a 29 February 1900. Dates before 1900,
        // impossible days or hours, a time without seconds, other layouts and the empty string all
        // give no serial.
        double serial; // < 0: no date
    } cases[] = {
        {"2024-03-04T05:06:07", 45355 + (5 * 3600 + 6 * 60 + 7) / 86400.0},
        {"2024-03-15", 45366},
        {"2019-01-31T10:00:00-06:00", 43496 + 10 / 24.0}, // the zone is left out
        {"1900-03-01", 61},
        {"2024-02-30", -1},
        {"2024-03-04T25:00:00", -1},
        {"2024-03-04T05:06", -1},
        {"04/03/2024", -1},
        {"1899-12-31", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases are ASCII, so Latin-1 decoding gives the same text.
        const auto serial = FechaSerial(QString::fromLatin1(c.text));
        if (c.serial < 0) {
            EXPECT_FALSE(serial);
        } else {
            ASSERT_TRUE(serial);
            EXPECT_DOUBLE_EQ(*serial, c.serial);
        }
    }
}

TEST(Libro, EverySheetIsACsvFileAndAnExistingOneIsKept) {
    // One sample of each kind, then two unreadable inputs: XML that does not parse and a row built
    // by hand.
    LibroResumen libro;
    libro.agregar(resumir(Factura(), QStringLiteral("a/f.xml")));
    libro.agregar(resumir(Pago20(), QStringLiteral("p.xml")));
    libro.agregar(resumir(Nomina12(), QStringLiteral("n.xml")));
    libro.agregar(resumir(Retenciones20(), QStringLiteral("r.xml")));
    libro.agregar(resumir("<roto", QStringLiteral("roto.xml")));
    ResumenDocumento ilegible;
    // Stands for an archive entry that could not be read at all. Its name keeps the archive:entry
    // form.
    ilegible.fila = FilaIlegible(QStringLiteral("z.zip:x.xml"), QStringLiteral("está vacío"));
    libro.agregar(ilegible);
    // Unreadable inputs are counted as errors, not documents: 6 added = 4 + 2.
    EXPECT_EQ(libro.documentos(), 4);
    EXPECT_EQ(libro.errores(), 2);

    QTemporaryDir dir;
    // The nested folder does not exist yet, and the write still succeeds.
    const QString carpeta = dir.filePath(QStringLiteral("csv/nueva"));
    QString error;
    ASSERT_TRUE(libro.escribirCsv(carpeta, false, error)) << error.toStdString();
    const QDir d(carpeta);
    // Exactly seven files, one per sheet, listed by name.
    EXPECT_EQ(d.entryList(QDir::Files, QDir::Name),
              (QStringList{"comprobantes.csv", "conceptos.csv", "errores.csv", "nomina.csv",
                           "pagos.csv", "retenciones.csv", "totales.csv"}));
    // Each file must start with a UTF-8 BOM and end every line with CRLF, including the last. The
    // split therefore leaves a trailing empty string, which is checked and dropped.
    const auto lineas = [&](const char* name) {
        const QByteArray bytes = ReadAll(d.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name;
        QStringList l = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        EXPECT_EQ(l.takeLast(), u"") << name;
        return l;
    };

    const QStringList comprobantes = lineas("comprobantes.csv");
    ASSERT_EQ(comprobantes.size(), 5); // the header and the four documents
    EXPECT_TRUE(comprobantes[0].startsWith(u"Archivo,Estado,Motivo,Versión,Fecha,"));
    // Each catalog code is followed by a column with its description.
    EXPECT_TRUE(comprobantes[0].contains(u",Forma de pago,Forma de pago (descripción),"));
    // The folio that looks like a formula goes after an apostrophe; amounts are exact.
    EXPECT_TRUE(comprobantes[1].startsWith(
        u"a/f.xml,comprobante,,4.0,2024-03-04T05:06:07,ingreso,A,'=1+1,AAA010101AAA,Emisora,"
        u"PEPJ800101AB1,Juan Pérez,MXN,1100.00,10.00,158.40,105.60,12.37,79.20,,,,1304.17,F-1,"
        u"03,Transferencia electrónica de fondos,PUE,Pago en una sola exhibición,G03,Gastos en "
        u"general.,"))
        << comprobantes[1].toStdString();

    const QStringList conceptos = lineas("conceptos.csv");
    // 1 header + 2 invoice concepts + 1 for the receipt + 1 for the payslip. The constancia adds
    // none.
    ASSERT_EQ(conceptos.size(), 1 + 2 + 1 + 1); // the invoice's two, one each of P and N
    // Each concept row repeats its document's UUID, file, status, series, folio, date and RFCs.
    // "Botana, picante" is quoted because it holds a comma, and the trailing empty cell is the
    // absent IEPS retenido.
    EXPECT_EQ(conceptos[1], u"F-1,a/f.xml,comprobante,A,'=1+1,2024-03-04T05:06:07,AAA010101AAA,"
                            u"PEPJ800101AB1,50192100,SKU-1,2.5,H87,Pieza,\"Botana, picante\","
                            u"400.000000,1000.00,10.00,02,158.40,105.60,12.37,79.20,");
    EXPECT_EQ(lineas("pagos.csv").size(), 1 + 3);
    EXPECT_EQ(lineas("nomina.csv").size(), 1 + 1);
    const QStringList retenciones = lineas("retenciones.csv");
    ASSERT_EQ(retenciones.size(), 1 + 2);
    // The withholding sheet gives the tax code and its name (001, ISR) side by side.
    EXPECT_TRUE(retenciones[1].endsWith(u",2000,001,ISR,01,200.00"))
        << retenciones[1].toStdString();

    const QStringList errores = lineas("errores.csv");
    ASSERT_EQ(errores.size(), 1 + 2);
    EXPECT_EQ(errores[0], u"Archivo,Estado,Versión,Motivo");
    // The parser's reason follows and is not fixed here, so only the prefix is checked. The
    // version is empty because none could be read.
    EXPECT_TRUE(errores[1].startsWith(u"roto.xml,ilegible,,")) << errores[1].toStdString();
    // The hand-built row keeps its given reason verbatim.
    EXPECT_EQ(errores[2], u"z.zip:x.xml,ilegible,,está vacío");

    // Only the stamped documents are summed, per currency: MXN (invoice, payroll), XXX (the
    // receipt of payment) and the constancia, which names none.
    const QStringList totales = lineas("totales.csv");
    // One row per currency: none for the constancia, then MXN and XXX.
    ASSERT_EQ(totales.size(), 1 + 3);
    // The constancia's currency cell is empty and its count is 1.
    EXPECT_TRUE(totales[1].startsWith(u",1,")) << totales[1].toStdString();
    // MXN sums the invoice and payslip: subtotal 1100.00 + 10000.00 = 11100.00 and discount 10.00
    // + 1500.00 = 1510.00.
    EXPECT_TRUE(totales[2].startsWith(u"MXN,2,11100.00,1510.00,158.40,"))
        << totales[2].toStdString();
    // Total 1304.17 + 8700.00 = 10004.17.
    EXPECT_TRUE(totales[2].endsWith(u",10004.17,")) << totales[2].toStdString();

    // Without reemplazar, an existing file stops the whole set before anything is written.
    for (const QString& name : d.entryList(QDir::Files))
        QFile::remove(d.filePath(name));
    WriteFile(d.filePath(QStringLiteral("pagos.csv")), "mío");
    // The write refuses because pagos.csv exists. The error names that file.
    EXPECT_FALSE(libro.escribirCsv(carpeta, false, error));
    EXPECT_TRUE(error.contains(u"pagos.csv") && error.contains(u"ya existe"))
        << error.toStdString();
    // No other file was written either, so the check happens for all seven before any output.
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("comprobantes.csv"))));
    EXPECT_EQ(ReadAll(d.filePath(QStringLiteral("pagos.csv"))), "mío");
    // With reemplazar set, the same folder is written over, including the planted file.
    ASSERT_TRUE(libro.escribirCsv(carpeta, true, error)) << error.toStdString();
    EXPECT_EQ(lineas("pagos.csv").size(), 1 + 3);

    // Nor is an existing workbook replaced without it.
    const QString xlsx = dir.filePath(QStringLiteral("libro.xlsx"));
    WriteFile(xlsx, "viejo");
    // Same rule for the workbook: refused, with the old bytes left intact.
    EXPECT_FALSE(libro.escribirXlsx(xlsx, false, error));
    EXPECT_EQ(ReadAll(xlsx), "viejo");
    ASSERT_TRUE(libro.escribirXlsx(xlsx, true, error)) << error.toStdString();
    // An .xlsx is a zip archive, so it starts with the zip signature "PK".
    EXPECT_TRUE(ReadAll(xlsx).startsWith("PK"));
}

// The SAT's status, once asked, has its columns in "Comprobantes": the answer, what failed, or
// why there was nothing to ask; a workbook without it has no such columns.
TEST(Libro, TheSatStatusHasItsColumnsOnlyWhenAsked) {
    LibroResumen libro;
    // Three invoices with distinct UUIDs get three different SAT answers below. The constancia is
    // the case that cannot be queried.
    libro.agregar(resumir(Factura("F-1"), QStringLiteral("v.xml")));
    libro.agregar(resumir(Factura("F-2"), QStringLiteral("c.xml")));
    libro.agregar(resumir(Factura("F-3"), QStringLiteral("s.xml")));
    libro.agregar(resumir(Retenciones20(), QStringLiteral("r.xml")));
    // Rebuilds the Comprobantes sheet as a header plus rows through the filas callback. It checks
    // that every row has as many cells as the header, which catches a row missing the optional
    // columns.
    const auto comprobantes = [&] {
        for (const HojaLibro& h : libro.hojas()) {
            if (h.nombre != u"Comprobantes")
                continue;
            QStringList cabecera;
            for (const ColumnaLibro& c : h.columnas)
                cabecera << c.nombre;
            std::vector<QStringList> filas{cabecera};
            h.filas([&](const QStringList& celdas) {
                EXPECT_EQ(celdas.size(), cabecera.size());
                filas.push_back(celdas);
            });
            return filas;
        }
        return std::vector<QStringList>{};
    };
    // No status has been set yet, so the sheet has no SAT columns.
    EXPECT_FALSE(comprobantes()[0].contains(u"Estado SAT"));
    // The invoice has a query expression. The constancia has none and instead carries the reason
    // it cannot be queried.
    EXPECT_FALSE(libro.fila(0).expresion.isEmpty());
    EXPECT_TRUE(libro.fila(3).expresion.isEmpty());
    EXPECT_EQ(libro.fila(3).sinConsulta, u"no disponible para Retenciones");

    consulta::EstadoSat vigente;
    vigente.estado = QStringLiteral("Vigente");
    vigente.esCancelable = QStringLiteral("Cancelable sin aceptación");
    vigente.validacionEfos = QStringLiteral("200");
    vigente.hora = QDateTime(QDate(2026, 12, 14), QTime(10, 32, 5));
    consulta::EstadoSat cancelado = vigente;
    cancelado.estado = QStringLiteral("Cancelado");
    cancelado.estatusCancelacion = QStringLiteral("Cancelado sin aceptación");
    cancelado.validacionEfos = QStringLiteral("100");
    // This efos flag is true and prints as "sí". The vigente copy leaves it unset, which prints as
    // "no".
    cancelado.efos = true;
    consulta::EstadoSat fallo;
    // A failed query carries only the failure kind. It prints as a message in the status column,
    // with the rest empty.
    fallo.fallo = consulta::Fallo::SinRespuesta;
    // Statuses are set by row index, the order the documents were added in. Row 3, the constancia,
    // gets none.
    libro.ponerEstadoSat(0, vigente);
    libro.ponerEstadoSat(1, cancelado);
    libro.ponerEstadoSat(2, fallo);

    const std::vector<QStringList> filas = comprobantes();
    ASSERT_EQ(filas.size(), 5u);
    // Locating the column by name and slicing to the end shows that the five SAT columns come
    // last.
    const qsizetype col = filas[0].indexOf(u"Estado SAT");
    ASSERT_GT(col, 0);
    EXPECT_EQ(filas[0].mid(col), (QStringList{"Estado SAT", "Cancelable", "Estatus de cancelación",
                                              "EFOS", "Consultado"}));
    EXPECT_EQ(filas[1].mid(col), (QStringList{"Vigente", "Cancelable sin aceptación", "", "no",
                                              "2026-12-14T10:32:05"}));
    EXPECT_EQ(filas[2].mid(col),
              (QStringList{"Cancelado", "Cancelable sin aceptación", "Cancelado sin aceptación",
                           "sí", "2026-12-14T10:32:05"}));
    EXPECT_EQ(filas[3].mid(col),
              (QStringList{"No se pudo consultar: el SAT no respondió", "", "", "", ""}));
    // A document that was never queried shows its sinConsulta reason in the status column.
    EXPECT_EQ(filas[4].mid(col), (QStringList{"no disponible para Retenciones", "", "", "", ""}));
}

// The spreadsheet from the command line, over a folder and a .zip archive with a broken entry,
// read back with openpyxl (tests/tools/leer_libro.py gives what it sees as JSON).
TEST(LibroCommand, TheWorkbookAsASpreadsheetProgramReadsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder holds four valid samples, one in a subfolder, plus an HTML file that is not a
    // CFDI and a three-concept benchmark invoice.
    WriteFile(dir.filePath(QStringLiteral("in/factura.xml")), Factura());
    WriteFile(dir.filePath(QStringLiteral("in/sub/pago.xml")), Pago20());
    WriteFile(dir.filePath(QStringLiteral("in/nomina.xml")), Nomina12());
    WriteFile(dir.filePath(QStringLiteral("in/retenciones.xml")), Retenciones20());
    WriteFile(dir.filePath(QStringLiteral("in/otra.xml")), "<html><body/></html>");
    WriteFile(dir.filePath(QStringLiteral("in/larga.xml")), velkaro::bench::Invoice40(3));
    // The archive adds two USD invoices (100.25 + 0.50 = 100.75) and a truncated entry.
    WriteZip(dir.filePath(QStringLiteral("lote.zip")),
             {{"usd.xml", Factura("U-1", "100.25", "USD")},
              {"usd2.xml", Factura("U-2", "0.50", "USD")},
              {"rota.xml", "<cfdi:Comprobante"}});
    const QString xlsx = dir.filePath(QStringLiteral("resumen.xlsx"));
    const QString csv = dir.filePath(QStringLiteral("csv"));

    QProcess p;
    // One run writes both the workbook and the CSV folder from a folder and an archive. The Pagos
    // row count below shows that the subfolder file is read.
    p.start(QStringLiteral(VELKARO_PROGRAM),
            {"--xlsx", xlsx, "--csv", csv, "-r", "-j", "2", dir.filePath(QStringLiteral("in")),
             dir.filePath(QStringLiteral("lote.zip"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Some inputs could not be read: the batch says so in its exit status, and still writes.
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    // Seven documents: four samples, the benchmark invoice and two USD invoices. The two errors
    // are the HTML file and the broken entry. MXN 126004.17 − 10004.17 shows the benchmark invoice
    // totals 116000.00.
    EXPECT_TRUE(err.contains(u"\nResumen: 7 documentos · 2 errores · sin moneda: total 2000.00 "
                             u"(1 documento) · MXN: total 126004.17 (3 documentos) · USD: total "
                             u"100.75 (2 documentos) · XXX: total 0 (1 documento)\n"))
        << err.toStdString();
    // The CSV folder is written even though errors occurred.
    EXPECT_TRUE(QFile::exists(QDir(csv).filePath(QStringLiteral("errores.csv"))));

    // Runs the Python reader on the workbook. No result means python3 with openpyxl is
    // unavailable, so the rest is skipped rather than failed.
    const std::optional<QJsonObject> leido = LeerLibro(xlsx, QStringLiteral(VELKARO_SOURCE_DIR));
    if (!leido)
        GTEST_SKIP() << "no python3 with openpyxl";
    const QJsonObject& libro = *leido;

    const QJsonArray hojas = libro[u"hojas"].toArray();
    QStringList nombres;
    for (const auto& h : hojas)
        nombres << h.toObject()[u"nombre"].toString();
    EXPECT_EQ(nombres, (QStringList{"Comprobantes", "Conceptos", "Pagos", "Nómina", "Retenciones",
                                    "Errores", "Totales"}));
    // Returns an empty object for an unknown sheet, so the lookups below fail their checks instead
    // of crashing.
    const auto hoja = [&](const char* name) {
        for (const auto& h : hojas)
            if (h.toObject()[u"nombre"].toString() == QString::fromUtf8(name))
                return h.toObject();
        return QJsonObject();
    };
    // rows: the header and every row, each cell [value, data_type, is_date].
    const auto celda = [&](const char* sheet, int row, const char* column) {
        const QJsonArray filas = hoja(sheet)[u"filas"].toArray();
        const QJsonArray header = filas[0].toArray();
        for (int c = 0; c < header.size(); ++c)
            if (header[c].toArray()[0].toString() == QString::fromUtf8(column))
                return filas[row].toArray()[c].toArray();
        ADD_FAILURE() << "no column " << column << " in " << sheet;
        return QJsonArray();
    };
    const struct {
        const char* hoja;
        int filas; // with the header
    } conteos[] = {{"Comprobantes", 8}, {"Conceptos", 1 + 2 * 3 + 3 + 1 + 1},
                   {"Pagos", 4},        {"Nómina", 2},
                   {"Retenciones", 3},  {"Errores", 3},
                   {"Totales", 5}};
    for (const auto& c : conteos) {
        SCOPED_TRACE(c.hoja);
        const QJsonObject h = hoja(c.hoja);
        EXPECT_EQ(h[u"filas"].toArray().size(), c.filas);
        // Every sheet is frozen below the header, filtered from A1, has a bold header and a
        // widened first column.
        EXPECT_EQ(h[u"inmovilizada"].toString(), u"A2");
        EXPECT_TRUE(h[u"filtro"].toString().startsWith(u"A1:"))
            << h[u"filtro"].toString().toStdString();
        EXPECT_TRUE(h[u"encabezado_negrita"].toBool());
        EXPECT_GT(h[u"ancho_a"].toDouble(), 5);
    }

    // Rows keep the order of the inputs: the folder's files by name, then the archive's.
    EXPECT_EQ(celda("Comprobantes", 1, "Archivo")[0].toString(),
              dir.filePath(QStringLiteral("in/factura.xml")));
    const QJsonArray total = celda("Comprobantes", 1, "Total");
    // Totals are stored as numbers (type "n") shown with thousands separators and two decimals,
    // not as text.
    EXPECT_EQ(total[0].toDouble(), 1304.17);
    EXPECT_EQ(total[1].toString(), u"n");
    EXPECT_EQ(celda("Comprobantes", 1, "Total")[3].toString(), u"#,##0.00");
    // A number shown as a date: openpyxl gives it as a datetime of type "d" (a text would be
    // "s", and no date).
    const QJsonArray fecha = celda("Comprobantes", 1, "Fecha");
    // The date is a serial with a date format, which openpyxl reads back as a datetime of type
    // "d".
    EXPECT_EQ(fecha[1].toString(), u"d");
    EXPECT_TRUE(fecha[2].toBool());
    EXPECT_EQ(fecha[3].toString(), u"yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(fecha[0].toString(), u"2024-03-04T05:06:07");
    // A folio that looks like a formula is a text, never a formula.
    EXPECT_EQ(celda("Comprobantes", 1, "Folio")[0].toString(), u"=1+1");
    // Type "s" shows the folio was stored as text. The apostrophe used in the CSV does not appear
    // in the workbook value.
    EXPECT_EQ(celda("Comprobantes", 1, "Folio")[1].toString(), u"s");
    EXPECT_EQ(celda("Comprobantes", 1, "Método de pago (descripción)")[0].toString(),
              u"Pago en una sola exhibición");
    EXPECT_TRUE(celda("Comprobantes", 1, "Sello")[0].toString().size() > 0);
    // An absent amount is an empty cell.
    EXPECT_TRUE(celda("Comprobantes", 1, "IEPS retenido")[0].isNull());
    const QJsonArray pagada = celda("Pagos", 1, "Fecha de pago");
    EXPECT_TRUE(pagada[2].toBool());
    // A date without a time becomes a datetime at midnight.
    EXPECT_EQ(celda("Nómina", 1, "Fecha de pago")[0].toString(), u"2024-03-15T00:00:00");
    EXPECT_EQ(celda("Nómina", 1, "Neto")[0].toDouble(), 8700);
    EXPECT_EQ(celda("Retenciones", 2, "Monto retenido")[0].toDouble(), 100);
    // A failed archive entry is named by the archive's path, a colon and the entry name.
    EXPECT_TRUE(celda("Errores", 2, "Archivo")[0].toString().endsWith(u"lote.zip:rota.xml"));
    EXPECT_FALSE(celda("Errores", 2, "Motivo")[0].toString().isEmpty());

    // The sum of the Total column per currency is the Totales sheet's, which is SumarPorMoneda.
    std::map<QString, double> suma;
    const QJsonArray comprobantes = hoja("Comprobantes")[u"filas"].toArray();
    // Adds up the Total column of Comprobantes per currency to check it against the Totales sheet.
    for (int row = 1; row < comprobantes.size(); ++row)
        suma[celda("Comprobantes", row, "Moneda")[0].toString()] +=
            celda("Comprobantes", row, "Total")[0].toDouble();
    const QJsonArray totales = hoja("Totales")[u"filas"].toArray();
    ASSERT_EQ(totales.size(), 5); // "" (the constancia), MXN, USD, XXX
    for (int row = 1; row < totales.size(); ++row) {
        const QString moneda = celda("Totales", row, "Moneda")[0].toString();
        SCOPED_TRACE(moneda.toStdString());
        // Compared within a tolerance because the sums are floating point.
        EXPECT_NEAR(celda("Totales", row, "Total")[0].toDouble(), suma[moneda], 1e-9);
    }
    EXPECT_NEAR(suma[QStringLiteral("USD")], 100.75, 1e-9);

    // Run again without --force: the workbook is kept and the run says so before reading.
    const QByteArray before = ReadAll(xlsx);
    QProcess again;
    // Second run on the same workbook path without --force.
    again.start(QStringLiteral(VELKARO_PROGRAM),
                {"--xlsx", xlsx, dir.filePath(QStringLiteral("in"))});
    ASSERT_TRUE(again.waitForFinished(60000));
    // Exit status 4 means the existing output was refused. The file's bytes are unchanged.
    EXPECT_EQ(again.exitCode(), 4);
    EXPECT_TRUE(QString::fromUtf8(again.readAllStandardError()).contains(u"ya existe"));
    EXPECT_EQ(ReadAll(xlsx), before);
}

} // namespace
} // namespace velkaro::batch
