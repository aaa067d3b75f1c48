#pragma once

#include "cfdi/factura.h"

#include <QString>

namespace velkaro {

class XmlDocument;

// How reading an invoice file ended.
enum class ReadOutcome {
    LoadFailed, // the file could not be read or is not well-formed XML
    NotStamped, // read, but it carries no fiscal folio (no stamp UUID)
    Read,       // a stamped invoice
};

// What a read gives the side panel besides the record.
struct ReadResult {
    ReadOutcome outcome = ReadOutcome::LoadFailed;
    QString xmlText;  // the document as XML text; empty when the load failed
    QString dataText; // one line "name - value" CR LF per attribute visited
};

// The reader's messages, exactly as the user sees them.
inline const QString MsgErrorLeyendo = QStringLiteral("Error leyendo archivo");
inline const QString MsgNoEsFactura =
    QStringLiteral("Este archivo no es una Factura Electronica o está dañado");
// "El Archivo XML contiene N conceptos" CR LF "El Formato solo puede mostrar M ".
QString OverflowMessage(int numConceptos, int maxProd);

// Reads the CFDI file at path into factura, section by section from the first element of
// each name in document order, and produces the two side-panel texts. The caller empties
// the record with ClearFactura first; Conceptos and NumConceptos are re-created here.
// On LoadFailed the record and both texts are left untouched.
ReadResult ReadFactura(const QString& path, Factura& factura);
// The same for a document already parsed (never LoadFailed). Without panel texts the
// result's two texts stay empty and the record is filled the same.
ReadResult ReadFactura(const XmlDocument& document, Factura& factura, bool panelTexts = true);

} // namespace velkaro
