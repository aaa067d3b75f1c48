/*
 * Reads a Retenciones constancia of either version into one model, and writes it out as JSON and
 * as the text of its verification code. Every struct has two field tables, and the root's Version
 * attribute picks one of them for the whole document. ReadRetenciones reads Version first, and
 * RetencionesToJson picks with the same v10() test, so the JSON uses the names the file was
 * written with. Each complement becomes either the stamp model or a kept Nodo. timbre() finds the
 * stamp among them, and both the code's text and the JSON's closing members are written only when
 * it is there.
 */
#include "cfdi/retenciones.h"

#include "cfdi/modeljson.h"
#include "cfdi/timbre.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

using C = Catalogo;

const std::vector<Field<RetencionRelacionado>> RetencionRelacionado::Fields{
    {u"TipoRelacion", &RetencionRelacionado::TipoRelacion},
    {u"UUID", &RetencionRelacionado::UUID},
};

const std::vector<Field<RetencionEmisor>> RetencionEmisor::Fields{
    {u"RfcE", &RetencionEmisor::RfcE},
    {u"NomDenRazSocE", &RetencionEmisor::NomDenRazSocE},
    {u"RegimenFiscalE", &RetencionEmisor::RegimenFiscalE, C::RegimenFiscal},
};
const std::vector<Field<RetencionEmisor>> RetencionEmisor::Fields10{
    {u"RFCEmisor", &RetencionEmisor::RfcE},
    {u"NomDenRazSocE", &RetencionEmisor::NomDenRazSocE},
    {u"CURPE", &RetencionEmisor::CurpE},
};

const std::vector<Field<RetencionNacional>> RetencionNacional::Fields{
    {u"RfcR", &RetencionNacional::RfcR},
    {u"NomDenRazSocR", &RetencionNacional::NomDenRazSocR},
    {u"CurpR", &RetencionNacional::CurpR},
    {u"DomicilioFiscalR", &RetencionNacional::DomicilioFiscalR},
};
const std::vector<Field<RetencionNacional>> RetencionNacional::Fields10{
    {u"RFCRecep", &RetencionNacional::RfcR},
    {u"NomDenRazSocR", &RetencionNacional::NomDenRazSocR},
    {u"CURPR", &RetencionNacional::CurpR},
};

const std::vector<Field<RetencionExtranjero>> RetencionExtranjero::Fields{
    {u"NumRegIdTribR", &RetencionExtranjero::NumRegIdTribR},
    {u"NomDenRazSocR", &RetencionExtranjero::NomDenRazSocR},
};
const std::vector<Field<RetencionExtranjero>> RetencionExtranjero::Fields10{
    {u"NumRegIdTrib", &RetencionExtranjero::NumRegIdTribR},
    {u"NomDenRazSocR", &RetencionExtranjero::NomDenRazSocR},
};

const std::vector<Field<RetencionReceptor>> RetencionReceptor::Fields{
    {u"NacionalidadR", &RetencionReceptor::NacionalidadR},
};
const std::vector<Field<RetencionReceptor>> RetencionReceptor::Fields10{
    {u"Nacionalidad", &RetencionReceptor::NacionalidadR},
};

const std::vector<Field<RetencionPeriodo>> RetencionPeriodo::Fields{
    {u"MesIni", &RetencionPeriodo::MesIni, std::nullopt, tablas::Periodos},
    {u"MesFin", &RetencionPeriodo::MesFin, std::nullopt, tablas::Periodos},
    {u"Ejercicio", &RetencionPeriodo::Ejercicio},
};
// 1.0 writes the months as numbers without a leading zero ("1" to "12"): left undescribed.
const std::vector<Field<RetencionPeriodo>> RetencionPeriodo::Fields10{
    {u"MesIni", &RetencionPeriodo::MesIni},
    {u"MesFin", &RetencionPeriodo::MesFin},
    {u"Ejerc", &RetencionPeriodo::Ejercicio},
};

const std::vector<Field<ImpRetenido>> ImpRetenido::Fields{
    {u"BaseRet", &ImpRetenido::BaseRet},
    {u"ImpuestoRet", &ImpRetenido::ImpuestoRet, C::Impuesto},
    {u"MontoRet", &ImpRetenido::MontoRet},
    {u"TipoPagoRet", &ImpRetenido::TipoPagoRet, std::nullopt, tablas::TiposPagoRetencion},
};
// 1.0 names the tax Impuesto and the amount montoRet. Its codes ("01"…) are described from a
// built-in table rather than the CFDI catalogue, and TipoPagoRet, written in words in 1.0, gets no
// description.
const std::vector<Field<ImpRetenido>> ImpRetenido::Fields10{
    {u"BaseRet", &ImpRetenido::BaseRet},
    {u"Impuesto", &ImpRetenido::ImpuestoRet, std::nullopt, tablas::TiposImpuesto},
    {u"montoRet", &ImpRetenido::MontoRet},
    {u"TipoPagoRet", &ImpRetenido::TipoPagoRet},
};

const std::vector<Field<RetencionTotales>> RetencionTotales::Fields{
    {u"MontoTotOperacion", &RetencionTotales::MontoTotOperacion},
    {u"MontoTotGrav", &RetencionTotales::MontoTotGrav},
    {u"MontoTotExent", &RetencionTotales::MontoTotExent},
    {u"MontoTotRet", &RetencionTotales::MontoTotRet},
    {u"UtilidadBimestral", &RetencionTotales::UtilidadBimestral},
    {u"ISRCorrespondiente", &RetencionTotales::ISRCorrespondiente},
};
// 1.0 has no UtilidadBimestral or ISRCorrespondiente, so for a 1.0 file those stay absent and are
// left out of the JSON.
const std::vector<Field<RetencionTotales>> RetencionTotales::Fields10{
    {u"montoTotOperacion", &RetencionTotales::MontoTotOperacion},
    {u"montoTotGrav", &RetencionTotales::MontoTotGrav},
    {u"montoTotExent", &RetencionTotales::MontoTotExent},
    {u"montoTotRet", &RetencionTotales::MontoTotRet},
};

const std::vector<Field<Retenciones>> Retenciones::Fields{
    {u"Version", &Retenciones::Version},
    {u"NoCertificado", &Retenciones::NoCertificado},
    {u"Certificado", &Retenciones::Certificado},
    {u"Sello", &Retenciones::Sello},
    {u"FolioInt", &Retenciones::FolioInt},
    {u"FechaExp", &Retenciones::FechaExp},
    {u"LugarExpRetenc", &Retenciones::LugarExpRetenc},
    {u"CveRetenc", &Retenciones::CveRetenc, std::nullopt, tablas::ClavesRetencion},
    {u"DescRetenc", &Retenciones::DescRetenc},
};
// 1.0 has no LugarExpRetenc, and its NumCert and Cert fill the members named as 2.0 writes them.
const std::vector<Field<Retenciones>> Retenciones::Fields10{
    {u"Version", &Retenciones::Version},
    {u"NumCert", &Retenciones::NoCertificado},
    {u"Cert", &Retenciones::Certificado},
    {u"Sello", &Retenciones::Sello},
    {u"FolioInt", &Retenciones::FolioInt},
    {u"FechaExp", &Retenciones::FechaExp},
    {u"CveRetenc", &Retenciones::CveRetenc, std::nullopt, tablas::ClavesRetencion},
    {u"DescRetenc", &Retenciones::DescRetenc},
};

namespace {

// The field table of the constancia's version: 2.0 unless it says 1.0.
template <class R> const std::vector<Field<R>>& tableOf(const Retenciones& r) {
    // Any Version other than exactly "1.0" takes the 2.0 names: "2.0", an empty Version and an
    // unknown one alike.
    return r.v10() ? R::Fields10 : R::Fields;
}
// Makes the same choice as tableOf, from a flag the reader computes once.
template <class R> void readWith(const XmlNode& element, R& record, bool v10) {
    ReadFields(element, record, v10 ? R::Fields10 : R::Fields);
}

} // namespace

// Returns the first stamp in document order; any later stamp is never returned.
const TimbreFiscalDigital* Retenciones::timbre() const {
    for (const ComplementoRetencion& c : Complementos)
        if (const auto* t = std::get_if<TimbreFiscalDigital>(&c))
            return t;
    return nullptr;
}

// A Nacional receptor is preferred when both are present. With neither, the result is empty.
QString Retenciones::receptorId() const {
    if (Receptor.Nacional)
        return Receptor.Nacional->RfcR;
    if (Receptor.Extranjero)
        return Receptor.Extranjero->NumRegIdTribR;
    return {};
}

QString Retenciones::receptorNombre() const {
    if (Receptor.Nacional)
        return Receptor.Nacional->NomDenRazSocR;
    if (Receptor.Extranjero)
        return Receptor.Extranjero->NomDenRazSocR;
    return {};
}

Retenciones ReadRetenciones(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    Retenciones r;
    UnreadAmounts unread;
    // Version must be read before anything else, because v10 picks every table below, including
    // the root's own.
    r.Version = Attr(element, u"Version");
    const bool v10 = r.v10();
    readWith(element, r, v10);
    // Children are matched only in the root's own namespace, and unknown children are skipped. A
    // repeated Emisor, Periodo or Totales is read again into the same record.
    ForEachElement(element, [&](const XmlNode& child) {
        if (Is(child, uri, u"CfdiRetenRelacionados")) {
            // Relations have a single table whose names are the same in both versions, so
            // ReadRecord uses Fields directly.
            r.CfdiRetenRelacionados.push_back(ReadRecord<RetencionRelacionado>(child));
        } else if (Is(child, uri, u"Emisor")) {
            readWith(child, r.Emisor, v10);
        } else if (Is(child, uri, u"Receptor")) {
            readWith(child, r.Receptor, v10);
            // Nacional and Extranjero are each read when present, even both together; only the
            // first of each kind is taken.
            if (const XmlNode* n = FirstChild(child, uri, u"Nacional"))
                readWith(*n, r.Receptor.Nacional.emplace(), v10);
            if (const XmlNode* e = FirstChild(child, uri, u"Extranjero"))
                readWith(*e, r.Receptor.Extranjero.emplace(), v10);
        } else if (Is(child, uri, u"Periodo")) {
            readWith(child, r.Periodo, v10);
        } else if (Is(child, uri, u"Totales")) {
            readWith(child, r.Totales, v10);
            // Each ImpRetenidos under Totales is read with the version's table and appended in
            // document order.
            ReadEach(child, uri, u"ImpRetenidos", r.Totales.ImpRetenidos, [&](const XmlNode& e) {
                ImpRetenido i;
                readWith(e, i, v10);
                return i;
            });
        } else if (Is(child, uri, u"Complemento")) {
            // Every complement is kept in document order. The stamp is matched by the stamp's own
            // namespace, whatever the constancia's version, and read into its model; anything else
            // is kept whole as a Nodo.
            ForEachElement(child, [&](const XmlNode& e) {
                if (Is(e, ns::Tfd, u"TimbreFiscalDigital"))
                    r.Complementos.emplace_back(ReadTimbre(e));
                else
                    r.Complementos.emplace_back(ReadNodo(e));
            });
        } else if (Is(child, uri, u"Addenda")) {
            ForEachElement(child, [&](const XmlNode& e) { r.Addenda.push_back(ReadNodo(e)); });
        }
    });
    // The unreadable amounts are taken only after every child has been read, so that they all land
    // in the record.
    r.ImportesIlegibles = unread.take();
    return r;
}

QString CodigoQrRetenciones(const Retenciones& r) {
    const TimbreFiscalDigital* t = r.timbre();
    // Without a stamp there is no UUID, so a draft gets an empty code.
    if (!t)
        return {};
    QString receptor;
    if (r.Receptor.Nacional) {
        receptor = QLatin1String("rr=") + QrRfc(r.Receptor.Nacional->RfcR);
    } else if (r.Receptor.Extranjero) {
        // The foreign tax id in exactly 20 characters: cut, or padded on the left with zeros.
        QString id = QrRfc(r.Receptor.Extranjero->NumRegIdTribR).left(20);
        // For example, QrRfc "ABC123" gives 14 zeros followed by ABC123. Because the id is cut to
        // 20 first, the padding count is never negative. The escape runs before the cut, so an
        // "&amp;" counts as five characters.
        receptor = QLatin1String("nr=") + QString(20 - id.size(), u'0') + id;
    } else {
        // With neither receptor element, the code still carries an empty rr=.
        receptor = QLatin1String("rr=");
    }
    // A missing total falls back to a default-constructed Decimal instead of failing.
    const Decimal total = r.Totales.MontoTotOperacion.value_or(Decimal());
    // 1.0's code has no address and puts the UUID last, with the total in ten-by-six form. 2.0
    // starts with the verification address and ends with the last eight characters of the seal.
    if (r.v10())
        return QLatin1String("?re=") + QrRfc(r.Emisor.RfcE) + u'&' + receptor +
               QLatin1String("&tt=") + QrTotal10x6(total) + QLatin1String("&id=") + t->UUID;
    return QLatin1String("https://prodretencionverificacion.clouda.sat.gob.mx/?id=") + t->UUID +
           QLatin1String("&re=") + QrRfc(r.Emisor.RfcE) + u'&' + receptor + QLatin1String("&tt=") +
           QrTotal(total) + QLatin1String("&fe=") + r.Sello.right(8);
}

bool RetencionesToJson(const Retenciones& r, QIODevice& out, const JsonMembers& extra) {
    // Codes are described from the 4.0 catalogues for both versions.
    ModelJson m(CatalogoVersion::V40);
    JsonWriter& w = m.json();
    // Output goes straight to out as it is written; flush() at the end reports whether any write
    // failed.
    w.setSink(&out);
    w.beginObject();
    m.fields(r, tableOf<Retenciones>(r));
    m.records(u"CfdiRetenRelacionados", r.CfdiRetenRelacionados);
    w.key(u"Emisor");
    w.beginObject();
    m.fields(r.Emisor, tableOf<RetencionEmisor>(r));
    w.endObject();
    w.key(u"Receptor");
    w.beginObject();
    // The receptor's own attribute comes first, then a Nacional and an Extranjero object, each
    // only when it was read.
    m.fields(r.Receptor, tableOf<RetencionReceptor>(r));
    if (r.Receptor.Nacional) {
        w.key(u"Nacional");
        w.beginObject();
        m.fields(*r.Receptor.Nacional, tableOf<RetencionNacional>(r));
        w.endObject();
    }
    if (r.Receptor.Extranjero) {
        w.key(u"Extranjero");
        w.beginObject();
        m.fields(*r.Receptor.Extranjero, tableOf<RetencionExtranjero>(r));
        w.endObject();
    }
    w.endObject();
    w.key(u"Periodo");
    w.beginObject();
    m.fields(r.Periodo, tableOf<RetencionPeriodo>(r));
    w.endObject();
    w.key(u"Totales");
    w.beginObject();
    m.fields(r.Totales, tableOf<RetencionTotales>(r));
    // Withheld taxes are nested inside Totales, as in the file, and written with the version's
    // table.
    m.array(u"ImpRetenidos", r.Totales.ImpRetenidos, [&](const ImpRetenido& i) {
        w.beginObject();
        m.fields(i, tableOf<ImpRetenido>(r));
        w.endObject();
    });
    w.endObject();
    // Each complement becomes an object with a single key: the stamp's element name for the stamp,
    // or "Elemento" holding the kept node.
    m.array(u"Complemento", r.Complementos, [&](const ComplementoRetencion& c) {
        w.beginObject();
        if (const auto* t = std::get_if<TimbreFiscalDigital>(&c)) {
            w.key(TimbreFiscalDigital::Element);
            w.beginObject();
            WriteJson(m, *t);
            w.endObject();
        } else {
            w.key(u"Elemento");
            m.nodo(std::get<Nodo>(c));
        }
        w.endObject();
    });
    m.array(u"Addenda", r.Addenda, [&](const Nodo& n) { m.nodo(n); });
    m.importesIlegibles(r.ImportesIlegibles);
    // A draft has neither: no stamp, and no code to verify it with.
    if (const TimbreFiscalDigital* t = r.timbre()) {
        w.member(u"CadenaOriginalTimbre", CadenaOriginalTimbre(*t));
        w.member(u"CodigoQr", CodigoQrRetenciones(r));
    }
    // The caller's extra members come last, inside the same top-level object, after the stamp's
    // members.
    if (extra)
        extra(w);
    w.endObject();
    return w.flush();
}

} // namespace velkaro::cfdi
