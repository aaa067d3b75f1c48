// Reading a CFDI 4.0 of 1,000 concepts, each with its taxes, into the model.
#include "comprobantereader.h"
#include "invoicefile.h"
#include "xmldom.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velkaro;
using namespace velkaro::cfdi;

namespace {

QByteArray invoice40(int conceptos) {
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
        "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" Serie=\"A\" "
        "Folio=\"1001\" Fecha=\"2024-05-01T09:00:00\" Sello=\"" +
        QByteArray(344, 'S') +
        "\" FormaPago=\"03\" NoCertificado=\"00001000000500000001\" "
        "Certificado=\"" +
        QByteArray(2000, 'C') +
        "\" SubTotal=\"100000.00\" Moneda=\"MXN\" Total=\"116000.00\" TipoDeComprobante=\"I\" "
        "Exportacion=\"01\" MetodoPago=\"PUE\" LugarExpedicion=\"50000\">\n"
        "  <cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" "
        "RegimenFiscal=\"601\"/>\n"
        "  <cfdi:Receptor Rfc=\"MCI7306249Y1\" Nombre=\"MUNICIPIO\" "
        "DomicilioFiscalReceptor=\"54700\" RegimenFiscalReceptor=\"603\" UsoCFDI=\"G03\"/>\n"
        "  <cfdi:Conceptos>\n";
    for (int i = 0; i < conceptos; ++i)
        x += "    <cfdi:Concepto ClaveProdServ=\"31161500\" NoIdentificacion=\"P-" +
             QByteArray::number(i) +
             "\" Cantidad=\"1\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Artículo "
             "número " +
             QByteArray::number(i) +
             "\" ValorUnitario=\"100.00\" Importe=\"100.00\" ObjetoImp=\"02\">\n"
             "      <cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"100.00\" "
             "Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"16.00\"/>"
             "</cfdi:Traslados><cfdi:Retenciones><cfdi:Retencion Base=\"100.00\" "
             "Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.012500\" Importe=\"1.25\"/>"
             "</cfdi:Retenciones></cfdi:Impuestos>\n    </cfdi:Concepto>\n";
    x += "  </cfdi:Conceptos>\n  <cfdi:Impuestos TotalImpuestosTrasladados=\"16000.00\" "
         "TotalImpuestosRetenidos=\"1250.00\"><cfdi:Retenciones><cfdi:Retencion "
         "Impuesto=\"001\" Importe=\"1250.00\"/></cfdi:Retenciones><cfdi:Traslados>"
         "<cfdi:Traslado Base=\"100000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
         "TasaOCuota=\"0.160000\" Importe=\"16000.00\"/></cfdi:Traslados></cfdi:Impuestos>\n"
         "  <cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" "
         "UUID=\"6F35D3B5-3651-5370-BC2C-14CDBE384CD7\" FechaTimbrado=\"2024-05-01T09:01:00\" "
         "RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"" +
         QByteArray(344, 'S') + "\" NoCertificadoSAT=\"00001000000500000001\" SelloSAT=\"" +
         QByteArray(344, 'T') + "\"/></cfdi:Complemento>\n</cfdi:Comprobante>\n";
    return x;
}

QString writeInvoice(QTemporaryDir& dir, int conceptos) {
    const QString path = dir.filePath(QStringLiteral("cfdi40.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(invoice40(conceptos));
    return path;
}

// The parse alone, into the document tree.
void BM_Parse40(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeInvoice(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XmlDocument doc;
        if (!doc.load(path))
            state.SkipWithError("the invoice did not parse");
        benchmark::DoNotOptimize(doc.root());
    }
}
BENCHMARK(BM_Parse40)->Arg(1000)->Unit(benchmark::kMillisecond);

// Parse and model only: what a batch export needs.
void BM_ReadComprobante40(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeInvoice(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XmlDocument doc;
        if (!doc.load(path))
            state.SkipWithError("the invoice did not parse");
        const Comprobante c = ReadComprobante(*doc.root());
        if (c.Conceptos.size() != static_cast<std::size_t>(state.range(0)) ||
            c.Conceptos.back().Retenciones.size() != 1 || !c.timbre())
            state.SkipWithError("the model is incomplete");
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_ReadComprobante40)->Arg(1000)->Unit(benchmark::kMillisecond);

// The whole open as the window does it: kind, model and both side-panel texts.
void BM_ReadInvoiceFile40(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeInvoice(dir, static_cast<int>(state.range(0)));
    Factura f;
    for (auto _ : state) {
        InvoiceRead r = ReadInvoiceFile(path, f);
        if (r.outcome != InvoiceOutcome::Read || !r.comprobante)
            state.SkipWithError("the invoice did not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadInvoiceFile40)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
