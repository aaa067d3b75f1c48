// The complement of local taxes: a table of each local withholding and transfer, and
// their totals.
#include "compose/complementos.h"

namespace velkaro::composer {

void Componer(Flow& flow, const Comprobante&, const cfdi::ImpuestosLocales& l) {
    Titulo(flow, QStringLiteral("IMPUESTOS LOCALES ") + l.version);
    {
        Tabla t(flow, {
                          {QStringLiteral("Impuesto local"), 0},
                          {QStringLiteral("Tipo"), 1800},
                          {QStringLiteral("Tasa"), 1300, Qt::AlignRight},
                          {QStringLiteral("Importe"), 1500, Qt::AlignRight},
                      });
        for (const cfdi::ImpuestoLocal& r : l.RetencionesLocales)
            t.row({r.Nombre, QStringLiteral("Retención"), Numero(flow, r.Tasa) + " %",
                   Dinero(flow, r.Importe)});
        for (const cfdi::ImpuestoLocal& r : l.TrasladosLocales)
            t.row({r.Nombre, QStringLiteral("Traslado"), Numero(flow, r.Tasa) + " %",
                   Dinero(flow, r.Importe)});
    }
    CamposBox(
        flow, QString(),
        {
            {QStringLiteral("Total de retenciones locales"), Dinero(flow, l.TotaldeRetenciones)},
            {QStringLiteral("Total de traslados locales"), Dinero(flow, l.TotaldeTraslados)},
        },
        2);
}

} // namespace velkaro::composer
