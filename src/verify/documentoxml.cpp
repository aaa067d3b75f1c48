#include "documentoxml.h"

#include "hojassat.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <limits>

namespace velkaro::verify {

DocumentoXml::DocumentoXml(const QByteArray& bytes) {
    PrepararLibxml();
    if (bytes.size() > std::numeric_limits<int>::max()) {
        m_error = QStringLiteral("el archivo es demasiado grande");
        return;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        m_error = QStringLiteral("no hay memoria para leer el XML");
        return;
    }
    // Attribute defaults of an internal DTD apply, as for any conformant reader; its entities
    // are expanded, an external one never read (the entity loader refuses them all).
    m_doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_DTDATTR |
                                  XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!m_doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        m_error = e && e->message ? QStringLiteral("línea %1: %2")
                                        .arg(e->line)
                                        .arg(QString::fromUtf8(e->message).trimmed())
                                  : QStringLiteral("no es un XML bien formado");
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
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

const _xmlNode* Hijo(const _xmlNode* parent, const char* uri, const char* local) {
    if (!parent)
        return nullptr;
    for (const xmlNode* c = parent->children; c; c = c->next)
        if (EsElemento(c, uri, local))
            return c;
    return nullptr;
}

QString Atributo(const _xmlNode* element, const char* name) {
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

bool TieneAtributo(const _xmlNode* element, const char* name) {
    return element && xmlHasNsProp(const_cast<xmlNodePtr>(element),
                                   reinterpret_cast<const xmlChar*>(name), nullptr);
}

} // namespace velkaro::verify
