// The outcome of a certificate asked for, in the user's words (see clientes.h).
#include "consulta/clientes.h"

#include <QDir>

namespace velkaro::consulta {

QString TextoDescarga(const Descarga& d) {
    // con appends the detail in parentheses only when there is one, so "sin conexión" becomes "sin
    // conexión (conexión rechazada)" when MotivoRed gave a reason.
    const auto con = [&d](QString texto) {
        if (!d.detalle.isEmpty())
            texto += QStringLiteral(" (%1)").arg(d.detalle);
        return texto;
    };
    // Uses the platform's separators, so on Windows the stored path shows with backslashes.
    const QString ruta = QDir::toNativeSeparators(d.ruta);
    switch (d.fallo) {
    case FalloDescarga::Ninguno:
        return QStringLiteral("guardado en %1").arg(ruta) +
               (d.pruebas ? QStringLiteral(" (certificado de pruebas del SAT)") : QString());
    case FalloDescarga::NumeroNoValido:
        return QStringLiteral("«%1» no es un número de certificado del SAT (20 dígitos)")
            .arg(d.numero);
    case FalloDescarga::SinConexion:
        return con(QStringLiteral("sin conexión"));
    case FalloDescarga::SinRespuesta:
        return con(QStringLiteral("el SAT no respondió"));
    case FalloDescarga::NoLoTiene:
        return QStringLiteral("el SAT no tiene el certificado %1").arg(d.numero);
    case FalloDescarga::RespuestaNoValida:
        return con(QStringLiteral("respuesta no válida"));
    case FalloDescarga::OtroNumero:
        // For OtroNumero, detalle holds the number the received certificate really has.
        return QStringLiteral("es el certificado %1, no el %2").arg(d.detalle, d.numero);
    case FalloDescarga::OtroRfc:
        return QStringLiteral("no es un certificado del SAT (RFC %1)")
            .arg(d.detalle.isEmpty() ? QStringLiteral("ninguno") : d.detalle);
    case FalloDescarga::NoEmitidoSat:
        return con(QStringLiteral("no lo emitió el SAT"));
    case FalloDescarga::NoGuardado:
        return QStringLiteral("no se pudo guardar en %1: %2").arg(ruta, d.detalle);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace velkaro::consulta
