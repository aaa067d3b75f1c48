// The seal checks as the program without a window makes them: through the seal module, loaded
// the first time a seal is checked (see sellodiferido.h). Linked into the program only: the
// window and the other modules check seals themselves.
#include "shell/sellodiferido.h"

#include "verify/verificacion.h"

namespace velkaro::verify {

namespace {

using Verificar = void (*)(const QByteArray*, const QStringList*, VerificacionSello*);
using VerificarRuta = void (*)(const QString*, const QStringList*, VerificacionSello*);

// Every check not verifiable, saying why: the module could not be loaded.
VerificacionSello sinModulo() {
    VerificacionSello v;
    for (std::size_t i = 0; i < PruebaCount; ++i) {
        v.comprobaciones[i].prueba = static_cast<Prueba>(i);
        v.comprobaciones[i].motivo =
            QStringLiteral("No se pudo cargar la verificación del sello (%1); reinstale el "
                           "programa.")
                .arg(QLatin1String(VELKARO_SELLO_MODULE));
    }
    return v;
}

} // namespace

VerificacionSello VerificarSello(const QByteArray& xml, const QStringList& carpetasSat) {
    static const auto entrada =
        reinterpret_cast<Verificar>(EntradaModuloSello("VelkaroVerificarSello"));
    if (!entrada)
        return sinModulo();
    VerificacionSello v;
    entrada(&xml, &carpetasSat, &v);
    return v;
}

VerificacionSello VerificarArchivo(const QString& path, const QStringList& carpetasSat) {
    static const auto entrada =
        reinterpret_cast<VerificarRuta>(EntradaModuloSello("VelkaroVerificarArchivo"));
    if (!entrada)
        return sinModulo();
    VerificacionSello v;
    entrada(&path, &carpetasSat, &v);
    return v;
}

} // namespace velkaro::verify
