// The complements on the 3.3/4.0 page: payments, payroll, local taxes, and any other as a
// titled listing of its elements and attributes (never left out).
#include "compose/composersections.h"
#include "compose/pagetext.h"

#include <algorithm>

namespace velkaro::composer {

namespace {

// Formats each tax line as text, transfers first and then withholdings, whatever the order of the
// parameters. Empty vectors give an empty list, and callers use that to decide whether to add
// spacing or lines beneath a row.
QStringList lineasImpuesto(const Flow& flow, const Comprobante& c,
                           const std::vector<cfdi::LineaImpuesto>& retenciones,
                           const std::vector<cfdi::LineaImpuesto>& traslados) {
    QStringList out;
    for (const cfdi::LineaImpuesto& t : traslados)
        out << LineaImpuestoTexto(flow, c, QStringLiteral("Traslado"), t);
    for (const cfdi::LineaImpuesto& r : retenciones)
        out << LineaImpuestoTexto(flow, c, QStringLiteral("Retención"), r);
    return out;
}

// Starts a complement with a full-width band carrying its title. Asking for six heading lines
// first moves the band to a new page when it would otherwise sit near the bottom with nothing
// under it. Afterwards the flow moves down one bold 8-point line plus 160 twips, so the next block
// clears the band.
void titulo(Flow& flow, const QString& title) {
    flow.ensure(flow.lineHeight(Heading) * 6);
    flow.band(Left, flow.y(), Right - Left, title);
    flow.advance(flow.lineHeight(Style{8, true}) + 160);
}

// Draws a payments complement: its title, then the totals box when Totales is present, then for
// each payment a box of its fields, its tax lines and a table of the documents it settles. A
// payment with no related documents stops after its tax lines.
void pagos(Flow& flow, const Comprobante& c, const cfdi::Pagos& p) {
    titulo(flow, QStringLiteral("COMPLEMENTO PARA RECEPCIÓN DE PAGOS ") + p.Version);
    if (p.Totales) {
        const cfdi::PagosTotales& t = *p.Totales;
        CamposBox(
            flow, QStringLiteral("Totales"),
            {
                {QStringLiteral("Monto total de pagos"), Dinero(flow, t.MontoTotalPagos)},
                {QStringLiteral("Retenciones IVA"), Dinero(flow, t.TotalRetencionesIVA)},
                {QStringLiteral("Retenciones ISR"), Dinero(flow, t.TotalRetencionesISR)},
                {QStringLiteral("Retenciones IEPS"), Dinero(flow, t.TotalRetencionesIEPS)},
                {QStringLiteral("Base IVA 16 %"), Dinero(flow, t.TotalTrasladosBaseIVA16)},
                {QStringLiteral("IVA 16 %"), Dinero(flow, t.TotalTrasladosImpuestoIVA16)},
                {QStringLiteral("Base IVA 8 %"), Dinero(flow, t.TotalTrasladosBaseIVA8)},
                {QStringLiteral("IVA 8 %"), Dinero(flow, t.TotalTrasladosImpuestoIVA8)},
                {QStringLiteral("Base IVA 0 %"), Dinero(flow, t.TotalTrasladosBaseIVA0)},
                {QStringLiteral("IVA 0 %"), Dinero(flow, t.TotalTrasladosImpuestoIVA0)},
                {QStringLiteral("Base IVA exento"), Dinero(flow, t.TotalTrasladosBaseIVAExento)},
            },
            4, Qt::white);
    }
    // Numbers the payment boxes from 1 in document order, so the first box reads "Pago 1".
    int n = 0;
    for (const cfdi::Pago& pago : p.Pago) {
        CamposBox(
            flow, QStringLiteral("Pago %1").arg(++n),
            {
                {QStringLiteral("Fecha de pago"), pago.FechaPago},
                {QStringLiteral("Forma de pago"), Cat(c, Catalogo::FormaPago, pago.FormaDePagoP)},
                {QStringLiteral("Moneda"), Cat(c, Catalogo::Moneda, pago.MonedaP)},
                {QStringLiteral("Tipo de cambio"), Numero(flow, pago.TipoCambioP)},
                {QStringLiteral("Monto"), Dinero(flow, pago.Monto)},
                {QStringLiteral("Número de operación"), pago.NumOperacion},
                {QStringLiteral("RFC banco ordenante"), pago.RfcEmisorCtaOrd},
                {QStringLiteral("Banco ordenante (extranjero)"), pago.NomBancoOrdExt},
                {QStringLiteral("Cuenta ordenante"), pago.CtaOrdenante},
                {QStringLiteral("RFC banco beneficiario"), pago.RfcEmisorCtaBen},
                {QStringLiteral("Cuenta beneficiaria"), pago.CtaBeneficiario},
                {QStringLiteral("Tipo de cadena de pago"),
                 Cat(c, Catalogo::TipoCadenaPago, pago.TipoCadPago)},
                {QStringLiteral("Certificado del pago"), pago.CertPago},
                {QStringLiteral("Cadena del pago"), pago.CadPago},
                {QStringLiteral("Sello del pago"), pago.SelloPago},
                {QStringLiteral("Total impuestos retenidos"),
                 Dinero(flow, pago.TotalImpuestosRetenidos)},
                {QStringLiteral("Total impuestos trasladados"),
                 Dinero(flow, pago.TotalImpuestosTrasladados)},
            },
            3);
        // The payment's own tax lines run across the box width, inset by Pad on both sides. The
        // 80-twip gap after them is added only when at least one line was written, so a payment
        // without taxes adds no empty space.
        const QStringList taxes = lineasImpuesto(flow, c, pago.RetencionesP, pago.TrasladosP);
        for (const QString& line : taxes)
            flow.paragraph(Left + Pad, Right - Left - 2 * Pad, line, Small);
        if (!taxes.isEmpty())
            flow.advance(80);
        if (pago.DoctosRelacionados.empty())
            continue;
        Tabla docs(flow, {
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
        // Rows follow the related documents in order, and each row's tax lines go beneath it
        // rather than into columns.
        for (const cfdi::DoctoRelacionado& d : pago.DoctosRelacionados) {
            // One shared column shows the equivalence when it is set and the exchange rate
            // otherwise. Amount is tested by its truth value, so an unset EquivalenciaDR falls
            // back to TipoCambioDR.
            const cfdi::Amount& equivalencia = d.EquivalenciaDR ? d.EquivalenciaDR : d.TipoCambioDR;
            // Serie and folio share a cell, with a space between them only when there is a serie:
            // "A" and "120" give "A 120", and an empty serie gives just "120". The last column
            // shows the tax object, or the payment method when no tax object is given.
            docs.row({d.IdDocumento,
                      Marked(d.Serie) + (d.Serie.isEmpty() ? "" : " ") + Marked(d.Folio),
                      d.MonedaDR, Numero(flow, equivalencia), d.NumParcialidad,
                      Dinero(flow, d.ImpSaldoAnt), Dinero(flow, d.ImpPagado),
                      Dinero(flow, d.ImpSaldoInsoluto),
                      d.ObjetoImpDR.isEmpty() ? d.MetodoDePagoDR : d.ObjetoImpDR},
                     lineasImpuesto(flow, c, d.RetencionesDR, d.TrasladosDR));
        }
    }
}

// Draws a payroll complement. It shows boxes for the period, the employer (only when Emisor
// exists) and the employee. Then come tables of perceptions, deductions, other payments and
// disabilities, each with its totals, and last the overall totals.
void nomina(Flow& flow, const Comprobante& c, const cfdi::Nomina& n) {
    titulo(flow, QStringLiteral("COMPLEMENTO DE NÓMINA ") + n.Version);
    const cfdi::NominaReceptor& r = n.Receptor;
    // Shorthand so every catalogue lookup in this function resolves against the same comprobante.
    const auto cat = [&](Catalogo k, const QString& code) { return Cat(c, k, code); };
    CamposBox(flow, QStringLiteral("Periodo"),
              {
                  {QStringLiteral("Tipo de nómina"), cat(Catalogo::TipoNomina, n.TipoNomina)},
                  {QStringLiteral("Fecha de pago"), n.FechaPago},
                  {QStringLiteral("Periodo"),
                   n.FechaInicialPago.isEmpty()
                       ? QString()
                       : n.FechaInicialPago + QStringLiteral(" a ") + n.FechaFinalPago},
                  {QStringLiteral("Días pagados"), Numero(flow, n.NumDiasPagados)},
              },
              4, Qt::white);
    if (n.Emisor)
        CamposBox(flow, QStringLiteral("Empleador"),
                  {
                      {QStringLiteral("Registro patronal"), n.Emisor->RegistroPatronal},
                      {QStringLiteral("CURP"), n.Emisor->Curp},
                      {QStringLiteral("RFC del patrón de origen"), n.Emisor->RfcPatronOrigen},
                      {QStringLiteral("Origen del recurso"),
                       cat(Catalogo::OrigenRecurso, n.Emisor->OrigenRecurso)},
                      {QStringLiteral("Monto del recurso propio"),
                       Dinero(flow, n.Emisor->MontoRecursoPropio)},
                  },
                  3, Qt::white);
    // The employee's name comes from the comprobante's receptor, not from the payroll receptor;
    // every other field here comes from the payroll receptor.
    CamposBox(
        flow, QStringLiteral("Empleado"),
        {
            {QStringLiteral("Nombre"), c.Receptor.Nombre},
            {QStringLiteral("CURP"), r.Curp},
            {QStringLiteral("Núm. de seguridad social"), r.NumSeguridadSocial},
            {QStringLiteral("Número de empleado"), r.NumEmpleado},
            {QStringLiteral("Puesto"), r.Puesto},
            {QStringLiteral("Departamento"), r.Departamento},
            {QStringLiteral("Inicio de la relación laboral"), r.FechaInicioRelLaboral},
            {QStringLiteral("Antigüedad"), r.Antiguedad},
            {QStringLiteral("Tipo de contrato"), cat(Catalogo::TipoContrato, r.TipoContrato)},
            {QStringLiteral("Sindicalizado"), r.Sindicalizado},
            {QStringLiteral("Tipo de jornada"), cat(Catalogo::TipoJornada, r.TipoJornada)},
            {QStringLiteral("Régimen"), cat(Catalogo::TipoRegimen, r.TipoRegimen)},
            {QStringLiteral("Periodicidad"), cat(Catalogo::PeriodicidadPago, r.PeriodicidadPago)},
            {QStringLiteral("Riesgo del puesto"), cat(Catalogo::RiesgoPuesto, r.RiesgoPuesto)},
            {QStringLiteral("Banco"), cat(Catalogo::Banco, r.Banco)},
            {QStringLiteral("Cuenta bancaria"), r.CuentaBancaria},
            {QStringLiteral("Salario base de cotización"), Dinero(flow, r.SalarioBaseCotApor)},
            {QStringLiteral("Salario diario integrado"), Dinero(flow, r.SalarioDiarioIntegrado)},
            {QStringLiteral("Entidad federativa"), cat(Catalogo::Estado, r.ClaveEntFed)},
        },
        3);
    // Each subcontracting entry becomes one small line under the employee box, with the RFC and
    // the percentage of time as Numero formats it.
    for (const cfdi::SubContratacion& s : r.SubContrataciones)
        flow.paragraph(Left + Pad, Right - Left - 2 * Pad,
                       QStringLiteral("Subcontratación: RFC %1 · %2 % del tiempo")
                           .arg(Marked(s.RfcLabora), Numero(flow, s.PorcentajeTiempo)),
                       Small);

    if (n.Percepciones) {
        const cfdi::Percepciones& ps = *n.Percepciones;
        {
            // The inner block ends the table's lifetime before the totals box is drawn beneath it.
            // Deductions and local taxes use the same pattern.
            Tabla t(flow, {
                              {QStringLiteral("Percepción"), 0},
                              {QStringLiteral("Clave"), 900},
                              {QStringLiteral("Concepto"), 3000},
                              {QStringLiteral("Gravado"), 1300, Qt::AlignRight},
                              {QStringLiteral("Exento"), 1300, Qt::AlignRight},
                          });
            for (const cfdi::Percepcion& p : ps.Percepcion) {
                // A perception's overtime entries and stock-option values go as text lines beneath
                // its row. There is one line per overtime entry, plus one line for the options
                // when hasAccionesOTitulos is set.
                QStringList beneath;
                for (const cfdi::HoraExtra& h : p.HorasExtra)
                    beneath << QStringLiteral("Horas extra: %1 días · %2 · %3 horas · %4")
                                   .arg(Marked(h.Dias),
                                        Marked(cat(Catalogo::TipoHoras, h.TipoHoras)),
                                        Marked(h.HorasExtra), Dinero(flow, h.ImportePagado));
                if (p.hasAccionesOTitulos)
                    beneath << QStringLiteral("Acciones o títulos: valor de mercado %1 · "
                                              "precio al otorgarse %2")
                                   .arg(Dinero(flow, p.ValorMercado),
                                        Dinero(flow, p.PrecioAlOtorgarse));
                t.row({cat(Catalogo::TipoPercepcion, p.TipoPercepcion), p.Clave, p.Concepto,
                       Dinero(flow, p.ImporteGravado), Dinero(flow, p.ImporteExento)},
                      beneath);
            }
        }
        // The perception totals go in a box with no title, drawn once the table's lifetime has
        // ended.
        CamposBox(flow, QString(),
                  {
                      {QStringLiteral("Total sueldos"), Dinero(flow, ps.TotalSueldos)},
                      {QStringLiteral("Total separación e indemnización"),
                       Dinero(flow, ps.TotalSeparacionIndemnizacion)},
                      {QStringLiteral("Total jubilación, pensión, retiro"),
                       Dinero(flow, ps.TotalJubilacionPensionRetiro)},
                      {QStringLiteral("Total gravado"), Dinero(flow, ps.TotalGravado)},
                      {QStringLiteral("Total exento"), Dinero(flow, ps.TotalExento)},
                  },
                  5);
        // Retirement and severance details appear only when their elements exist. Both can appear
        // for the same perceptions, retirement first.
        if (ps.JubilacionPensionRetiro) {
            const cfdi::JubilacionPensionRetiro& j = *ps.JubilacionPensionRetiro;
            CamposBox(
                flow, QStringLiteral("Jubilación, pensión o retiro"),
                {
                    {QStringLiteral("Una exhibición"), Dinero(flow, j.TotalUnaExhibicion)},
                    {QStringLiteral("Parcialidad"), Dinero(flow, j.TotalParcialidad)},
                    {QStringLiteral("Monto diario"), Dinero(flow, j.MontoDiario)},
                    {QStringLiteral("Ingreso acumulable"), Dinero(flow, j.IngresoAcumulable)},
                    {QStringLiteral("Ingreso no acumulable"), Dinero(flow, j.IngresoNoAcumulable)},
                },
                5, Qt::white);
        }
        if (ps.SeparacionIndemnizacion) {
            const cfdi::SeparacionIndemnizacion& s = *ps.SeparacionIndemnizacion;
            CamposBox(
                flow, QStringLiteral("Separación o indemnización"),
                {
                    {QStringLiteral("Total pagado"), Dinero(flow, s.TotalPagado)},
                    {QStringLiteral("Años de servicio"), s.NumAniosServicio},
                    {QStringLiteral("Último sueldo mensual"), Dinero(flow, s.UltimoSueldoMensOrd)},
                    {QStringLiteral("Ingreso acumulable"), Dinero(flow, s.IngresoAcumulable)},
                    {QStringLiteral("Ingreso no acumulable"), Dinero(flow, s.IngresoNoAcumulable)},
                },
                5, Qt::white);
        }
    }
    // The deductions totals box is drawn whenever the element exists, even when it holds no
    // Deduccion rows.
    if (n.Deducciones) {
        {
            Tabla t(flow, {
                              {QStringLiteral("Deducción"), 0},
                              {QStringLiteral("Clave"), 900},
                              {QStringLiteral("Concepto"), 3500},
                              {QStringLiteral("Importe"), 1400, Qt::AlignRight},
                          });
            for (const cfdi::Deduccion& d : n.Deducciones->Deduccion)
                t.row({cat(Catalogo::TipoDeduccion, d.TipoDeduccion), d.Clave, d.Concepto,
                       Dinero(flow, d.Importe)});
        }
        CamposBox(flow, QString(),
                  {
                      {QStringLiteral("Total otras deducciones"),
                       Dinero(flow, n.Deducciones->TotalOtrasDeducciones)},
                      {QStringLiteral("Total impuestos retenidos"),
                       Dinero(flow, n.Deducciones->TotalImpuestosRetenidos)},
                  },
                  2);
    }
    // Other payments and disabilities have no wrapper element, so their tables appear only when
    // their lists are non-empty.
    if (!n.OtrosPagos.empty()) {
        Tabla t(flow, {
                          {QStringLiteral("Otro pago"), 0},
                          {QStringLiteral("Clave"), 900},
                          {QStringLiteral("Concepto"), 3500},
                          {QStringLiteral("Importe"), 1400, Qt::AlignRight},
                      });
        for (const cfdi::OtroPago& o : n.OtrosPagos) {
            QStringList beneath;
            // Employment subsidy and balance compensation, when flagged, go beneath the row as
            // text lines, and one row may carry both.
            if (o.hasSubsidioAlEmpleo)
                beneath << QStringLiteral("Subsidio causado: ") + Dinero(flow, o.SubsidioCausado);
            if (o.hasCompensacionSaldosAFavor)
                beneath << QStringLiteral("Compensación de saldos a favor: saldo %1 · año %2 · "
                                          "remanente %3")
                               .arg(Dinero(flow, o.SaldoAFavor), Marked(o.Anio),
                                    Dinero(flow, o.RemanenteSalFav));
            t.row({cat(Catalogo::TipoOtroPago, o.TipoOtroPago), o.Clave, o.Concepto,
                   Dinero(flow, o.Importe)},
                  beneath);
        }
    }
    if (!n.Incapacidades.empty()) {
        Tabla t(flow, {
                          {QStringLiteral("Incapacidad"), 0},
                          {QStringLiteral("Días"), 1500, Qt::AlignRight},
                          {QStringLiteral("Importe"), 1500, Qt::AlignRight},
                      });
        for (const cfdi::Incapacidad& i : n.Incapacidades)
            t.row({cat(Catalogo::TipoIncapacidad, i.TipoIncapacidad), i.DiasIncapacidad,
                   Dinero(flow, i.ImporteMonetario)});
    }
    // Overall payroll totals. The net to pay is the comprobante's Total, not a difference computed
    // here.
    CamposBox(flow, QString(),
              {
                  {QStringLiteral("Total percepciones"), Dinero(flow, n.TotalPercepciones)},
                  {QStringLiteral("Total deducciones"), Dinero(flow, n.TotalDeducciones)},
                  {QStringLiteral("Total otros pagos"), Dinero(flow, n.TotalOtrosPagos)},
                  {QStringLiteral("Neto a pagar"), Dinero(flow, c.Total)},
              },
              4);
}

// Lists local taxes in one table, withholdings before transfers, each rate as Numero formats it
// followed by " %", then a box with both totals.
void impuestosLocales(Flow& flow, const cfdi::ImpuestosLocales& l) {
    titulo(flow, QStringLiteral("IMPUESTOS LOCALES ") + l.version);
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

// Any other element, as written: its name, then its attributes, its text and its children
// indented beneath, down to ListingIndents levels. depth is 0 for the complement or addenda
// element itself.
void listado(Flow& flow, const cfdi::Nodo& n, int depth) {
    // Indentation grows by ListingStep per level only up to ListingIndents. Deeper elements share
    // the deepest indent, so the width left for text stops shrinking there.
    const double indent = Left + Pad + std::min(depth, ListingIndents) * ListingStep;
    const double width = Right - Pad - indent;
    // Keeping two heading lines free avoids a name printed alone at the bottom of a page.
    flow.ensure(flow.lineHeight(Heading) * 2);
    // Beyond the last indent level the depth is written before the name, since the indent no
    // longer shows it. An element one level deeper than ListingIndents reads "Nivel", then its
    // depth, then its name.
    const QString name = depth > ListingIndents
                             ? QStringLiteral("Nivel %1 · ").arg(depth) + Marked(n.localName())
                             : n.localName();
    flow.text(indent, flow.y(), name, Heading);
    flow.advance(flow.lineHeight(Heading));
    // Each name and value is bounded on its own (see PageText).
    QString attrs;
    // All attributes form one paragraph joined by " · " and indented 150 twips under the name:
    // a="1" and b="2" give "a: 1 · b: 2".
    for (const auto& [attribute, value] : n.attributes) {
        if (!attrs.isEmpty())
            attrs += QStringLiteral(" · ");
        attrs += Marked(attribute);
        attrs += QLatin1String(": ");
        attrs += Marked(value);
    }
    if (!attrs.isEmpty())
        flow.paragraph(indent + 150, width - 150, attrs, Small);
    // Text made only of whitespace is left out. Other text is printed trimmed, after the
    // attributes and before the children.
    if (!n.text.trimmed().isEmpty())
        flow.paragraph(indent + 150, width - 150, n.text.trimmed(), Small);
    // Children follow in document order, each one level deeper, down to the leaves.
    for (const cfdi::Nodo& child : n.children)
        listado(flow, child, depth + 1);
}

// Lays out any complement or addenda that has no layout of its own. The title is the kind plus the
// element's local name in upper case, and the namespace URI follows as a caption when present.
// Then comes the nested listing from depth 0 and a 150-twip gap.
void generico(Flow& flow, const QString& kind, const cfdi::Nodo& n) {
    QString title = kind + n.localName();
    titulo(flow, title.toUpper());
    if (!n.namespaceUri.isEmpty())
        flow.paragraph(Left + Pad, Right - Left - 2 * Pad, n.namespaceUri, CaptionStyle);
    listado(flow, n, 0);
    flow.advance(150);
}

} // namespace

// Draws every complement in the order the comprobante lists them, then every addenda element. A
// variant alternative with no branch below draws nothing here.
void Complementos(Flow& flow, const Comprobante& c) {
    for (const cfdi::Complemento& x : c.Complementos) {
        // Dispatch is per alternative type at compile time: each if constexpr branch compiles only
        // for its own type, so each call receives the concrete struct.
        std::visit(
            [&](const auto& complemento) {
                using T = std::decay_t<decltype(complemento)>;
                if constexpr (std::is_same_v<T, cfdi::Pagos>)
                    pagos(flow, c, complemento);
                else if constexpr (std::is_same_v<T, cfdi::Nomina>)
                    nomina(flow, c, complemento);
                else if constexpr (std::is_same_v<T, cfdi::ImpuestosLocales>)
                    impuestosLocales(flow, complemento);
                else if constexpr (std::is_same_v<T, cfdi::Nodo>)
                    generico(flow, QStringLiteral("Complemento: "), complemento);
                // The stamp has a block of its own at the end.
            },
            x);
    }
    for (const cfdi::Nodo& n : c.Addenda)
        generico(flow, QStringLiteral("Addenda: "), n);
}

} // namespace velkaro::composer
