/*
 * Reads the payment complement, in either its 1.0 or its 2.0 form, into the Pagos value and writes
 * it as JSON. One reader serves both versions: each Pago looks for the 2.0 ImpuestosP child and
 * for 1.0 Impuestos children, and pours their tax lines into the same RetencionesP and TrasladosP
 * vectors. DoctoRelacionado keeps its own DR lines. The writer picks the line table and key names
 * from the Pagos Version, so stored lines come back out under that version's names.
 */
#include "cfdi/complementos/pagos.h"

#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

using C = Catalogo;

// One table serves both versions, mixing the 1.0 attributes (TipoCambioDR, MetodoDePagoDR) with
// the 2.0 ones (EquivalenciaDR, ObjetoImpDR).
const std::vector<Field<DoctoRelacionado>> DoctoRelacionado::Fields{
    {u"IdDocumento", &DoctoRelacionado::IdDocumento},
    {u"Serie", &DoctoRelacionado::Serie},
    {u"Folio", &DoctoRelacionado::Folio},
    {u"MonedaDR", &DoctoRelacionado::MonedaDR, C::Moneda},
    {u"EquivalenciaDR", &DoctoRelacionado::EquivalenciaDR},
    {u"TipoCambioDR", &DoctoRelacionado::TipoCambioDR},
    {u"MetodoDePagoDR", &DoctoRelacionado::MetodoDePagoDR, C::MetodoPago},
    {u"NumParcialidad", &DoctoRelacionado::NumParcialidad},
    {u"ImpSaldoAnt", &DoctoRelacionado::ImpSaldoAnt},
    {u"ImpPagado", &DoctoRelacionado::ImpPagado},
    {u"ImpSaldoInsoluto", &DoctoRelacionado::ImpSaldoInsoluto},
    {u"ObjetoImpDR", &DoctoRelacionado::ObjetoImpDR, C::ObjetoImp},
};

const std::vector<Field<Pago>> Pago::Fields{
    {u"FechaPago", &Pago::FechaPago},
    {u"FormaDePagoP", &Pago::FormaDePagoP, C::FormaPago},
    {u"MonedaP", &Pago::MonedaP, C::Moneda},
    {u"TipoCambioP", &Pago::TipoCambioP},
    {u"Monto", &Pago::Monto},
    {u"NumOperacion", &Pago::NumOperacion},
    {u"RfcEmisorCtaOrd", &Pago::RfcEmisorCtaOrd},
    {u"NomBancoOrdExt", &Pago::NomBancoOrdExt},
    {u"CtaOrdenante", &Pago::CtaOrdenante},
    {u"RfcEmisorCtaBen", &Pago::RfcEmisorCtaBen},
    {u"CtaBeneficiario", &Pago::CtaBeneficiario},
    {u"TipoCadPago", &Pago::TipoCadPago, C::TipoCadenaPago},
    {u"CertPago", &Pago::CertPago},
    {u"CadPago", &Pago::CadPago},
    {u"SelloPago", &Pago::SelloPago},
};

const std::vector<Field<PagosTotales>> PagosTotales::Fields{
    {u"TotalRetencionesIVA", &PagosTotales::TotalRetencionesIVA},
    {u"TotalRetencionesISR", &PagosTotales::TotalRetencionesISR},
    {u"TotalRetencionesIEPS", &PagosTotales::TotalRetencionesIEPS},
    {u"TotalTrasladosBaseIVA16", &PagosTotales::TotalTrasladosBaseIVA16},
    {u"TotalTrasladosImpuestoIVA16", &PagosTotales::TotalTrasladosImpuestoIVA16},
    {u"TotalTrasladosBaseIVA8", &PagosTotales::TotalTrasladosBaseIVA8},
    {u"TotalTrasladosImpuestoIVA8", &PagosTotales::TotalTrasladosImpuestoIVA8},
    {u"TotalTrasladosBaseIVA0", &PagosTotales::TotalTrasladosBaseIVA0},
    {u"TotalTrasladosImpuestoIVA0", &PagosTotales::TotalTrasladosImpuestoIVA0},
    {u"TotalTrasladosBaseIVAExento", &PagosTotales::TotalTrasladosBaseIVAExento},
    {u"MontoTotalPagos", &PagosTotales::MontoTotalPagos},
};

const std::vector<Field<Pagos>> Pagos::Fields{
    {u"Version", &Pagos::Version},
};

namespace {

// Reads one DoctoRelacionado: its attributes, then the withheld and transferred lines of its first
// ImpuestosDR child, using the DR suffix and the DR field table.
DoctoRelacionado readDocto(const XmlNode& element, const QString& uri) {
    DoctoRelacionado d;
    ReadFields(element, d);
    if (const XmlNode* imp = FirstChild(element, uri, u"ImpuestosDR"))
        ReadLineasImpuesto(*imp, uri, QStringLiteral("DR"), LineaImpuesto::FieldsDR,
                           d.RetencionesDR, d.TrasladosDR);
    return d;
}

// Reads one Pago and its related documents. Both tax forms are tried because nothing here checks
// the version, and both write into the same two vectors.
Pago readPago(const XmlNode& element, const QString& uri) {
    Pago p;
    ReadFields(element, p);
    ReadEach(element, uri, u"DoctoRelacionado", p.DoctosRelacionados,
             [&](const XmlNode& e) { return readDocto(e, uri); });
    if (const XmlNode* imp = FirstChild(element, uri, u"ImpuestosP")) {
        ReadLineasImpuesto(*imp, uri, QStringLiteral("P"), LineaImpuesto::FieldsP, p.RetencionesP,
                           p.TrasladosP);
    }
    // Pagos 1.0: Impuestos with totals and plain Retencion/Traslado lines.
    ForEachElement(element, [&](const XmlNode& imp) {
        // Every child named Impuestos is visited, not just the first. If there are several, the
        // totals of the last one remain, because each visit assigns them again.
        if (!Is(imp, uri, u"Impuestos"))
            return;
        // These totals exist only on the 1.0 Impuestos element, so they are read here rather than
        // through Pago::Fields.
        p.TotalImpuestosRetenidos = Decimal::parse(Attr(imp, u"TotalImpuestosRetenidos"));
        p.TotalImpuestosTrasladados = Decimal::parse(Attr(imp, u"TotalImpuestosTrasladados"));
        // An empty suffix goes with the plain Fields table, just as the 2.0 call pairs the P
        // suffix with FieldsP.
        ReadLineasImpuesto(imp, uri, QString(), LineaImpuesto::Fields, p.RetencionesP,
                           p.TrasladosP);
    });
    return p;
}

} // namespace

// Reads the root Version, the Totales child if present, and then every Pago child. All lookups
// reuse the root's namespace, which is how one function covers both pago10 and pago20.
Pagos ReadPagos(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    Pagos p;
    ReadFields(element, p);
    if (const XmlNode* t = FirstChild(element, uri, u"Totales"))
        p.Totales = ReadRecord<PagosTotales>(*t);
    ReadEach(element, uri, u"Pago", p.Pago, [&](const XmlNode& e) { return readPago(e, uri); });
    return p;
}

void WriteJson(ModelJson& m, const Pagos& p) {
    JsonWriter& w = m.json();
    m.fields(p);
    if (p.Totales)
        m.object(u"Totales", *p.Totales);
    m.array(u"Pago", p.Pago, [&](const Pago& pago) {
        w.beginObject();
        m.fields(pago);
        // The 1.0 totals are not in Pago::Fields, so they are written by hand. Each becomes a JSON
        // number taken from the decimal's own text rather than from a floating-point value.
        if (pago.TotalImpuestosRetenidos) {
            w.key(u"TotalImpuestosRetenidos");
            w.number(QByteArray::fromStdString(pago.TotalImpuestosRetenidos->toStdString()));
        }
        if (pago.TotalImpuestosTrasladados) {
            w.key(u"TotalImpuestosTrasladados");
            w.number(QByteArray::fromStdString(pago.TotalImpuestosTrasladados->toStdString()));
        }
        // Only a Version of exactly "2.0" selects FieldsP and the keys RetencionesP and
        // TrasladosP. Any other value, such as "1.0" or an empty one, gets Fields with the keys
        // Retenciones and Traslados.
        const bool v2 = p.Version == u"2.0";
        const auto& table = v2 ? LineaImpuesto::FieldsP : LineaImpuesto::Fields;
        m.lineas(v2 ? u"RetencionesP" : u"Retenciones", pago.RetencionesP, table);
        m.lineas(v2 ? u"TrasladosP" : u"Traslados", pago.TrasladosP, table);
        m.array(u"DoctoRelacionado", pago.DoctosRelacionados, [&](const DoctoRelacionado& d) {
            w.beginObject();
            m.fields(d);
            // Document-level lines always use the DR table and keys, whatever the version.
            m.lineas(u"RetencionesDR", d.RetencionesDR, LineaImpuesto::FieldsDR);
            m.lineas(u"TrasladosDR", d.TrasladosDR, LineaImpuesto::FieldsDR);
            w.endObject();
        });
        w.endObject();
    });
}

} // namespace velkaro::cfdi
