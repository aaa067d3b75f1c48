// Reading a CFDI 4.0 of 1,000 concepts, each with its taxes, into the model.
#include "cfdi/comprobantereader.h"
#include "cfdi/invoicefile.h"
#include "common/cfdi40sample.h"
#include "document/xmldom.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velkaro;
using namespace velkaro::cfdi;

namespace {

QString writeInvoice(QTemporaryDir& dir, int conceptos) {
    const QString path = dir.filePath(QStringLiteral("cfdi40.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bench::Invoice40(conceptos));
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
    for (auto _ : state) {
        InvoiceRead r = ReadInvoiceFile(path);
        if (r.outcome != InvoiceOutcome::Read || !r.invoice)
            state.SkipWithError("the invoice did not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReadInvoiceFile40)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
