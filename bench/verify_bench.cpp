// Verifying an invoice's seal: a CFDI 4.0 of 100 concepts sealed with a key made here, with the
// stylesheets already compiled; and the first verification of a process, compiling included,
// timed inside a fresh copy of this program.
#include "benchmain.h"
#include "common/firmante.h"
#include "verify/autoridades.h"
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

// The authority that issued the invoices' certificate, trusted as the user's: a loose .cer in a
// folder kept while the benchmarks run (the child of BM_PrimeraVerificacion is given it).
const test::Credencial& autoridad() {
    static const test::Credencial ac(test::NuevaLlave(), QString(), "1", test::Utc(2015, 1, 1),
                                     test::Utc(2035, 1, 1), QStringLiteral("AC DE PRUEBA"), true);
    return ac;
}

const QString& carpetaAc() {
    static QTemporaryDir dir;
    static const bool guardada = autoridad().guardar(dir.filePath(QStringLiteral("ac.cer")));
    static const QString path = guardada ? dir.path() : QString();
    return path;
}

const test::Credencial& emisor() {
    static const test::Credencial c = [] {
        test::Credencial e(test::NuevaLlave(), QStringLiteral("EKU9003173C9"),
                           "30001000000500003416", test::Utc(2023, 1, 1), test::Utc(2027, 1, 1));
        e.emitir(autoridad());
        return e;
    }();
    return c;
}

QByteArray factura(int conceptos) {
    test::Factura40 f;
    f.conceptos = conceptos;
    return test::Sellar(test::Plantilla40(f), emisor());
}

void BM_VerificarSello(benchmark::State& state) {
    const QByteArray xml = factura(int(state.range(0)));
    const QStringList carpetas{carpetaAc()};
    if (!verify::VerificarSello(xml, carpetas).emisorValido()) {
        state.SkipWithError("the invoice does not verify");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(verify::VerificarSello(xml, carpetas));
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_VerificarSello)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// What checking who issued the certificate adds to a verification: the SAT's certificates
// found again (a listing of the folder, nothing read) and the chain built and checked.
void BM_EmitidoPorElSat(benchmark::State& state) {
    QString error;
    const auto cert = verify::Certificado::desdeBase64(emisor().base64(), error);
    const QStringList carpetas{carpetaAc()};
    const QDateTime momento = test::Utc(2024, 5, 1, 15);
    if (!cert || verify::CertificadosSatDe(carpetas)->emision(*cert, momento).resultado !=
                     verify::Resultado::Valido) {
        state.SkipWithError("the certificate does not chain");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(verify::CertificadosSatDe(carpetas)->emision(*cert, momento));
}
BENCHMARK(BM_EmitidoPorElSat)->Unit(benchmark::kMicrosecond);

// The same for a real certificate of the corpus, issued by the SAT's AC5 under Banco de
// México's 4096-bit root, with the program's own certificates only.
void BM_EmitidoPorElSatProduccion(benchmark::State& state) {
    QFile file(QStringLiteral(VELKARO_CORPUS_DIR "/cfdi40-real-cfdiutils.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no corpus");
        return;
    }
    const QByteArray xml = file.readAll();
    const int at = xml.indexOf(" Certificado=\"") + 14;
    QString error;
    const auto cert =
        verify::Certificado::desdeBase64(xml.mid(at, xml.indexOf('"', at) - at), error);
    const QDateTime momento = test::Utc(2025, 1, 24, 16);
    if (!cert || verify::CertificadosSatDe({})->emision(*cert, momento).resultado !=
                     verify::Resultado::Valido) {
        state.SkipWithError("the certificate does not chain");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(verify::CertificadosSatDe({})->emision(*cert, momento));
}
BENCHMARK(BM_EmitidoPorElSatProduccion)->Unit(benchmark::kMicrosecond);

void BM_CadenaOriginal(benchmark::State& state) {
    const QByteArray xml = factura(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(verify::CadenaOriginal(xml));
}
BENCHMARK(BM_CadenaOriginal)->Arg(100)->Unit(benchmark::kMillisecond);

// Each iteration starts this program again with --primera FILE FOLDER: it verifies FILE once
// (the authority of its certificate in FOLDER), timing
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
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--primera"), path, carpetaAc()});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the timed copy failed");
            return;
        }
        const double ns = child.readAllStandardOutput().trimmed().toDouble();
        state.SetIterationTime(ns / 1e9);
    }
}
BENCHMARK(BM_PrimeraVerificacion)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int primera(const char* path, const char* carpeta) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray xml = file.readAll();
    const auto start = std::chrono::steady_clock::now();
    const bool valido =
        verify::VerificarSello(xml, {QString::fromLocal8Bit(carpeta)}).emisorValido();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("%lld\n", static_cast<long long>(ns));
    return valido ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--primera") == 0)
        return primera(argv[2], argv[3]);
    return bench::runWithApplication<QCoreApplication>(argc, argv);
}
