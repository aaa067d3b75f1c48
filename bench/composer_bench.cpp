// Composing the page of a CFDI 4.0 of 1,000 concepts with their taxes (about 30 pages), and of
// a stamped CFDI 4.0 with a Carta Porte 3.1 of 500 goods and 20 locations.
#include "benchmain.h"
#include "cfdi/comprobantereader.h"
#include "common/cfdi40sample.h"
#include "compose/composer.h"
#include "compose/numberforms.h"
#include "document/xmldom.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace velkaro;

namespace {

// Parses and models the invoice once, outside the loop, so the loop times only ComposeCfdi;
// range(0) is the concept count handed to bench::Invoice40.
void BM_ComponerCfdi40(benchmark::State& state) {
    XmlDocument doc;
    // The invoice is parsed from bytes in memory with no file in between, and the early return
    // keeps *doc.root() from being reached after a failed parse.
    if (!doc.loadBytes(bench::Invoice40(static_cast<int>(state.range(0))))) {
        state.SkipWithError("the invoice did not parse");
        return;
    }
    const cfdi::Comprobante c = cfdi::ReadComprobante(*doc.root());
    const QLocale locale = PageLocale();
    Documento pages;
    ComposeCfdi(pages, c, locale); // fonts and catalogues loaded once, as in a running program
    for (auto _ : state) {
        // Every iteration composes into the same pages object. DoNotOptimize on its page count
        // keeps the composed result observed, so the call is not dropped.
        ComposeCfdi(pages, c, locale);
        benchmark::DoNotOptimize(pages.pageCount());
    }
    // The counter reports the pages of the last compose; with 1,000 concepts this is about 30
    // pages.
    state.counters["pages"] = pages.pageCount();
}
// With 1 concept the run shows the cost of a single page, and with 1,000 it shows how that cost
// grows with the lines.
BENCHMARK(BM_ComponerCfdi40)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

// A stamped CFDI 4.0 freight invoice whose Carta Porte 3.1 has the given goods (each a
// hazardous one with its customs document and quantity carried) and locations, by road.
QByteArray CartaPorte31(int mercancias, int ubicaciones) {
    // Each location gets a padded id: the first (i == 0) is an origin with prefix OR, and every
    // other one is a destination with prefix DE and a DistanciaRecorrida. For example, i = 0 gives
    // OR000001 and i = 1 gives DE000002.
    QByteArray u;
    for (int i = 0; i < ubicaciones; ++i) {
        const bool origen = i == 0;
        // The two-argument arg fills %1 and %2. Then arg(i + 1, 6, 10, '0') fills %3 as six
        // zero-padded digits, arg(i + 1) fills every %4, and the last arg fills %5.
        u += QStringLiteral("<cartaporte31:Ubicacion TipoUbicacion=\"%1\" IDUbicacion=\"%2%3\" "
                            "RFCRemitenteDestinatario=\"URE180429TM6\" "
                            "NombreRemitenteDestinatario=\"Cliente %4\" "
                            "FechaHoraSalidaLlegada=\"2024-09-02T08:15:00\"%5><cartaporte31:"
                            "Domicilio Calle=\"Avenida %4\" NumeroExterior=\"%4\" "
                            "Municipio=\"039\" Estado=\"JAL\" Pais=\"MEX\" "
                            "CodigoPostal=\"44100\"/></cartaporte31:Ubicacion>")
                 .arg(origen ? "Origen" : "Destino", origen ? "OR" : "DE")
                 .arg(i + 1, 6, 10, QLatin1Char('0'))
                 .arg(i + 1)
                 .arg(origen ? "" : " DistanciaRecorrida=\"42.5\"")
                 .toUtf8();
    }
    // Each good is numbered by its lot, i + 1. Every good names OR000001 and DE000002, which are
    // the ids of the first two locations built above when there are at least two.
    QByteArray m;
    for (int i = 0; i < mercancias; ++i)
        m += QStringLiteral(
                 "<cartaporte31:Mercancia BienesTransp=\"15101506\" Descripcion=\"Gasolina en "
                 "bidones, lote %1\" Cantidad=\"40\" ClaveUnidad=\"H87\" Unidad=\"Bidón\" "
                 "MaterialPeligroso=\"Sí\" CveMaterialPeligroso=\"1203\" Embalaje=\"4G\" "
                 "PesoEnKg=\"1520.000\" ValorMercancia=\"85000.00\" Moneda=\"MXN\">"
                 "<cartaporte31:DocumentacionAduanera TipoDocumento=\"01\" "
                 "NumPedimento=\"24  47  3807  4001234\"/><cartaporte31:CantidadTransporta "
                 "Cantidad=\"40\" IDOrigen=\"OR000001\" IDDestino=\"DE000002\"/>"
                 "</cartaporte31:Mercancia>")
                 .arg(i + 1)
                 .toUtf8();
    // The fixed parts are joined around the built elements. NumTotalMercancias is written from the
    // same count as the loop, so the declared total matches the goods emitted, and the Complemento
    // carries the Carta Porte first with the stamp after it.
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
           "xmlns:cartaporte31=\"http://www.sat.gob.mx/CartaPorte31\" "
           "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" "
           "Fecha=\"2024-09-02T07:30:00\" NoCertificado=\"30001000000500003416\" Sello=\"S\" "
           "SubTotal=\"18500.00\" Moneda=\"MXN\" Total=\"18500.00\" TipoDeComprobante=\"I\" "
           "Exportacion=\"01\" LugarExpedicion=\"44100\"><cfdi:Emisor Rfc=\"EKU9003173C9\" "
           "Nombre=\"Emisora\" RegimenFiscal=\"601\"/><cfdi:Receptor Rfc=\"URE180429TM6\" "
           "Nombre=\"Cliente\" UsoCFDI=\"G03\"/><cfdi:Conceptos><cfdi:Concepto "
           "ClaveProdServ=\"78101802\" Cantidad=\"1\" ClaveUnidad=\"E48\" Descripcion=\"Flete\" "
           "ValorUnitario=\"18500.00\" Importe=\"18500.00\" ObjetoImp=\"01\"/></cfdi:Conceptos>"
           "<cfdi:Complemento><cartaporte31:CartaPorte Version=\"3.1\" "
           "IdCCP=\"CCC4f1d2-7a9b-4c3e-8d2f-0b1a2c3d4e5f\" TranspInternac=\"No\" "
           "TotalDistRec=\"820.5\"><cartaporte31:Ubicaciones>" +
           u +
           "</cartaporte31:Ubicaciones><cartaporte31:Mercancias PesoBrutoTotal=\"760000.000\" "
           "UnidadPeso=\"KGM\" NumTotalMercancias=\"" +
           QByteArray::number(mercancias) + "\">" + m +
           "<cartaporte31:Autotransporte PermSCT=\"TPAF01\" NumPermisoSCT=\"0938AFT12072013\">"
           "<cartaporte31:IdentificacionVehicular ConfigVehicular=\"T3S2\" "
           "PesoBrutoVehicular=\"41.5\" PlacaVM=\"JAL1234\" AnioModeloVM=\"2022\"/>"
           "<cartaporte31:Seguros AseguraRespCivil=\"Seguros del Norte\" "
           "PolizaRespCivil=\"RC-778899\"/></cartaporte31:Autotransporte>"
           "</cartaporte31:Mercancias><cartaporte31:FiguraTransporte><cartaporte31:TiposFigura "
           "TipoFigura=\"01\" RFCFigura=\"MOPJ800101AB1\" NumLicencia=\"LFD0012345\" "
           "NombreFigura=\"Operador\"/></cartaporte31:FiguraTransporte></cartaporte31:CartaPorte>"
           "<tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"9C3B1A2D-5E6F-4A7B-8C9D-0E1F2A3B4C5D\" "
           "FechaTimbrado=\"2024-09-02T07:31:12\" RfcProvCertif=\"SAT970701NN3\" "
           "SelloCFD=\"S\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"T\"/>"
           "</cfdi:Complemento></cfdi:Comprobante>";
}

// range(0) is the number of goods and range(1) the number of locations, both passed to
// CartaPorte31.
void BM_ComponerCartaPorte(benchmark::State& state) {
    XmlDocument doc;
    if (!doc.loadBytes(
            CartaPorte31(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))) {
        state.SkipWithError("the invoice did not parse");
        return;
    }
    const cfdi::Comprobante c = cfdi::ReadComprobante(*doc.root());
    // The Carta Porte must be the first complement read from the document. Otherwise the loop
    // would time a plain invoice, so the run is skipped instead.
    if (c.Complementos.empty() || !std::holds_alternative<cfdi::CartaPorte>(c.Complementos[0])) {
        state.SkipWithError("the Carta Porte was not read");
        return;
    }
    const QLocale locale = PageLocale();
    Documento pages;
    ComposeCfdi(pages, c, locale); // fonts and catalogues loaded once, as in a running program
    for (auto _ : state) {
        // As in the CFDI 4.0 case, the same pages object is recomposed on every pass, and only
        // composition is timed.
        ComposeCfdi(pages, c, locale);
        benchmark::DoNotOptimize(pages.pageCount());
    }
    state.counters["pages"] = pages.pageCount();
}
// The pair {500, 20} becomes range(0) = 500 goods and range(1) = 20 locations.
BENCHMARK(BM_ComponerCartaPorte)->Args({500, 20})->Unit(benchmark::kMillisecond);

} // namespace

// Composition draws with fonts, so the run happens inside a QGuiApplication, on the offscreen
// platform unless QT_QPA_PLATFORM is set.
int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QGuiApplication>(argc, argv);
}
