// Composing the page of a CFDI 4.0 of 1,000 concepts with their taxes (about 30 pages).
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

void BM_ComponerCfdi40(benchmark::State& state) {
    XmlDocument doc;
    if (!doc.loadBytes(bench::Invoice40(static_cast<int>(state.range(0))))) {
        state.SkipWithError("the invoice did not parse");
        return;
    }
    const cfdi::Comprobante c = cfdi::ReadComprobante(*doc.root());
    const QLocale locale = PageLocale();
    Documento pages;
    ComposeCfdi(pages, c, locale); // fonts and catalogues loaded once, as in a running program
    for (auto _ : state) {
        ComposeCfdi(pages, c, locale);
        benchmark::DoNotOptimize(pages.pageCount());
    }
    state.counters["pages"] = pages.pageCount();
}
BENCHMARK(BM_ComponerCfdi40)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QGuiApplication>(argc, argv);
}
