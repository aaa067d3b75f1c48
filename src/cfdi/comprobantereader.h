#pragma once

#include "cfdi/comprobante.h"
#include "document/xmldom.h"

namespace velkaro::cfdi {

// Reads a CFDI 3.3 or 4.0 comprobante element (the caller has told the version from the
// root) into the model: every section under it, whatever prefix the file binds.
Comprobante ReadComprobante(const XmlNode& comprobante);

// The side panel's list of a document: one line "name - value" CR LF for every attribute
// of every element, in document order.
QString AttributeList(const XmlDocument& document);

} // namespace velkaro::cfdi
