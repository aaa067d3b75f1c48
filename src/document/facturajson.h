#pragma once

#include "factura.h"

#include <QByteArray>

namespace velkaro {

// The invoice record as JSON (UTF-8): every field under its own name, the amounts as the
// numbers the record holds (a 32-bit amount written with the fewest digits that read back
// to it), the unit prices with their four decimal places, and Conceptos as the slots up to
// the last one that holds a line.
QByteArray FacturaToJson(const Factura& factura);

} // namespace velkaro
