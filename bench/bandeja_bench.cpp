// The Bandeja over a large folder: reading every document with its seal checked until the
// list is whole, how soon its first rows show, and sorting and searching the rows read.
// The folder comes from VELKARO_BANDEJA_CARPETA (bench/bandeja_bench.sh makes it).
#include "bandeja/ventanabandeja.h"
#include "benchmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cstdio>

using namespace velkaro;
using namespace velkaro::bandeja;

namespace {

class SinMensajes : public Messages {
public:
    void show(const QString& text, MsgIcon, const QString&) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
};

QString carpeta() {
    return qEnvironmentVariable("VELKARO_BANDEJA_CARPETA");
}

SinMensajes mensajes;

std::unique_ptr<VentanaBandeja> ventana() {
    ServiciosBandeja s{mensajes};
    s.jobs = 2;
    s.programFolder = QStringLiteral(VELKARO_ASSETS_DIR);
    auto v = std::make_unique<VentanaBandeja>(s);
    v->show();
    return v;
}

// The window with the folder read whole; null (and the benchmark skipped) without a folder.
std::unique_ptr<VentanaBandeja> leida(benchmark::State& state) {
    if (carpeta().isEmpty()) {
        state.SkipWithError("VELKARO_BANDEJA_CARPETA no está definida");
        return nullptr;
    }
    auto v = ventana();
    QSignalSpy cargada(v.get(), &VentanaBandeja::cargada);
    v->abrir({carpeta()});
    cargada.wait(600000);
    return v;
}

// Reads the folder until the list is whole; the time the first rows took is a counter.
void BM_CargarBandeja(benchmark::State& state) {
    if (carpeta().isEmpty()) {
        state.SkipWithError("VELKARO_BANDEJA_CARPETA no está definida");
        return;
    }
    double primeras = 0;
    int filas = 0;
    for (auto _ : state) {
        auto v = ventana();
        QSignalSpy cargada(v.get(), &VentanaBandeja::cargada);
        QElapsedTimer reloj;
        reloj.start();
        v->abrir({carpeta()});
        while (v->modelo()->rowCount() == 0 && cargada.isEmpty())
            QTest::qWait(5);
        primeras = double(reloj.elapsed());
        if (cargada.isEmpty() && !cargada.wait(600000))
            state.SkipWithError("la lectura no terminó");
        filas = v->modelo()->rowCount();
    }
    state.counters["primeras_filas_ms"] = primeras;
    state.counters["filas"] = filas;
}
BENCHMARK(BM_CargarBandeja)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Sorts the whole list on one column (the argument), one way and then the other.
void BM_OrdenarBandeja(benchmark::State& state) {
    auto v = leida(state);
    if (!v)
        return;
    const int columna = int(state.range(0));
    Qt::SortOrder orden = Qt::AscendingOrder;
    for (auto _ : state) {
        v->tabla()->sortByColumn(columna, orden);
        orden = orden == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    state.counters["filas"] = v->vista()->rowCount();
}
BENCHMARK(BM_OrdenarBandeja)
    ->Arg(ColTotal)
    ->Arg(ColEmisor)
    ->Arg(ColFecha)
    ->Unit(benchmark::kMillisecond);

// A search typed in full: the list narrowed to what holds it, and its totals.
void BM_BuscarBandeja(benchmark::State& state) {
    auto v = leida(state);
    if (!v)
        return;
    for (auto _ : state) {
        v->busqueda()->setText(QStringLiteral("núñez"));
        v->busqueda()->clear();
    }
}
BENCHMARK(BM_BuscarBandeja)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QApplication>(argc, argv);
}
