/*
 * Checks a CFDI or Retenciones invoice given as bytes or as a file path, filling one
 * VerificacionSello with a result and a reason for each Prueba. VerificarArchivo caps the read
 * size and hands the bytes to VerificarSello. VerificarSello parses them with DocumentoXml, finds
 * the version, and then runs two independent passes over the same document and the same
 * CertificadosSat. comprobarEmisor checks the issuer's certificate against the invoice, checks who
 * issued it, and verifies the issuer's seal over the original chain. comprobarTimbre verifies the
 * SAT's seal over the stamp's chain, using a SAT certificate that is either already known or read
 * from one of the given folders. Nombres tables let both passes read the attribute names of each
 * version.
 */
#include "verify/verificacion.h"

#include "verify/autoridades.h"
#include "verify/cadenaoriginal.h"
#include "verify/documentoxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

namespace velkaro::verify {

namespace {

// The reader's limit: no invoice comes near it.
constexpr qint64 MaxArchivoBytes = 16LL * 1024 * 1024;

// The invoice's Fecha is the local time of Mexico City (Anexo 20). Without the system's time
// zone data, its standard offset.
QTimeZone zonaMexico() {
    // When the system has no zone data, the fallback is a fixed UTC-06:00, so summer-time periods
    // are then off by an hour.
    QTimeZone zona(QByteArrayLiteral("America/Mexico_City"));
    return zona.isValid() ? zona : QTimeZone(-6 * 3600);
}

// Used only for messages: a moment at 19:11:36 UTC on 2020-09-10 shows as "10/09/2020 13:11:36"
// when the fallback offset of -6 h applies.
QString enMexico(const QDateTime& momento) {
    return momento.toTimeZone(zonaMexico()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Returns an invalid QDateTime when the text fits neither accepted form; callers treat that as "no
// usable date".
QDateTime fechaComprobante(const QString& fecha) {
    const QString texto = fecha.trimmed();
    // This strict format rejects any trailing text, such as an offset or a fraction of a second,
    // which sends such texts to the fallback below.
    const QDateTime local = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!local.isValid()) {
        // Retenciones 1.0 may write its offset from UTC: "2020-09-10T13:11:36-06:00".
        if (texto.size() > 19) {
            const QDateTime conZona = QDateTime::fromString(texto, Qt::ISODate);
            // Only an explicit numeric offset is accepted; a text that ISO parsing reads with any
            // other time spec yields an invalid date.
            if (conZona.isValid() && conZona.timeSpec() == Qt::OffsetFromUTC)
                return conZona;
        }
        return {};
    }
    // The wall-clock date and time are kept as written and placed in Mexico City's zone, not the
    // machine's local zone.
    return QDateTime(local.date(), local.time(), zonaMexico());
}

// A SAT certificate number: digits only (it names a file, so nothing else may pass).
bool esNumeroCertificado(const QString& numero) {
    // The anchors and the 1–40 digit class keep out slashes, dots and letters, so the number can
    // later be joined into a file name safely within its folder.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,40}$"));
    return digitos.match(numero).hasMatch();
}

// The attributes the checks read, by version: 3.2 writes them in lower camel case, the
// Retenciones have names of their own. The issuer's RFC is an attribute of its Emisor.
struct Nombres {
    const char* sello;
    const char* certificado;
    const char* noCertificado;
    const char* fecha;
    const char* rfc;
    const char* uri; // the namespace of the root and its Emisor
};
// Fields in order: seal, certificate, certificate number, date, issuer RFC, namespace.
constexpr Nombres Nombres32{"sello", "certificado", "noCertificado", "fecha", "rfc", ns::Cfdi3};
constexpr Nombres Nombres33{"Sello", "Certificado", "NoCertificado", "Fecha", "Rfc", ns::Cfdi3};
constexpr Nombres Nombres40{"Sello", "Certificado", "NoCertificado", "Fecha", "Rfc", ns::Cfdi4};
constexpr Nombres NombresRet10{"Sello",    "Cert",      "NumCert",
                               "FechaExp", "RFCEmisor", ns::Retenciones1};
constexpr Nombres NombresRet20{"Sello",    "Certificado", "NoCertificado",
                               "FechaExp", "RfcE",        ns::Retenciones2};

// V33, and any other value, falls to the 3.3 names; VerificarSello stops before this point when
// the version is Ninguna.
const Nombres& nombresDe(VersionCfdi version) {
    switch (version) {
    case VersionCfdi::V32:
        return Nombres32;
    case VersionCfdi::V40:
        return Nombres40;
    case VersionCfdi::Ret10:
        return NombresRet10;
    case VersionCfdi::Ret20:
        return NombresRet20;
    default:
        return Nombres33;
    }
}

// Overwrites both fields, so a later call for the same Prueba replaces the earlier result.
void poner(VerificacionSello& v, Prueba p, Resultado resultado, const QString& motivo) {
    v[p].resultado = resultado;
    v[p].motivo = motivo;
}

// The three checks of the certificate against the invoice.
void comprobarCertificado(VerificacionSello& v, const DatosCertificado& d,
                          const QString& noCertificado, const QString& rfcEmisor,
                          const QString& fecha) {
    // Only the invoice side is trimmed before comparing; the message quotes it untrimmed.
    if (d.numero == noCertificado.trimmed())
        poner(v, Prueba::NoCertificado, Resultado::Valido,
              QStringLiteral("El número de serie del certificado, %1, es el NoCertificado del "
                             "comprobante.")
                  .arg(d.numero));
    else
        poner(v, Prueba::NoCertificado, Resultado::Invalido,
              QStringLiteral("El número de serie del certificado (%1) no es el NoCertificado "
                             "del comprobante (%2).")
                  .arg(d.numero, noCertificado));

    // Checked first so that a certificate without an RFC cannot "match" an invoice whose Emisor
    // RFC is also empty.
    if (d.rfc.isEmpty())
        poner(v, Prueba::Rfc, Resultado::Invalido,
              QStringLiteral("El certificado no dice a qué RFC pertenece (no tiene "
                             "x500UniqueIdentifier)."));
    else if (d.rfc == rfcEmisor.trimmed())
        poner(v, Prueba::Rfc, Resultado::Valido,
              QStringLiteral("El certificado pertenece al RFC del emisor, %1.").arg(d.rfc));
    else
        poner(v, Prueba::Rfc, Resultado::Invalido,
              QStringLiteral("El certificado pertenece al RFC %1, no al del emisor (%2).")
                  .arg(d.rfc, rfcEmisor));

    // The period is inclusive at both ends: a date exactly equal to d.hasta is Valido. An
    // unreadable invoice date is reported before an unreadable period.
    const QDateTime momento = fechaComprobante(fecha);
    const QString vigencia =
        QStringLiteral("del %1 al %2").arg(enMexico(d.desde), enMexico(d.hasta));
    if (!momento.isValid())
        poner(v, Prueba::Vigencia, Resultado::Invalido,
              QStringLiteral("La fecha del comprobante, «%1», no es una fecha válida.").arg(fecha));
    else if (!d.desde.isValid() || !d.hasta.isValid())
        poner(v, Prueba::Vigencia, Resultado::Invalido,
              QStringLiteral("El certificado no tiene una vigencia legible."));
    else if (momento >= d.desde && momento <= d.hasta)
        poner(v, Prueba::Vigencia, Resultado::Valido,
              QStringLiteral("La fecha del comprobante, %1, está dentro de la vigencia del "
                             "certificado: %2 (hora de la Ciudad de México).")
                  .arg(enMexico(momento), vigencia));
    else
        poner(v, Prueba::Vigencia, Resultado::Invalido,
              QStringLiteral("La fecha del comprobante, %1, está fuera de la vigencia del "
                             "certificado: %2 (hora de la Ciudad de México).")
                  .arg(enMexico(momento), vigencia));
}

// The issuer's seal and certificate.
void comprobarEmisor(VerificacionSello& v, const DocumentoXml& doc, VersionCfdi version,
                     const CertificadosSat& sat) {
    const _xmlNode* raiz = doc.raiz();
    const Nombres& n = nombresDe(version);
    const QString sello = AttributeText(raiz, n.sello);
    const QString certificado = AttributeText(raiz, n.certificado);
    const QString noCertificado = AttributeText(raiz, n.noCertificado);
    const QString rfcEmisor = AttributeText(ChildElement(raiz, n.uri, "Emisor"), n.rfc);
    const QString fecha = AttributeText(raiz, n.fecha);

    // The chain is built before any certificate check, so v.cadenaOriginal is filled even when the
    // seal cannot be checked.
    const Cadena cadena = CadenaOriginal(doc);
    if (cadena.texto)
        v.cadenaOriginal = *cadena.texto;

    const QString sinCertificado =
        QStringLiteral("Sin el certificado del emisor no se puede comprobar.");
    // All five issuer checks get an entry on this path and the next, so none keeps the value
    // VerificarSello started from.
    if (certificado.trimmed().isEmpty()) {
        // 3.3 and 4.0 require the certificate in the file, 3.2 left it optional: without it
        // nothing is shown false, only that it cannot be checked.
        poner(v, Prueba::Sello, Resultado::NoVerificable,
              QStringLiteral("El comprobante no trae el certificado del emisor (atributo %1): "
                             "el sello no se puede comprobar.")
                  .arg(QLatin1String(n.certificado)));
        for (Prueba p : {Prueba::NoCertificado, Prueba::Rfc, Prueba::Vigencia, Prueba::EmitidoSat})
            poner(v, p, Resultado::NoVerificable, sinCertificado);
        return;
    }
    QString error;
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing in a well-formed value.
    const auto cert = Certificado::desdeBase64(certificado.toLatin1(), error);
    if (!cert) {
        poner(v, Prueba::Sello, Resultado::Invalido,
              QStringLiteral("El certificado del comprobante (atributo %1) %2: el comprobante "
                             "está dañado o fue alterado.")
                  .arg(QLatin1String(n.certificado), error));
        for (Prueba p : {Prueba::NoCertificado, Prueba::Rfc, Prueba::Vigencia, Prueba::EmitidoSat})
            poner(v, p, Resultado::NoVerificable, sinCertificado);
        return;
    }
    // The certificate's data is stored in the result before being compared, so it is shown
    // whatever the comparisons find.
    v.certificado = cert->datos();
    comprobarCertificado(v, *v.certificado, noCertificado, rfcEmisor, fecha);
    // Issuance is judged at the invoice's own date, parsed the same way as for the validity check.
    const Emision emision = sat.emision(*cert, fechaComprobante(fecha));
    poner(v, Prueba::EmitidoSat, emision.resultado, emision.motivo);

    // 3.2 is sealed with SHA-1, 3.3, 4.0 and Retenciones 2.0 with SHA-256; Retenciones 1.0 was
    // sealed with SHA-1 and is taken with either.
    Digesto digesto = version == VersionCfdi::V32 ? Digesto::Sha1 : Digesto::Sha256;
    // The else-if chain below reports the first problem in this order: no seal, bad base64, no
    // chain, non-RSA key, mismatch. For Ret10, when SHA-256 fails, the condition assigns Sha1 to
    // digesto before the retry, so the success message names the digest that matched.
    const auto firma = DecodificarBase64(sello.toLatin1());
    if (sello.trimmed().isEmpty())
        poner(v, Prueba::Sello, Resultado::Invalido,
              QStringLiteral("El comprobante no trae sello (atributo %1).")
                  .arg(QLatin1String(n.sello)));
    else if (!firma)
        poner(v, Prueba::Sello, Resultado::Invalido,
              QStringLiteral("El sello no es un texto base64 válido."));
    else if (!cadena.texto)
        poner(v, Prueba::Sello, Resultado::NoVerificable,
              QStringLiteral("No se pudo formar la cadena original: %1.").arg(cadena.error));
    else if (!cert->esRsa())
        poner(v, Prueba::Sello, Resultado::Invalido,
              QStringLiteral("La llave del certificado no es RSA, como la de un certificado de "
                             "sello digital."));
    else if (cert->verifica(*firma, *cadena.texto, digesto) ||
             (version == VersionCfdi::Ret10 &&
              cert->verifica(*firma, *cadena.texto, digesto = Digesto::Sha1)))
        poner(v, Prueba::Sello, Resultado::Valido,
              QStringLiteral("El sello corresponde al contenido del comprobante (RSA con %1).")
                  .arg(digesto == Digesto::Sha1 ? QStringLiteral("SHA-1")
                                                : QStringLiteral("SHA-256")));
    else
        poner(v, Prueba::Sello, Resultado::Invalido,
              QStringLiteral("El contenido no corresponde al sello: el archivo fue modificado "
                             "(o se selló con otro certificado)."));
}

// The stamp's seal, under the SAT certificate found in one of the folders.
void comprobarTimbre(VerificacionSello& v, const DocumentoXml& doc, VersionCfdi version,
                     const QStringList& carpetas, const CertificadosSat& sat) {
    // Without a stamp only SelloSat is set; the issuer's checks stand on their own.
    const _xmlNode* timbre = TimbreDe(doc);
    if (!timbre) {
        poner(v, Prueba::SelloSat, Resultado::NoVerificable,
              QStringLiteral("El comprobante no tiene Timbre Fiscal Digital."));
        return;
    }
    // Only the exact text "1.1" selects the capitalised names; any other value, or a missing
    // Version, is read with the 1.0 lower-case names.
    const bool v11 = AttributeText(timbre, "Version") == u"1.1";
    const QString selloCfd = AttributeText(timbre, v11 ? "SelloCFD" : "selloCFD");
    const QString selloSat = AttributeText(timbre, v11 ? "SelloSAT" : "selloSAT");
    const QString numero =
        AttributeText(timbre, v11 ? "NoCertificadoSAT" : "noCertificadoSAT").trimmed();
    // Recorded before any check, so the number is shown even when the stamp fails.
    v.noCertificadoSat = numero;
    const Cadena cadena = CadenaOriginalTimbre(doc);
    if (cadena.texto)
        v.cadenaTimbre = *cadena.texto;

    // The stamp seals the issuer's seal it names: another one is another invoice's stamp.
    const QString sello = AttributeText(doc.raiz(), nombresDe(version).sello);
    // A stamp copied from another invoice fails here, before any certificate is looked for.
    if (selloCfd.trimmed() != sello.trimmed()) {
        poner(v, Prueba::SelloSat, Resultado::Invalido,
              QStringLiteral("El timbre no es de este sello: su SelloCFD no es el sello del "
                             "comprobante."));
        return;
    }
    // The number must pass before it is used to build a file path below.
    if (!esNumeroCertificado(numero)) {
        poner(v, Prueba::SelloSat, Resultado::Invalido,
              QStringLiteral("El timbre no trae un número de certificado del SAT válido "
                             "(NoCertificadoSAT «%1»).")
                  .arg(numero));
        return;
    }
    // Built in or added: read once. A file under the number that was not read as that
    // certificate is looked at again, to say what is wrong with it.
    const Certificado* cert = sat.sello(numero);
    // Holds a certificate read from disk; cert may point into it, so it must stay alive until the
    // last use of cert.
    std::optional<Certificado> delArchivo;
    QString ruta;
    // Iterates over an empty list when the certificate is already known. Otherwise the first
    // folder, in the given order, that holds "<numero>.cer" as a regular file wins.
    for (const QString& carpeta : cert ? QStringList() : carpetas) {
        const QString candidato = QDir(carpeta).filePath(numero + QStringLiteral(".cer"));
        if (QFileInfo(candidato).isFile()) {
            ruta = candidato;
            break;
        }
    }
    // Neither a known certificate nor a file: the stamp cannot be judged either way.
    if (!cert && ruta.isEmpty()) {
        poner(v, Prueba::SelloSat, Resultado::NoVerificable,
              QStringLiteral("No verificable sin el certificado del SAT %1.").arg(numero));
        return;
    }
    if (!cert) {
        QString error;
        delArchivo = Certificado::desdeArchivo(ruta, error);
        if (!delArchivo) {
            poner(v, Prueba::SelloSat, Resultado::NoVerificable,
                  QStringLiteral("No verificable: el archivo %1 %2.").arg(ruta, error));
            return;
        }
        // The file's content must match its name: "00001000000504465028.cer" holding another
        // serial is reported, not used.
        const QString serie = delArchivo->datos().numero;
        if (serie != numero) {
            poner(v, Prueba::SelloSat, Resultado::NoVerificable,
                  QStringLiteral("No verificable: el archivo %1 es el certificado %2, no el %3.")
                      .arg(ruta, serie, numero));
            return;
        }
        // From here on cert points into delArchivo, which lives to the end of the function.
        cert = &*delArchivo;
    }
    // A malformed seal is Invalido even when the chain also failed, because this check comes
    // first.
    const auto firma = DecodificarBase64(selloSat.toLatin1());
    if (!firma) {
        poner(v, Prueba::SelloSat, Resultado::Invalido,
              QStringLiteral("El sello del SAT no es un texto base64 válido."));
        return;
    }
    if (!cadena.texto) {
        poner(v, Prueba::SelloSat, Resultado::NoVerificable,
              QStringLiteral("No se pudo formar la cadena del timbre: %1.").arg(cadena.error));
        return;
    }
    // Stamps 1.1 are sealed with SHA-256; stamps 1.0 were sealed with SHA-1 and, in their
    // last years, with SHA-256.
    const bool valido = cert->verifica(*firma, *cadena.texto, Digesto::Sha256) ||
                        (!v11 && cert->verifica(*firma, *cadena.texto, Digesto::Sha1));
    // SHA-256 is tried first for both versions; SHA-1 is tried only for 1.0.
    if (!valido) {
        poner(v, Prueba::SelloSat, Resultado::Invalido,
              QStringLiteral("El sello del SAT no corresponde al timbre: el timbre fue "
                             "modificado o no lo selló el certificado del SAT %1.")
                  .arg(numero));
        return;
    }
    // Who issued the SAT's certificate, on the stamp's date, when its authority is known.
    const Emision emision = sat.emision(
        *cert, fechaComprobante(AttributeText(timbre, v11 ? "FechaTimbrado" : "fechaTimbrado")));
    switch (emision.resultado) {
    case Resultado::Valido:
        poner(v, Prueba::SelloSat, Resultado::Valido,
              QStringLiteral("El sello del SAT corresponde al timbre (certificado del SAT %1, "
                             "emitido por el SAT).")
                  .arg(numero));
        break;
    case Resultado::Pruebas:
        poner(v, Prueba::SelloSat, Resultado::Pruebas,
              QStringLiteral("El sello corresponde al timbre, pero el certificado %1 es de "
                             "pruebas: el timbre no tiene validez fiscal.")
                  .arg(numero));
        break;
    case Resultado::Invalido:
        poner(v, Prueba::SelloSat, Resultado::Invalido,
              QStringLiteral("El certificado %1 con que se selló el timbre no es del SAT. %2")
                  .arg(numero, emision.motivo));
        break;
    // The signature has already been verified, so an authority that is not among the known ones
    // still gives Valido, with that limit stated in the message.
    case Resultado::NoVerificable:
        poner(v, Prueba::SelloSat, Resultado::Valido,
              QStringLiteral("El sello del SAT corresponde al timbre (certificado del SAT %1; "
                             "la autoridad que lo emitió no está entre las conocidas).")
                  .arg(numero));
        break;
    }
}

} // namespace

// The size limit (16 MiB, 16777216 bytes) is applied before parsing, so oversized input never
// reaches the XML reader.
VerificacionSello VerificarSello(const QByteArray& xml, const QStringList& carpetasSat) {
    if (xml.size() > MaxArchivoBytes)
        return SinComprobar(QStringLiteral("El archivo mide más de %1 MB: no es una factura.")
                                .arg(MaxArchivoBytes / (1024 * 1024)));
    const DocumentoXml doc(xml);
    if (!doc.doc())
        return SinComprobar(QStringLiteral("El archivo no se puede leer: %1.").arg(doc.error()));
    const VersionCfdi version = VersionDe(doc);
    if (version == VersionCfdi::Ninguna)
        return SinComprobar(
            QStringLiteral("El archivo no es un CFDI 3.2, 3.3 ni 4.0 ni uno de Retenciones "
                           "1.0 o 2.0."));
    // Starts from the value the early returns give, with an empty message; each check then
    // overwrites its own entry.
    VerificacionSello v = SinComprobar({});
    v.version = TextoVersion(version);
    // Held for the whole call, so the certificate pointers used inside both passes stay valid.
    const std::shared_ptr<const CertificadosSat> sat = CertificadosSatDe(carpetasSat);
    comprobarEmisor(v, doc, version, *sat);
    comprobarTimbre(v, doc, version, carpetasSat, *sat);
    return v;
}

// Failures to open, an oversized reported size and an oversized read all end in the same "no se
// pudo leer" message.
VerificacionSello VerificarArchivo(const QString& path, const QStringList& carpetasSat) {
    QFile file(path);
    QString problema;
    if (!file.open(QIODevice::ReadOnly))
        problema = file.errorString();
    else if (file.size() > MaxArchivoBytes)
        problema = QStringLiteral("mide más de %1 MB").arg(MaxArchivoBytes / (1024 * 1024));
    if (problema.isEmpty()) {
        // Reading one byte past the limit catches files whose reported size was below it: 16777217
        // bytes read means too big.
        const QByteArray bytes = file.read(MaxArchivoBytes + 1);
        if (bytes.size() <= MaxArchivoBytes)
            return VerificarSello(bytes, carpetasSat);
        problema = QStringLiteral("mide más de %1 MB").arg(MaxArchivoBytes / (1024 * 1024));
    }
    // Reached only with problema set, either from opening, from the reported size or from the
    // capped read.
    return SinComprobar(QStringLiteral("El archivo no se pudo leer: %1.").arg(problema));
}

} // namespace velkaro::verify
