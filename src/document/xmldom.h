#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace velkaro {

// One attribute as written in its start tag (namespace declarations included).
struct XmlAttribute {
    QString name;  // qualified name as written, e.g. "xmlns:cfdi"
    QString value; // value with references resolved

    // The name without its prefix: "cfdi" for "xmlns:cfdi", "total" for "total".
    QString localName() const;
};

// One node of the document tree. Whitespace-only text is not kept, so child indices
// follow the element, text, CDATA, comment and processing-instruction nodes of the file.
struct XmlNode {
    enum class Kind { Element, Text, CData, Comment, ProcessingInstruction };

    Kind kind = Kind::Element;
    QString name;                         // element name or instruction target
    QString namespaceUri;                 // elements: the namespace their prefix binds
    QString value;                        // text, CDATA, comment or instruction data
    std::vector<XmlAttribute> attributes; // elements only, in start-tag order
    std::vector<std::unique_ptr<XmlNode>> children;

    bool isElement() const { return kind == Kind::Element; }
    // Child node at index, or null past the last child.
    const XmlNode* child(std::size_t index) const;
    // Attribute at index, or null past the last attribute.
    const XmlAttribute* attribute(std::size_t index) const;
};

// A parsed XML document, read with a conformant parser: a document that is not well-formed
// or not namespace-well-formed is refused. No external entity or DTD is ever loaded, and
// entity expansion is bounded.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Reads and parses the regular file at path. Returns false (and keeps an empty document)
    // when the file cannot be read or is not a well-formed XML document. With bytes, the
    // file's bytes as read are kept there too (shared, not copied), for a caller that needs
    // the very bytes the document came from.
    bool load(const QString& path, QByteArray* bytes = nullptr);
    // Parses a document held in memory (bytes as they would be in a file).
    bool loadBytes(const QByteArray& bytes);

    // Why the last load failed: "line 3, column 7: " (the column from 0) and the reason in the
    // user's words, or a reason alone; empty after a successful load. XmlErrorReason makes it
    // one text for the user.
    const QString& errorText() const { return m_error; }

    // Refuses files and byte arrays of more than this many bytes, however large the file
    // claims to be (a file that grows, a system file that tells no size); 0, the default,
    // sets no limit but the parser's own (2 GB).
    void setMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }
    // True when the last load failed because the file passed that limit.
    bool tooManyBytes() const { return m_tooManyBytes; }

    // Keeps the text between elements that is only whitespace, which is dropped by default.
    void setKeepWhitespace(bool keep) { m_keepWhitespace = keep; }

    // Refuses documents of more than this many nodes (elements, texts, comments...); 0, the
    // default, sets no limit. The limit bounds the memory one document can take.
    void setMaxNodes(qsizetype maxNodes) { m_maxNodes = maxNodes; }
    // True when the last load failed because the document passed that limit.
    bool tooLarge() const { return m_tooLarge; }

    // The nodes at document level: comments and instructions around the root, and the root.
    const std::vector<std::unique_ptr<XmlNode>>& nodes() const { return m_nodes; }
    const XmlNode* root() const { return m_root; }

    // The first element in document order whose qualified name is qname, or null.
    const XmlNode* firstElement(const QString& qname) const;

    // The document as XML text: declaration, then the nodes indented two spaces per level,
    // lines ended with CR LF.
    QString xml() const;
    // The same, leaving out every node (and what it holds) for which skip returns true.
    QString xml(const std::function<bool(const XmlNode&)>& skip) const;

private:
    class Builder;
    void clear();

    std::vector<std::unique_ptr<XmlNode>> m_nodes;
    const XmlNode* m_root = nullptr;
    QHash<QString, const XmlNode*> m_firstByName;
    QString m_declaration;
    QString m_error;
    qsizetype m_maxNodes = 0;
    qint64 m_maxBytes = 0;
    bool m_tooLarge = false;
    bool m_tooManyBytes = false;
    bool m_keepWhitespace = false;
};

// errorText of a failed load in the user's words: "no es un XML bien formado (línea 3, columna
// 8)", the same followed by its particular reason (": usa la entidad «x», que no está
// definida"), a limit with its place ("anida sus elementos a más de 1000 niveles (línea 1000,
// columna 5)"), or "no es un documento XML" when no element was found.
QString XmlErrorReason(const QString& errorText);

} // namespace velkaro
