// The status module: the program loads it only to ask the SAT (--estado, alone or in a batch,
// and --descargar-certificados), and the window the first time it asks the SAT or fetches a
// certificate, so that no other run loads the network client (Qt Network).
#include "consulta/clientes.h"
#include "shell/estado.h"
#include "shell/headless.h"

extern "C" __attribute__((visibility("default"))) int VelkaroEstadoMain(const QStringList* files) {
    return velkaro::RunEstado(*files);
}

extern "C" __attribute__((visibility("default"))) void
VelkaroEstadoLote(const QStringList* expresiones,
                  std::vector<velkaro::consulta::EstadoSat>* estados,
                  const std::atomic<bool>* cancel) {
    *estados = velkaro::RunEstadoLote(*expresiones, *cancel);
}

extern "C" __attribute__((visibility("default"))) int
VelkaroDescargaMain(const QStringList* files, const QString* programFolder) {
    return velkaro::RunDescargarCertificados(*files, *programFolder);
}

// The clients the window makes (see consulta/clientes.h).
extern "C" __attribute__((visibility("default"))) void
VelkaroNuevoClienteEstado(const velkaro::consulta::OpcionesConsulta* opciones,
                          velkaro::consulta::Respondida* respondida,
                          std::unique_ptr<velkaro::consulta::ClienteEstado>* out) {
    *out = velkaro::consulta::NuevoClienteEstado(*opciones, std::move(*respondida));
}

extern "C" __attribute__((visibility("default"))) void
VelkaroNuevoClienteCertificados(const velkaro::consulta::OpcionesConsulta* opciones,
                                const QStringList* carpetas,
                                velkaro::consulta::Descargado* descargado,
                                std::unique_ptr<velkaro::consulta::ClienteCertificados>* out) {
    *out =
        velkaro::consulta::NuevoClienteCertificados(*opciones, *carpetas, std::move(*descargado));
}
