#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct _xmlNode;

namespace velkaro::verify {

class DocumentoXml;

// A chain built by a SAT stylesheet (UTF-8), or why it could not be.
struct Cadena {
    std::optional<QByteArray> texto;
    QString error; // in Spanish, when texto is empty
};

// The CFDI versions whose seal can be checked: invoices, and Retenciones e información de pagos.
enum class VersionCfdi { Ninguna, V32, V33, V40, Ret10, Ret20 };

// The version of the comprobante at the root of doc: cfd/3 with Version="3.3" is 3.3, with
// version="3.2" 3.2; cfd/4 with Version="4.0" is 4.0; retencionpago/1 with Version="1.0" and
// retencionpago/2 with Version="2.0" are Retenciones; anything else none.
VersionCfdi VersionDe(const DocumentoXml& doc);
// "3.2", "3.3", "4.0", "Retenciones 1.0", "Retenciones 2.0" or an empty text.
QString TextoVersion(VersionCfdi version);

// The fiscal stamp of the comprobante or the Retenciones (the TimbreFiscalDigital inside its
// Complemento), or null.
const _xmlNode* TimbreDe(const DocumentoXml& doc);

// The original chain of the comprobante, with the SAT's stylesheet of its version.
Cadena CadenaOriginal(const DocumentoXml& doc);
// The original chain of its fiscal stamp, with the stamp's stylesheet (1.0 or 1.1).
Cadena CadenaOriginalTimbre(const DocumentoXml& doc);

// The same for an invoice given as its bytes.
Cadena CadenaOriginal(const QByteArray& xml);
Cadena CadenaOriginalTimbre(const QByteArray& xml);

} // namespace velkaro::verify
