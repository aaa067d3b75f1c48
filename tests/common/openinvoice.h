#pragma once

#include "cfdi/invoice.h"

#include <optional>

namespace velkaro::test {

// The 3.2 record of an open invoice, or an empty record when none is open or it is a 3.3/4.0.
inline Factura FacturaOf(const std::optional<cfdi::Invoice>& invoice) {
    if (invoice)
        if (const auto* f = std::get_if<Factura>(&*invoice))
            return *f;
    Factura empty;
    ClearFactura(empty);
    return empty;
}

// The 3.3/4.0 model of an open invoice, or null.
inline const cfdi::Comprobante* ComprobanteOf(const std::optional<cfdi::Invoice>& invoice) {
    return invoice ? std::get_if<cfdi::Comprobante>(&*invoice) : nullptr;
}

} // namespace velkaro::test
