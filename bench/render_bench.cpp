// The render pass of a 101-line invoice on the shipped layout.
#include "benchmain.h"
#include "cfdi/cfdireader.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "format/loadformato.h"
#include "format/scramble.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velkaro;

namespace {

// A program folder with the shipped layout and background, its table given room for all
// 101 lines.
void writeProgramFolder(const QString& assets, const QString& folder) {
    QFile plain(assets + QStringLiteral("/VelkaroXML.txt"));
    plain.open(QIODevice::ReadOnly);
    QByteArray vkp;
    // The line is taken by value so that it can be replaced before it is scrambled.
    for (QString line : QString::fromUtf8(plain.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("MaxProd=")))
            line = QStringLiteral("MaxProd=101");
        if (line.startsWith(QLatin1String("ProdSPC=")))
            line = QStringLiteral("ProdSPC=56");
        // Every line, rewritten or not, is scrambled with FormatoScrambleKey and ended with CRLF.
        vkp += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line).toLatin1() + "\r\n";
    }
    QFile out(folder + u'/' + FormatoFileName);
    out.open(QIODevice::WriteOnly);
    out.write(vkp);
    // Copying the background beside the layout leaves the folder handed to RenderOptions holding
    // both.
    QFile::copy(assets + QStringLiteral("/fondo-factura.svg"),
                folder + QStringLiteral("/fondo-factura.svg"));
}

// The sample invoice is read once, and its line table is filled up to 101 entries before any
// timing.
void BM_PreviewDocument101(benchmark::State& state) {
    const QString assets = QStringLiteral(VELKARO_ASSETS_DIR);
    QTemporaryDir folder;
    writeProgramFolder(assets, folder.path());
    Factura f;
    ClearFactura(f);
    ReadFactura(assets + QStringLiteral("/ejemplo-factura.xml"), f);
    // 101 lines: the sample's eight, repeated.
    for (std::size_t i = 8; i < f.Conceptos.size(); ++i)
        f.Conceptos[i] = f.Conceptos[i % 8];
    // NumConceptos is raised to 101 by hand, because filling the slots does not change the count.
    f.NumConceptos = 101;
    // The record is converted to cfdi::Invoice once, so the loop times RenderDocument alone.
    const cfdi::Invoice invoice = f;
    Rendering page;
    for (auto _ : state) {
        page = RenderDocument(invoice, RenderOptions{folder.path(), PageLocale()});
        benchmark::DoNotOptimize(page.document.page(0).items().data());
    }
    // Only the last rendering is checked. If it had more lines than the layout's MaxProd allows,
    // the result is reported as a skip.
    if (page.ExcedeMaxProd)
        state.SkipWithError("not every line was drawn");
    state.counters["items"] = static_cast<double>(page.document.page(0).items().size());
}
BENCHMARK(BM_PreviewDocument101)->Unit(benchmark::kMicrosecond);

} // namespace

// Rendering needs a QGuiApplication; it runs offscreen unless QT_QPA_PLATFORM names another
// platform.
int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QGuiApplication>(argc, argv);
}
