// The seal module (see modulos.h): the seal checks, for the program without a window.
#include "verify/verificacion.h"

extern "C" __attribute__((visibility("default"))) void
VelkaroVerificarSello(const QByteArray* xml, const QStringList* carpetasSat,
                      velkaro::verify::VerificacionSello* out) {
    *out = velkaro::verify::VerificarSello(*xml, *carpetasSat);
}

extern "C" __attribute__((visibility("default"))) void
VelkaroVerificarArchivo(const QString* path, const QStringList* carpetasSat,
                        velkaro::verify::VerificacionSello* out) {
    *out = velkaro::verify::VerificarArchivo(*path, *carpetasSat);
}
