// The complement for receipts of payment: each payment with its paid documents and taxes.
#include "compose/complementos.h"

namespace velkaro::composer {

// Draws the Pagos complement. It shows a title with the complement's version, then a totals box
// when Totales is present. Each Pago then gets a box of its fields, its tax lines as small
// paragraphs and, when it relates documents, a table of them. ValuesBox drops every field whose
// text is empty, so an absent optional attribute leaves no caption behind.
void Draw(Flow& flow, const Comprobante& c, const cfdi::Pagos& p) {
    ComplementTitle(flow, QStringLiteral("COMPLEMENTO PARA RECEPCIÓN DE PAGOS ") + p.Version);
    // Totales is optional. Without it no totals box is drawn. With it the box has four columns on
    // a white fill, and any total that Money turns into an empty string is left out.
    if (p.Totales) {
        const cfdi::PagosTotales& t = *p.Totales;
        ValuesBox(
            flow, QStringLiteral("Totales"),
            {
                {QStringLiteral("Monto total de pagos"), Money(flow, t.MontoTotalPagos)},
                {QStringLiteral("Retenciones IVA"), Money(flow, t.TotalRetencionesIVA)},
                {QStringLiteral("Retenciones ISR"), Money(flow, t.TotalRetencionesISR)},
                {QStringLiteral("Retenciones IEPS"), Money(flow, t.TotalRetencionesIEPS)},
                {QStringLiteral("Base IVA 16 %"), Money(flow, t.TotalTrasladosBaseIVA16)},
                {QStringLiteral("IVA 16 %"), Money(flow, t.TotalTrasladosImpuestoIVA16)},
                {QStringLiteral("Base IVA 8 %"), Money(flow, t.TotalTrasladosBaseIVA8)},
                {QStringLiteral("IVA 8 %"), Money(flow, t.TotalTrasladosImpuestoIVA8)},
                {QStringLiteral("Base IVA 0 %"), Money(flow, t.TotalTrasladosBaseIVA0)},
                {QStringLiteral("IVA 0 %"), Money(flow, t.TotalTrasladosImpuestoIVA0)},
                {QStringLiteral("Base IVA exento"), Money(flow, t.TotalTrasladosBaseIVAExento)},
            },
            4, Qt::white);
    }
    // Numbers the payments from 1 in the order they are listed. The pre-increment inside arg makes
    // the first box "Pago 1", the second "Pago 2".
    int n = 0;
    for (const cfdi::Pago& pago : p.Pago) {
        ValuesBox(flow, QStringLiteral("Pago %1").arg(++n),
                  {
                      {QStringLiteral("Fecha de pago"), pago.FechaPago},
                      {QStringLiteral("Forma de pago"),
                       Described(c, Catalogo::FormaPago, pago.FormaDePagoP)},
                      {QStringLiteral("Moneda"), Described(c, Catalogo::Moneda, pago.MonedaP)},
                      {QStringLiteral("Tipo de cambio"), PlainNumber(flow, pago.TipoCambioP)},
                      {QStringLiteral("Monto"), Money(flow, pago.Monto)},
                      {QStringLiteral("Número de operación"), pago.NumOperacion},
                      {QStringLiteral("RFC banco ordenante"), pago.RfcEmisorCtaOrd},
                      {QStringLiteral("Banco ordenante (extranjero)"), pago.NomBancoOrdExt},
                      {QStringLiteral("Cuenta ordenante"), pago.CtaOrdenante},
                      {QStringLiteral("RFC banco beneficiario"), pago.RfcEmisorCtaBen},
                      {QStringLiteral("Cuenta beneficiaria"), pago.CtaBeneficiario},
                      {QStringLiteral("Tipo de cadena de pago"),
                       Described(c, Catalogo::TipoCadenaPago, pago.TipoCadPago)},
                      {QStringLiteral("Certificado del pago"), pago.CertPago},
                      {QStringLiteral("Cadena del pago"), pago.CadPago},
                      {QStringLiteral("Sello del pago"), pago.SelloPago},
                      {QStringLiteral("Total impuestos retenidos"),
                       Money(flow, pago.TotalImpuestosRetenidos)},
                      {QStringLiteral("Total impuestos trasladados"),
                       Money(flow, pago.TotalImpuestosTrasladados)},
                  },
                  3);
        // The payment's retention and transfer lines go below its box, one indented paragraph
        // each. The extra 80 of space is added only when at least one line was drawn.
        const QStringList taxes = LineasImpuesto(flow, c, pago.RetencionesP, pago.TrasladosP);
        for (const QString& line : taxes)
            flow.paragraph(Left + Pad, flow.right() - Left - 2 * Pad, line, Small);
        if (!taxes.isEmpty())
            flow.advance(80);
        // A payment with no related documents skips the table entirely. Constructing a Table would
        // already reserve space and draw its heading.
        if (pago.DoctosRelacionados.empty())
            continue;
        // The first column has width 0, so Table gives it whatever the other eight leave, at least
        // 600, and the longer character limit. The eight fixed widths sum to 7250. The table is
        // destroyed at the end of each iteration, which ends its heading continuation and leaves a
        // gap.
        Table docs(flow, {
                             {QStringLiteral("Documento relacionado"), 0},
                             {QStringLiteral("Serie/Folio"), 1100},
                             {QStringLiteral("Moneda"), 700, Qt::AlignHCenter},
                             {QStringLiteral("Equiv./T.C."), 800, Qt::AlignRight},
                             {QStringLiteral("Parc."), 450, Qt::AlignHCenter},
                             {QStringLiteral("Saldo anterior"), 1150, Qt::AlignRight},
                             {QStringLiteral("Pagado"), 1150, Qt::AlignRight},
                             {QStringLiteral("Saldo insoluto"), 1150, Qt::AlignRight},
                             {QStringLiteral("Obj./Mét."), 750, Qt::AlignHCenter},
                         });
        for (const cfdi::DoctoRelacionado& d : pago.DoctosRelacionados) {
            // The column shows EquivalenciaDR when it is present, otherwise TipoCambioDR. When
            // neither is present, PlainNumber yields an empty cell.
            const cfdi::Amount& equivalencia = d.EquivalenciaDR ? d.EquivalenciaDR : d.TipoCambioDR;
            // Serie and folio are joined by a space only when Serie is non-empty, so "A" and "123"
            // become "A 123" and a lone folio stays "123". The last cell falls back to
            // MetodoDePagoDR when ObjetoImpDR is empty. The document's own tax lines are drawn
            // beneath its row.
            docs.row({d.IdDocumento,
                      Marked(d.Serie) + (d.Serie.isEmpty() ? "" : " ") + Marked(d.Folio),
                      d.MonedaDR, PlainNumber(flow, equivalencia), d.NumParcialidad,
                      Money(flow, d.ImpSaldoAnt), Money(flow, d.ImpPagado),
                      Money(flow, d.ImpSaldoInsoluto),
                      d.ObjetoImpDR.isEmpty() ? d.MetodoDePagoDR : d.ObjetoImpDR},
                     LineasImpuesto(flow, c, d.RetencionesDR, d.TrasladosDR));
        }
    }
}

} // namespace velkaro::composer
