// The printed representation of a CFDI de Retenciones e información de pagos (1.0 and 2.0): the
// issuer and the constancia's key, the receptor, the period, the totals and each withheld tax,
// the related CFDI, the complements (Dividendos, Intereses, Enajenación de acciones, Pagos a
// extranjeros and Plataformas tecnológicas in sections of their own, any other as a listing),
// and the stamp block with the constancia's own two-dimensional code.
#include "cfdi/retenciones.h"
#include "cfdi/timbre.h"
#include "compose/complementos.h"
#include "compose/composer.h"
#include "compose/composersections.h"
#include "compose/pagetext.h"

#include <QHash>

namespace velkaro {

namespace composer {

namespace {

using cfdi::Retenciones;
namespace tablas = cfdi::tablas;

// Looks code up in the catalogue table named by tabla; the name is a Latin-1 C string, viewed in
// place rather than converted.
QString described(const char* tabla, const QString& code) {
    return cfdi::TablaTexto(QLatin1StringView(tabla), code);
}

// Version 1.0 takes the tax name from the Retenciones table of tax types; any other version takes
// it from the CFDI 4.0 Impuesto catalogue, so the same code can read differently between 1.0 and
// 2.0 documents.
QString impuesto(const Retenciones& r, const QString& code) {
    if (r.v10())
        return described(tablas::TiposImpuesto, code);
    return cfdi::CatalogoTexto(Catalogo::Impuesto, cfdi::CatalogoVersion::V40, code);
}

// "01 - Enero a 12 - Diciembre de 2024": 1.0 writes the months as numbers ("1"…"12").
QString periodo(const Retenciones& r) {
    // A month that parses as a number from 1 to 12 is padded to two digits before the lookup, so
    // 1.0's "3" and 2.0's "03" both find the description stored under "03". Anything else, such as
    // "13" or an empty value, is looked up as written. When the table has no description for it,
    // the month is shown as it came.
    const auto mes = [](const QString& m) {
        bool ok = false;
        const int n = m.toInt(&ok);
        const QString code =
            ok && n >= 1 && n <= 12 ? QString::number(n).rightJustified(2, u'0') : m;
        const QString d = cfdi::TablaDescripcion(QLatin1StringView(tablas::Periodos), code);
        return d.isEmpty() ? m : d;
    };
    const cfdi::RetencionPeriodo& p = r.Periodo;
    QString text = mes(p.MesIni);
    // The range appears only when the two month strings differ; equal strings give a single month.
    if (p.MesFin != p.MesIni)
        text += QStringLiteral(" a ") + mes(p.MesFin);
    // The year is appended only when the document carries one; without it the text ends at the
    // month or range.
    if (!p.Ejercicio.isEmpty())
        text += QStringLiteral(" de ") + p.Ejercicio;
    return text;
}

// The left column comes from HeadBoxes, which also returns the height of the boxes. The right
// column is drawn beside them, 100 twips past HeadSplitX, through the local by, which never moves
// the flow's cursor. Its content therefore has to fit within the height of the boxes.
void header(Flow& flow, const Retenciones& r) {
    const double top = flow.y();
    const double boxHeight =
        HeadBoxes(flow, QStringLiteral("EMISOR (RETENEDOR)"), r.Emisor.NomDenRazSocE,
                  {
                      {QStringLiteral("RFC:"), r.Emisor.RfcE},
                      {QStringLiteral("CURP:"), r.Emisor.CurpE},
                      {QStringLiteral("Régimen:"),
                       cfdi::CatalogoTexto(Catalogo::RegimenFiscal, cfdi::CatalogoVersion::V40,
                                           r.Emisor.RegimenFiscalE)},
                      {QStringLiteral("Lugar de expedición:"), r.LugarExpRetenc},
                  });
    const double bx = HeadSplitX + 100;
    flow.band(bx, top, flow.right() - bx, QStringLiteral("RETENCIONES · CFDI ") + r.Version, 9);
    // The right column starts below the 9-point bold band, using that band's line height plus a
    // 140-twip gap.
    double by = top + flow.lineHeight(Style{9, true}) + 140;
    flow.textCentre(bx, flow.right(), by, QStringLiteral("Folio interno"), CaptionStyle);
    by += flow.lineHeight(CaptionStyle);
    const Style folio{13, true, look::Folio};
    // The folio in 13-point bold can be long, so it wraps to the column width less 200 twips, and
    // each line is centred in the column.
    for (const QString& line : flow.wrap(r.FolioInt, flow.right() - bx - 200, folio)) {
        flow.textCentre(bx, flow.right(), by, line, folio);
        by += flow.lineHeight(folio);
    }
    by += 60;
    flow.textCentre(bx, flow.right(), by, QStringLiteral("Fecha y hora de expedición"),
                    CaptionStyle);
    by += flow.lineHeight(CaptionStyle);
    flow.textCentre(bx, flow.right(), by, r.FechaExp, Value);
    by += flow.lineHeight(Value) + 60;
    // Only a stamped document has a certification date; unstamped, the column ends with the issue
    // date.
    if (const cfdi::TimbreFiscalDigital* t = r.timbre()) {
        flow.textCentre(bx, flow.right(), by, QStringLiteral("Fecha y hora de certificación"),
                        CaptionStyle);
        by += flow.lineHeight(CaptionStyle);
        flow.textCentre(bx, flow.right(), by, t->FechaTimbrado, Value);
    }
    // The cursor is placed 130 twips below the left boxes whatever the right column used, and the
    // rest of the page continues from there.
    flow.setY(top + boxHeight + 130);
}

// The RFC is always listed. The internal folio is listed only when present, and the UUID only when
// the document is stamped. ComposeRetenciones calls this after the first page's header and before
// any section that may open a new page.
void runningHeader(Flow& flow, const Retenciones& r) {
    QStringList ids{QStringLiteral("RFC ") + r.Emisor.RfcE};
    if (!r.FolioInt.isEmpty())
        ids << QStringLiteral("Folio interno ") + r.FolioInt;
    if (const cfdi::TimbreFiscalDigital* t = r.timbre())
        ids << QStringLiteral("UUID ") + t->UUID;
    RunningHeader(flow, r.Emisor.NomDenRazSocE, ids);
}

void receptorAndPeriod(Flow& flow, const Retenciones& r) {
    const cfdi::RetencionReceptor& x = r.Receptor;
    // Nationality comes first. The national and foreign receptor fields are each appended when
    // that part is present, and both sets appear if the document has both.
    std::vector<CaptionedValue> campos{{QStringLiteral("Nacionalidad"), x.NacionalidadR}};
    if (x.Nacional) {
        campos.insert(campos.end(),
                      {
                          {QStringLiteral("Nombre"), x.Nacional->NomDenRazSocR},
                          {QStringLiteral("RFC"), x.Nacional->RfcR},
                          {QStringLiteral("CURP"), x.Nacional->CurpR},
                          {QStringLiteral("Domicilio fiscal (C.P.)"), x.Nacional->DomicilioFiscalR},
                      });
    }
    if (x.Extranjero) {
        campos.insert(campos.end(), {
                                        {QStringLiteral("Nombre"), x.Extranjero->NomDenRazSocR},
                                        {QStringLiteral("Núm. de registro de identidad fiscal"),
                                         x.Extranjero->NumRegIdTribR},
                                    });
    }
    // The first box carries the receptor's fields. The second box has an empty title and holds the
    // withholding key, its description and the period.
    ValuesBox(flow, QStringLiteral("RECEPTOR"), campos, 3, Qt::white);
    ValuesBox(
        flow, QString(),
        {
            {QStringLiteral("Clave de retención"), described(tablas::ClavesRetencion, r.CveRetenc)},
            {QStringLiteral("Descripción de la retención"), r.DescRetenc},
            {QStringLiteral("Periodo"), periodo(r)},
        },
        3);
    // One box is drawn for each related CFDI, in document order; there are none when the list is
    // empty.
    for (const cfdi::RetencionRelacionado& rel : r.CfdiRetenRelacionados)
        ValuesBox(flow, QStringLiteral("CFDI RELACIONADO"),
                  {
                      {QStringLiteral("Tipo de relación"), rel.TipoRelacion},
                      {QStringLiteral("Folio fiscal (UUID)"), rel.UUID},
                  },
                  2, Qt::white);
}

// The table of withheld taxes is drawn only when the document lists at least one; the TOTALES box
// below is drawn in every case.
void totales(Flow& flow, const Retenciones& r) {
    const cfdi::RetencionTotales& t = r.Totales;
    if (!t.ImpRetenidos.empty()) {
        ComplementTitle(flow, QStringLiteral("IMPUESTOS RETENIDOS"));
        Table table(flow, {
                              {QStringLiteral("Impuesto"), 0},
                              {QStringLiteral("Tipo de pago"), 3600},
                              {QStringLiteral("Base"), 1700, Qt::AlignRight},
                              {QStringLiteral("Monto retenido"), 1700, Qt::AlignRight},
                          });
        // In 1.0 the payment type is shown as its raw code, and in later versions it is described
        // from TiposPagoRetencion. Base and amount go through Money for the flow's locale.
        for (const cfdi::ImpRetenido& i : t.ImpRetenidos)
            table.row(
                {impuesto(r, i.ImpuestoRet),
                 r.v10() ? i.TipoPagoRet : described(tablas::TiposPagoRetencion, i.TipoPagoRet),
                 Money(flow, i.BaseRet), Money(flow, i.MontoRet)});
    }
    // All six totals are listed every time, including those a document may leave out, so the box
    // always has the same layout.
    ValuesBox(flow, QStringLiteral("TOTALES"),
              {
                  {QStringLiteral("Monto total de la operación"), Money(flow, t.MontoTotOperacion)},
                  {QStringLiteral("Monto total gravado"), Money(flow, t.MontoTotGrav)},
                  {QStringLiteral("Monto total exento"), Money(flow, t.MontoTotExent)},
                  {QStringLiteral("Monto total retenido"), Money(flow, t.MontoTotRet)},
                  {QStringLiteral("Utilidad bimestral"), Money(flow, t.UtilidadBimestral)},
                  {QStringLiteral("ISR correspondiente"), Money(flow, t.ISRCorrespondiente)},
              },
              4);
}

// The complements with a section of their own: what each attribute is called on the page and,
// for a code, the table that describes it; an amount is shown as money.
enum class Kind { Text, Money, Table };
// How one attribute or element of a known complement is shown. Text values are shown as written.
// Money values are parsed and formatted. Table values are looked up in tabla, which only
// Kind::Table entries set.
struct Caption {
    const char16_t* caption;
    Kind kind = Kind::Text;
    const char* tabla = nullptr;
};
// namespaceTail is compared with the whole remainder of the complement's namespace. Captions are
// looked up per section, so the same local name can carry a different caption in another
// complement.
struct Section {
    const char* namespaceTail; // the complement's namespace after .../retencionpago/1/
    const char16_t* title;
    QHash<QString, Caption> captions; // attribute or element local name → caption
};

// The table is built once, on the first call, as a function-local static, and every later call
// returns the same vector. sectionOf returns pointers into it, and those stay valid for the rest
// of the program.
const std::vector<Section>& sections() {
    static const std::vector<Section> all{
        {"dividendos",
         u"DIVIDENDOS",
         {
             {QStringLiteral("DividOUtil"), {u"Dividendo o utilidad distribuida"}},
             {QStringLiteral("CveTipDivOUtil"),
              {u"Tipo de dividendo o utilidad", Kind::Table, tablas::TiposDividendo}},
             {QStringLiteral("MontISRAcredRetMexico"),
              {u"ISR acreditable retenido en México", Kind::Money}},
             {QStringLiteral("MontISRAcredRetExtranjero"),
              {u"ISR acreditable retenido en el extranjero", Kind::Money}},
             {QStringLiteral("MontRetExtDivExt"),
              {u"Retención en el extranjero sobre dividendos del extranjero", Kind::Money}},
             {QStringLiteral("TipoSocDistrDiv"), {u"Tipo de sociedad que distribuye"}},
             {QStringLiteral("MontISRAcredNal"), {u"ISR acreditable nacional", Kind::Money}},
             {QStringLiteral("MontDivAcumNal"), {u"Dividendo acumulable nacional", Kind::Money}},
             {QStringLiteral("MontDivAcumExt"), {u"Dividendo acumulable extranjero", Kind::Money}},
             {QStringLiteral("Remanente"), {u"Remanente"}},
             {QStringLiteral("ProporcionRem"), {u"Proporción del remanente"}},
         }},
        {"intereses",
         u"INTERESES",
         {
             {QStringLiteral("SistFinanciero"), {u"Proviene del sistema financiero"}},
             {QStringLiteral("RetiroAORESRetInt"), {u"Retiro de AORE con retención de intereses"}},
             {QStringLiteral("OperFinancDerivad"), {u"Operaciones financieras derivadas"}},
             {QStringLiteral("MontIntNominal"), {u"Interés nominal", Kind::Money}},
             {QStringLiteral("MontIntReal"), {u"Interés real", Kind::Money}},
             {QStringLiteral("Perdida"), {u"Pérdida", Kind::Money}},
         }},
        {"enajenaciondeacciones",
         u"ENAJENACIÓN DE ACCIONES",
         {
             {QStringLiteral("ContratoIntermediacion"), {u"Contrato de intermediación"}},
             {QStringLiteral("Ganancia"), {u"Ganancia", Kind::Money}},
             {QStringLiteral("Perdida"), {u"Pérdida", Kind::Money}},
         }},
        {"pagosaextranjeros",
         u"PAGOS A EXTRANJEROS",
         {
             {QStringLiteral("EsBenefEfectDelCobro"),
              {u"El beneficiario es el beneficiario efectivo del cobro"}},
             {QStringLiteral("NoBeneficiario"), {u"No beneficiario"}},
             {QStringLiteral("Beneficiario"), {u"Beneficiario"}},
             {QStringLiteral("PaisDeResidParaEfecFisc"),
              {u"País de residencia para efectos fiscales", Kind::Table, tablas::Paises}},
             {QStringLiteral("ConceptoPago"),
              {u"Concepto del pago", Kind::Table, tablas::TiposContribuyente}},
             {QStringLiteral("DescripcionConcepto"), {u"Descripción del concepto"}},
             {QStringLiteral("RFC"), {u"RFC"}},
             {QStringLiteral("CURP"), {u"CURP"}},
             {QStringLiteral("NomDenRazSocB"), {u"Nombre, denominación o razón social"}},
         }},
        {"PlataformasTecnologicas10",
         u"SERVICIOS MEDIANTE PLATAFORMAS TECNOLÓGICAS",
         {
             {QStringLiteral("Periodicidad"),
              {u"Periodicidad", Kind::Table, tablas::Periodicidades}},
             {QStringLiteral("NumServ"), {u"Número de servicios"}},
             {QStringLiteral("MonTotServSIVA"), {u"Total de servicios sin IVA", Kind::Money}},
             {QStringLiteral("TotalIVATrasladado"), {u"IVA trasladado", Kind::Money}},
             {QStringLiteral("TotalIVARetenido"), {u"IVA retenido", Kind::Money}},
             {QStringLiteral("TotalISRRetenido"), {u"ISR retenido", Kind::Money}},
             {QStringLiteral("DifIVAEntregadoPrestServ"),
              {u"Diferencia de IVA entregada al prestador", Kind::Money}},
             {QStringLiteral("MonTotalporUsoPlataforma"),
              {u"Total por uso de la plataforma", Kind::Money}},
             {QStringLiteral("MonTotalContribucionGubernamental"),
              {u"Total de contribuciones gubernamentales", Kind::Money}},
             {QStringLiteral("Servicios"), {u"Servicios"}},
             {QStringLiteral("DetallesDelServicio"), {u"Servicio"}},
             {QStringLiteral("FormaPagoServ"), {u"Forma de pago"}},
             {QStringLiteral("TipoDeServ"), {u"Tipo de servicio"}},
             {QStringLiteral("SubTipServ"), {u"Subtipo de servicio"}},
             {QStringLiteral("RFCTerceroAutorizado"), {u"RFC del tercero autorizado"}},
             {QStringLiteral("FechaServ"), {u"Fecha del servicio"}},
             {QStringLiteral("PrecioServSinIVA"), {u"Precio sin IVA", Kind::Money}},
             {QStringLiteral("ImpuestosTrasladadosdelServicio"), {u"Impuesto trasladado"}},
             {QStringLiteral("ContribucionGubernamental"), {u"Contribución gubernamental"}},
             {QStringLiteral("ImpContrib"), {u"Importe de la contribución", Kind::Money}},
             {QStringLiteral("EntidadDondePagaLaContribucion"),
              {u"Entidad federativa", Kind::Table, tablas::EntidadesFederativas}},
             {QStringLiteral("ComisionDelServicio"), {u"Comisión del servicio"}},
             {QStringLiteral("Porcentaje"), {u"Porcentaje"}},
             {QStringLiteral("Base"), {u"Base", Kind::Money}},
             {QStringLiteral("Impuesto"), {u"Impuesto"}},
             {QStringLiteral("TipoFactor"), {u"Tipo factor"}},
             {QStringLiteral("TasaCuota"), {u"Tasa o cuota"}},
             {QStringLiteral("Importe"), {u"Importe", Kind::Money}},
         }},
    };
    return all;
}

// The namespace must begin with the retencionpago/1/ base, and its remainder must equal a
// section's tail exactly. For example, ".../retencionpago/1/intereses" gives the INTERESES
// section. A different base, or a tail with anything more, gives null, and the complement is then
// shown as a generic listing.
const Section* sectionOf(const cfdi::Nodo& n) {
    static const QString base = QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1/");
    if (!n.namespaceUri.startsWith(base))
        return nullptr;
    const QStringView tail = QStringView(n.namespaceUri).mid(base.size());
    for (const Section& s : sections())
        if (tail == QLatin1StringView(s.namespaceTail))
            return &s;
    return nullptr;
}

// Without a caption the value is shown as written. A Money value that Decimal::parse rejects is
// also shown as written rather than dropped. A Table value is replaced by its description.
QString valueOf(const Flow& flow, const Caption* c, const QString& value) {
    if (!c)
        return value;
    switch (c->kind) {
    case Kind::Money:
        if (const auto amount = Decimal::parse(value))
            return Money(flow, amount);
        return value;
    case Kind::Table:
        return described(c->tabla, value);
    case Kind::Text:
        break;
    }
    return value;
}

// An element of a known complement: a box of its attributes under their captions, then each of
// its children the same way.
void seccion(Flow& flow, const Section& s, const cfdi::Nodo& n, const QString& title) {
    // Attributes are taken in the order n.attributes holds them. An attribute with no caption in
    // the section is shown under its own name.
    std::vector<CaptionedValue> campos;
    for (const auto& [name, value] : n.attributes) {
        // The version is left out of the box because complementos puts it in the title.
        // Schema-instance attributes are left out because they are not data.
        if (name == u"Version" || name.startsWith(QLatin1String("xsi:")))
            continue;
        const auto it = s.captions.constFind(name);
        const Caption* c = it == s.captions.cend() ? nullptr : &*it;
        campos.emplace_back(c ? QString::fromUtf16(c->caption) : name, valueOf(flow, c, value));
    }
    // An element's own text, trimmed, is shown as one more field named "Texto"; whitespace-only
    // text adds nothing.
    if (!n.text.trimmed().isEmpty())
        campos.emplace_back(QStringLiteral("Texto"), n.text.trimmed());
    // An element with fields gets a titled box. An element with no fields but with children gets
    // only its title as a heading. An element with neither draws nothing here.
    if (!campos.empty())
        ValuesBox(flow, title, campos, 3, Qt::white);
    else if (!title.isEmpty() && !n.children.empty()) {
        // Room for three heading lines is asked for, so that the heading does not sit alone at the
        // foot of a page with its children on the next.
        flow.ensure(flow.lineHeight(Heading) * 3);
        flow.text(Left, flow.y(), title, Heading);
        flow.advance(flow.lineHeight(Heading) + 40);
    }
    // Each child is drawn the same way, recursively, to the full depth of the tree. Its title is
    // the section's caption for the child's local name, or the local name itself, in upper case.
    // For example, DetallesDelServicio becomes "SERVICIO".
    for (const cfdi::Nodo& child : n.children) {
        const auto it = s.captions.constFind(child.localName());
        seccion(flow, s, child,
                (it == s.captions.cend() ? child.localName() : QString::fromUtf16(it->caption))
                    .toUpper());
    }
}

// Complements that are not a plain Nodo are skipped. Known namespaces get a titled section; any
// other complement, and then each addenda, is listed generically, in document order.
void complementos(Flow& flow, const Retenciones& r) {
    for (const cfdi::ComplementoRetencion& x : r.Complementos) {
        const auto* n = std::get_if<cfdi::Nodo>(&x);
        if (!n)
            continue; // the stamp has its block at the end
        if (const Section* s = sectionOf(*n)) {
            QString title = QString::fromUtf16(s->title);
            // The version is searched for among the attributes. A complement with version "1.0" in
            // the dividendos namespace is titled "DIVIDENDOS 1.0", and without a version the title
            // is just "DIVIDENDOS".
            const QString version = n->attributes.empty() ? QString() : [&] {
                for (const auto& [name, value] : n->attributes)
                    if (name == u"Version")
                        return value;
                return QString();
            }();
            if (!version.isEmpty())
                title += u' ' + version;
            ComplementTitle(flow, title);
            // An empty title is passed because ComplementTitle has just drawn it. The root's
            // attributes therefore form an untitled box, while its children get titles of their
            // own.
            seccion(flow, *s, *n, QString());
        } else {
            Listado(flow, QStringLiteral("Complemento: "), *n);
        }
    }
    for (const cfdi::Nodo& n : r.Addenda)
        Listado(flow, QStringLiteral("Addenda: "), n);
}

// An unstamped document shows only the issuer's certificate number and seal. A stamped one gets
// the stamp block, with the two-dimensional code built from the constancia and the list of stamp
// facts.
void timbre(Flow& flow, const Retenciones& r) {
    const cfdi::TimbreFiscalDigital* t = r.timbre();
    if (!t) {
        IssuerSeal(flow, r.NoCertificado, r.Sello);
        return;
    }
    StampBlock(flow, *t, cfdi::CodigoQrRetenciones(r),
               {
                   {QStringLiteral("Folio fiscal (UUID):"), t->UUID},
                   {QStringLiteral("No. de certificado del emisor:"), r.NoCertificado},
                   {QStringLiteral("No. de certificado del SAT:"), t->NoCertificadoSAT},
                   {QStringLiteral("Fecha y hora de expedición:"), r.FechaExp},
                   {QStringLiteral("Fecha y hora de certificación:"), t->FechaTimbrado},
                   {QStringLiteral("RFC del proveedor de certificación:"), t->RfcProvCertif},
                   {QStringLiteral("Leyenda:"), t->Leyenda},
               },
               r.Sello);
}

} // namespace

} // namespace composer

// The sections are drawn top to bottom on one flow. The header comes first, and the running header
// is set before anything that can open a second page.
Composition ComposeRetenciones(Documento& doc, const cfdi::Retenciones& r, const QLocale& locale,
                               const Look& look) {
    composer::Flow flow(doc, locale, look);
    Composition result;
    try {
        composer::header(flow, r);
        composer::runningHeader(flow, r);
        composer::receptorAndPeriod(flow, r);
        composer::totales(flow, r);
        composer::complementos(flow, r);
        composer::timbre(flow, r);
    } catch (const composer::PageLimitReached&) {
        result.stopped = true;
    }
    // finish runs whether or not the page limit was reached, so every page drawn gets its folio
    // and legend. The result's message becomes the notice under the last page's legend.
    flow.finish(QStringLiteral("Este documento es una representación impresa de un CFDI de "
                               "Retenciones e información de pagos"),
                result.message());
    // Without a stamp the pages are marked as a draft. This happens after finish, once all pages
    // exist.
    if (!r.timbre())
        composer::MarkAsDraft(flow);
    return result;
}

} // namespace velkaro
