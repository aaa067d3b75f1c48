// The checks as the command line prints them and as JSON.
#include "document/jsonwriter.h"
#include "verify/verificacion.h"

#include <QDir>

namespace velkaro::verify {

namespace {

// Converts to UTC before formatting, so the dates match the "(UTC)" that the certificate line
// states.
QString iso(const QDateTime& utc) {
    return utc.toUTC().toString(Qt::ISODate);
}

} // namespace

// The first line is resumen(), followed by one indented line per check in enum order, then the
// certificate line when the certificate was read.
QString TextoVerificacion(const VerificacionSello& v) {
    QString t = v.resumen() + u'\n';
    for (const Comprobacion& c : v.comprobaciones)
        t += QStringLiteral("  %1 (%2): %3\n")
                 .arg(NombrePrueba(c.prueba), TextoResultado(c.resultado), c.motivo);
    if (v.certificado) {
        const DatosCertificado& d = *v.certificado;
        t += QStringLiteral("Certificado del emisor: %1, RFC %2, número %3, vigente del %4 al "
                            "%5 (UTC).\n")
                 .arg(d.titular, d.rfc, d.numero, iso(d.desde), iso(d.hasta));
    }
    // The hint is added only when the SAT's seal could not be checked and noCertificadoSat is 20
    // digits. The suggested file goes in the user's folder, the first entry
    // CarpetasCertificadosSat gives when it has no program folder.
    if (v[Prueba::SelloSat].resultado == Resultado::NoVerificable) {
        const QString direccion = DireccionCertificadoSat(v.noCertificadoSat);
        if (!direccion.isEmpty())
            t += QStringLiteral("El certificado del SAT %1 se publica en %2; guárdelo como %3 "
                                "para comprobar el sello del SAT.\n")
                     .arg(v.noCertificadoSat, direccion,
                          QDir(CarpetasCertificadosSat(QString()).value(0))
                              .filePath(v.noCertificadoSat + QStringLiteral(".cer")));
    }
    return t;
}

// Members come in a fixed order: resultado, resumen, and comprobaciones keyed by ClavePrueba.
// After them come certificado and noCertificadoSAT, each only when present, so readers must treat
// those two as optional.
void EscribirJson(JsonWriter& w, const VerificacionSello& v) {
    w.beginObject();
    w.member(u"resultado", ClaveResultado(v.resultado()));
    w.member(u"resumen", v.resumen());
    w.key(u"comprobaciones");
    w.beginObject();
    for (const Comprobacion& c : v.comprobaciones) {
        w.key(ClavePrueba(c.prueba));
        w.beginObject();
        w.member(u"resultado", ClaveResultado(c.resultado));
        w.member(u"motivo", c.motivo);
        w.endObject();
    }
    w.endObject();
    if (v.certificado) {
        const DatosCertificado& d = *v.certificado;
        w.key(u"certificado");
        w.beginObject();
        w.member(u"titular", d.titular);
        w.member(u"rfc", d.rfc);
        w.member(u"numero", d.numero);
        w.member(u"vigenteDesde", iso(d.desde));
        w.member(u"vigenteHasta", iso(d.hasta));
        w.endObject();
    }
    if (!v.noCertificadoSat.isEmpty())
        w.member(u"noCertificadoSAT", v.noCertificadoSat);
    w.endObject();
}

} // namespace velkaro::verify
