#pragma once

#include <QByteArray>
#include <QString>

struct _xmlDoc;
struct _xmlNode;

namespace velkaro::verify {

// The XML namespaces the chains are built from.
namespace ns {
inline constexpr char Cfdi3[] = "http://www.sat.gob.mx/cfd/3";
inline constexpr char Cfdi4[] = "http://www.sat.gob.mx/cfd/4";
inline constexpr char Timbre[] = "http://www.sat.gob.mx/TimbreFiscalDigital";
inline constexpr char Retenciones1[] = "http://www.sat.gob.mx/esquemas/retencionpago/1";
inline constexpr char Retenciones2[] = "http://www.sat.gob.mx/esquemas/retencionpago/2";
} // namespace ns

// An invoice parsed for the SAT's stylesheets: read by the invoice reader (no network, no
// external entity or DTD, internal entities expanded within its limits), then handed to libxml2
// as plain XML; nothing printed. Owns the document.
class DocumentoXml {
public:
    // Parses bytes; when they are not well-formed XML, the document is empty and error() says
    // why.
    explicit DocumentoXml(const QByteArray& bytes);
    // A document whose root is a copy of element (with the namespaces it uses).
    static DocumentoXml copiaDe(const _xmlNode* element);
    ~DocumentoXml();
    DocumentoXml(DocumentoXml&& other) noexcept;
    DocumentoXml& operator=(DocumentoXml&&) = delete;
    DocumentoXml(const DocumentoXml&) = delete;

    _xmlDoc* doc() const { return m_doc; }
    const _xmlNode* raiz() const;
    const QString& error() const { return m_error; }

private:
    DocumentoXml() = default;
    bool leerDirecto(const QByteArray& bytes);
    _xmlDoc* m_doc = nullptr;
    QString m_error;
};

// True when node is an element named local in namespace uri.
bool EsElemento(const _xmlNode* node, const char* uri, const char* local);
// The first child element of parent named local in namespace uri, or null.
const _xmlNode* ChildElement(const _xmlNode* parent, const char* uri, const char* local);
// The value of an attribute without namespace, or an empty text when it is absent.
QString AttributeText(const _xmlNode* element, const char* name);
// True when the element has the attribute.
bool HasAttribute(const _xmlNode* element, const char* name);

} // namespace velkaro::verify
