/*
 * Three operations over the Invoice variant, each a std::visit with one lambda per kind: the
 * stamp's UUID, the read warnings and the JSON output. The generic lambdas serve both Comprobante
 * and Retenciones, so both must offer timbre() and ImportesIlegibles.
 */
#include "cfdi/invoice.h"

#include "cfdi/comprobantejson.h"
#include "cfdi/facturajson.h"
#include "cfdi/invoicefile.h"

namespace velkaro::cfdi {

QString InvoiceUuid(const Invoice& invoice) {
    return std::visit(Overloaded{
                          // The stamp's chain: ||version|UUID|...
                          [](const Factura& f) { return f.CadenaTimbre.section(u'|', 3, 3); },
                          [](const auto& c) {
                              const TimbreFiscalDigital* timbre = c.timbre();
                              return timbre ? timbre->UUID : QString();
                          },
                      },
                      invoice);
}

QStringList InvoiceReadWarnings(const Invoice& invoice) {
    QStringList warnings;
    std::visit(Overloaded{
                   [](const Factura&) {},
                   [&](const auto& c) {
                       for (const ImporteIlegible& i : c.ImportesIlegibles)
                           warnings << MsgImporteIlegible(i);
                   },
               },
               invoice);
    return warnings;
}

bool WriteInvoiceJson(const Invoice& invoice, QIODevice& out, const JsonMembers& extra) {
    return std::visit(Overloaded{
                          [&](const Factura& f) {
                              const QByteArray json = FacturaToJson(f, extra);
                              // The JSON is built whole, then written in one call. A short write
                              // counts as a failure.
                              return out.write(json) == json.size();
                          },
                          [&](const Comprobante& c) { return ComprobanteToJson(c, out, extra); },
                          [&](const Retenciones& r) { return RetencionesToJson(r, out, extra); },
                      },
                      invoice);
}

} // namespace velkaro::cfdi
