#include "verify/documentoxml.h"

#include "document/xmldom.h"
#include "verify/satstylesheets.h"

#include <QHash>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <limits>
#include <string_view>
#include <vector>

namespace velkaro::verify {

namespace {

const xmlChar* x(const QByteArray& utf8) {
    return reinterpret_cast<const xmlChar*>(utf8.constData());
}

// Builds libxml2's tree of a document the invoice reader has read, node for node, in time
// linear in its size (libxml2's own calls would look through an element's attributes and
// namespaces for each one they add).
class Arbol {
public:
    explicit Arbol(xmlDocPtr doc) : m_doc(doc) {}

    bool agregar(xmlNodePtr padre, const XmlNode& n, int nivel) {
        xmlNodePtr nodo = nullptr;
        switch (n.kind) {
        case XmlNode::Kind::Text: {
            const QByteArray t = n.value.toUtf8();
            nodo = xmlNewDocTextLen(m_doc, x(t), int(t.size()));
            break;
        }
        case XmlNode::Kind::CData: {
            const QByteArray t = n.value.toUtf8();
            nodo = xmlNewCDataBlock(m_doc, x(t), int(t.size()));
            break;
        }
        case XmlNode::Kind::Comment:
            nodo = xmlNewDocComment(m_doc, x(n.value.toUtf8()));
            break;
        case XmlNode::Kind::ProcessingInstruction:
            nodo = xmlNewDocPI(m_doc, x(n.name.toUtf8()), x(n.value.toUtf8()));
            break;
        case XmlNode::Kind::Element:
            return elemento(padre, n, nivel);
        }
        return nodo && xmlAddChild(padre, nodo);
    }

private:
    struct Enlace {
        QString prefijo;
        xmlNsPtr ns; // null: the prefix (the default one) is bound to no namespace
        int nivel;
        int anterior; // the binding of the same prefix that this one hides, or -1
    };

    // A name in the document's dictionary, where each is kept once.
    const xmlChar* nombre(const QString& qname) {
        auto it = m_nombres.constFind(qname);
        if (it == m_nombres.cend()) {
            const QByteArray local = qname.mid(qname.indexOf(u':') + 1).toUtf8();
            it = m_nombres.insert(qname, xmlDictLookup(m_doc->dict, x(local), int(local.size())));
        }
        return *it;
    }

    bool elemento(xmlNodePtr padre, const XmlNode& n, int nivel) {
        // The SAT's stylesheets never read the Addenda: it is no part of the original chain,
        // and may be as large as the rest of the file.
        if (nivel == 1 &&
            (n.namespaceUri == QLatin1String(ns::Cfdi3) ||
             n.namespaceUri == QLatin1String(ns::Cfdi4)) &&
            n.name.endsWith(QLatin1String(":Addenda")))
            return true;
        const qsizetype dos = n.name.indexOf(u':');
        const xmlChar* local = nombre(n.name);
        if (!local)
            return false;
        xmlNodePtr e = xmlNewDocNode(m_doc, nullptr, local, nullptr);
        if (!e)
            return false;
        if (!xmlAddChild(padre, e)) {
            xmlFreeNode(e);
            return false;
        }
        // The namespaces it declares, in order, then its own and its attributes'.
        xmlNsPtr ultimoNs = nullptr;
        for (const XmlAttribute& a : n.attributes) {
            QString prefijo;
            if (a.name.startsWith(QLatin1String("xmlns:")))
                prefijo = a.name.mid(6);
            else if (a.name != u"xmlns")
                continue;
            xmlNsPtr ns = nullptr;
            if (!a.value.isEmpty() && prefijo != u"xml") {
                ns = xmlNewNs(nullptr, x(a.value.toUtf8()),
                              prefijo.isEmpty() ? nullptr : x(prefijo.toUtf8()));
                if (!ns)
                    return false;
                (ultimoNs ? ultimoNs->next : e->nsDef) = ns;
                ultimoNs = ns;
            }
            if (prefijo != u"xml")
                enlazar(prefijo, ns, nivel);
        }
        e->ns = buscar(dos < 0 ? QString() : n.name.left(dos));
        xmlAttrPtr ultimo = nullptr;
        for (const XmlAttribute& a : n.attributes) {
            if (a.name == u"xmlns" || a.name.startsWith(QLatin1String("xmlns:")))
                continue;
            const qsizetype p = a.name.indexOf(u':');
            xmlNsPtr ns = nullptr;
            if (p > 0) {
                const QString prefijo = a.name.left(p);
                ns = prefijo == u"xml"
                         ? xmlSearchNs(m_doc, e, reinterpret_cast<const xmlChar*>("xml"))
                         : buscar(prefijo);
            }
            const xmlChar* local = nombre(a.name);
            xmlAttrPtr attr = local ? xmlNewNsPropEatName(nullptr, ns, const_cast<xmlChar*>(local),
                                                          x(a.value.toUtf8()))
                                    : nullptr;
            if (!attr)
                return false;
            attr->parent = e;
            attr->doc = m_doc;
            for (xmlNodePtr t = attr->children; t; t = t->next)
                t->doc = m_doc;
            attr->prev = ultimo;
            (ultimo ? ultimo->next : e->properties) = attr;
            ultimo = attr;
        }
        for (const auto& c : n.children)
            if (!agregar(e, *c, nivel + 1))
                return false;
        desenlazar(nivel);
        return true;
    }

    void enlazar(const QString& prefijo, xmlNsPtr ns, int nivel) {
        const int i = int(m_enlaces.size());
        m_enlaces.push_back({prefijo, ns, nivel, m_ultimo.value(prefijo, -1)});
        m_ultimo.insert(prefijo, i);
    }

    void desenlazar(int nivel) {
        while (!m_enlaces.empty() && m_enlaces.back().nivel >= nivel) {
            const Enlace& e = m_enlaces.back();
            if (e.anterior < 0)
                m_ultimo.remove(e.prefijo);
            else
                m_ultimo.insert(e.prefijo, e.anterior);
            m_enlaces.pop_back();
        }
    }

    xmlNsPtr buscar(const QString& prefijo) const {
        const auto it = m_ultimo.constFind(prefijo);
        return it == m_ultimo.cend() ? nullptr : m_enlaces[std::size_t(*it)].ns;
    }

    xmlDocPtr m_doc;
    QHash<QString, const xmlChar*> m_nombres;
    std::vector<Enlace> m_enlaces;
    QHash<QString, int> m_ultimo;
};

// The most attributes and namespace declarations of one element that libxml2's own parser is
// given: it compares each with those before it. No element of an invoice comes near (the
// Comprobante has some thirty).
constexpr int MaxDirectAttributes = 256;

// True when libxml2's own parser reads bytes in linear time and to the same tree as the
// invoice reader: no document type (so no entity to expand) and no element past
// MaxDirectAttributes. Every invoice is such a document; this only scans the bytes.
bool lecturaDirecta(const QByteArray& bytes) {
    if (bytes.contains("<!DOCTYPE"))
        return false;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    const auto skipPast = [&](const char* q, std::string_view mark) {
        const std::string_view rest(q, std::size_t(end - q));
        const std::size_t at = rest.find(mark);
        return at == std::string_view::npos ? end : q + at + mark.size();
    };
    while ((p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p))))) {
        const std::string_view rest(p, std::size_t(end - p));
        if (rest.substr(0, 4) == "<!--") {
            p = skipPast(p + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            p = skipPast(p + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            p = skipPast(p + 2, "?>");
        } else {
            // A tag: its attributes, one "=" each outside their quoted values.
            int attributes = 0;
            char quote = 0;
            for (++p; p < end && (quote || *p != '>'); ++p) {
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '=' && ++attributes > MaxDirectAttributes) {
                    return false;
                }
            }
        }
        if (p >= end)
            break;
    }
    return true;
}

bool esAddenda(const xmlNode* n) {
    return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
           (std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns::Cfdi3) == 0 ||
            std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns::Cfdi4) == 0) &&
           std::strcmp(reinterpret_cast<const char*>(n->name), "Addenda") == 0;
}

} // namespace

// Reads a document without a document type with libxml2's own parser, as deep as the invoice
// reader reads (XML_PARSE_HUGE: 2048 levels), and leaves out its Addenda. False when libxml2
// does not read it: the invoice reader then says why.
bool DocumentoXml::leerDirecto(const QByteArray& bytes) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return false;
    m_doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR |
                                  XML_PARSE_NOWARNING);
    const bool leido = m_doc && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    if (!leido) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = nullptr;
        return false;
    }
    if (xmlNodePtr raiz = xmlDocGetRootElement(m_doc))
        for (xmlNodePtr c = raiz->children; c;) {
            xmlNodePtr siguiente = c->next;
            if (esAddenda(c)) {
                xmlUnlinkNode(c);
                xmlFreeNode(c);
            }
            c = siguiente;
        }
    return true;
}

DocumentoXml::DocumentoXml(const QByteArray& bytes) {
    PrepararLibxml();
    // An invoice as it comes (no document type, no element of thousands of attributes) is read
    // by libxml2 itself, the fastest way to its tree.
    if (bytes.size() <= std::numeric_limits<int>::max() && lecturaDirecta(bytes) &&
        leerDirecto(bytes))
        return;
    // The invoice's own reader reads the bytes, with its limits (depth, entity expansion,
    // namespaces), and libxml2 gets the tree it read, with every entity expanded: both accept
    // the same documents, and libxml2 never sees a DTD or an entity. Whitespace between
    // elements is kept, as the stylesheets may copy the text of a complement they do not know.
    XmlDocument leido;
    leido.setKeepWhitespace(true);
    if (!leido.loadBytes(bytes)) {
        m_error = XmlErrorReason(leido.errorText());
        return;
    }
    m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (m_doc)
        m_doc->dict = xmlDictCreate();
    if (!m_doc || !m_doc->dict) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = nullptr;
        m_error = QStringLiteral("no hay memoria para leer el XML");
        return;
    }
    Arbol arbol(m_doc);
    for (const auto& n : leido.nodes()) {
        if (!arbol.agregar(reinterpret_cast<xmlNodePtr>(m_doc), *n, 0)) {
            xmlFreeDoc(m_doc);
            m_doc = nullptr;
            m_error = QStringLiteral("no hay memoria para leer el XML");
            return;
        }
    }
}

DocumentoXml DocumentoXml::copiaDe(const _xmlNode* element) {
    DocumentoXml d;
    d.m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!d.m_doc)
        return d;
    // A deep copy into the new document declares on it every namespace it uses.
    xmlNodePtr copy = xmlDocCopyNode(const_cast<xmlNodePtr>(element), d.m_doc, 1);
    if (copy)
        xmlDocSetRootElement(d.m_doc, copy);
    return d;
}

DocumentoXml::~DocumentoXml() {
    if (m_doc)
        xmlFreeDoc(m_doc);
}

DocumentoXml::DocumentoXml(DocumentoXml&& other) noexcept
    : m_doc(other.m_doc), m_error(std::move(other.m_error)) {
    other.m_doc = nullptr;
}

const _xmlNode* DocumentoXml::raiz() const {
    return m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
}

bool EsElemento(const _xmlNode* node, const char* uri, const char* local) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), uri) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0;
}

const _xmlNode* ChildElement(const _xmlNode* parent, const char* uri, const char* local) {
    if (!parent)
        return nullptr;
    for (const xmlNode* c = parent->children; c; c = c->next)
        if (EsElemento(c, uri, local))
            return c;
    return nullptr;
}

QString AttributeText(const _xmlNode* element, const char* name) {
    if (!element)
        return {};
    xmlChar* value =
        xmlGetNoNsProp(const_cast<xmlNodePtr>(element), reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool HasAttribute(const _xmlNode* element, const char* name) {
    return element && xmlHasNsProp(const_cast<xmlNodePtr>(element),
                                   reinterpret_cast<const xmlChar*>(name), nullptr);
}

} // namespace velkaro::verify
