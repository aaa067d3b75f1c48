#include "document/xmldom.h"

#include "document/cp1252.h"
#include "document/nativepath.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <expat.h>
#include <fcntl.h>
#include <limits>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace velkaro {

namespace {

// Deeper documents are refused: no invoice nests anywhere near this, and a bound keeps
// every walk over the tree (serialising, freeing) within the stack.
constexpr int MaxDepth = 1000;
// Entity expansion is cut off once the expanded text passes this many bytes and grows
// more than the amplification factor over the input: a document's entities can at most double
// its text (no invoice uses entities beyond &amp; and its kind).
constexpr unsigned long long ExpansionThreshold = 1024 * 1024;
constexpr float MaxAmplification = 2.0f;

// The user's words for the parser errors that say more than "not well-formed"; the others get
// an empty text.
QString reasonOf(XML_Error code) {
    switch (code) {
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        return QStringLiteral("sus entidades se expanden a más del doble del archivo");
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return QStringLiteral("no es un XML bien formado: una entidad se usa a sí misma");
    case XML_ERROR_UNDEFINED_ENTITY:
        return QStringLiteral("no es un XML bien formado: usa una entidad que no está definida");
    case XML_ERROR_BAD_CHAR_REF:
        return QStringLiteral("no es un XML bien formado: una referencia a carácter no es válida");
    case XML_ERROR_UNKNOWN_ENCODING:
        return QStringLiteral("su codificación no es UTF-8, UTF-16, ISO-8859-1 ni Windows-1252");
    case XML_ERROR_INCORRECT_ENCODING:
        return QStringLiteral("no es un XML bien formado: sus bytes no corresponden a su "
                              "codificación");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QStringLiteral("no es un XML bien formado: un atributo está repetido");
    case XML_ERROR_TAG_MISMATCH:
        return QStringLiteral("no es un XML bien formado: una etiqueta de cierre no corresponde");
    default:
        return QStringLiteral("no es un XML bien formado");
    }
}

const QString XmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

QString fromUtf8(const XML_Char* s) {
    return QString::fromUtf8(s);
}

int unknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const QString n = fromUtf8(name).toLower();
    if (n != u"windows-1252" && n != u"cp1252" && n != u"x-cp1252")
        return XML_STATUS_ERROR;
    const auto& table = Cp1252Table();
    for (int i = 0; i < 256; ++i)
        info->map[i] = table[i];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

QString XmlAttribute::localName() const {
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

const XmlNode* XmlNode::child(std::size_t index) const {
    return index < children.size() ? children[index].get() : nullptr;
}

const XmlAttribute* XmlNode::attribute(std::size_t index) const {
    return index < attributes.size() ? &attributes[index] : nullptr;
}

// Receives the parser's events and builds the tree, checking the namespace rules that
// a parser without namespace processing leaves out.
class XmlDocument::Builder {
public:
    Builder(XmlDocument& doc) : m_doc(doc), m_parser(XML_ParserCreate(nullptr)) {
        XML_SetUserData(m_parser, this);
        XML_SetXmlDeclHandler(m_parser, &Builder::onDeclaration);
        XML_SetElementHandler(m_parser, &Builder::onStart, &Builder::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Builder::onText);
        XML_SetCdataSectionHandler(m_parser, &Builder::onCdataStart, &Builder::onCdataEnd);
        XML_SetCommentHandler(m_parser, &Builder::onComment);
        XML_SetProcessingInstructionHandler(m_parser, &Builder::onInstruction);
        XML_SetSkippedEntityHandler(m_parser, &Builder::onSkippedEntity);
        XML_SetExternalEntityRefHandler(m_parser, &Builder::onExternalEntity);
        XML_SetUnknownEncodingHandler(m_parser, &unknownEncoding, nullptr);
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(m_parser, ExpansionThreshold);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_parser, MaxAmplification);
    }
    ~Builder() { XML_ParserFree(m_parser); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    bool feed(const char* data, qint64 size, bool last) {
        if (!m_parser) {
            m_error = QStringLiteral("no hay memoria para leer el XML");
            return false;
        }
        if (XML_Parse(m_parser, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            if (m_error.isEmpty())
                m_error = at() + reasonOf(XML_GetErrorCode(m_parser));
            return false;
        }
        return true;
    }

    const QString& error() const { return m_error; }
    // After a failure the parser may still deliver a few events; they are dropped.
    bool stopped() const { return !m_error.isEmpty(); }

private:
    static Builder* self(void* p) { return static_cast<Builder*>(p); }

    // Where the parser is, as errorText begins.
    QString at() const {
        return QStringLiteral("line %1, column %2: ")
            .arg(XML_GetCurrentLineNumber(m_parser))
            .arg(XML_GetCurrentColumnNumber(m_parser));
    }

    bool fail(const QString& why) {
        if (m_error.isEmpty())
            m_error = at() + why;
        XML_StopParser(m_parser, XML_FALSE);
        return false;
    }

    // Names repeat on every element of a kind: each distinct one is converted once and then
    // shared. An invoice has a few hundred distinct names; past MaxNames (a file of thousands
    // of made-up names or namespace prefixes) the rest are converted each time, and the table
    // stops growing.
    QString name(const XML_Char* text) {
        constexpr std::size_t MaxNames = 4096;
        return intern(m_names, std::string_view(text), MaxNames);
    }
    // Short values (codes, rates, amounts) repeat as much and are shared the same way.
    template <class Table>
    static QString intern(Table& table, std::string_view key, std::size_t most) {
        auto it = table.find(key);
        if (it != table.end())
            return it->second;
        QString text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        if (table.size() < most)
            table.emplace(std::string(key), text);
        return text;
    }
    QString shortValue(const XML_Char* text) {
        constexpr std::size_t MaxShared = 12;
        const std::string_view value(text);
        if (value.size() > MaxShared)
            return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        return intern(m_values, value, std::numeric_limits<std::size_t>::max());
    }

    void append(std::unique_ptr<XmlNode> node) {
        if (m_doc.m_maxNodes > 0 && ++m_nodeCount > m_doc.m_maxNodes) {
            m_doc.m_tooLarge = true;
            fail(QStringLiteral("tiene más de %1 nodos").arg(m_doc.m_maxNodes));
            return;
        }
        if (m_stack.empty())
            m_doc.m_nodes.push_back(std::move(node));
        else
            m_stack.back()->children.push_back(std::move(node));
    }

    void flushText() {
        if (m_text.empty())
            return;
        // Whitespace between elements is the most common text; it is dropped unconverted.
        if (m_stack.empty() ||
            (!m_doc.m_keepWhitespace && m_text.find_first_not_of(" \t\n\r") == std::string::npos)) {
            m_text.clear();
            return;
        }
        QString text = QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size()));
        m_text.clear();
        auto node = std::make_unique<XmlNode>();
        node->kind = XmlNode::Kind::Text;
        node->value = std::move(text);
        append(std::move(node));
    }

    // The namespace bound to prefix in the scope of the element being opened, or null.
    const QString* lookup(QStringView prefix) const {
        const auto it = m_latest.constFind(prefix.toString());
        return it == m_latest.cend() ? nullptr : &m_bindings[static_cast<std::size_t>(*it)].uri;
    }

    // Binds prefix to uri for the element at depth and what it holds.
    void bind(QString prefix, const QString& uri, int depth) {
        const int index = static_cast<int>(m_bindings.size());
        const int previous = m_latest.value(prefix, -1);
        m_latest.insert(prefix, index);
        m_bindings.push_back({std::move(prefix), uri, depth, previous});
    }

    // Ends the bindings of the element at depth.
    void unbind(int depth) {
        while (!m_bindings.empty() && m_bindings.back().depth >= depth) {
            const Binding& b = m_bindings.back();
            if (b.previous < 0)
                m_latest.remove(b.prefix);
            else
                m_latest.insert(b.prefix, b.previous);
            m_bindings.pop_back();
        }
    }

    bool bound(QStringView prefix) const { return prefix == u"xml" || lookup(prefix); }

    // Splits a qualified name; false when it has an empty part or more than one colon.
    static bool splitName(QStringView qname, QStringView& prefix, QStringView& local) {
        const qsizetype colon = qname.indexOf(u':');
        if (colon < 0) {
            prefix = {};
            local = qname;
            return true;
        }
        if (colon == 0 || colon == qname.size() - 1 || qname.indexOf(u':', colon + 1) >= 0)
            return false;
        prefix = qname.left(colon);
        local = qname.mid(colon + 1);
        return true;
    }

    bool checkNamespaces(const XmlNode& element) {
        const int depth = static_cast<int>(m_stack.size());
        QStringView prefix, local;
        bool prefixedAttributes = false;
        for (const XmlAttribute& a : element.attributes) {
            if (!splitName(a.name, prefix, local))
                return fail(invalidName(a.name));
            if (prefix == u"xmlns") {
                if (local == u"xmlns" || a.value.isEmpty() ||
                    (local == u"xml") != (a.value == XmlNamespace))
                    return fail(QStringLiteral("no es un XML bien formado: la declaración de "
                                               "espacio de nombres «%1» no es válida")
                                    .arg(a.name));
                bind(local.toString(), a.value, depth);
            } else if (prefix.isEmpty() && local == u"xmlns") {
                bind(QString(), a.value, depth); // the default namespace
            } else if (!prefix.isEmpty()) {
                prefixedAttributes = true;
            }
        }
        if (!splitName(element.name, prefix, local))
            return fail(invalidName(element.name));
        if (!prefix.isEmpty() && !bound(prefix))
            return fail(undeclared(prefix));
        if (!prefixedAttributes)
            return true;
        // Two prefixed attributes with the same namespace and local name are one attribute.
        QSet<QString> expanded;
        for (const XmlAttribute& a : element.attributes) {
            splitName(a.name, prefix, local);
            if (prefix.isEmpty() || prefix == u"xmlns")
                continue;
            if (!bound(prefix))
                return fail(undeclared(prefix));
            const QString* uri = prefix == u"xml" ? &XmlNamespace : lookup(prefix);
            const QString key = *uri + QChar(u' ') + local.toString();
            if (expanded.contains(key))
                return fail(QStringLiteral("no es un XML bien formado: el atributo «%1» está "
                                           "repetido")
                                .arg(a.name));
            expanded.insert(key);
        }
        return true;
    }

    static QString invalidName(const QString& name) {
        return QStringLiteral("no es un XML bien formado: el nombre «%1» no es válido").arg(name);
    }
    static QString undeclared(QStringView prefix) {
        return QStringLiteral("no es un XML bien formado: el prefijo «%1» no está declarado")
            .arg(prefix);
    }

    static void XMLCALL onDeclaration(void* p, const XML_Char* version, const XML_Char*,
                                      int standalone) {
        QString decl =
            QStringLiteral("<?xml version=\"%1\"").arg(fromUtf8(version ? version : "1.0"));
        if (standalone == 1)
            decl += QStringLiteral(" standalone=\"yes\"");
        else if (standalone == 0)
            decl += QStringLiteral(" standalone=\"no\"");
        self(p)->m_doc.m_declaration = decl + QStringLiteral("?>");
    }

    static void XMLCALL onStart(void* p, const XML_Char* name, const XML_Char** atts) {
        Builder* b = self(p);
        if (b->stopped())
            return;
        b->flushText();
        if (static_cast<int>(b->m_stack.size()) >= MaxDepth) {
            b->fail(QStringLiteral("anida sus elementos a más de %1 niveles").arg(MaxDepth));
            return;
        }
        auto node = std::make_unique<XmlNode>();
        node->name = b->name(name);
        int count = 0;
        while (atts[count])
            count += 2;
        node->attributes.reserve(static_cast<std::size_t>(count / 2));
        for (int i = 0; i < count; i += 2)
            node->attributes.push_back({b->name(atts[i]), b->shortValue(atts[i + 1])});
        if (!b->checkNamespaces(*node))
            return;
        QStringView prefix, local;
        splitName(node->name, prefix, local);
        if (const QString* uri = b->lookup(prefix))
            node->namespaceUri = *uri;
        XmlNode* raw = node.get();
        if (b->m_stack.empty())
            b->m_doc.m_root = raw;
        if (!b->m_doc.m_firstByName.contains(raw->name))
            b->m_doc.m_firstByName.insert(raw->name, raw);
        b->append(std::move(node));
        if (b->stopped())
            return;
        b->m_stack.push_back(raw);
    }

    static void XMLCALL onEnd(void* p, const XML_Char*) {
        Builder* b = self(p);
        if (b->stopped())
            return;
        b->flushText();
        b->unbind(static_cast<int>(b->m_stack.size()) - 1);
        b->m_stack.pop_back();
    }

    static void XMLCALL onText(void* p, const XML_Char* s, int len) {
        self(p)->m_text.append(s, static_cast<std::size_t>(len));
    }

    static void XMLCALL onCdataStart(void* p) { self(p)->flushText(); }

    static void XMLCALL onCdataEnd(void* p) {
        Builder* b = self(p);
        if (b->stopped())
            return;
        auto node = std::make_unique<XmlNode>();
        node->kind = XmlNode::Kind::CData;
        node->value = QString::fromUtf8(b->m_text.data(), static_cast<qsizetype>(b->m_text.size()));
        b->m_text.clear();
        b->append(std::move(node));
    }

    static void XMLCALL onComment(void* p, const XML_Char* data) {
        Builder* b = self(p);
        if (b->stopped())
            return;
        b->flushText();
        auto node = std::make_unique<XmlNode>();
        node->kind = XmlNode::Kind::Comment;
        node->value = fromUtf8(data);
        b->append(std::move(node));
    }

    static void XMLCALL onInstruction(void* p, const XML_Char* target, const XML_Char* data) {
        Builder* b = self(p);
        if (b->stopped())
            return;
        b->flushText();
        auto node = std::make_unique<XmlNode>();
        node->kind = XmlNode::Kind::ProcessingInstruction;
        node->name = fromUtf8(target);
        node->value = fromUtf8(data);
        b->append(std::move(node));
    }

    // An entity whose declaration the parser never read (it would sit in an external DTD):
    // the document cannot be read as written.
    static void XMLCALL onSkippedEntity(void* p, const XML_Char* name, int) {
        self(p)->fail(
            QStringLiteral("no es un XML bien formado: usa la entidad «%1», que no está definida")
                .arg(fromUtf8(name)));
    }

    // External entities and DTDs are never fetched; a document that needs one is refused.
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                        const XML_Char* systemId, const XML_Char*) {
        Builder* b = self(XML_GetUserData(parser));
        if (b->m_error.isEmpty())
            b->m_error = b->at() + QStringLiteral("pide la entidad externa «%1», que no se carga")
                                       .arg(fromUtf8(systemId ? systemId : ""));
        return XML_STATUS_ERROR;
    }

    struct Binding {
        QString prefix;
        QString uri;
        int depth;
        int previous; // the binding of the same prefix that this one hides, or -1
    };

    XmlDocument& m_doc;
    XML_Parser m_parser;
    std::vector<XmlNode*> m_stack;
    std::vector<Binding> m_bindings;
    QHash<QString, int> m_latest; // each bound prefix's binding in scope
    std::string m_text;
    QString m_error;
    qsizetype m_nodeCount = 0;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const {
            return std::hash<std::string_view>{}(v);
        }
    };
    using Table = std::unordered_map<std::string, QString, Hash, std::equal_to<>>;
    Table m_names;
    Table m_values;
};

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;

void XmlDocument::clear() {
    m_tooLarge = false;
    m_tooManyBytes = false;
    m_nodes.clear();
    m_root = nullptr;
    m_firstByName.clear();
    m_declaration.clear();
    m_error.clear();
}

bool XmlDocument::load(const QString& path, QByteArray* kept) {
    clear();
    // Only regular files: a folder, a pipe or a device is not an invoice and could block. The
    // file is opened by the bytes of its name (which need not be UTF-8), without waiting, and
    // asked again once open, in case another file took the name meanwhile.
    const QString notAFile = QStringLiteral("no es un archivo que se pueda leer");
    const QByteArray name = EncodePath(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = notAFile;
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_error = notAFile;
        return false;
    }
    // Read in blocks up to the limit, whatever size the file claims: a file that grows while
    // it is read, or a system file that tells no size, is read no further than the limit.
    const qint64 limit = m_maxBytes > 0 ? m_maxBytes : std::numeric_limits<int>::max() - 1;
    QByteArray bytes;
    bytes.reserve(
        static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(file.size(), 0), limit) + 1));
    constexpr qint64 Block = 1024 * 1024;
    while (bytes.size() <= limit) {
        const qsizetype had = bytes.size();
        const qint64 want = std::min<qint64>(Block, limit + 1 - had);
        bytes.resize(had + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + had, want);
        if (got <= 0) {
            bytes.resize(had);
            if (got < 0) {
                m_error = file.errorString();
                return false;
            }
            break;
        }
        bytes.resize(had + static_cast<qsizetype>(got));
    }
    if (bytes.size() > limit) {
        m_tooManyBytes = true;
        m_error = QStringLiteral("pasa de %1 bytes").arg(limit);
        return false;
    }
    if (kept)
        *kept = bytes;
    return loadBytes(bytes);
}

bool XmlDocument::loadBytes(const QByteArray& bytes) {
    clear();
    if (m_maxBytes > 0 && bytes.size() > m_maxBytes) {
        m_tooManyBytes = true;
        m_error = QStringLiteral("pasa de %1 bytes").arg(m_maxBytes);
        return false;
    }
    if (bytes.size() >= std::numeric_limits<int>::max()) {
        m_tooManyBytes = true;
        m_error = QStringLiteral("el archivo es demasiado grande");
        return false;
    }
    Builder builder(*this);
    if (!builder.feed(bytes.constData(), bytes.size(), true) || !m_root) {
        const QString why = builder.error();
        const bool tooLarge = m_tooLarge;
        clear();
        m_tooLarge = tooLarge;
        m_error = why.isEmpty() ? QStringLiteral("no root element") : why;
        return false;
    }
    return true;
}

const XmlNode* XmlDocument::firstElement(const QString& qname) const {
    return m_firstByName.value(qname, nullptr);
}

namespace {

// The escape for one character, or null when it stands as it is.
const char* escapeOf(char16_t c, bool attribute) {
    switch (c) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return attribute ? "&quot;" : nullptr;
    case u'\t':
        return attribute ? "&#9;" : nullptr;
    case u'\n':
        return attribute ? "&#10;" : nullptr;
    case u'\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

void escapeInto(QString& out, const QString& text, bool attribute) {
    const QChar* data = text.constData();
    qsizetype run = 0; // start of the characters not yet written
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char* escape = escapeOf(data[i].unicode(), attribute)) {
            out.append(data + run, i - run);
            out += QLatin1String(escape);
            run = i + 1;
        }
    }
    out.append(data + run, text.size() - run);
}

const QLatin1String Eol("\r\n");

using SkipNode = std::function<bool(const XmlNode&)>;

void writeNode(QString& out, const XmlNode& n, int depth, bool indented, const SkipNode& skip) {
    if (skip && skip(n))
        return;
    if (indented && !out.isEmpty())
        out += Eol;
    if (indented)
        out += QString(depth * 2, u' ');
    switch (n.kind) {
    case XmlNode::Kind::Text:
        escapeInto(out, n.value, false);
        return;
    case XmlNode::Kind::CData:
        out += "<![CDATA[" + n.value + "]]>";
        return;
    case XmlNode::Kind::Comment:
        out += "<!--" + n.value + "-->";
        return;
    case XmlNode::Kind::ProcessingInstruction:
        out += "<?" + n.name + (n.value.isEmpty() ? QString() : " " + n.value) + "?>";
        return;
    case XmlNode::Kind::Element:
        break;
    }
    out += u'<';
    out += n.name;
    for (const XmlAttribute& a : n.attributes) {
        out += u' ';
        out += a.name;
        out += QLatin1String("=\"");
        escapeInto(out, a.value, true);
        out += u'"';
    }
    if (n.children.empty()) {
        out += QLatin1String("/>");
        return;
    }
    out += u'>';
    // Mixed content is written as it stands, so no text gains or loses whitespace.
    bool mixed = false;
    for (const auto& c : n.children)
        mixed = mixed || c->kind == XmlNode::Kind::Text || c->kind == XmlNode::Kind::CData;
    for (const auto& c : n.children)
        writeNode(out, *c, depth + 1, indented && !mixed, skip);
    if (indented && !mixed) {
        out += Eol;
        out += QString(depth * 2, u' ');
    }
    out += QLatin1String("</") + n.name + u'>';
}

} // namespace

QString XmlDocument::xml() const {
    return xml(SkipNode());
}

QString XmlErrorReason(const QString& errorText) {
    static const QRegularExpression at(QStringLiteral("^line (\\d+), column (\\d+): (.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = at.match(errorText);
    if (!m.hasMatch()) {
        if (errorText.isEmpty() || errorText == u"no root element")
            return QStringLiteral("no es un documento XML");
        return errorText;
    }
    // "no es un XML bien formado: la razón" gives "no es un XML bien formado (línea 3,
    // columna 8): la razón".
    const QString detail = m.captured(3);
    const qsizetype colon = detail.indexOf(QLatin1String(": "));
    const QString where = QStringLiteral(" (línea %1, columna %2)")
                              .arg(m.captured(1), QString::number(m.captured(2).toLongLong() + 1));
    return colon < 0 ? detail + where : detail.left(colon) + where + detail.mid(colon);
}

QString XmlDocument::xml(const SkipNode& skip) const {
    QString out = m_declaration;
    for (const auto& n : m_nodes)
        writeNode(out, *n, 0, true, skip);
    return out;
}

} // namespace velkaro
