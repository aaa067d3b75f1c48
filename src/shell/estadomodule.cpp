// The status module: the program loads it only to ask the SAT (--estado, alone or in a batch,
// and --descargar-certificados), so that no other run loads the network client (Qt Network).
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
