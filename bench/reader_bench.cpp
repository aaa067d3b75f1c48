// Reading a 101-concept invoice from disk into the record, panel texts included.
#include "cfdi/cfdireader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velkaro;

namespace {

// Builds a CFDI 3.2 invoice whose totals agree with its lines. 101 concepts of 100.00 give a
// subtotal of 10100.00; 16 % IVA on that is 1616.00, and the total is 10100.00 + 1616.00 =
// 11716.00. The seal and certificate are runs of one letter, 344 and 2000 long.
QByteArray largeInvoice() {
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"3.2\" "
        "serie=\"A\" folio=\"1001\" fecha=\"2024-05-01T09:00:00\" sello=\"" +
        QByteArray(344, 'S') +
        "\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" "
        "noCertificado=\"00001000000400000001\" certificado=\"" +
        QByteArray(2000, 'C') +
        "\" subTotal=\"10100.00\" total=\"11716.00\" metodoDePago=\"03\" "
        "tipoDeComprobante=\"ingreso\" LugarExpedicion=\"Toluca\">\n"
        "  <cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Emisora\">\n"
        "    <cfdi:DomicilioFiscal calle=\"Av. Uno\" noExterior=\"1\" colonia=\"Centro\" "
        "municipio=\"Toluca\" estado=\"México\" pais=\"México\" codigoPostal=\"50000\"/>\n"
        "    <cfdi:RegimenFiscal Regimen=\"General de Ley\"/>\n  </cfdi:Emisor>\n"
        "  <cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"Público\">\n"
        "    <cfdi:Domicilio calle=\"Calle 2\" pais=\"México\"/>\n  </cfdi:Receptor>\n"
        "  <cfdi:Conceptos>\n";
    // Concept i gets the id P-i and a description with the same number, so the ids run from P-0 to
    // P-100.
    for (int i = 0; i < 101; ++i)
        x += "    <cfdi:Concepto cantidad=\"1\" unidad=\"PIEZA\" noIdentificacion=\"P-" +
             QByteArray::number(i) + "\" descripcion=\"Artículo número " + QByteArray::number(i) +
             "\" valorUnitario=\"100.00\" importe=\"100.00\"/>\n";
    // The stamp element declares the tfd namespace on itself, with the same run-of-letters seals
    // as the invoice.
    x += "  </cfdi:Conceptos>\n  <cfdi:Impuestos totalImpuestosTrasladados=\"1616.00\">\n"
         "    <cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" "
         "importe=\"1616.00\"/></cfdi:Traslados>\n  </cfdi:Impuestos>\n  <cfdi:Complemento>\n"
         "    <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
         "version=\"1.0\" UUID=\"6F6C6E2D-0000-4000-8000-000000000001\" "
         "FechaTimbrado=\"2024-05-01T09:01:00\" selloCFD=\"" +
         QByteArray(344, 'S') + "\" noCertificadoSAT=\"00001000000500000001\" selloSAT=\"" +
         QByteArray(344, 'T') + "\"/>\n  </cfdi:Complemento>\n</cfdi:Comprobante>\n";
    return x;
}

// The file is written once before the loop, so only ReadFactura is timed.
void BM_ReadFactura101(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(largeInvoice());
    // Closing flushes the bytes to disk before the first read opens the path.
    file.close();
    Factura f;
    for (auto _ : state) {
        // ClearFactura runs before every read, so nothing from the previous pass stays in the
        // record.
        ClearFactura(f);
        ReadResult r = ReadFactura(path, f);
        // The count checked is the 101 concepts written by largeInvoice.
        if (r.outcome != ReadOutcome::Read || f.NumConceptos != 101)
            state.SkipWithError("the invoice did not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadFactura101)->Unit(benchmark::kMicrosecond);

} // namespace

// This uses the library's own main, with no Qt application object around the run, unlike the
// drawing benchmarks.
BENCHMARK_MAIN();
