#include "cfdi/invoice.h"

#include "cfdi/comprobantejson.h"
#include "cfdi/facturajson.h"
#include "cfdi/invoicefile.h"

namespace velkaro::cfdi {

QString InvoiceUuid(const Invoice& invoice) {
    return std::visit(Overloaded{
                          // The stamp's chain: ||version|UUID|...
                          [](const Factura& f) { return f.CadenaTimbre.section(u'|', 3, 3); },
                          [](const Comprobante& c) {
                              const TimbreFiscalDigital* timbre = c.timbre();
                              return timbre ? timbre->UUID : QString();
                          },
                      },
                      invoice);
}

QStringList InvoiceReadWarnings(const Invoice& invoice) {
    QStringList warnings;
    if (const auto* c = std::get_if<Comprobante>(&invoice))
        for (const ImporteIlegible& i : c->ImportesIlegibles)
            warnings << MsgImporteIlegible(i);
    return warnings;
}

bool WriteInvoiceJson(const Invoice& invoice, QIODevice& out, const JsonMembers& extra) {
    return std::visit(Overloaded{
                          [&](const Factura& f) {
                              const QByteArray json = FacturaToJson(f, extra);
                              return out.write(json) == json.size();
                          },
                          [&](const Comprobante& c) { return ComprobanteToJson(c, out, extra); },
                      },
                      invoice);
}

} // namespace velkaro::cfdi
