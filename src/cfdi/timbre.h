#pragma once

#include "cfdi/comprobante.h"

#include <QString>

namespace velkaro::cfdi {

// The original chain of the fiscal stamp. Version 1.1:
// "||1.1|UUID|FechaTimbrado|RfcProvCertif|Leyenda|SelloCFD|NoCertificadoSAT||", Leyenda and
// its bar left out when it is absent or empty, each value with its white space normalised
// (tabs and line ends become spaces, runs of spaces one, none at either end). Any other
// version: "||1.0|UUID|FechaTimbrado|SelloCFD|NoCertificadoSAT||" as written.
QString CadenaOriginalTimbre(const TimbreFiscalDigital& timbre);

// A value as the stamp's chain writes it: white space normalised as above.
QString NormalizeSpace(const QString& value);

// The text of the two-dimensional code of a CFDI 3.3 or 4.0:
// "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=UUID&re=…&rr=…&tt=…&fe=…"
// with tt the total rounded to six decimals without non-significant zeros (at least one
// decimal) and fe the last eight characters of the comprobante's seal. An "&" in an RFC is
// written "&amp;" so that it cannot end the field.
QString CodigoQrTexto(const Comprobante& comprobante);

// The same for a CFDI 3.2: "?re=RFC&rr=RFC&tt=0000004685.000000&id=UUID", the total with
// ten integer digits and six decimals.
QString CodigoQrTexto32(const QString& emisorRfc, const QString& receptorRfc, const Decimal& total,
                        const QString& uuid);

// The total as the 3.3/4.0 code writes it: 1000.00 gives "1000.0", 123.450 "123.45".
QString QrTotal(const Decimal& total);
// The total as the 3.2 code writes it: ten integer digits and six decimals, "0000004685.000000".
QString QrTotal10x6(const Decimal& total);
// An RFC as the codes write it: "&" as "&amp;", so that it cannot end the field.
QString QrRfc(const QString& rfc);

} // namespace velkaro::cfdi
