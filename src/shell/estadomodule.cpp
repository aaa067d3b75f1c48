// The status module: the program loads it only for --estado and --descargar-certificados, so
// that no other run loads the network client (Qt Network).
#include "shell/estado.h"
#include "shell/headless.h"

extern "C" __attribute__((visibility("default"))) int VelkaroEstadoMain(const QStringList* files) {
    return velkaro::RunEstado(*files);
}

extern "C" __attribute__((visibility("default"))) int
VelkaroDescargaMain(const QStringList* files, const QString* programFolder) {
    return velkaro::RunDescargarCertificados(*files, *programFolder);
}
