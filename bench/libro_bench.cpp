// The accountant's spreadsheet of 1,000 one-page invoices (half CFDI 3.2, the bundled sample,
// half CFDI 4.0 of 10 concepts), read by a batch of two workers and written as a workbook:
// with each seal checked (what --xlsx does) and without, to tell what the checks cost.
#include "batch/batch.h"
#include "batch/libro.h"
#include "common/cfdi40sample.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace velkaro;

constexpr int Invoices = 1000;

// The inputs, written once.
const QTemporaryDir& inputs() {
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        QFile sample(QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml"));
        sample.open(QIODevice::ReadOnly);
        const QByteArray xml32 = sample.readAll();
        const QByteArray xml40 = bench::Invoice40(10);
        for (int i = 0; i < Invoices; ++i) {
            QFile f(dir.filePath(QStringLiteral("f%1.xml").arg(i, 4, 10, QLatin1Char('0'))));
            f.open(QIODevice::WriteOnly);
            f.write(i % 2 ? xml40 : xml32);
        }
        written = true;
    }
    return dir;
}

class Gather : public batch::Observer {
public:
    void finished(const batch::ItemResult& r, std::int64_t) override { libro.agregar(r.resumen); }
    batch::LibroResumen libro;
};

void BM_LibroXlsx(benchmark::State& state) {
    const QString in = inputs().path();
    QTemporaryDir out;
    batch::Options options;
    options.jobs = 2;
    options.resumir = true;
    options.verify = state.range(0) != 0;
    options.programFolder = QStringLiteral(VELKARO_ASSETS_DIR);
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        Gather gather;
        const batch::Summary s = batch::Run(options, {in}, gather, cancel);
        QString error;
        if (s.done != Invoices ||
            !gather.libro.escribirXlsx(out.filePath(QStringLiteral("r.xlsx")), true, error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Invoices);
    state.SetLabel(options.verify ? "con sellos" : "sin sellos");
}
BENCHMARK(BM_LibroXlsx)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
