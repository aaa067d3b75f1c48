/*
 * Tests XmlDocument, the DOM reader. The tests load bytes directly or through temporary files,
 * then walk the root, children and attributes by index, where an index past the end gives nullptr.
 * Parameterised suites feed malformed or hostile documents and check the refusal reason that
 * XmlErrorReason pulls from errorText(). Other suites feed one text in several encodings and
 * expect the same value back. The last test checks that xml() output reads back to the same tree
 * and the same text.
 */
#include "common/testfiles.h"
#include "document/xmldom.h"

#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// Writes the byte order mark first (FF FE little-endian, FE FF big-endian), then each UTF-16 unit
// as two bytes in that order; 'A' (0x0041) little-endian becomes 41 00.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        const char hi = static_cast<char>(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// Namespace declarations stay in the attribute list at their start-tag positions. localName drops
// the prefix, so "xmlns:a" gives "a", while a bare "xmlns" stays "xmlns".
TEST(XmlDom, AttributesInStartTagOrderWithDeclarations) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes(R"(<a:r xmlns:a="urn:a" z="1" xmlns="urn:d" a:y="2" b="3"/>)"));
    const XmlNode* r = doc.root();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->attributes.size(), 5u);
    const char* names[] = {"xmlns:a", "z", "xmlns", "a:y", "b"};
    const char* locals[] = {"a", "z", "xmlns", "y", "b"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r->attribute(i)->name, QLatin1String(names[i]));
        EXPECT_EQ(r->attribute(i)->localName(), QLatin1String(locals[i]));
    }
    EXPECT_EQ(r->attribute(5), nullptr);
}

// Whitespace-only text between nodes is dropped. Text with content keeps its leading and trailing
// whitespace, with entities resolved ("\n  a&amp;b" becomes "\n  a&b"). The CDATA section is its
// own node and splits the text around it. A processing instruction's name is its target.
TEST(XmlDom, ChildNodesKeepCommentsInstructionsAndCdataButNotBlankText) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<r>\n  <!-- c -->\n  <?pi data?>\n  <e/>\n  a&amp;b<![CDATA[<x>]]>"
                              "z\n  <f/>\n</r>"));
    const XmlNode* r = doc.root();
    ASSERT_EQ(r->children.size(), 7u);
    using K = XmlNode::Kind;
    const K kinds[] = {K::Comment, K::ProcessingInstruction, K::Element, K::Text, K::CData, K::Text,
                       K::Element};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r->child(i)->kind, kinds[i]) << i;
    EXPECT_EQ(r->child(3)->value, QStringLiteral("\n  a&b"));
    EXPECT_EQ(r->child(4)->value, QStringLiteral("<x>"));
    EXPECT_EQ(r->child(5)->value, QStringLiteral("z\n  "));
    EXPECT_EQ(r->child(1)->name, QStringLiteral("pi"));
    EXPECT_EQ(r->child(7), nullptr);
}

// The nested c inside b is found before its later siblings, so the search is depth-first in
// document order.
TEST(XmlDom, FirstElementIsFirstInDocumentOrder) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes(R"(<r><b><c id="nested"/></b><c id="sibling"/><c id="last"/></r>)"));
    ASSERT_NE(doc.firstElement(QStringLiteral("c")), nullptr);
    EXPECT_EQ(doc.firstElement(QStringLiteral("c"))->attribute(0)->value, u"nested");
    EXPECT_EQ(doc.firstElement(QStringLiteral("missing")), nullptr);
}

// reason only has to appear inside the refusal text, so the line and column can be left out where
// a case does not pin them.
struct BadDocument {
    const char* name;
    QByteArray bytes;
    const char* reason; // what the user is told (XmlErrorReason), in part
    friend void PrintTo(const BadDocument& c, std::ostream* os) { *os << c.name; }
};

class XmlDomRefuses : public testing::TestWithParam<BadDocument> {};

// A failed load leaves no root and no nodes behind.
TEST_P(XmlDomRefuses, NotWellFormed) {
    TempFiles files;
    XmlDocument doc;
    EXPECT_FALSE(doc.load(files.write(QStringLiteral("bad.xml"), GetParam().bytes)));
    EXPECT_TRUE(XmlErrorReason(doc.errorText()).contains(QString::fromUtf8(GetParam().reason)))
        << XmlErrorReason(doc.errorText()).toStdString();
    EXPECT_EQ(doc.root(), nullptr);
    EXPECT_TRUE(doc.nodes().empty());
}

// l0 is 18 characters and each of l1 to l11 references the one before it ten times, so &l11; would
// expand to 18 × 10^11 characters from a file of about 800 bytes.
QByteArray billionLaughs() {
    QByteArray d = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lollollollollollol\">";
    for (int i = 1; i < 12; ++i)
        d += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">")
                 .arg(i)
                 .arg(i - 1)
                 .toUtf8();
    return d + "]><r>&l11;</r>";
}

// Well-formed, but nested far deeper than any invoice.
QByteArray deepNesting() {
    // 100000 nested a elements. The refusal is expected at column 3001: each "<a>" takes three
    // columns, so the first 1000 fill columns 1 to 3000 and the 1001st starts at 3001.
    return QByteArray(100000, 'x').replace("x", "<a>") +
           QByteArray(100000, 'x').replace("x", "</a>");
}

// same_attribute_by_namespace fails because a:k and b:k resolve to the same namespace.
// prefix_out_of_scope fails because p is bound only on a, which has already ended when p:b
// appears.
INSTANTIATE_TEST_SUITE_P(
    XmlDom, XmlDomRefuses,
    testing::Values(
        BadDocument{"empty", "", "no es un XML bien formado (línea 1, columna 1)"},
        BadDocument{"only_declaration", "<?xml version=\"1.0\"?>", "no es un XML bien formado"},
        BadDocument{"binary", QByteArray("\x00\x01\x02\xff\xfe\x89PNG\r\n", 11),
                    "no es un XML bien formado"},
        BadDocument{"truncated", "<r><a b=\"1\"/><c", "no es un XML bien formado (línea 1"},
        BadDocument{"bare_ampersand", "<r>a & b</r>",
                    "no es un XML bien formado (línea 1, columna 7)"},
        BadDocument{"duplicate_attribute", "<r a=\"1\" a=\"2\"/>", "un atributo está repetido"},
        BadDocument{"undefined_entity", "<r>&nada;</r>", "entidad que no está definida"},
        BadDocument{"mismatched_tag", "<r><a></b></r>", "etiqueta de cierre"},
        BadDocument{"two_roots", "<r/><s/>", "no es un XML bien formado"},
        BadDocument{"text_after_root", "<r/>texto", "no es un XML bien formado"},
        BadDocument{"undeclared_element_prefix", "<cfdi:Comprobante/>",
                    "el prefijo «cfdi» no está declarado"},
        BadDocument{"undeclared_attribute_prefix", "<r xsi:schemaLocation=\"x\"/>",
                    "el prefijo «xsi» no está declarado"},
        BadDocument{"prefix_out_of_scope", "<r><a xmlns:p=\"urn:p\"/><p:b/></r>",
                    "el prefijo «p» no está declarado"},
        BadDocument{"same_attribute_by_namespace",
                    "<r xmlns:a=\"urn:x\" xmlns:b=\"urn:x\" a:k=\"1\" b:k=\"2\"/>",
                    "el atributo «b:k» está repetido"},
        BadDocument{"empty_prefix_binding", "<p:r xmlns:p=\"\"/>", "«xmlns:p» no es válida"},
        BadDocument{"two_colons", "<a:b:c xmlns:a=\"urn:a\"/>", "el nombre «a:b:c» no es válido"},
        BadDocument{"external_entity",
                    "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]><r>&e;</r>",
                    "pide la entidad externa «/etc/hostname», que no se carga"},
        BadDocument{"entity_from_external_dtd",
                    "<!DOCTYPE r SYSTEM \"/etc/fuera.dtd\"><r>&fuera;</r>",
                    "usa la entidad «fuera», que no está definida"},
        BadDocument{"entity_expansion_bomb", billionLaughs(),
                    "sus entidades se expanden a más del doble del archivo"},
        BadDocument{"nested_too_deep", deepNesting(),
                    "anida sus elementos a más de 1000 niveles (línea 1, columna 3001)"},
        BadDocument{"unknown_encoding", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><r/>",
                    "su codificación no es"},
        BadDocument{"latin_bytes_declared_utf8",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xf1\"/>",
                    "no es un XML bien formado"}),
    [](const auto& info) { return std::string(info.param.name); });

// Entities may at most double a document's text: one that grows it tenfold is refused with its
// reason even when small in absolute terms, and prefixes bound in one element are unbound
// after it, however many there are.
TEST(XmlDom, EntityExpansionAndNamespaceScopesAreBounded) {
    // The entity is 1000 characters. Two references expand to 2000 characters in a file of about
    // 1040 bytes and are accepted. 5000 references expand to 5,000,000 characters in a file of
    // about 16,000 bytes and are refused.
    const auto expanding = [](int references) {
        return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(1000, 'x') + "\">]><r>" +
               QByteArray("&e;").repeated(references) + "</r>";
    };
    XmlDocument doc;
    EXPECT_TRUE(doc.loadBytes(expanding(2))) << doc.errorText().toStdString();
    EXPECT_FALSE(doc.loadBytes(expanding(5000)));
    EXPECT_TRUE(XmlErrorReason(doc.errorText()).contains(u"más del doble"));

    // x carries 20000 declarations plus a rebinding of p. Inside x, p means urn:adentro; after x
    // it means urn:afuera again, and n7 resolves only through w's own declaration.
    QByteArray many = "<r xmlns:p=\"urn:afuera\"><x";
    for (int i = 0; i < 20000; ++i)
        many += " xmlns:n" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    many += " xmlns:p=\"urn:adentro\"><p:y/></x><p:z/><n7:w xmlns:n7=\"urn:otro\"/></r>";
    ASSERT_TRUE(doc.loadBytes(many)) << doc.errorText().toStdString();
    const XmlNode* x = doc.root()->child(0);
    EXPECT_EQ(x->child(0)->namespaceUri, u"urn:adentro");
    EXPECT_EQ(doc.root()->child(1)->namespaceUri, u"urn:afuera");
    EXPECT_EQ(doc.root()->child(2)->namespaceUri, u"urn:otro");
    // n1 is bound only on x, so using it on a sibling of x is an undeclared prefix.
    EXPECT_FALSE(doc.loadBytes("<r><x xmlns:n1=\"urn:1\"/><n1:y/></r>"));
}

// A missing file, a folder and an empty path are all refused.
TEST(XmlDom, MissingFileAndFolderAreNotLoaded) {
    TempFiles files;
    XmlDocument doc;
    EXPECT_FALSE(doc.load(files.path(QStringLiteral("no-existe.xml"))));
    EXPECT_FALSE(doc.load(files.dir()));
    EXPECT_FALSE(doc.load(QString()));
}

struct EncodedDocument {
    const char* name;
    QByteArray bytes;
    friend void PrintTo(const EncodedDocument& c, std::ostream* os) { *os << c.name; }
};

class XmlDomEncodings : public testing::TestWithParam<EncodedDocument> {};

// Every encoding reads to the same text: "Año Ñandú €5 “x”".
TEST_P(XmlDomEncodings, TextSurvivesUnchanged) {
    TempFiles files;
    XmlDocument doc;
    ASSERT_TRUE(doc.load(files.write(QStringLiteral("e.xml"), GetParam().bytes)))
        << doc.errorText().toStdString();
    EXPECT_EQ(doc.root()->attribute(0)->value, QString::fromUtf8("Año Ñandú €5 “x”"));
}

// The windows-1252 and CP1252 cases write €, “ and ” as single bytes. The ISO-8859-1 case has no
// bytes for them and uses character references. The big-endian case has no declaration and relies
// on its byte order mark alone.
const QString EncodedText = QString::fromUtf8("<r v=\"Año Ñandú €5 “x”\"/>");

INSTANTIATE_TEST_SUITE_P(
    XmlDom, XmlDomEncodings,
    testing::Values(
        EncodedDocument{"utf8", EncodedText.toUtf8()},
        EncodedDocument{"utf8_bom", "\xEF\xBB\xBF" + EncodedText.toUtf8()},
        EncodedDocument{"utf16le_bom",
                        utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + EncodedText, true)},
        EncodedDocument{"utf16be_bom", utf16(EncodedText, false)},
        EncodedDocument{"windows1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                       "<r v=\"A\xF1o \xD1\x61nd\xFA \x80\x35 \x93x\x94\"/>"},
        EncodedDocument{"cp1252_upper", "<?xml version=\"1.0\" encoding=\"CP1252\"?>"
                                        "<r v=\"A\xF1o \xD1\x61nd\xFA \x80\x35 \x93x\x94\"/>"},
        EncodedDocument{"latin1_with_references",
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                        "<r v=\"A\xF1o \xD1\x61nd\xFA &#x20AC;5 &#8220;x&#8221;\"/>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both characters lie beyond the basic plane, so they are four UTF-8 bytes each and surrogate
// pairs in QString; both the attribute and the text must keep them whole.
TEST(XmlDom, CharactersBeyondTheBasicPlaneSurvive) {
    XmlDocument doc;
    const QString text = QString::fromUtf8("Pan \xF0\x9F\x8D\x9E y \xF0\x9D\x84\x9E");
    ASSERT_TRUE(doc.loadBytes("<r v=\"" + text.toUtf8() + "\">" + text.toUtf8() + "</r>"));
    EXPECT_EQ(doc.root()->attribute(0)->value, text);
    EXPECT_EQ(doc.root()->child(0)->value, text);
}

// xml() writes the declaration without its encoding and ends lines with CRLF. Reading that output
// again must give the same xml() text. The tab, newline and carriage return in t must survive
// attribute-value normalisation, which would otherwise turn them into spaces.
TEST(XmlDom, XmlTextReadsBackToTheSameTree) {
    const QByteArray source =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- antes -->\n"
        "<c:r xmlns:c=\"urn:c\" q='dice \"hola\" &amp; &lt;adi&#243;s&gt;' t=\"a&#9;b&#10;c&#13;\">"
        "\n  <c:e v=\"1\"/>\n  <m>uno <b>dos</b> tres &amp; &lt;<![CDATA[ <crudo> ]]></m>\n"
        "  <?pi x?>\n</c:r>";
    XmlDocument first;
    ASSERT_TRUE(first.loadBytes(source));
    const QString text = first.xml();
    EXPECT_TRUE(
        text.startsWith(QLatin1String("<?xml version=\"1.0\"?>\r\n<!-- antes -->\r\n<c:r ")));
    EXPECT_TRUE(text.contains(QLatin1String("\r\n  <c:e v=\"1\"/>\r\n")));
    XmlDocument second;
    ASSERT_TRUE(second.loadBytes(text.toUtf8())) << text.toStdString();
    EXPECT_EQ(second.xml(), text);
    const XmlNode* r = second.root();
    EXPECT_EQ(r->attribute(1)->value, QString::fromUtf8("dice \"hola\" & <adiós>"));
    EXPECT_EQ(r->attribute(2)->value, QStringLiteral("a\tb\nc\r"));
    // Blank text is dropped, so r's children are c:e, m and the instruction, and m's are "uno ",
    // b, " tres & <" and the CDATA section.
    EXPECT_EQ(r->child(1)->child(0)->value, QStringLiteral("uno "));
    EXPECT_EQ(r->child(1)->child(2)->value, QStringLiteral(" tres & <"));
    EXPECT_EQ(r->child(1)->child(3)->value, QStringLiteral(" <crudo> "));
    EXPECT_EQ(r->child(2)->kind, XmlNode::Kind::ProcessingInstruction);
}

} // namespace
