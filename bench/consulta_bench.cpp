// Asking the SAT's status of 1,000 invoices against a stand-in on 127.0.0.1: the queue, the
// limit of requests in flight and the rate, with the memory the process holds before and after
// (it stays flat: answers are handed on, not kept). Arguments: the rate per second (10 is the
// program's own: a thousand take 100 s; higher rates measure the client's own cost).
#include "benchmain.h"
#include "common/fakesat.h"
#include "consulta/consultaestado.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <fstream>
#include <string>

using namespace velkaro;
using namespace velkaro::consulta;

namespace {

// The resident memory of the process, in kB (Linux).
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void BM_MilConsultas(benchmark::State& state) {
    test::FakeSat sat(test::HttpRespuesta(
        200, test::RespuestaSat("S - Comprobante obtenido satisfactoriamente.", "Vigente",
                                "Cancelable sin aceptación", "", "200")));
    OpcionesConsulta o;
    o.direccion = sat.url();
    sat.registrar = false;
    o.porSegundo = int(state.range(0));
    const QString expresion = QStringLiteral(
        "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=2865592D-4284-4295-"
        "9EB9-13F8DAC85B7C&re=AAA010101AAA&rr=XAXX010101000&tt=1160.0&fe=bV8j3Q==");
    const long antes = residentKb();
    long vigentes = 0;
    for (auto _ : state) {
        ConsultaEstadoSat consulta(o);
        QObject::connect(&consulta, &ConsultaEstadoSat::respondida,
                         [&](qint64, const EstadoSat& e) { vigentes += e.vigente(); });
        QSignalSpy fin(&consulta, &ConsultaEstadoSat::terminada);
        for (int i = 0; i < 1000; ++i)
            consulta.consultar(i, expresion);
        fin.wait(1000 * 1000);
    }
    state.counters["vigentes"] = double(vigentes) / double(state.iterations());
    state.counters["rss_antes_kB"] = double(antes);
    state.counters["rss_despues_kB"] = double(residentKb());
    state.counters["max_en_curso"] = sat.maxEnCurso;
    state.counters["peticiones"] = double(sat.atendidas) / double(state.iterations());
}
BENCHMARK(BM_MilConsultas)
    ->Arg(10)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return velkaro::bench::runWithApplication<QCoreApplication>(argc, argv);
}
