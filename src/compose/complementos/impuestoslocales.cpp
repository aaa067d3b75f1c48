// The complement of local taxes: a table of each local withholding and transfer, and
// their totals.
#include "compose/complementos.h"

namespace velkaro::composer {

// Draws the title, then one table of withholdings followed by transfers, each row tagged with its
// kind, and a two-column box with both totals.
void Draw(Flow& flow, const Comprobante&, const cfdi::ImpuestosLocales& l) {
    ComplementTitle(flow, QStringLiteral("IMPUESTOS LOCALES ") + l.version);
    {
        // The table sits in its own block, so its lifetime ends before the totals box is drawn
        // below it.
        Table t(flow, {
                          {QStringLiteral("Impuesto local"), 0},
                          {QStringLiteral("Tipo"), 1800},
                          {QStringLiteral("Tasa"), 1300, Qt::AlignRight},
                          {QStringLiteral("Importe"), 1500, Qt::AlignRight},
                      });
        // The rate is PlainNumber's text with " %" appended, so a Tasa of 3 reads "3 %" in the
        // rate column.
        for (const cfdi::ImpuestoLocal& r : l.RetencionesLocales)
            t.row({r.Nombre, QStringLiteral("Retención"), PlainNumber(flow, r.Tasa) + " %",
                   Money(flow, r.Importe)});
        for (const cfdi::ImpuestoLocal& r : l.TrasladosLocales)
            t.row({r.Nombre, QStringLiteral("Traslado"), PlainNumber(flow, r.Tasa) + " %",
                   Money(flow, r.Importe)});
    }
    // Unlike the other boxes in these complements, this one is given no background colour.
    ValuesBox(
        flow, QString(),
        {
            {QStringLiteral("Total de retenciones locales"), Money(flow, l.TotaldeRetenciones)},
            {QStringLiteral("Total de traslados locales"), Money(flow, l.TotaldeTraslados)},
        },
        2);
}

} // namespace velkaro::composer
