// One zoom change of the preview to 300 %: the page's display list replayed into the copy.
#include "benchmain.h"
#include "cfdi/cfdireader.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "preview/pageview.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace velkaro;

namespace {

void BM_ZoomTo300(benchmark::State& state) {
    const QString assets = QStringLiteral(VELKARO_ASSETS_DIR);
    Factura f;
    ClearFactura(f);
    ReadFactura(assets + QStringLiteral("/ejemplo-factura.xml"), f);
    const Documento doc = RenderDocument(f, RenderOptions{assets, PageLocale()}).document;
    PageView view(&doc.page(0));
    // 300 % of the page, in pixels (15 twips to a pixel).
    const QSize zoomed(qRound(300 * 118.27 / 15), qRound(300 * 154.56 / 15));
    for (auto _ : state) {
        view.pageChanged(); // each iteration draws the copy anew, as a change of zoom does
        view.setZoomSize(zoomed);
        benchmark::DoNotOptimize(view.hasCachedImage());
    }
}
BENCHMARK(BM_ZoomTo300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QApplication>(argc, argv);
}
