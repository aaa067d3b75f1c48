#pragma once

#include "cfdi/factura.h"
#include "document/jsonwriter.h"

#include <QByteArray>

namespace velkaro {

// The invoice record as JSON (UTF-8): every field under its own name, the amounts and
// quantities as JSON numbers holding the exact decimals kept from the file, trailing zeros
// included ("SubTotal": 1000.00), and Conceptos as the slots up to the last one that holds
// a line. extra, when given, adds its members last.
QByteArray FacturaToJson(const Factura& factura, const JsonMembers& extra = {});

} // namespace velkaro
