// One invoice from its file to its PDF in a running program (read, page drawn, PDF written to
// memory): the work a batch repeats per file once start-up is paid. The 3.2 sample with the
// shipped layout and background, and a CFDI 4.0 of 10 concepts; each alone, and with what
// one batch worker keeps between invoices.
#include "benchmain.h"
#include "cfdi/invoicefile.h"
#include "common/cfdi40sample.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "export/exportcache.h"
#include "export/pageexport.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <functional>
#include <optional>

using namespace velkaro;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);

// One invoice from its file to its PDF's bytes; the size of the PDF, or -1 when the invoice
// was not read. Kept out of line: the instruction profile (bench/callgrind_invoice.sh)
// counts its calls.
[[gnu::noinline]] qint64 invoiceToPdf(const QString& path, ExportCache* cache) {
    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(path, cfdi::PanelTexts::Skip);
    if (read.outcome != cfdi::InvoiceOutcome::Read)
        return -1;
    const Documento doc =
        RenderDocument(*read.invoice, RenderOptions{Assets, PageLocale(), nullptr, cache}).document;
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    WriteDocumentPdf(doc, pdf, QStringLiteral("factura.xml"), cache);
    return pdf.size();
}

// Makes the file at path hold the n-th invoice of a series.
using Series = std::function<void(int n)>;

// The measured loop, apart from the warm-up before it so that a profile can leave that out.
// series: a new invoice each time (null: the same one).
[[gnu::noinline]] void measuredInvoices(benchmark::State& state, const QString& path,
                                        ExportCache* cache, const Series& series) {
    qint64 bytes = 0;
    int n = 0;
    for (auto _ : state) {
        if (series)
            series(++n);
        bytes = invoiceToPdf(path, cache);
    }
    state.counters["invoices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pdf_bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgThreads);
}

// cached: with a batch worker's cache, which has served the invoice before (or, with a series,
// others like it).
void toPdf(benchmark::State& state, const QString& path, bool cached,
           const Series& series = nullptr) {
    std::optional<ExportCache> cache;
    if (cached)
        cache.emplace();
    ExportCache* kept = cache ? &*cache : nullptr;
    // Once before the clock: what the first invoice of a process pays (the font database,
    // the catalogues) is not what each one costs.
    if (invoiceToPdf(path, kept) < 0) {
        state.SkipWithError("the invoice was not read");
        return;
    }
    measuredInvoices(state, path, kept, series);
}

// Invoices like the one of xml but each to a customer of another name, whose letters are
// chosen by n among letters the rest of the invoice does not use: no two of them draw the
// same characters, so no font subset of one serves another.
Series customers(const QString& path, const QByteArray& xml, const QByteArray& name) {
    return [=](int n) {
        static const QString letters = QString::fromUtf8("ĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮĴĶĹĻĽŁ");
        QString customer = QStringLiteral("Cliente ");
        for (int bit = 0; bit < letters.size(); ++bit)
            if (n & (1 << bit))
                customer += letters[bit];
        QByteArray invoice = xml;
        invoice.replace(name, customer.toUtf8());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(invoice);
    };
}

QString invoice40(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("cfdi40.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bench::Invoice40(10)) < 0)
        return {};
    return path;
}

QByteArray sample32() {
    QFile file(Assets + QStringLiteral("/ejemplo-factura.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_Invoice32ToPdf(benchmark::State& state) {
    toPdf(state, Assets + QStringLiteral("/ejemplo-factura.xml"), false);
}
BENCHMARK(BM_Invoice32ToPdf)->Unit(benchmark::kMillisecond);

void BM_Invoice40ToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    toPdf(state, invoice40(dir), false);
}
BENCHMARK(BM_Invoice40ToPdf)->Unit(benchmark::kMillisecond);

void BM_Invoice32ToPdfCached(benchmark::State& state) {
    toPdf(state, Assets + QStringLiteral("/ejemplo-factura.xml"), true);
}
BENCHMARK(BM_Invoice32ToPdfCached)->Unit(benchmark::kMillisecond);

void BM_Invoice40ToPdfCached(benchmark::State& state) {
    QTemporaryDir dir;
    toPdf(state, invoice40(dir), true);
}
BENCHMARK(BM_Invoice40ToPdfCached)->Unit(benchmark::kMillisecond);

// A batch of invoices to many customers: the cache keeps what does not change, but each
// invoice needs font subsets of its own. On one thread and on two, each with its cache, as the
// batch runs one worker per core.
void BM_Invoice32ToPdfCachedNewCustomer(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cfdi32.xml"));
    const Series series = customers(path, sample32(), "Ferretería La Esperanza de Metepec");
    series(0);
    toPdf(state, path, true, series);
}
BENCHMARK(BM_Invoice32ToPdfCachedNewCustomer)
    ->Unit(benchmark::kMillisecond)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();

void BM_Invoice40ToPdfCachedNewCustomer(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cfdi40.xml"));
    const Series series = customers(path, bench::Invoice40(10), "MUNICIPIO");
    series(0);
    toPdf(state, path, true, series);
}
BENCHMARK(BM_Invoice40ToPdfCachedNewCustomer)
    ->Unit(benchmark::kMillisecond)
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QGuiApplication>(argc, argv);
}
