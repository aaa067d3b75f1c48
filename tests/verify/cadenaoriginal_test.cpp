// The original chains built by the SAT's stylesheets.
#include "cfdi/invoicefile.h"
#include "cfdi/timbre.h"
#include "common/corpusdir.h"
#include "common/firmante.h"
#include "verify/cadenaoriginal.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

QByteArray leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The stamp's chain from its stylesheet is the chain the reader builds for the page, for
// every stamped invoice of the corpus: 3.2 (stamp 1.0) through the 3.2 record, 3.3 and 4.0
// (stamp 1.1) and the Retenciones through their models.
TEST(CadenaOriginal, StampChainAgreesWithTheReaders) {
    SKIP_WITHOUT_CORPUS();
    int compared = 0;
    for (const QString& name :
         corpus().entryList({QStringLiteral("cfdi*.xml"), QStringLiteral("ret*.xml"),
                             QStringLiteral("satcfdi-retenciones*.xml")},
                            QDir::Files)) {
        const QByteArray xml = leer(corpus().filePath(name));
        const cfdi::InvoiceRead read = cfdi::ReadInvoiceBytes(xml, cfdi::PanelTexts::Skip);
        if (read.outcome != cfdi::InvoiceOutcome::Read)
            continue;
        const QString reader = std::visit(
            cfdi::Overloaded{[](const Factura& f) { return f.CadenaTimbre; },
                             [](const auto& c) { return cfdi::CadenaOriginalTimbre(*c.timbre()); }},
            *read.invoice);
        const verify::Cadena cadena = verify::CadenaOriginalTimbre(xml);
        ASSERT_TRUE(cadena.texto) << name.toStdString() << ": " << cadena.error.toStdString();
        EXPECT_EQ(QString::fromUtf8(*cadena.texto), reader) << name.toStdString();
        ++compared;
    }
    EXPECT_GE(compared, 17);
}

// The chain is the SAT's: values with their white space collapsed, entities as the characters
// they stand for, UTF-8, the optional attributes left out when absent.
TEST(CadenaOriginal, ComprobanteChainOfA40) {
    test::Factura40 f;
    f.conceptos = 1;
    const verify::Cadena cadena = verify::CadenaOriginal(test::Plantilla40(f));
    ASSERT_TRUE(cadena.texto) << cadena.error.toStdString();
    const QString texto = QString::fromUtf8(*cadena.texto);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("||4.0|A|1001|2024-05-01T09:00:00|03|"
                                                "30001000000500003416|100.00|MXN|116.00|I|01|"
                                                "PUE|50000|EKU9003173C9|ESCUELA KEMPER URGATE|"
                                                "601|MCI7306249Y1|MUNICIPIO DE PRUEBA|54700|")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("|Artículo número 0 & más|"))) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(QStringLiteral("|16.00||"))) << texto.toStdString();
    // The stamp does not enter the comprobante's chain.
    EXPECT_FALSE(texto.contains(QStringLiteral("6F35D3B5"))) << texto.toStdString();
}

TEST(CadenaOriginal, RefusesWhatIsNoSealableComprobante) {
    const struct {
        const char* name;
        QByteArray xml;
        const char* error;
    } cases[] = {
        {"not xml", "no es XML", "no es un XML bien formado"},
        {"empty", "", "no es un XML bien formado"},
        {"another root", "<a xmlns=\"http://www.sat.gob.mx/cfd/4\"/>", "no es un CFDI"},
        {"unknown version",
         "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.0\"/>",
         "no es un CFDI"},
        {"retenciones of another version",
         "<retenciones:Retenciones xmlns:retenciones="
         "\"http://www.sat.gob.mx/esquemas/retencionpago/2\" Version=\"3.0\"/>",
         "no es un CFDI"},
    };
    for (const auto& c : cases) {
        const verify::Cadena cadena = verify::CadenaOriginal(c.xml);
        EXPECT_FALSE(cadena.texto) << c.name;
        EXPECT_TRUE(cadena.error.contains(QLatin1String(c.error)))
            << c.name << ": " << cadena.error.toStdString();
    }
    // A Retenciones 2.0 is chained by its own stylesheet.
    const verify::Cadena retenciones = verify::CadenaOriginal(QByteArray(
        "<r:Retenciones xmlns:r=\"http://www.sat.gob.mx/esquemas/retencionpago/2\" "
        "Version=\"2.0\" NoCertificado=\"30001000000300023708\" FechaExp=\"2024-01-02T03:04:05\" "
        "LugarExpRetenc=\"01000\" CveRetenc=\"16\"><r:Emisor RfcE=\"AAA010101AAA\" "
        "NomDenRazSocE=\"Banco\" RegimenFiscalE=\"601\"/></r:Retenciones>"));
    ASSERT_TRUE(retenciones.texto) << retenciones.error.toStdString();
    EXPECT_EQ(*retenciones.texto, QByteArray("||2.0|30001000000300023708|2024-01-02T03:04:05|01000|"
                                             "16|AAA010101AAA|Banco|601||"));
    const verify::Cadena sinTimbre = verify::CadenaOriginalTimbre(QByteArray(
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\"/>"));
    EXPECT_FALSE(sinTimbre.texto);
    EXPECT_TRUE(sinTimbre.error.contains(QLatin1String("Timbre Fiscal Digital")));
}

// An invoice cannot make the chain builder read anything: an external DTD (whose attribute
// defaults would enter the chain) and an external entity stay unread, while the document's own
// entities and defaults apply, as any conformant reader applies them; nested entities are
// bounded.
TEST(CadenaOriginal, ReadsNothingOutsideTheInvoice) {
    QTemporaryDir dir;
    QFile dtd(dir.filePath(QStringLiteral("externo.dtd")));
    ASSERT_TRUE(dtd.open(QIODevice::WriteOnly));
    dtd.write("<!ATTLIST cfdi:Comprobante Confirmacion CDATA \"SECRETO\">\n");
    dtd.close();
    test::Factura40 f;
    QByteArray xml = test::Plantilla40(f);
    xml.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE cfdi:Comprobante "
                "SYSTEM \"file://" +
                    dtd.fileName().toUtf8() + "\" [\n<!ENTITY externo SYSTEM \"file://" +
                    dtd.fileName().toUtf8() +
                    "\">\n<!ENTITY interno \"INTERNO\">\n<!ATTLIST cfdi:Emisor "
                    "FacAtrAdquirente CDATA \"DEFECTO\">\n]>\n");
    xml.replace("Serie=\"A\"", "Serie=\"&interno;\"");
    const verify::Cadena cadena = verify::CadenaOriginal(xml);
    ASSERT_TRUE(cadena.texto) << cadena.error.toStdString();
    EXPECT_FALSE(cadena.texto->contains("SECRETO")) << cadena.texto->constData();
    EXPECT_TRUE(cadena.texto->startsWith("||4.0|INTERNO|1001|")) << cadena.texto->constData();
    EXPECT_TRUE(cadena.texto->contains("|601|DEFECTO|")) << cadena.texto->constData();
    // A document that uses an external entity is refused, as the invoice reader refuses it.
    xml.replace("<cfdi:Conceptos>", "<cfdi:Conceptos>&externo;");
    const verify::Cadena externa = verify::CadenaOriginal(xml);
    EXPECT_FALSE(externa.texto);
    EXPECT_TRUE(externa.error.contains(u"entidad externa")) << externa.error.toStdString();

    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE cfdi:Comprobante [\n<!ENTITY a0 "
                      "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n";
    for (int i = 1; i < 12; ++i)
        bomb += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    bomb += "]>\n<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
            "Serie=\"&a11;\"/>\n";
    const verify::Cadena bombed = verify::CadenaOriginal(bomb);
    EXPECT_FALSE(bombed.texto) << bombed.texto->size();
}
