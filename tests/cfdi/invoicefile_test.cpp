// Telling the kind of a document from its root, and the messages of files that are not a
// stamped invoice.
#include "cfdi/comprobantejson.h"
#include "cfditest.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velkaro::cfdi {
namespace {

using namespace test;

// Each row holds a document's root and the outcome, kind and message start expected for it.
struct KindCase {
    const char* name;
    QByteArray xml;
    InvoiceOutcome outcome;
    DocumentKind kind;
    const char* messageStart; // "" for none
};

// A parameterized suite whose rows are given in INSTANTIATE_TEST_SUITE_P.
class DocumentKinds : public testing::TestWithParam<KindCase> {};

// Every row must produce xmlText, even NotStamped and NotInvoice rows. A Comprobante is built only
// for the 3.3 and 4.0 kinds; 3.2 and Retenciones produce none.
TEST_P(DocumentKinds, RootDecidesTheReaderAndTheMessage) {
    const KindCase& c = GetParam();
    const Read r = readBytes(c.xml);
    EXPECT_EQ(r.result.outcome, c.outcome);
    EXPECT_EQ(r.result.kind, c.kind);
    // Tests the first character: an empty messageStart gives '\0', and the else branch then
    // demands an empty message.
    if (*c.messageStart)
        EXPECT_TRUE(r.result.message.startsWith(QString::fromUtf8(c.messageStart)))
            << r.result.message.toStdString();
    else
        EXPECT_TRUE(r.result.message.isEmpty()) << r.result.message.toStdString();
    EXPECT_FALSE(r.result.xmlText.isEmpty());
    EXPECT_EQ(r.comprobante.has_value(),
              c.kind == DocumentKind::Cfdi33 || c.kind == DocumentKind::Cfdi40);
}

// A 1.0 stamp with a lower-case version attribute, reused as the stamp in several rows.
const QByteArray Tfd10 = "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
                         "TimbreFiscalDigital\" version=\"1.0\" UUID=\"U\"/>";

// The rows cover a 3.2 without stamp (NotStamped), a 4.0 without stamp (Draft), a 4.0 in the
// default namespace, Retenciones 1 and 2, a CFD 2.2, a foreign root and a wrapped 3.2. The lambda
// names each case by its name field, which gtest requires to be unique and made of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cfdi, DocumentKinds,
    testing::Values(
        KindCase{"cfdi32",
                 "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
                 "version=\"3.2\">" +
                     Tfd10 + "</cfdi:Comprobante>",
                 InvoiceOutcome::Read, DocumentKind::Cfdi32, ""},
        KindCase{"cfdi32SinVersion",
                 "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"/>",
                 InvoiceOutcome::NotStamped, DocumentKind::Cfdi32,
                 "Este archivo no es una Factura Electronica o está dañado"},
        KindCase{"cfdi33",
                 "<x:Comprobante xmlns:x=\"http://www.sat.gob.mx/cfd/3\" "
                 "Version=\"3.3\"><x:Complemento>" +
                     Tfd10 + "</x:Complemento></x:Comprobante>",
                 InvoiceOutcome::Read, DocumentKind::Cfdi33, ""},
        KindCase{"cfdi40SinTimbre", cfdi40("", ""), InvoiceOutcome::Draft, DocumentKind::Cfdi40,
                 "Este CFDI 4.0 no está timbrado"},
        KindCase{"cfdi40PorDefecto",
                 "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\">"
                 "<Complemento>" +
                     Tfd10 + "</Complemento></Comprobante>",
                 InvoiceOutcome::Read, DocumentKind::Cfdi40, ""},
        KindCase{"retenciones2SinTimbre",
                 "<retenciones:Retenciones xmlns:retenciones=\"http://www.sat.gob.mx/esquemas/"
                 "retencionpago/2\" Version=\"2.0\"/>",
                 InvoiceOutcome::Draft, DocumentKind::Retenciones,
                 "Este CFDI de Retenciones 2.0 no está timbrado"},
        KindCase{"retenciones1",
                 "<r:Retenciones xmlns:r=\"http://www.sat.gob.mx/esquemas/retencionpago/1\" "
                 "Version=\"1.0\"><r:Complemento>" +
                     Tfd10 + "</r:Complemento></r:Retenciones>",
                 InvoiceOutcome::Read, DocumentKind::Retenciones, ""},
        KindCase{"cfd22", "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/2\" version=\"2.2\"/>",
                 InvoiceOutcome::NotInvoice, DocumentKind::Cfd2,
                 "Este archivo es un CFD versión 2.2"},
        KindCase{"otraRaiz", "<pedido xmlns=\"urn:x\"><linea/></pedido>",
                 InvoiceOutcome::NotInvoice, DocumentKind::Other,
                 "Este archivo no es una Factura Electrónica: es un documento XML cuyo elemento "
                 "principal es «pedido» (espacio de nombres urn:x)."},
        // A 3.2 invoice wrapped in another element is read as it always was.
        KindCase{"envuelto",
                 "<sobre><cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
                 "version=\"3.2\">" +
                     Tfd10 + "</cfdi:Comprobante></sobre>",
                 InvoiceOutcome::Read, DocumentKind::Cfdi32, ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// dataText must be filled for every corpus file here, including the Draft ones.
TEST(InvoiceFile, CorpusFilesGetTheirKindAndOutcome) {
    SKIP_WITHOUT_CORPUS();
    struct Expected {
        const char* file;
        DocumentKind kind;
        InvoiceOutcome outcome;
    };
    const Expected table[] = {
        {"cfdi32-real-cfdiutils.xml", DocumentKind::Cfdi32, InvoiceOutcome::Read},
        {"cfdi33-real-cfdiutils.xml", DocumentKind::Cfdi33, InvoiceOutcome::Read},
        {"cfdi33-pagos10-nodecfdi.xml", DocumentKind::Cfdi33, InvoiceOutcome::Read},
        {"cfdi40-ejemplo-tfd-satcfdi.xml", DocumentKind::Cfdi40, InvoiceOutcome::Read}, // BOM
        {"cfdi40-nomina12-nodecfdi.xml", DocumentKind::Cfdi40, InvoiceOutcome::Read},
        {"cfdi40-cce11-sin-timbre-satcfdi.xml", DocumentKind::Cfdi40, InvoiceOutcome::Draft},
        {"ret10-nodecfdi.xml", DocumentKind::Retenciones, InvoiceOutcome::Read},
        {"ret20-ejemplo-satcfdi.xml", DocumentKind::Retenciones, InvoiceOutcome::Read},
        {"cfdiutils-retenciones10.xml", DocumentKind::Retenciones, InvoiceOutcome::Draft},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.file);
        const Read r = readCorpus(e.file);
        EXPECT_EQ(r.result.kind, e.kind);
        EXPECT_EQ(r.result.outcome, e.outcome);
        EXPECT_FALSE(r.result.dataText.isEmpty());
    }
    // The Retenciones 1.0 file is read a second time just to check its message.
    EXPECT_TRUE(readCorpus("cfdiutils-retenciones10.xml")
                    .result.message.contains(u"Este CFDI de Retenciones 1.0 no está timbrado"));
}

// The panel lists each element as "[LocalName]". Namespace declarations follow as "prefix - uri"
// and attributes as "name - value", each line ending in CRLF, in document order.
TEST(InvoiceFile, SidePanelListsEveryAttributeOfEveryElement) {
    const Read r = readBytes(cfdi40("Total=\"5\"", "<cfdi:Emisor Rfc=\"E\"/>" + Timbre11));
    EXPECT_TRUE(r.result.dataText.startsWith(
        u"[Comprobante]\r\ncfdi - http://www.sat.gob.mx/cfd/4\r\ntfd - "
        "http://www.sat.gob.mx/TimbreFiscalDigital\r\nVersion - 4.0\r\nTotal - 5\r\n"
        "[Emisor]\r\nRfc - E\r\n[TimbreFiscalDigital]\r\nVersion - 1.1\r\nUUID - UUID-1\r\n"));
    // xmlText keeps the element exactly as written, with its prefix.
    EXPECT_TRUE(r.result.xmlText.contains(u"<cfdi:Emisor Rfc=\"E\"/>"));
}

// With PanelTexts::Skip, both a 4.0 and a 3.2 read leave xmlText and dataText empty. The invoice
// variant holds a Factura for 3.2 and a Comprobante for 4.0, so each alternative checks its own
// Total.
TEST(InvoiceFile, ExportsReadWithoutPanelTexts) {
    TempFiles files;
    for (const QByteArray& xml :
         {cfdi40("Total=\"5\"", "<cfdi:Emisor Rfc=\"E\"/>" + Timbre11),
          QByteArray("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
                     "version=\"3.2\" total=\"7\"><tfd:TimbreFiscalDigital xmlns:tfd=\"http://"
                     "www.sat.gob.mx/TimbreFiscalDigital\" UUID=\"U\"/></cfdi:Comprobante>")}) {
        const InvoiceRead r =
            ReadInvoiceFile(files.write(QStringLiteral("f.xml"), xml), PanelTexts::Skip);
        EXPECT_EQ(r.outcome, InvoiceOutcome::Read);
        EXPECT_TRUE(r.xmlText.isEmpty());
        EXPECT_TRUE(r.dataText.isEmpty());
        ASSERT_TRUE(r.invoice);
        // The Retenciones alternative returns false, so reaching it fails the check.
        EXPECT_TRUE(std::visit(Overloaded{[](const Factura& f) { return f.Total == dec("7"); },
                                          [](const Comprobante& c) { return c.Total == dec("5"); },
                                          [](const Retenciones&) { return false; }},
                               *r.invoice));
    }
}

TEST(InvoiceFile, LimitsEndInAClearMessage) {
    TempFiles files;
    // A file past the size limit is refused before it is read (the file is sparse).
    const QString big = files.path(QStringLiteral("grande.xml"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<a>");
        ASSERT_TRUE(f.resize(MaxInvoiceFileBytes + 1));
    }
    // The message names the size found, 16 MB plus one byte.
    const Read large = readPath(big);
    EXPECT_EQ(large.result.outcome, InvoiceOutcome::TooLarge);
    EXPECT_EQ(large.result.message, MsgDemasiadoGrande(MaxInvoiceFileBytes + 1));
    EXPECT_TRUE(large.result.message.contains(u"el máximo es 16 MB"));

    // Small, but with more nodes than any invoice: the parse stops at the limit.
    QByteArray many = "<a>";
    // Each "<b/>" takes four bytes, and the extra room covers the wrapping root tags.
    many.reserve(MaxInvoiceNodes * 4 + 16);
    // The loop runs MaxInvoiceNodes + 1 times, since i goes from 0 to MaxInvoiceNodes inclusive.
    // With the root that makes MaxInvoiceNodes + 2 elements, past the limit.
    for (qsizetype i = 0; i <= MaxInvoiceNodes; ++i)
        many += "<b/>";
    many += "</a>";
    const Read crowded = readBytes(many);
    EXPECT_EQ(crowded.result.outcome, InvoiceOutcome::TooLarge);
    EXPECT_EQ(crowded.result.message, MsgDemasiadosNodos());
    // When the node limit stops the parse, no xmlText is kept.
    EXPECT_TRUE(crowded.result.xmlText.isEmpty());
}

// A system file that tells a size of 0 and has no end is read no further than the limit.
TEST(InvoiceFile, AFileIsReadNoFurtherThanTheLimitWhateverItsSize) {
    const QString endless = QStringLiteral("/proc/self/pagemap");
    // Skipped where the file is missing or reports a non-zero size.
    if (!QFileInfo(endless).isFile() || QFileInfo(endless).size() != 0)
        GTEST_SKIP() << "no " << endless.toStdString() << " here";
    const Read r = readPath(endless);
    EXPECT_EQ(r.result.outcome, InvoiceOutcome::TooLarge);
    // MsgDemasiadoGrande(-1) is the message for a size that could not be told: it says the file
    // passes the 16 MB maximum instead of naming a size.
    EXPECT_EQ(r.result.message, MsgDemasiadoGrande(-1));
    EXPECT_TRUE(r.result.message.contains(u"pasa del máximo de 16 MB"));
}

// An unclosed root fails the parse itself, so the outcome is LoadFailed with a fixed message, not
// NotInvoice.
TEST(InvoiceFile, BrokenFileIsALoadFailure) {
    const Read r = readBytes("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\">");
    EXPECT_EQ(r.result.outcome, InvoiceOutcome::LoadFailed);
    EXPECT_EQ(r.result.message, u"Error leyendo archivo");
}

// Amounts go into the JSON as number literals built from the original text. "12345678.90" thus
// keeps its trailing zero, which writing a double would drop.
TEST(ComprobanteJson, ExactAmountsCataloguesChainAndCode) {
    const Read r = readBytes(cfdi40(
        "Total=\"987654.33\" SubTotal=\"12345678.90\" FormaPago=\"03\" Sello=\"ABCDEFGHIJKL\"",
        "<cfdi:Receptor Rfc=\"H&amp;E951128469\" UsoCFDI=\"CP01\"/>"
        "<cfdi:Conceptos><cfdi:Concepto Cantidad=\"0.00005\" Descripcion=\"a\"/>"
        "</cfdi:Conceptos>" +
            Timbre11));
    ASSERT_TRUE(r.comprobante);
    const QByteArray json = ComprobanteToJson(*r.comprobante);
    EXPECT_TRUE(json.contains("\"Total\": 987654.33,")) << json.constData();
    EXPECT_TRUE(json.contains("\"SubTotal\": 12345678.90,"));
    EXPECT_TRUE(json.contains("\"Cantidad\": 0.00005,"));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // Catalogue descriptions are added beside the coded fields under keys ending in
    // "_descripcion".
    EXPECT_EQ(o[u"FormaPago_descripcion"].toString(), u"Transferencia electrónica de fondos");
    EXPECT_EQ(o[u"Receptor"].toObject()[u"UsoCFDI_descripcion"].toString(), u"Pagos");
    // CadenaOriginalTimbre joins the stamp's fields with "|", between a leading and a trailing
    // "||".
    EXPECT_EQ(o[u"CadenaOriginalTimbre"].toString(),
              u"||1.1|UUID-1|2024-01-02T03:04:05|SAT970701NN3|SCFD|00001000000500000001||");
    // In CodigoQr, id is the UUID and re is empty because this document has no issuer RFC. rr is
    // the receiver RFC with its "&" written as "&amp;", tt is the Total as written, and fe is the
    // last eight characters of Sello "ABCDEFGHIJKL", that is "EFGHIJKL".
    EXPECT_EQ(o[u"CodigoQr"].toString(),
              u"https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=UUID-1"
              "&re=&rr=H&amp;E951128469&tt=987654.33&fe=EFGHIJKL");
}

// An amount no decimal of the model can hold is kept as written and told, never dropped.
TEST(ComprobanteJson, AmountsThatAreNoNumberAreKeptAsText) {
    // Forty integer digits, more than the model's decimal holds.
    const QByteArray huge = "1234567890123456789012345678901234567890.5";
    const Read r = readBytes(cfdi40("Total=\"" + huge + "\" SubTotal=\"10\"",
                                    "<cfdi:Conceptos><cfdi:Concepto Importe=\"mil\"/>"
                                    "</cfdi:Conceptos>" +
                                        Timbre11));
    ASSERT_TRUE(r.comprobante);
    // Unreadable amounts are listed in document order: first the Comprobante's Total, then the
    // concept's Importe "mil".
    const auto& unread = r.comprobante->ImportesIlegibles;
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].elemento, u"cfdi:Comprobante");
    EXPECT_EQ(unread[0].atributo, u"Total");
    EXPECT_EQ(unread[1].atributo, u"Importe");
    EXPECT_TRUE(MsgImporteIlegible(unread[0]).contains(u"Total de cfdi:Comprobante"));
    const QJsonObject o = QJsonDocument::fromJson(ComprobanteToJson(*r.comprobante)).object();
    // The JSON leaves out the unreadable Total rather than writing some other number, and keeps
    // each raw text under "valor" in ImportesIlegibles.
    EXPECT_FALSE(o.contains(u"Total"));
    EXPECT_EQ(o[u"SubTotal"].toDouble(), 10);
    const QJsonArray kept = o[u"ImportesIlegibles"].toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].toObject()[u"valor"].toString(), QString::fromLatin1(huge));
    EXPECT_EQ(kept[1].toObject()[u"valor"].toString(), u"mil");
}

} // namespace
} // namespace velkaro::cfdi
