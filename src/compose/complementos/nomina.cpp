// The payroll complement: the employer and employee, perceptions, deductions, other
// payments and disabilities, and the totals.
#include "compose/complementos.h"

#include <QRegularExpression>

namespace velkaro::composer {

// Turns an ISO 8601 duration into Spanish words and keeps the original in parentheses. "P52W"
// gives "52 semanas (P52W)", "P1Y2M" gives "1 año y 2 meses (P1Y2M)", and "P3Y4M5D" gives "3 años,
// 4 meses y 5 días (P3Y4M5D)". Any text the patterns reject, including an empty string or one with
// a time part, is returned unchanged.
QString DuracionEnPalabras(const QString& iso) {
    // Weeks are accepted only on their own, with one to four digits, and never mixed with years,
    // months or days.
    static const QRegularExpression weeks(QStringLiteral("^P([0-9]{1,4})W$"));
    // Years, months and days are each optional but must come in that order; lowercase letters and
    // any "T" time part make the match fail.
    static const QRegularExpression parts(
        QStringLiteral("^P(?:([0-9]{1,4})Y)?(?:([0-9]{1,4})M)?(?:([0-9]{1,4})D)?$"));
    // Only a value of exactly 1 takes the singular, so "P0D" reads "0 días". Going through toInt
    // drops leading zeros: "P01Y" prints "1 año". Four digits at most cannot overflow an int.
    const auto count = [](const QString& n, const char* one, const char* many) {
        const int value = n.toInt();
        return QStringLiteral("%1 %2").arg(value).arg(QString::fromUtf8(value == 1 ? one : many));
    };
    QStringList words;
    // The weeks form is tried first because the general pattern cannot match a "W".
    if (const auto m = weeks.match(iso); m.hasMatch()) {
        words << count(m.captured(1), "semana", "semanas");
    } else if (const auto m = parts.match(iso); m.hasMatch() && iso.size() > 1) {
        const char* names[][2] = {{"año", "años"}, {"mes", "meses"}, {"día", "días"}};
        // Capture group i pairs with names[i - 1], which holds the singular and plural forms;
        // groups that did not take part are skipped.
        for (int i = 1; i <= 3; ++i)
            if (m.hasCaptured(i))
                words << count(m.captured(i), names[i - 1][0], names[i - 1][1]);
    }
    // Nothing was recognised, so the duration is shown exactly as written, without parentheses.
    if (words.isEmpty())
        return iso;
    // With several parts, all but the last are joined by commas and the last follows " y ". A
    // single part stands alone.
    QString text = words.last();
    if (words.size() > 1)
        text = QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) +
               QStringLiteral(" y ") + text;
    return text + QStringLiteral(" (") + iso + u')';
}

// Draws the period, employer, employee and subcontracting lines, then the perceptions, deductions,
// other payments and disabilities, and closes with the overall totals. Each optional section is
// skipped when the payroll data has none.
void Draw(Flow& flow, const Comprobante& c, const cfdi::Nomina& n) {
    ComplementTitle(flow, QStringLiteral("COMPLEMENTO DE NÓMINA ") + n.Version);
    const cfdi::NominaReceptor& r = n.Receptor;
    // Binds the comprobante, so every catalogue lookup below passes the same comprobante to
    // Described along with its catalogue and code.
    const auto cat = [&](Catalogo k, const QString& code) { return Described(c, k, code); };
    // The period cell stays empty when there is no start date; otherwise it reads "start a end",
    // using both dates as written.
    ValuesBox(flow, QStringLiteral("Periodo"),
              {
                  {QStringLiteral("Tipo de nómina"), cat(Catalogo::TipoNomina, n.TipoNomina)},
                  {QStringLiteral("Fecha de pago"), n.FechaPago},
                  {QStringLiteral("Periodo"),
                   n.FechaInicialPago.isEmpty()
                       ? QString()
                       : n.FechaInicialPago + QStringLiteral(" a ") + n.FechaFinalPago},
                  {QStringLiteral("Días pagados"), PlainNumber(flow, n.NumDiasPagados)},
              },
              4, Qt::white);
    // The employer box is drawn only when the payroll carries an Emisor.
    if (n.Emisor)
        ValuesBox(flow, QStringLiteral("Empleador"),
                  {
                      {QStringLiteral("Registro patronal"), n.Emisor->RegistroPatronal},
                      {QStringLiteral("CURP"), n.Emisor->Curp},
                      {QStringLiteral("RFC del patrón de origen"), n.Emisor->RfcPatronOrigen},
                      {QStringLiteral("Origen del recurso"),
                       cat(Catalogo::OrigenRecurso, n.Emisor->OrigenRecurso)},
                      {QStringLiteral("Monto del recurso propio"),
                       Money(flow, n.Emisor->MontoRecursoPropio)},
                  },
                  3, Qt::white);
    // The name comes from the comprobante's own Receptor, not from the payroll receptor r;
    // seniority goes through DuracionEnPalabras. This box has three columns and no background
    // colour.
    ValuesBox(
        flow, QStringLiteral("Empleado"),
        {
            {QStringLiteral("Nombre"), c.Receptor.Nombre},
            {QStringLiteral("CURP"), r.Curp},
            {QStringLiteral("Núm. de seguridad social"), r.NumSeguridadSocial},
            {QStringLiteral("Número de empleado"), r.NumEmpleado},
            {QStringLiteral("Puesto"), r.Puesto},
            {QStringLiteral("Departamento"), r.Departamento},
            {QStringLiteral("Inicio de la relación laboral"), r.FechaInicioRelLaboral},
            {QStringLiteral("Antigüedad"), DuracionEnPalabras(r.Antiguedad)},
            {QStringLiteral("Tipo de contrato"), cat(Catalogo::TipoContrato, r.TipoContrato)},
            {QStringLiteral("Sindicalizado"), r.Sindicalizado},
            {QStringLiteral("Tipo de jornada"), cat(Catalogo::TipoJornada, r.TipoJornada)},
            {QStringLiteral("Régimen"), cat(Catalogo::TipoRegimen, r.TipoRegimen)},
            {QStringLiteral("Periodicidad"), cat(Catalogo::PeriodicidadPago, r.PeriodicidadPago)},
            {QStringLiteral("Riesgo del puesto"), cat(Catalogo::RiesgoPuesto, r.RiesgoPuesto)},
            {QStringLiteral("Banco"), cat(Catalogo::Banco, r.Banco)},
            {QStringLiteral("Cuenta bancaria"), r.CuentaBancaria},
            {QStringLiteral("Salario base de cotización"), Money(flow, r.SalarioBaseCotApor)},
            {QStringLiteral("Salario diario integrado"), Money(flow, r.SalarioDiarioIntegrado)},
            {QStringLiteral("Entidad federativa"), cat(Catalogo::Estado, r.ClaveEntFed)},
        },
        3);
    // Each subcontracting entry gets its own small paragraph, inset by Pad on both sides, from
    // Left + Pad to flow.right() - Pad. The "% " after %2 is not an arg placeholder, so a value of
    // 50 reads "50 % del tiempo".
    for (const cfdi::SubContratacion& s : r.SubContrataciones)
        flow.paragraph(Left + Pad, flow.right() - Left - 2 * Pad,
                       QStringLiteral("Subcontratación: RFC %1 · %2 % del tiempo")
                           .arg(Marked(s.RfcLabora), PlainNumber(flow, s.PorcentajeTiempo)),
                       Small);

    if (n.Percepciones) {
        const cfdi::Percepciones& ps = *n.Percepciones;
        {
            // Scoped so the perceptions table's lifetime ends before its totals box is drawn.
            Table t(flow, {
                              {QStringLiteral("Percepción"), 0},
                              {QStringLiteral("Clave"), 900},
                              {QStringLiteral("Concepto"), 3000},
                              {QStringLiteral("Gravado"), 1300, Qt::AlignRight},
                              {QStringLiteral("Exento"), 1300, Qt::AlignRight},
                          });
            // The lines beneath a perception are one per overtime entry, in order, followed by the
            // shares line when that flag is set.
            for (const cfdi::Percepcion& p : ps.Percepcion) {
                QStringList beneath;
                for (const cfdi::HoraExtra& h : p.HorasExtra)
                    beneath << QStringLiteral("Horas extra: %1 días · %2 · %3 horas · %4")
                                   .arg(Marked(h.Dias),
                                        Marked(cat(Catalogo::TipoHoras, h.TipoHoras)),
                                        Marked(h.HorasExtra), Money(flow, h.ImportePagado));
                // The market value and grant price are shown only when hasAccionesOTitulos is set.
                if (p.hasAccionesOTitulos)
                    beneath << QStringLiteral("Acciones o títulos: valor de mercado %1 · "
                                              "precio al otorgarse %2")
                                   .arg(Money(flow, p.ValorMercado),
                                        Money(flow, p.PrecioAlOtorgarse));
                t.row({cat(Catalogo::TipoPercepcion, p.TipoPercepcion), p.Clave, p.Concepto,
                       Money(flow, p.ImporteGravado), Money(flow, p.ImporteExento)},
                      beneath);
            }
        }
        // The five perception totals share one row of five columns, drawn even when some of them
        // are empty.
        ValuesBox(flow, QString(),
                  {
                      {QStringLiteral("Total sueldos"), Money(flow, ps.TotalSueldos)},
                      {QStringLiteral("Total separación e indemnización"),
                       Money(flow, ps.TotalSeparacionIndemnizacion)},
                      {QStringLiteral("Total jubilación, pensión, retiro"),
                       Money(flow, ps.TotalJubilacionPensionRetiro)},
                      {QStringLiteral("Total gravado"), Money(flow, ps.TotalGravado)},
                      {QStringLiteral("Total exento"), Money(flow, ps.TotalExento)},
                  },
                  5);
        // The retirement and separation boxes each appear only when their node exists; both may
        // appear together.
        if (ps.JubilacionPensionRetiro) {
            const cfdi::JubilacionPensionRetiro& j = *ps.JubilacionPensionRetiro;
            ValuesBox(
                flow, QStringLiteral("Jubilación, pensión o retiro"),
                {
                    {QStringLiteral("Una exhibición"), Money(flow, j.TotalUnaExhibicion)},
                    {QStringLiteral("Parcialidad"), Money(flow, j.TotalParcialidad)},
                    {QStringLiteral("Monto diario"), Money(flow, j.MontoDiario)},
                    {QStringLiteral("Ingreso acumulable"), Money(flow, j.IngresoAcumulable)},
                    {QStringLiteral("Ingreso no acumulable"), Money(flow, j.IngresoNoAcumulable)},
                },
                5, Qt::white);
        }
        if (ps.SeparacionIndemnizacion) {
            const cfdi::SeparacionIndemnizacion& s = *ps.SeparacionIndemnizacion;
            ValuesBox(
                flow, QStringLiteral("Separación o indemnización"),
                {
                    {QStringLiteral("Total pagado"), Money(flow, s.TotalPagado)},
                    {QStringLiteral("Años de servicio"), s.NumAniosServicio},
                    {QStringLiteral("Último sueldo mensual"), Money(flow, s.UltimoSueldoMensOrd)},
                    {QStringLiteral("Ingreso acumulable"), Money(flow, s.IngresoAcumulable)},
                    {QStringLiteral("Ingreso no acumulable"), Money(flow, s.IngresoNoAcumulable)},
                },
                5, Qt::white);
        }
    }
    // The deductions table is scoped like the perceptions table, so it ends before its two totals
    // are drawn.
    if (n.Deducciones) {
        {
            Table t(flow, {
                              {QStringLiteral("Deducción"), 0},
                              {QStringLiteral("Clave"), 900},
                              {QStringLiteral("Concepto"), 3500},
                              {QStringLiteral("Importe"), 1400, Qt::AlignRight},
                          });
            for (const cfdi::Deduccion& d : n.Deducciones->Deduccion)
                t.row({cat(Catalogo::TipoDeduccion, d.TipoDeduccion), d.Clave, d.Concepto,
                       Money(flow, d.Importe)});
        }
        ValuesBox(flow, QString(),
                  {
                      {QStringLiteral("Total otras deducciones"),
                       Money(flow, n.Deducciones->TotalOtrasDeducciones)},
                      {QStringLiteral("Total impuestos retenidos"),
                       Money(flow, n.Deducciones->TotalImpuestosRetenidos)},
                  },
                  2);
    }
    // Other payments have no totals box of their own; their sum appears only in the closing box as
    // Total otros pagos.
    if (!n.OtrosPagos.empty()) {
        Table t(flow, {
                          {QStringLiteral("Otro pago"), 0},
                          {QStringLiteral("Clave"), 900},
                          {QStringLiteral("Concepto"), 3500},
                          {QStringLiteral("Importe"), 1400, Qt::AlignRight},
                      });
        for (const cfdi::OtroPago& o : n.OtrosPagos) {
            QStringList beneath;
            // A payment may carry both the subsidy line and the balance-compensation line beneath
            // it, each controlled by its own flag.
            if (o.hasSubsidioAlEmpleo)
                beneath << QStringLiteral("Subsidio causado: ") + Money(flow, o.SubsidioCausado);
            if (o.hasCompensacionSaldosAFavor)
                beneath << QStringLiteral("Compensación de saldos a favor: saldo %1 · año %2 · "
                                          "remanente %3")
                               .arg(Money(flow, o.SaldoAFavor), Marked(o.Anio),
                                    Money(flow, o.RemanenteSalFav));
            t.row({cat(Catalogo::TipoOtroPago, o.TipoOtroPago), o.Clave, o.Concepto,
                   Money(flow, o.Importe)},
                  beneath);
        }
    }
    // DiasIncapacidad is printed as written, not reformatted through PlainNumber.
    if (!n.Incapacidades.empty()) {
        Table t(flow, {
                          {QStringLiteral("Incapacidad"), 0},
                          {QStringLiteral("Días"), 1500, Qt::AlignRight},
                          {QStringLiteral("Importe"), 1500, Qt::AlignRight},
                      });
        for (const cfdi::Incapacidad& i : n.Incapacidades)
            t.row({cat(Catalogo::TipoIncapacidad, i.TipoIncapacidad), i.DiasIncapacidad,
                   Money(flow, i.ImporteMonetario)});
    }
    // The net amount shown is the comprobante's Total, not a figure computed from the three
    // payroll totals next to it.
    ValuesBox(flow, QString(),
              {
                  {QStringLiteral("Total percepciones"), Money(flow, n.TotalPercepciones)},
                  {QStringLiteral("Total deducciones"), Money(flow, n.TotalDeducciones)},
                  {QStringLiteral("Total otros pagos"), Money(flow, n.TotalOtrosPagos)},
                  {QStringLiteral("Neto a pagar"), Money(flow, c.Total)},
              },
              4);
}

} // namespace velkaro::composer
