#include "cfdi/complementos.h"

#include "cfdi/xmlnames.h"

#include <array>

namespace velkaro::cfdi {

namespace {

// Reads each child element of that namespace and local name into a new entry of out.
template <class R, class Read>
void readEach(const XmlNode& parent, const QString& uri, QStringView local, std::vector<R>& out,
              Read&& read) {
    ForEachElement(parent, [&](const XmlNode& child) {
        if (Is(child, uri, local))
            out.push_back(read(child));
    });
}

template <class R> R readRecord(const XmlNode& element) {
    R r;
    ReadFields(element, r);
    return r;
}

DoctoRelacionado readDocto(const XmlNode& element, const QString& uri) {
    DoctoRelacionado d;
    ReadFields(element, d);
    if (const XmlNode* imp = FirstChild(element, uri, u"ImpuestosDR"))
        ReadLineasImpuesto(*imp, uri, QStringLiteral("DR"), LineaImpuesto::FieldsDR,
                           d.RetencionesDR, d.TrasladosDR);
    return d;
}

Pago readPago(const XmlNode& element, const QString& uri) {
    Pago p;
    ReadFields(element, p);
    readEach(element, uri, u"DoctoRelacionado", p.DoctosRelacionados,
             [&](const XmlNode& e) { return readDocto(e, uri); });
    if (const XmlNode* imp = FirstChild(element, uri, u"ImpuestosP")) {
        ReadLineasImpuesto(*imp, uri, QStringLiteral("P"), LineaImpuesto::FieldsP, p.RetencionesP,
                           p.TrasladosP);
    }
    // Pagos 1.0: Impuestos with totals and plain Retencion/Traslado lines.
    ForEachElement(element, [&](const XmlNode& imp) {
        if (!Is(imp, uri, u"Impuestos"))
            return;
        p.TotalImpuestosRetenidos = Decimal::parse(Attr(imp, u"TotalImpuestosRetenidos"));
        p.TotalImpuestosTrasladados = Decimal::parse(Attr(imp, u"TotalImpuestosTrasladados"));
        ReadLineasImpuesto(imp, uri, QString(), LineaImpuesto::Fields, p.RetencionesP,
                           p.TrasladosP);
    });
    return p;
}

Percepcion readPercepcion(const XmlNode& element, const QString& uri) {
    Percepcion p;
    ReadFields(element, p);
    if (const XmlNode* a = FirstChild(element, uri, u"AccionesOTitulos")) {
        p.hasAccionesOTitulos = true;
        ReadFields(*a, p, Percepcion::AccionesOTitulosFields);
    }
    readEach(element, uri, u"HorasExtra", p.HorasExtra, readRecord<HoraExtra>);
    return p;
}

OtroPago readOtroPago(const XmlNode& element, const QString& uri) {
    OtroPago o;
    ReadFields(element, o);
    if (const XmlNode* s = FirstChild(element, uri, u"SubsidioAlEmpleo")) {
        o.hasSubsidioAlEmpleo = true;
        ReadFields(*s, o, OtroPago::SubsidioAlEmpleoFields);
    }
    if (const XmlNode* c = FirstChild(element, uri, u"CompensacionSaldosAFavor")) {
        o.hasCompensacionSaldosAFavor = true;
        ReadFields(*c, o, OtroPago::CompensacionSaldosAFavorFields);
    }
    return o;
}

} // namespace

TimbreFiscalDigital ReadTimbre(const XmlNode& element) {
    TimbreFiscalDigital t;
    ReadFields(element, t, TimbreFiscalDigital::Fields10);
    ReadFields(element, t);
    t.hasLeyenda = FindAttribute(element, u"Leyenda") != nullptr;
    return t;
}

Pagos ReadPagos(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    Pagos p;
    ReadFields(element, p);
    if (const XmlNode* t = FirstChild(element, uri, u"Totales"))
        p.Totales = readRecord<PagosTotales>(*t);
    readEach(element, uri, u"Pago", p.Pago, [&](const XmlNode& e) { return readPago(e, uri); });
    return p;
}

Nomina ReadNomina(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    Nomina n;
    ReadFields(element, n);
    if (const XmlNode* e = FirstChild(element, uri, u"Emisor")) {
        n.Emisor = readRecord<NominaEmisor>(*e);
        if (const XmlNode* s = FirstChild(*e, uri, u"EntidadSNCF")) {
            n.Emisor->hasEntidadSNCF = true;
            ReadFields(*s, *n.Emisor, NominaEmisor::EntidadSNCFFields);
        }
    }
    if (const XmlNode* r = FirstChild(element, uri, u"Receptor")) {
        ReadFields(*r, n.Receptor);
        readEach(*r, uri, u"SubContratacion", n.Receptor.SubContrataciones,
                 readRecord<SubContratacion>);
    }
    if (const XmlNode* p = FirstChild(element, uri, u"Percepciones")) {
        auto& ps = n.Percepciones.emplace();
        ReadFields(*p, ps);
        readEach(*p, uri, u"Percepcion", ps.Percepcion,
                 [&](const XmlNode& e) { return readPercepcion(e, uri); });
        if (const XmlNode* j = FirstChild(*p, uri, u"JubilacionPensionRetiro"))
            ps.JubilacionPensionRetiro = readRecord<JubilacionPensionRetiro>(*j);
        if (const XmlNode* s = FirstChild(*p, uri, u"SeparacionIndemnizacion"))
            ps.SeparacionIndemnizacion = readRecord<SeparacionIndemnizacion>(*s);
    }
    if (const XmlNode* d = FirstChild(element, uri, u"Deducciones")) {
        auto& ds = n.Deducciones.emplace();
        ReadFields(*d, ds);
        readEach(*d, uri, u"Deduccion", ds.Deduccion, readRecord<Deduccion>);
    }
    if (const XmlNode* o = FirstChild(element, uri, u"OtrosPagos"))
        readEach(*o, uri, u"OtroPago", n.OtrosPagos,
                 [&](const XmlNode& e) { return readOtroPago(e, uri); });
    if (const XmlNode* i = FirstChild(element, uri, u"Incapacidades"))
        readEach(*i, uri, u"Incapacidad", n.Incapacidades, readRecord<Incapacidad>);
    return n;
}

ImpuestosLocales ReadImpuestosLocales(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    ImpuestosLocales l;
    ReadFields(element, l);
    ForEachElement(element, [&](const XmlNode& child) {
        ImpuestoLocal i;
        if (Is(child, uri, u"RetencionesLocales")) {
            ReadFields(child, i, ImpuestoLocal::RetencionFields);
            l.RetencionesLocales.push_back(i);
        } else if (Is(child, uri, u"TrasladosLocales")) {
            ReadFields(child, i, ImpuestoLocal::TrasladoFields);
            l.TrasladosLocales.push_back(i);
        }
    });
    return l;
}

Complemento ReadComplemento(const XmlNode& element) {
    // The complements read into a model of their own, by namespace and element name.
    struct Known {
        const QString* uri;
        QStringView local;
        Complemento (*read)(const XmlNode&);
    };
    static const std::array<Known, 5> known{{
        {&ns::Tfd, u"TimbreFiscalDigital",
         [](const XmlNode& e) -> Complemento { return ReadTimbre(e); }},
        {&ns::Pagos10, u"Pagos", [](const XmlNode& e) -> Complemento { return ReadPagos(e); }},
        {&ns::Pagos20, u"Pagos", [](const XmlNode& e) -> Complemento { return ReadPagos(e); }},
        {&ns::Nomina12, u"Nomina", [](const XmlNode& e) -> Complemento { return ReadNomina(e); }},
        {&ns::ImpLocal, u"ImpuestosLocales",
         [](const XmlNode& e) -> Complemento { return ReadImpuestosLocales(e); }},
    }};
    for (const Known& k : known)
        if (Is(element, *k.uri, k.local))
            return k.read(element);
    return ReadNodo(element);
}

} // namespace velkaro::cfdi
