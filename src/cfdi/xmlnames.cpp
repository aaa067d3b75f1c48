/*
 * Finds CFDI elements by namespace URI and local name, so that any prefix a file binds matches,
 * and fills the model's records from them. Is, FirstChild and FindAttribute are the lookups the
 * readers build on: Is compares the namespace and the name after the colon, while attributes match
 * by their full name. ReadLineasImpuesto walks a taxes element's groups into two vectors, and
 * ReadNodo copies a whole subtree as written. UnreadAmounts keeps a per-thread chain of
 * collectors: each constructor becomes the innermost, each destructor restores the one before it,
 * and note appends to whichever is innermost at the time.
 */
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

QStringView LocalName(const XmlNode& element) {
    const QStringView name(element.name);
    // indexOf gives -1 when there is no colon, so mid(0) keeps the whole name; "cfdi:Concepto" has
    // its colon at 4 and mid(5) gives "Concepto".
    return name.mid(name.indexOf(u':') + 1);
}

bool Is(const XmlNode& node, const QString& uri, QStringView local) {
    // Text and other non-element nodes never match, whatever their name or namespace.
    return node.isElement() && node.namespaceUri == uri && LocalName(node) == local;
}

const XmlAttribute* FindAttribute(const XmlNode& element, QStringView name) {
    // Compares the full written name, so a prefixed attribute such as "xsi:schemaLocation" is not
    // found by "schemaLocation"; the first attribute with the name wins.
    for (const XmlAttribute& a : element.attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

QString Attr(const XmlNode& element, QStringView name) {
    const XmlAttribute* a = FindAttribute(element, name);
    return a ? a->value : QString();
}

bool IsNamespaceDeclaration(const XmlAttribute& attribute) {
    // Only the exact "xmlns" or a name starting "xmlns:" counts, so an attribute named "xmlnsfoo"
    // is kept as data.
    return attribute.name == u"xmlns" || attribute.name.startsWith(QLatin1String("xmlns:"));
}

const XmlNode* FirstChild(const XmlNode& parent, const QString& uri, QStringView local) {
    for (const auto& child : parent.children)
        if (Is(*child, uri, local))
            return child.get();
    return nullptr;
}

void ReadLineasImpuesto(const XmlNode& impuestos, const QString& uri, const QString& suffix,
                        const std::vector<Field<LineaImpuesto>>& fields,
                        std::vector<LineaImpuesto>& retenciones,
                        std::vector<LineaImpuesto>& traslados) {
    // With suffix "P" the names become "RetencionesP", "TrasladosP", "RetencionP" and "TrasladoP";
    // with "" they are the plain names.
    const QString retencionesName = QLatin1String("Retenciones") + suffix;
    const QString trasladosName = QLatin1String("Traslados") + suffix;
    const QString retencion = QLatin1String("Retencion") + suffix;
    const QString traslado = QLatin1String("Traslado") + suffix;
    // Groups other than the two named ones are skipped, and each line is appended in document
    // order to the vector of the group it sits in.
    ForEachElement(impuestos, [&](const XmlNode& group) {
        const bool isRetenciones = Is(group, uri, retencionesName);
        if (!isRetenciones && !Is(group, uri, trasladosName))
            return;
        const QString& item = isRetenciones ? retencion : traslado;
        auto& out = isRetenciones ? retenciones : traslados;
        ForEachElement(group, [&](const XmlNode& line) {
            if (!Is(line, uri, item))
                return;
            LineaImpuesto l;
            ReadFields(line, l, fields);
            out.push_back(std::move(l));
        });
    });
}

Nodo ReadNodo(const XmlNode& element) {
    Nodo n;
    n.name = element.name;
    n.namespaceUri = element.namespaceUri;
    // Namespace declarations are dropped, so the kept attributes hold only data.
    for (const XmlAttribute& a : element.attributes)
        if (!IsNamespaceDeclaration(a))
            n.attributes.emplace_back(a.name, a.value);
    // Text and CDATA pieces are concatenated in order into one text, losing their place among the
    // child elements; any other node kind is left out.
    for (const auto& child : element.children) {
        if (child->isElement())
            n.children.push_back(ReadNodo(*child));
        else if (child->kind == XmlNode::Kind::Text || child->kind == XmlNode::Kind::CData)
            n.text += child->value;
    }
    return n;
}

namespace {
// The innermost live collector on this thread, null when none is alive.
thread_local UnreadAmounts* collecting = nullptr;
} // namespace

// The previous collector is saved so that nested collectors form a stack; they must be destroyed
// in reverse order of creation, as scopes do, for the chain to come back intact.
UnreadAmounts::UnreadAmounts() : m_outer(collecting) {
    collecting = this;
}

UnreadAmounts::~UnreadAmounts() {
    collecting = m_outer;
}

// With no collector alive on the thread, the amount is not recorded anywhere.
void UnreadAmounts::note(const XmlNode& element, const XmlAttribute& attribute) {
    if (collecting)
        collecting->m_found.push_back({element.name, attribute.name, attribute.value});
}

} // namespace velkaro::cfdi
