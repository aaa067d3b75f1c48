#pragma once

#include "cfdi/comprobante.h"
#include "document/xmldom.h"

namespace velkaro::cfdi {

// One child of cfdi:Complemento read into the model its namespace names: the stamp, Pagos
// 1.0/2.0, Nómina 1.2, impuestos locales; any other kept as written.
Complemento ReadComplemento(const XmlNode& element);

TimbreFiscalDigital ReadTimbre(const XmlNode& element);
Pagos ReadPagos(const XmlNode& element);
Nomina ReadNomina(const XmlNode& element);
ImpuestosLocales ReadImpuestosLocales(const XmlNode& element);

} // namespace velkaro::cfdi
