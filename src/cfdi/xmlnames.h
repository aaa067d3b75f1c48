#pragma once

#include "cfdi/model.h"
#include "document/xmldom.h"

#include <QString>
#include <QStringView>

// Reading the elements of a CFDI by namespace and local name, whatever prefix the file
// binds, and filling the model's structs from their attributes.
namespace velkaro::cfdi {

namespace ns {
inline const QString Cfdi3 = QStringLiteral("http://www.sat.gob.mx/cfd/3");
inline const QString Cfdi4 = QStringLiteral("http://www.sat.gob.mx/cfd/4");
inline const QString Tfd = QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");
inline const QString Pagos10 = QStringLiteral("http://www.sat.gob.mx/Pagos");
inline const QString Pagos20 = QStringLiteral("http://www.sat.gob.mx/Pagos20");
inline const QString Nomina12 = QStringLiteral("http://www.sat.gob.mx/nomina12");
inline const QString ImpLocal = QStringLiteral("http://www.sat.gob.mx/implocal");
inline const QString CartaPorte20 = QStringLiteral("http://www.sat.gob.mx/CartaPorte20");
inline const QString CartaPorte30 = QStringLiteral("http://www.sat.gob.mx/CartaPorte30");
inline const QString CartaPorte31 = QStringLiteral("http://www.sat.gob.mx/CartaPorte31");
inline const QString LeyendasFiscales = QStringLiteral("http://www.sat.gob.mx/leyendasFiscales");
inline const QString ComercioExterior10 = QStringLiteral("http://www.sat.gob.mx/ComercioExterior");
inline const QString ComercioExterior11 =
    QStringLiteral("http://www.sat.gob.mx/ComercioExterior11");
inline const QString ComercioExterior20 =
    QStringLiteral("http://www.sat.gob.mx/ComercioExterior20");
inline const QString Retenciones1 =
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/1");
inline const QString Retenciones2 =
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/2");
} // namespace ns

// The element's name without its prefix.
QStringView LocalName(const XmlNode& element);
// True for an element of that namespace and local name.
bool Is(const XmlNode& node, const QString& uri, QStringView local);
// The unprefixed attribute of exactly that name, or null.
const XmlAttribute* FindAttribute(const XmlNode& element, QStringView name);
// Its value, "" when absent.
QString Attr(const XmlNode& element, QStringView name);
// A namespace declaration ("xmlns", "xmlns:cfdi").
bool IsNamespaceDeclaration(const XmlAttribute& attribute);

// Calls f(child) for each child element, in document order.
template <class F> void ForEachElement(const XmlNode& parent, F&& f) {
    for (const auto& child : parent.children)
        if (child->isElement())
            f(*child);
}

// The first child element of that namespace and local name, or null.
const XmlNode* FirstChild(const XmlNode& parent, const QString& uri, QStringView local);

// The amounts a reading found that are not numbers it can hold (more than 19 integer digits
// or 18 decimals, or not a number at all): each is kept with its element and text, never
// dropped without a word. A reading collects them while one of these lives on its thread.
class UnreadAmounts {
public:
    UnreadAmounts();
    ~UnreadAmounts();
    UnreadAmounts(const UnreadAmounts&) = delete;
    UnreadAmounts& operator=(const UnreadAmounts&) = delete;
    std::vector<ImporteIlegible> take() { return std::move(m_found); }
    // Notes an amount of element that could not be read, where a reading collects them.
    static void note(const XmlNode& element, const XmlAttribute& attribute);

private:
    std::vector<ImporteIlegible> m_found;
    UnreadAmounts* m_outer;
};

// Fills record from the element's attributes through a field table (R::Fields unless
// given): texts as written, amounts as exact decimals (a text that is not a number leaves the
// amount empty, and is noted in UnreadAmounts). Attributes the table does not name are left
// for the side panel.
template <class R>
void ReadFields(const XmlNode& element, R& record, const std::vector<Field<R>>& fields) {
    for (const XmlAttribute& a : element.attributes) {
        for (const Field<R>& f : fields) {
            if (a.name != f.name)
                continue;
            if (const auto* text = std::get_if<QString R::*>(&f.member)) {
                record.** text = a.value;
            } else {
                Amount& amount = record.*std::get<Amount R::*>(f.member);
                amount = Decimal::parse(a.value);
                if (!amount)
                    UnreadAmounts::note(element, a);
            }
            break;
        }
    }
}
template <class R> void ReadFields(const XmlNode& element, R& record) {
    ReadFields(element, record, R::Fields);
}

// Reads each child element of that namespace and local name into a new entry of out.
template <class R, class Read>
void ReadEach(const XmlNode& parent, const QString& uri, QStringView local, std::vector<R>& out,
              Read&& read) {
    ForEachElement(parent, [&](const XmlNode& child) {
        if (Is(child, uri, local))
            out.push_back(read(child));
    });
}

// A record filled from the element's attributes through R::Fields.
template <class R> R ReadRecord(const XmlNode& element) {
    R r;
    ReadFields(element, r);
    return r;
}

// The tax lines under a taxes element: each Retencion<suffix> of its Retenciones<suffix> and
// each Traslado<suffix> of its Traslados<suffix> ("" for the comprobante and Pagos 1.0, "P"
// and "DR" for Pagos 2.0), read through fields.
void ReadLineasImpuesto(const XmlNode& impuestos, const QString& uri, const QString& suffix,
                        const std::vector<Field<LineaImpuesto>>& fields,
                        std::vector<LineaImpuesto>& retenciones,
                        std::vector<LineaImpuesto>& traslados);

// The element and everything under it, kept as written.
Nodo ReadNodo(const XmlNode& element);

} // namespace velkaro::cfdi
