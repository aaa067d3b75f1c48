/*
 * Wraps a JsonWriter with helpers that write model records through their field tables, so the
 * reader's tables also decide the JSON's names and order. Callers use json() to open and close the
 * enclosing objects themselves, then call fields, object, records, lineas, array, strings or nodo
 * inside them. Each helper except fields writes a key and its value as one member, so it must be
 * called where the writer expects a member. Empty texts and absent amounts are skipped, and the
 * array helpers write nothing at all for an empty vector. The catalogue version given at
 * construction decides which descriptions codes get.
 */
#pragma once

#include "cfdi/model.h"
#include "document/jsonwriter.h"

// Writing the model as JSON through its field tables: names as in the XML, amounts as number
// tokens with the exact decimal text of the file, each catalogue code followed by
// "<name>_descripcion" when the catalogue knows it, attributes absent from the file left out.
namespace velkaro::cfdi {

class ModelJson {
public:
    explicit ModelJson(CatalogoVersion version) : m_version(version) {}

    JsonWriter& json() { return m_w; }

    // Walks the table in schema order. A text member is written as a string and may be followed by
    // "<name>_descripcion", looked up in the catalogue for m_version or else in the named built-in
    // table. For example, Impuesto with C::Impuesto gives Impuesto, then Impuesto_descripcion. An
    // amount is written as a bare number token from the Decimal's own text, not as a JSON string.
    template <class R> void fields(const R& record, const std::vector<Field<R>>& table) {
        for (const Field<R>& f : table) {
            if (const auto* text = std::get_if<QString R::*>(&f.member)) {
                const QString& value = record.**text;
                if (value.isEmpty())
                    continue;
                m_w.member(f.name, value);
                const QString d = f.catalogo ? CatalogoDescripcion(*f.catalogo, m_version, value)
                                  : f.tabla  ? TablaDescripcion(QLatin1StringView(f.tabla), value)
                                             : QString();
                // A code that neither the catalogue nor the table knows gets no _descripcion
                // member, never an empty one.
                if (!d.isEmpty())
                    m_w.member(f.name.toString() + QLatin1String("_descripcion"), d);
            } else if (const Amount& a = record.*std::get<Amount R::*>(f.member)) {
                m_w.key(f.name);
                m_w.number(QByteArray::fromStdString(a->toStdString()));
            }
        }
    }
    template <class R> void fields(const R& record) { fields(record, R::Fields); }

    // key: { fields }
    template <class R> void object(QStringView key, const R& record) {
        m_w.key(key);
        m_w.beginObject();
        fields(record);
        m_w.endObject();
    }

    template <class T, class F> void array(QStringView key, const std::vector<T>& items, F&& each) {
        // An empty vector writes no key at all, so the member is absent from the JSON rather than
        // written as [].
        if (items.empty())
            return;
        m_w.key(key);
        m_w.beginArray();
        for (const T& item : items)
            each(item);
        m_w.endArray();
    }

    void strings(QStringView key, const QStringList& values) {
        if (values.isEmpty())
            return;
        m_w.key(key);
        m_w.beginArray();
        for (const QString& v : values)
            m_w.string(v);
        m_w.endArray();
    }

    void lineas(QStringView key, const std::vector<LineaImpuesto>& lines,
                const std::vector<Field<LineaImpuesto>>& table) {
        array(key, lines, [&](const LineaImpuesto& l) {
            m_w.beginObject();
            fields(l, table);
            m_w.endObject();
        });
    }

    template <class R> void records(QStringView key, const std::vector<R>& items) {
        array(key, items, [&](const R& r) {
            m_w.beginObject();
            fields(r);
            m_w.endObject();
        });
    }

    // The amounts that are not numbers of the model, as the texts they are: never left out.
    void importesIlegibles(const std::vector<ImporteIlegible>& importes) {
        array(u"ImportesIlegibles", importes, [&](const ImporteIlegible& i) {
            m_w.beginObject();
            m_w.member(u"elemento", i.elemento);
            m_w.member(u"atributo", i.atributo);
            m_w.member(u"valor", i.valor);
            m_w.endObject();
        });
    }

    // Recurses through the children, so the JSON's depth follows the element's nesting. The name
    // is always written; the namespace, attributes and text are left out when empty.
    void nodo(const Nodo& n) {
        m_w.beginObject();
        m_w.member(u"nombre", n.name);
        if (!n.namespaceUri.isEmpty())
            m_w.member(u"espacioDeNombres", n.namespaceUri);
        if (!n.attributes.empty()) {
            m_w.key(u"atributos");
            m_w.beginObject();
            for (const auto& [name, value] : n.attributes)
                m_w.member(name, value);
            m_w.endObject();
        }
        if (!n.text.isEmpty())
            m_w.member(u"texto", n.text);
        array(u"hijos", n.children, [&](const Nodo& c) { nodo(c); });
        m_w.endObject();
    }

private:
    JsonWriter m_w;
    CatalogoVersion m_version;
};

} // namespace velkaro::cfdi
