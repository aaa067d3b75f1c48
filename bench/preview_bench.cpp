// One zoom change of the preview to 300 %: the page's display list replayed into the copy.
#include "cfdireader.h"
#include "numberforms.h"
#include "pageview.h"
#include "previewdocument.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace velkaro;

namespace {

class NoMessages : public Messages {
public:
    void show(const QString&, MsgIcon, const QString&) override {}
};

void BM_ZoomTo300(benchmark::State& state) {
    const QString assets = QStringLiteral(VELKARO_ASSETS_DIR);
    Factura f;
    ClearFactura(f);
    ReadFactura(assets + QStringLiteral("/ejemplo-factura.xml"), f);
    Formato formato;
    QString tag;
    float clip = 0;
    bool lock = false, excede = false;
    NoMessages messages;
    RenderContext context{f,      formato,  tag,    clip,    lock,
                          excede, messages, assets, nullptr, PageLocale()};
    Hoja hoja;
    PreviewDocument(hoja, context);
    PageView view(hoja);
    // 300 % of the page, in pixels (15 twips to a pixel).
    const QSize zoomed(qRound(300 * 118.27 / 15), qRound(300 * 154.56 / 15));
    for (auto _ : state) {
        view.setZoomSize(zoomed);
        benchmark::DoNotOptimize(view.hasCachedImage());
    }
}
BENCHMARK(BM_ZoomTo300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
