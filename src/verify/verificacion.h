#pragma once

#include "verify/certificado.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velkaro {
class JsonWriter;
}

namespace velkaro::verify {

// How one check ended.
enum class Resultado {
    Valido,        // passed
    Invalido,      // failed: the file does not hold what its seal or stamp says
    NoVerificable, // cannot be checked with what is at hand
    Pruebas,       // made with a certificate of the SAT's test authorities: not a real invoice
};

// The checks of an invoice, in the order they are told.
enum class Prueba {
    Sello,         // the issuer's seal is a signature of the original chain under Certificado
    NoCertificado, // the certificate's serial number is the NoCertificado
    Rfc,           // the certificate belongs to the issuer's RFC
    Vigencia,      // the invoice's Fecha falls within the certificate's validity
    EmitidoSat,    // the certificate chains to an authority of the SAT on the invoice's date
    SelloSat,      // the stamp's seal, under the SAT certificate numbered NoCertificadoSAT
};
inline constexpr std::size_t PruebaCount = 6;

struct Comprobacion {
    Prueba prueba = Prueba::Sello;
    Resultado resultado = Resultado::NoVerificable;
    QString motivo; // why, in Spanish: one or two whole sentences
};

// The checks of one invoice, shared by the window, the command line and the batch report.
struct VerificacionSello {
    std::array<Comprobacion, PruebaCount> comprobaciones;
    QString version;                             // "3.2", "3.3", "4.0"; empty when none
    std::optional<DatosCertificado> certificado; // the issuer's, when it could be read
    QString noCertificadoSat;                    // the stamp's SAT certificate number
    QByteArray cadenaOriginal;                   // UTF-8; empty when it could not be built
    QByteArray cadenaTimbre;

    const Comprobacion& operator[](Prueba p) const {
        return comprobaciones[static_cast<std::size_t>(p)];
    }
    Comprobacion& operator[](Prueba p) { return comprobaciones[static_cast<std::size_t>(p)]; }

    // True when the issuer's seal and the four checks of its certificate passed.
    bool emisorValido() const;
    // Invalido when any check failed (the SAT's seal included); else Pruebas when a
    // certificate (the issuer's or the stamp's) is of the SAT's test authorities; else
    // NoVerificable when a check of the issuer could not be made; else Valido (the SAT's seal
    // may still be unverifiable without its certificate).
    Resultado resultado() const;
    // The one line the window shows, saying what resultado() says: "Sello digital válido" and
    // the SAT's seal, or the first check that failed, named, with its reason, or the test
    // certificate, or why the seal cannot be checked.
    QString resumen() const;
};

// The name of a check as the user reads it ("Sello digital", "RFC del emisor", …).
QString NombrePrueba(Prueba prueba);
// Its key in JSON: "sello", "noCertificado", "rfc", "vigencia", "emitidoSAT", "selloSAT".
QString ClavePrueba(Prueba prueba);
// A result in JSON: "valido", "invalido", "no_verificable", "pruebas".
QString ClaveResultado(Resultado resultado);
// A result in words: "válido", "inválido", "no verificable", "certificado de pruebas".
QString TextoResultado(Resultado resultado);

// Where the SAT's certificates are looked for, in order: the user's folder
// (~/.local/share/velkaro-xml/sat, under XDG_DATA_HOME when it is set), then sat/ in the
// folder of the program's files (beside the program, or share/velkaro-xml of an installed
// prefix). Each may hold stamp certificates (NUMBER.cer, or any .cer, .crt or .pem name),
// authorities of the SAT as loose files, and the SAT's Cert_Prod.zip as downloaded; they add
// to the ones built into the program (verify/autoridades.h).
QStringList CarpetasCertificadosSat(const QString& programFolder);
// Where the SAT publishes the certificate numbered numero (20 digits), for the user to fetch by
// hand; checking never goes to the network (the program downloads one only when asked:
// consulta/certificadosat.h).
QString DireccionCertificadoSat(const QString& numero);

// Checks the invoice xml: the issuer's seal against the original chain built by the SAT's
// stylesheet, the certificate embedded in it (serial number, RFC, validity on the invoice's
// date, issued by the SAT), and the SAT's seal of the stamp when its certificate is built in
// or in one of carpetasSat (and who issued that certificate, when its authority is known).
// Never throws; any input gives an answer (past 16 MB, the reader's limit, that it cannot be
// checked).
VerificacionSello VerificarSello(const QByteArray& xml, const QStringList& carpetasSat);
// Every check named and not verifiable, each for the same reason motivo (empty: none yet):
// what is told of a file that cannot be checked at all.
VerificacionSello SinComprobar(const QString& motivo);
// The same for a file.
VerificacionSello VerificarArchivo(const QString& path, const QStringList& carpetasSat);

// Every check with its result and reason, and the certificate, as lines of text.
QString TextoVerificacion(const VerificacionSello& v);
// The checks as a JSON object: resultado, resumen, comprobaciones (one object per check with
// its resultado and motivo) and certificado.
void EscribirJson(JsonWriter& w, const VerificacionSello& v);

} // namespace velkaro::verify
