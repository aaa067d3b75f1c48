#pragma once

#include "cfdi/comprobante.h"
#include "cfdi/factura.h"
#include "cfdi/retenciones.h"
#include "document/jsonwriter.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <variant>

namespace velkaro::cfdi {

// An invoice as read: the CFDI 3.2 record, drawn by the layout file, the CFDI 3.3/4.0 model or
// a CFDI de Retenciones e información de pagos, each composed onto as many pages as it needs.
// Whoever uses one asks which it is once, with std::visit (see Overloaded) or the functions
// below.
using Invoice = std::variant<Factura, Comprobante, Retenciones>;

// Builds a visitor from lambdas: std::visit(Overloaded{[](const Factura&) {…},
// [](const Comprobante&) {…}}, invoice).
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// The folio fiscal (UUID) of the invoice's stamp, or empty without one.
QString InvoiceUuid(const Invoice& invoice);

// What the reader could not take as an amount, one message each (MsgImporteIlegible), to tell
// the user beside the page.
QStringList InvoiceReadWarnings(const Invoice& invoice);

// Writes the invoice's data as JSON to out, with extra members at its end. A 3.3/4.0 model
// goes out as it is written, never whole in memory. False when a write failed.
bool WriteInvoiceJson(const Invoice& invoice, QIODevice& out, const JsonMembers& extra = {});

} // namespace velkaro::cfdi
