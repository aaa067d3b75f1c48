// Verifying an invoice's seal: a CFDI 4.0 of 100 concepts sealed with a key made here, with the
// stylesheets already compiled; and the first verification of a process, compiling included,
// timed inside a fresh copy of this program.
#include "benchmain.h"
#include "common/firmante.h"
#include "verify/cadenaoriginal.h"
#include "verify/verificacion.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace velkaro;

namespace {

QByteArray factura(int conceptos) {
    static const test::Credencial emisor(test::NuevaLlave(), QStringLiteral("EKU9003173C9"),
                                         "30001000000500003416", test::Utc(2023, 1, 1),
                                         test::Utc(2027, 1, 1));
    test::Factura40 f;
    f.conceptos = conceptos;
    return test::Sellar(test::Plantilla40(f), emisor);
}

void BM_VerificarSello(benchmark::State& state) {
    const QByteArray xml = factura(int(state.range(0)));
    if (!verify::VerificarSello(xml, {}).emisorValido()) {
        state.SkipWithError("the invoice does not verify");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(verify::VerificarSello(xml, {}));
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_VerificarSello)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CadenaOriginal(benchmark::State& state) {
    const QByteArray xml = factura(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(verify::CadenaOriginal(xml));
}
BENCHMARK(BM_CadenaOriginal)->Arg(100)->Unit(benchmark::kMillisecond);

// Each iteration starts this program again with --primera FILE: it verifies FILE once, timing
// that first call (the libraries' set-up and the stylesheets' compiling with it), and prints
// the nanoseconds.
void BM_PrimeraVerificacion(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("factura.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(factura(100)) <= 0) {
        state.SkipWithError("cannot write the invoice");
        return;
    }
    file.close();
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--primera"), path});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the timed copy failed");
            return;
        }
        const double ns = child.readAllStandardOutput().trimmed().toDouble();
        state.SetIterationTime(ns / 1e9);
    }
}
BENCHMARK(BM_PrimeraVerificacion)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int primera(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray xml = file.readAll();
    const auto start = std::chrono::steady_clock::now();
    const bool valido = verify::VerificarSello(xml, {}).emisorValido();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("%lld\n", static_cast<long long>(ns));
    return valido ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--primera") == 0)
        return primera(argv[2]);
    return bench::runWithApplication<QCoreApplication>(argc, argv);
}
