// Wrapping a stamp seal on the page, and loading a layout file.
#include "benchmain.h"
#include "format/loadformato.h"
#include "format/primitives.h"
#include "format/scramble.h"
#include "page/hoja.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velkaro;

namespace {

// Wraps one fixed seal into lines on a page, timing only PrintWrapped.
void BM_PrintWrappedSeal(benchmark::State& state) {
    // A seal is 344 base64 characters.
    const QString seal =
        QStringLiteral("lgqmNocWdr990rLxOIT95vcVIweTUNMlvDaqwmAU4ayJoYIqjRNhzVT2+/")
            .repeated(6)
            .left(344);
    // The page and the printer are built once; each pass clears the page and wraps again.
    Hoja page;
    page.setFontName(QStringLiteral("Arial"));
    page.setFontSize(7 * 2);
    float clipWidth = 0;
    FieldPrinter printer(page, clipWidth);
    for (auto _ : state) {
        // The page is cleared first, so its items hold only this pass's lines, and the counter
        // below counts the lines of one wrap.
        page.clear();
        printer.PrintWrapped(1000, 11000, seal, AlignLeft);
        benchmark::DoNotOptimize(page.items().data());
    }
    state.counters["lines"] = static_cast<double>(page.items().size());
}
BENCHMARK(BM_PrintWrappedSeal)->Unit(benchmark::kMicrosecond);

// Writes a layout of 300 lines: two header lines, one line per known key, then FacNumX fillers
// until n reaches 300. With 100 keys, for example, n ends at 102, and fillers 102 to 299 complete
// the 300.
void BM_LoadFormato300(benchmark::State& state) {
    QTemporaryDir dir;
    QByteArray bytes;
    auto line = [&](const QString& plain) {
        // Each plain line is scrambled with FormatoScrambleKey, stored as Latin-1 and ended with
        // CRLF.
        bytes += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, plain).toLatin1() + "\r\n";
    };
    line(QStringLiteral("Velkaro"));
    line(QStringLiteral("frmFactura"));
    int n = 2;
    for (const FormatoKeyInfo& k : FormatoKeys()) {
        line(k.name + QStringLiteral(" = ") +
             (k.type == FormatoKeyType::Text ? QStringLiteral("fondo.png")
                                             : QString::number(100 + n)));
        ++n;
    }
    while (n < 300)
        line(QStringLiteral("FacNumX=%1").arg(n++));
    QFile f(dir.filePath(FormatoFileName));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    // The same Formato and tag are handed to every load, so each pass refills them rather than
    // building new ones.
    Formato formato;
    QString tag;
    for (auto _ : state) {
        const FormatoResult r = LoadFormato(dir.path(), formato, tag);
        if (r.status != FormatoStatus::Loaded)
            state.SkipWithError("the layout did not load");
        benchmark::DoNotOptimize(formato);
    }
}
BENCHMARK(BM_LoadFormato300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QGuiApplication>(argc, argv);
}
