/*
 * Maps a complement element to its typed reader by namespace and local name, and writes any
 * complement as JSON. ReadComplemento scans a table built on the first call and falls back to a
 * generic Nodo. WriteJson wraps each known kind under its element name, or under Elemento.
 */
#include "cfdi/complementos.h"

#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

#include <array>

namespace velkaro::cfdi {

namespace {

// A complement read into its model: by its namespace and its element's name.
struct Registered {
    const QString* uri;
    QStringView local;
    Complemento (*read)(const XmlNode&);
};

// Stores only a pointer to uri, so the namespace string must outlive the table; the captureless
// lambda converts to a plain function pointer and turns Read's result into the variant.
template <class T, T (*Read)(const XmlNode&)> Registered registered(const QString& uri) {
    return {&uri, T::Element, [](const XmlNode& e) -> Complemento { return Read(e); }};
}

} // namespace

Complemento ReadComplemento(const XmlNode& element) {
    static const std::array known{
        registered<TimbreFiscalDigital, ReadTimbre>(ns::Tfd),
        registered<Pagos, ReadPagos>(ns::Pagos10),
        registered<Pagos, ReadPagos>(ns::Pagos20),
        registered<Nomina, ReadNomina>(ns::Nomina12),
        registered<ImpuestosLocales, ReadImpuestosLocales>(ns::ImpLocal),
        registered<LeyendasFiscales, ReadLeyendasFiscales>(ns::LeyendasFiscales),
        registered<ComercioExterior, ReadComercioExterior>(ns::ComercioExterior10),
        registered<ComercioExterior, ReadComercioExterior>(ns::ComercioExterior11),
        registered<ComercioExterior, ReadComercioExterior>(ns::ComercioExterior20),
        registered<CartaPorte, ReadCartaPorte>(ns::CartaPorte20),
        registered<CartaPorte, ReadCartaPorte>(ns::CartaPorte30),
        registered<CartaPorte, ReadCartaPorte>(ns::CartaPorte31),
    };
    // The first entry whose namespace and name both match wins; several namespace versions share
    // one reader.
    for (const Registered& k : known)
        if (Is(element, *k.uri, k.local))
            return k.read(element);
    return ReadNodo(element);
}

void WriteJson(ModelJson& m, const Complemento& complemento) {
    JsonWriter& w = m.json();
    w.beginObject();
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Nodo>) {
                w.key(u"Elemento");
                m.nodo(c);
            } else {
                w.key(T::Element);
                w.beginObject();
                // Resolves to the overload for T, which writes that complement's members inside
                // the object just opened.
                WriteJson(m, c);
                w.endObject();
            }
        },
        complemento);
    w.endObject();
}

} // namespace velkaro::cfdi
