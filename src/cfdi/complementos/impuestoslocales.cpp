/*
 * Reads and writes the local-taxes complement. Retained and transferred taxes share one
 * ImpuestoLocal record but carry different attribute names. Two field tables map those names onto
 * the same members, and both the reader and the JSON writer pick the table by the kind of tax, so
 * the table that read a record also writes it.
 */
#include "cfdi/complementos/impuestoslocales.h"

#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

const std::vector<Field<ImpuestoLocal>> ImpuestoLocal::RetencionFields{
    {u"ImpLocRetenido", &ImpuestoLocal::Nombre},
    {u"TasadeRetencion", &ImpuestoLocal::Tasa},
    {u"Importe", &ImpuestoLocal::Importe},
};
const std::vector<Field<ImpuestoLocal>> ImpuestoLocal::TrasladoFields{
    {u"ImpLocTrasladado", &ImpuestoLocal::Nombre},
    {u"TasadeTraslado", &ImpuestoLocal::Tasa},
    {u"Importe", &ImpuestoLocal::Importe},
};

const std::vector<Field<ImpuestosLocales>> ImpuestosLocales::Fields{
    {u"version", &ImpuestosLocales::version},
    {u"TotaldeRetenciones", &ImpuestosLocales::TotaldeRetenciones},
    {u"TotaldeTraslados", &ImpuestosLocales::TotaldeTraslados},
};

ImpuestosLocales ReadImpuestosLocales(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    ImpuestosLocales l;
    ReadFields(element, l);
    // Children are visited in document order and dispatched by name, and any other child is
    // ignored. i is fresh on each visit, so no values carry over from one tax to the next.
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

void WriteJson(ModelJson& m, const ImpuestosLocales& l) {
    JsonWriter& w = m.json();
    m.fields(l);
    // The table passed with each list must match it; otherwise a retention would be written under
    // the transfer attribute names.
    const auto locales = [&](QStringView key, const std::vector<ImpuestoLocal>& items,
                             const std::vector<Field<ImpuestoLocal>>& table) {
        m.array(key, items, [&](const ImpuestoLocal& i) {
            w.beginObject();
            m.fields(i, table);
            w.endObject();
        });
    };
    locales(u"RetencionesLocales", l.RetencionesLocales, ImpuestoLocal::RetencionFields);
    locales(u"TrasladosLocales", l.TrasladosLocales, ImpuestoLocal::TrasladoFields);
}

} // namespace velkaro::cfdi
