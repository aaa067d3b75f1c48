// What the checks are called and what their results say, and where the SAT's certificates are
// looked for: what a report or a summary needs without checking a seal, apart from the checks
// themselves (which read XML, run the SAT's stylesheets and check signatures).
#include "verify/verificacion.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velkaro::verify {

// Each slot gets its own Prueba by index, so the array order matches the enum order that
// operator[] relies on. A default-built VerificacionSello would leave every prueba as Sello. An
// empty motivo gives every check NoVerificable with no reason.
VerificacionSello SinComprobar(const QString& motivo) {
    VerificacionSello v;
    for (std::size_t i = 0; i < PruebaCount; ++i) {
        v.comprobaciones[i].prueba = static_cast<Prueba>(i);
        v.comprobaciones[i].resultado = Resultado::NoVerificable;
        v.comprobaciones[i].motivo = motivo;
    }
    return v;
}

// SelloSat is not among the five, so its result alone never makes this false. Any result other
// than Valido in the five, Pruebas included, does.
bool VerificacionSello::emisorValido() const {
    for (Prueba p :
         {Prueba::Sello, Prueba::NoCertificado, Prueba::Rfc, Prueba::Vigencia, Prueba::EmitidoSat})
        if ((*this)[p].resultado != Resultado::Valido)
            return false;
    return true;
}

// The order of the scans sets precedence: an Invalido anywhere outranks a Pruebas elsewhere, so
// Sello as Pruebas with SelloSat as Invalido gives Invalido. Only when neither appears do the five
// issuer checks decide between Valido and NoVerificable, so a NoVerificable SelloSat still yields
// Valido.
Resultado VerificacionSello::resultado() const {
    for (const Comprobacion& c : comprobaciones)
        if (c.resultado == Resultado::Invalido)
            return Resultado::Invalido;
    for (const Comprobacion& c : comprobaciones)
        if (c.resultado == Resultado::Pruebas)
            return Resultado::Pruebas;
    return emisorValido() ? Resultado::Valido : Resultado::NoVerificable;
}

// Uses the same precedence as resultado(), so the line and the overall result agree. Within each
// tier the first check in enum order is named: with Rfc and Vigencia both Invalido, only Rfc is
// reported.
QString VerificacionSello::resumen() const {
    for (const Comprobacion& c : comprobaciones)
        if (c.resultado == Resultado::Invalido)
            return NombrePrueba(c.prueba) + QStringLiteral(": ") + c.motivo;
    for (const Comprobacion& c : comprobaciones)
        if (c.resultado == Resultado::Pruebas)
            return NombrePrueba(c.prueba) + QStringLiteral(": ") + c.motivo;
    // No check is Invalido or Pruebas at this point, so emisorValido() fails only on a
    // NoVerificable among the first five. Those come before SelloSat in the array, so the reason
    // given is that of the first issuer check that could not be made.
    if (!emisorValido()) {
        for (const Comprobacion& c : comprobaciones)
            if (c.resultado == Resultado::NoVerificable)
                return QStringLiteral("Sello no verificable: ") + c.motivo;
    }
    // Reached only when all five issuer checks are Valido. Here SelloSat can only be Valido or
    // NoVerificable, so anything but Valido shows its reason.
    const Comprobacion& sat = (*this)[Prueba::SelloSat];
    return QStringLiteral("Sello digital válido. ") +
           (sat.resultado == Resultado::Valido ? QStringLiteral("Sello del SAT válido.")
                                               : QStringLiteral("Sello del SAT: ") + sat.motivo);
}

// The switch covers every enumerator; the empty return after it only answers a value cast from
// outside the enum's range.
QString NombrePrueba(Prueba prueba) {
    switch (prueba) {
    case Prueba::Sello:
        return QStringLiteral("Sello digital");
    case Prueba::NoCertificado:
        return QStringLiteral("Número de certificado");
    case Prueba::Rfc:
        return QStringLiteral("RFC del certificado");
    case Prueba::Vigencia:
        return QStringLiteral("Vigencia del certificado");
    case Prueba::EmitidoSat:
        return QStringLiteral("Emitido por el SAT");
    case Prueba::SelloSat:
        return QStringLiteral("Sello del SAT");
    }
    return {};
}

// These keys name the members of the comprobaciones object written by EscribirJson, so changing
// one changes the JSON output.
QString ClavePrueba(Prueba prueba) {
    switch (prueba) {
    case Prueba::Sello:
        return QStringLiteral("sello");
    case Prueba::NoCertificado:
        return QStringLiteral("noCertificado");
    case Prueba::Rfc:
        return QStringLiteral("rfc");
    case Prueba::Vigencia:
        return QStringLiteral("vigencia");
    case Prueba::EmitidoSat:
        return QStringLiteral("emitidoSAT");
    case Prueba::SelloSat:
        return QStringLiteral("selloSAT");
    }
    return {};
}

// Used for the overall resultado and for each check's resultado in the JSON.
QString ClaveResultado(Resultado resultado) {
    switch (resultado) {
    case Resultado::Valido:
        return QStringLiteral("valido");
    case Resultado::Invalido:
        return QStringLiteral("invalido");
    case Resultado::NoVerificable:
        return QStringLiteral("no_verificable");
    case Resultado::Pruebas:
        return QStringLiteral("pruebas");
    }
    return {};
}

QString TextoResultado(Resultado resultado) {
    switch (resultado) {
    case Resultado::Valido:
        return QStringLiteral("válido");
    case Resultado::Invalido:
        return QStringLiteral("inválido");
    case Resultado::NoVerificable:
        return QStringLiteral("no verificable");
    case Resultado::Pruebas:
        return QStringLiteral("certificado de pruebas");
    }
    return {};
}

// The user's data folder comes first. An empty data location or an empty programFolder drops that
// entry, so the list holds zero, one or two paths. TextoVerificacion passes an empty programFolder
// and takes the first entry as the place to save a certificate.
QStringList CarpetasCertificadosSat(const QString& programFolder) {
    QStringList carpetas;
    const QString datos = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!datos.isEmpty())
        carpetas << QDir(datos).filePath(QStringLiteral("velkaro-xml/sat"));
    if (!programFolder.isEmpty())
        carpetas << QDir(programFolder).filePath(QStringLiteral("sat"));
    return carpetas;
}

// Returns empty unless n is exactly 20 ASCII digits, which also keeps the mid() calls in range.
// The path is the first six digits, the next six, three pairs, then the whole number as the file
// name: 12345678901234567890 gives 123456/789012/34/56/78/12345678901234567890.cer.
QString DireccionCertificadoSat(const QString& n) {
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{20}$"));
    if (!digitos.match(n).hasMatch())
        return {};
    return QStringLiteral("https://rdc.sat.gob.mx/rccf/%1/%2/%3/%4/%5/%6.cer")
        .arg(n.mid(0, 6), n.mid(6, 6), n.mid(12, 2), n.mid(14, 2), n.mid(16, 2), n);
}

} // namespace velkaro::verify
