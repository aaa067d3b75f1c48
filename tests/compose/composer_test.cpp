// The 3.3/4.0 page: what it says, how it flows over pages, and its two-dimensional code.
#include "cfdi/invoicefile.h"
#include "cfdi/timbre.h"
#include "common/cce20sample.h"
#include "common/cfdi40sample.h"
#include "common/corpusdir.h"
#include "common/qrdecode.h"
#include "common/qstringprinter.h"
#include "common/recordingmessages.h"
#include "common/testfiles.h"
#include "common/xmlattributes.h"
#include "compose/complementos.h"
#include "compose/composer.h"
#include "compose/composerflow.h"
#include "compose/composersections.h"
#include "compose/numberforms.h"
#include "compose/pagetext.h"
#include "compose/renderdocument.h"
#include "document/xmldom.h"
#include "page/pagesize.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace velkaro {
namespace {

// Keeps only a 3.3/4.0 model: a failed read, no invoice, or a 3.2 record records a nonfatal
// failure with the path and the reader's message, and yields a default Comprobante so the test
// runs on to its own checks.
cfdi::Comprobante read(const QString& path) {
    const cfdi::InvoiceRead r = cfdi::ReadInvoiceFile(path);
    const auto* c = r.invoice ? std::get_if<cfdi::Comprobante>(&*r.invoice) : nullptr;
    EXPECT_TRUE(c) << path.toStdString() << ": " << r.message.toStdString();
    return c ? *c : cfdi::Comprobante{};
}

// A file that fails to open records a failure naming its path; the test goes on with what readAll
// returns.
QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The bytes go to f.xml in a fresh temporary folder and are read back through read(); the folder
// is removed when files goes out of scope, which is after read() has returned its copy of the
// model.
cfdi::Comprobante readBytes(const QByteArray& xml) {
    TempFiles files;
    return read(files.write(QStringLiteral("f.xml"), xml));
}

// The texts of one page, in drawing order.
QStringList textsOf(const Hoja& page) {
    // Only TextItem alternatives are kept, in the page's item order; pictures and other items are
    // skipped.
    QStringList out;
    for (const Hoja::Item& item : page.items())
        if (const auto* t = std::get_if<Hoja::TextItem>(&item))
            out << t->text;
    return out;
}

// The pages' texts are appended in page order, so a text's index in the result does not tell its
// page.
QStringList textsOf(const Documento& doc) {
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << textsOf(doc.page(i));
    return out;
}

// Composed in the Spanish (Mexico) locale, the same locale the tests pass to CurrencyText and
// GeneralNumber when they build expected values.
Documento compose(const cfdi::Comprobante& c) {
    Documento doc;
    ComposeCfdi(doc, c, QLocale(QLocale::Spanish, QLocale::Mexico));
    return doc;
}

// A 4.0 with the given concepts and the stamp.
QByteArray cfdi40(const QByteArray& attrs, const QByteArray& conceptos,
                  const QByteArray& complementos = {}) {
    // The attrs go between NoCertificado and TipoDeComprobante, so each case sets its own
    // SubTotal, Total, Moneda or TipoCambio; complementos go inside cfdi:Complemento before the
    // stamp. The seals are fixed runs of 344 characters ('S', 'C', and 300 'T' then 44 'Z'), so
    // the page has seal values of a known length.
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
           "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" Serie=\"A\" "
           "Folio=\"9\" Fecha=\"2024-05-01T09:00:00\" Sello=\"" +
           QByteArray(344, 'S') + "\" NoCertificado=\"00001000000500000001\" " + attrs +
           " TipoDeComprobante=\"I\"><cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"Emisora\" "
           "RegimenFiscal=\"601\"/><cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"Cliente\" "
           "UsoCFDI=\"G03\"/><cfdi:Conceptos>" +
           conceptos + "</cfdi:Conceptos><cfdi:Complemento>" + complementos +
           "<tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"6F35D3B5-3651-5370-BC2C-"
           "14CDBE384CD7\" FechaTimbrado=\"2024-05-01T09:01:00\" RfcProvCertif=\"SAT970701NN3\" "
           "SelloCFD=\"" +
           QByteArray(344, 'C') + "\" NoCertificadoSAT=\"00001000000500000002\" SelloSAT=\"" +
           QByteArray(300, 'T') + QByteArray(44, 'Z') +
           "\"/></cfdi:Complemento></cfdi:Comprobante>";
}

// The description goes into the attribute unescaped, so a caller can pass entities such as &#10;
// to give the value line feeds; every concept costs 1.00 with ObjetoImp 01.
QByteArray concepto(const QByteArray& descripcion) {
    return "<cfdi:Concepto ClaveProdServ=\"01010101\" Cantidad=\"1\" ClaveUnidad=\"H87\" "
           "Descripcion=\"" +
           descripcion + "\" ValorUnitario=\"1.00\" Importe=\"1.00\" ObjetoImp=\"01\"/>";
}

// Each listed corpus file, composed, must carry every value listed below somewhere on its pages,
// the printed-representation legend, and the last page's number.
TEST(Composer, CorpusPagesCarryEveryRequiredValue) {
    SKIP_WITHOUT_CORPUS();
    for (const char* file :
         {"cfdi33-real-cfdiutils.xml", "cfdi33-retenciones-cfdiutils.xml",
          "cfdi33-pagos10-nodecfdi.xml", "cfdi40-real-cfdiutils.xml", "cfdi40-valid-cfdiutils.xml",
          "cfdi40-ejemplo-tfd-satcfdi.xml", "cfdi40-nomina12-nodecfdi.xml"}) {
        SCOPED_TRACE(file);
        const cfdi::Comprobante c = read(corpus().filePath(QLatin1String(file)));
        const Documento doc = compose(c);
        ASSERT_GE(doc.pageCount(), 1);
        const QStringList texts = textsOf(doc);
        // Joined with no separator, so a value split over consecutive text items is still found
        // whole, as long as the split drops no characters.
        const QString all = texts.join(QString());
        // Each listed file must be stamped: timbre() is dereferenced here without a check.
        const cfdi::TimbreFiscalDigital& t = *c.timbre();
        for (const QString& value :
             {t.UUID, c.Emisor.Rfc, c.Receptor.Rfc, c.NoCertificado, t.NoCertificadoSAT,
              t.FechaTimbrado, c.Fecha, t.SelloSAT, cfdi::CadenaOriginalTimbre(t),
              CurrencyText(QLocale(QLocale::Spanish, QLocale::Mexico), *c.Total)})
            EXPECT_TRUE(all.contains(value)) << value.toStdString();
        EXPECT_TRUE(texts.contains(u"Este documento es una representación impresa de un CFDI"));
        // With the same number twice, this matches only the last page's footer; for a 3-page
        // document, "Página 3 de 3".
        EXPECT_TRUE(texts.contains(QStringLiteral("Página %1 de %1").arg(doc.pageCount())));
        // Only the first 20 characters of each description, after its whitespace is collapsed, are
        // sought.
        for (const cfdi::Concepto& k : c.Conceptos)
            EXPECT_TRUE(all.contains(k.Descripcion.simplified().left(20)));
    }
}

// The texts are joined with line feeds, so each expected string must lie inside a single drawn
// text, never across two.
TEST(Composer, ComplementsShowTheirContent) {
    SKIP_WITHOUT_CORPUS();
    const QString nomina =
        textsOf(compose(read(corpus().filePath(QStringLiteral("cfdi40-nomina12-nodecfdi.xml")))))
            .join(u'\n');
    for (const char* expected :
         {"COMPLEMENTO DE NÓMINA 1.2", "XAXX010101HDFXXX01", "A0000000000", "ADMINISTRADOR",
          "001 - Sueldos, Salarios  Rayas y Jornales", "Préstamo infonavit CF", "$488.09",
          "Subsidio causado: $264.30", "Neto a pagar", "$4,445.00", "04 - Quincenal",
          "78 semanas (P78W)"})
        EXPECT_TRUE(nomina.contains(QString::fromUtf8(expected))) << expected;

    // The same check for the payments complement, also requiring each expected string within one
    // drawn text.
    const QString pagos =
        textsOf(compose(read(corpus().filePath(QStringLiteral("cfdi33-pagos10-nodecfdi.xml")))))
            .join(u'\n');
    for (const char* expected :
         {"COMPLEMENTO PARA RECEPCIÓN DE PAGOS 1.0", "2019-10-29T13:29:00",
          "03 - Transferencia electrónica de fondos", "1A3CD882-EB73-484A-6971-1C2D29C9F264",
          "A 1847", "$4,000.00", "0.050522"})
        EXPECT_TRUE(pagos.contains(QString::fromUtf8(expected))) << expected;
    // A payment receipt has no amount to write in words: no empty box for it.
    EXPECT_FALSE(pagos.contains(u"Importe con letra"));
}

// The legends complement goes inside cfdi:Complemento, before the stamp, through cfdi40's third
// argument.
TEST(Composer, LeyendasFiscalesAreATableOfTheirOwn) {
    const cfdi::Comprobante c = readBytes(
        cfdi40("SubTotal=\"1\" Total=\"1\" Moneda=\"MXN\"", concepto("Flete"),
               "<leyendasFisc:LeyendasFiscales xmlns:leyendasFisc=\"http://www.sat.gob.mx/"
               "leyendasFiscales\" version=\"1.0\"><leyendasFisc:Leyenda "
               "disposicionFiscal=\"RMF\" norma=\"2.7.1.21\" textoLeyenda=\"Efectos fiscales al "
               "pago\"/></leyendasFisc:LeyendasFiscales>"));
    // contains() on the list needs a drawn text equal to the whole expected string, not one that
    // merely holds it.
    const QStringList texts = textsOf(compose(c));
    for (const char* expected : {"LEYENDAS FISCALES 1.0", "Disposición fiscal", "Norma", "RMF",
                                 "2.7.1.21", "Efectos fiscales al pago"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Drawn by its own section, not listed as an unknown complement.
    EXPECT_FALSE(texts.join(u'\n').contains(u"COMPLEMENTO: LEYENDASFISCALES"));
}

// A complement with no section of its own is listed: a heading with its local name in capitals,
// each attribute as "name: value", and each child element's name as a text of its own.
TEST(Composer, UnknownComplementIsListedNotDropped) {
    const cfdi::Comprobante c = readBytes(
        cfdi40("SubTotal=\"1\" Total=\"1\" Moneda=\"MXN\"", concepto("Flete"),
               "<ventavehiculos:VentaVehiculos xmlns:ventavehiculos=\"http://www.sat.gob.mx/"
               "ventavehiculos\" version=\"1.1\" ClaveVehicular=\"ABC1234\"><ventavehiculos:"
               "InformacionAduanera numero=\"10 47 3807 8003832\" fecha=\"2024-01-01\" "
               "aduana=\"Veracruz\"/></ventavehiculos:VentaVehiculos>"));
    const QStringList texts = textsOf(compose(c));
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(texts.contains(u"COMPLEMENTO: VENTAVEHICULOS"));
    EXPECT_TRUE(all.contains(u"ClaveVehicular: ABC1234"));
    EXPECT_TRUE(texts.contains(u"InformacionAduanera"));
    EXPECT_TRUE(all.contains(u"aduana: Veracruz"));
}

// The page of a Comercio Exterior: its section, not the listing of an unknown complement; each
// expected text (codes with their catalogue's words); the goods' table; every attribute value of
// the complement somewhere on the page (an amount as written or in currency form; a value may
// wrap over lines); nothing smaller than 7 points.
void expectComercioExteriorPage(const QByteArray& xml, const QString& uri,
                                const std::vector<const char*>& expected) {
    // The xml is composed and also walked by AttributesIn, so the values checked are the file's
    // own attribute values as written.
    const Documento doc = compose(readBytes(xml));
    const QStringList texts = textsOf(doc);
    // Removing every whitespace character from both sides makes the comparison blind to where a
    // value wrapped and to the spaces drawn between words.
    const auto squeezed = [](QString s) {
        return s.remove(QRegularExpression(QStringLiteral("\\s")));
    };
    const QString all = squeezed(texts.join(QString()));
    // Squeezed, the generic listing's heading "COMPLEMENTO: COMERCIO EXTERIOR" would read like
    // this; its absence shows the section drew the complement.
    EXPECT_FALSE(all.contains(u"COMPLEMENTO:COMERCIOEXTERIOR"));
    // The goods' table headings are sought as whole drawn texts, unsqueezed.
    for (const char* heading : {"No. identificación", "Fracción arancelaria", "Cant. aduana",
                                "Unidad aduana", "V. unit. aduana", "Valor USD"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(heading))) << heading;
    for (const char* text : expected)
        EXPECT_TRUE(all.contains(squeezed(QString::fromUtf8(text)))) << text;
    const QLocale mexico(QLocale::Spanish, QLocale::Mexico);
    // Only attributes without a namespace, of elements in the complement's namespace, are checked,
    // in document order.
    for (const test::XmlAttributeValue& a : test::AttributesIn(xml, uri)) {
        if (a.name == u"Version")
            continue; // in the title
        // A value counts as shown when found as written, or in the currency form CurrencyText
        // gives it; the failure message names the element, attribute and value.
        EXPECT_TRUE(all.contains(squeezed(a.value)) ||
                    all.contains(squeezed(CurrencyText(mexico, a.value))))
            << a.element.toStdString() << " " << a.name.toStdString() << "=\""
            << a.value.toStdString() << '"';
    }
    // Items keep their font size in page units, already multiplied by ZoomFactor, so 7 points is
    // 7.0 * ZoomFactor.
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const auto& item : doc.page(p).items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                EXPECT_GE(t->fontSize, 7.0 * ZoomFactor) << t->text.toStdString();
}

// The file is read as raw bytes, so the helper can both compose it and walk its attributes.
TEST(Composer, ComercioExterior11IsASectionOfItsOwn) {
    SKIP_WITHOUT_CORPUS();
    expectComercioExteriorPage(
        readFile(corpus().filePath(QStringLiteral("cfdi40-cce11-sin-timbre-satcfdi.xml"))),
        QStringLiteral("http://www.sat.gob.mx/ComercioExterior11"),
        {"COMERCIO EXTERIOR 1.1", "99 - Otros", "2 - Exportación",
         "A1 - IMPORTACION O EXPORTACION DEFINITIVA", "1 - Funge como certificado de origen",
         "FOB - FRANCO A BORDO (PUERTO DE CARGA CONVENIDO).", "1 - Con subdivisión",
         "Tipo de cambio USD", "234.5678", "Total USD", "$123.45", "PEPJ800101HDFBCDQ8",
         "mpio. 001 - Aguascalientes, AGU - Aguascalientes, ZZZ, C.P. 99998",
         "loc. 02 - Mexicali, mpio. 003 - Tecate, BCN - Baja California", "Propietarios",
         "Destinatario", "99 - SERVICIO", "n101",
         "Marca: Marca · Modelo: Modelo · Submodelo: SubModelo · Número de serie: NumeroSerie"});
}

TEST(Composer, ComercioExterior20IsASectionOfItsOwn) {
    // A 2.0 complement built from the shared sample, under an invoice in USD.
    const QByteArray xml = cfdi40("SubTotal=\"1\" Total=\"1\" Moneda=\"USD\"", concepto("Tabletas"),
                                  test::ComercioExterior20);
    expectComercioExteriorPage(
        xml, QStringLiteral("http://www.sat.gob.mx/ComercioExterior20"),
        {"COMERCIO EXTERIOR 2.0", "02 - Reubicación de mercancías propias",
         "DAP - ENTREGADA EN LUGAR.", "1 - Funge como certificado de origen", "$12,345.67",
         "Av. Constitución núm. ext. 1500 núm. int. B-2, col. 0987, loc. 04 - Guadalupe, mpio. "
         "039 - Monterrey, NLE - Nuevo León, MEX, C.P. 64000, ref. Frente al parque",
         "loc. Laredo, mpio. Webb, TX - Texas, USA", "ON - Ontario", "Domicilio 2", "Propietarios",
         "8471300101 - Tableta electrónica (\"Tablets\")", "06 - PIEZA", "45.123456", "$11,303.43",
         "Marca: Norteña · Modelo: T10 · Submodelo: Pro · Número de "
         "serie: SN-0001",
         "Marca: Norteña · Número de serie: SN-0002", "99 - SERVICIO"});
    // A fraction of no catalogue shows its code alone; fields of 1.1 only are not there.
    const QStringList texts = textsOf(compose(readBytes(xml)));
    // The sample's fraction 9999999999 has no catalogue entry, so it must appear alone, with no "
    // - " and description.
    EXPECT_TRUE(texts.contains(u"9999999999"));
    // Labels of fields that only 1.1 has must not be drawn for a 2.0 complement.
    EXPECT_FALSE(texts.contains(u"Tipo de operación"));
    EXPECT_FALSE(texts.contains(u"Subdivisión"));
}

// Three hundred concepts must spread over more than three pages, each row drawn exactly once, with
// a page number on every page and nothing past the content area or the right margin.
TEST(Composer, ThreeHundredLinesFlowOverPagesWithTheHeadingOnEach) {
    QByteArray conceptos;
    // Every description starts with "Artículo número ", so rows can be counted by that prefix.
    for (int i = 0; i < 300; ++i)
        conceptos += concepto("Artículo número " + QByteArray::number(i) + " de la lista");
    const Documento doc = compose(readBytes(cfdi40("SubTotal=\"300\" Total=\"300\"", conceptos)));
    ASSERT_GT(doc.pageCount(), 3);
    int rows = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList texts = textsOf(doc.page(p));
        int onPage = 0;
        for (const QString& t : texts)
            onPage += t.startsWith(u"Artículo número ") ? 1 : 0;
        rows += onPage;
        // The table heading is required only on pages that hold rows; a page with only totals or
        // the stamp need not repeat it.
        if (onPage > 0) {
            EXPECT_TRUE(texts.contains(u"Descripción")) << "page " << p + 1;
        }
        // Every page, with or without rows, carries its footer "Página p de N".
        EXPECT_TRUE(
            texts.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(doc.pageCount())));
        // Nothing is drawn past the page's content area or its right margin.
        Hoja measure;
        for (const Hoja::Item& item : doc.page(p).items()) {
            const auto* t = std::get_if<Hoja::TextItem>(&item);
            if (!t)
                continue;
            measure.setFontName(t->fontName);
            measure.setFontSize(t->fontSize);
            measure.setFontBold(t->bold);
            // A text's y may pass the footer's top, in page units, by at most 200; its right end
            // may pass the right margin by at most 1.
            EXPECT_LE(t->y, composer::FooterTop * ZoomFactor + 200) << t->text.toStdString();
            EXPECT_LE(t->x + measure.textWidth(t->text), composer::Right * ZoomFactor + 1)
                << t->text.toStdString();
        }
    }
    // The total over all pages equals the 300 concepts: no row was lost at a page break or drawn
    // twice.
    EXPECT_EQ(rows, 300);
}

// Pages 2…N say whose they are: the issuer, its RFC, serie, folio and UUID, and the page's
// number, in a header above the continued table; the first page has its full header instead.
TEST(Composer, ContinuationPagesSayWhichInvoiceTheyBelongTo) {
    // 120 concepts, enough here for at least three pages, so at least two continuation pages are
    // checked.
    QByteArray conceptos;
    for (int i = 0; i < 120; ++i)
        conceptos += concepto("Artículo " + QByteArray::number(i));
    const Documento doc = compose(readBytes(cfdi40("SubTotal=\"120\" Total=\"120\"", conceptos)));
    ASSERT_GE(doc.pageCount(), 3);
    // The identification line is checked as one whole drawn text, its parts joined by middle dots.
    const QString ids = QStringLiteral(
        "RFC EKU9003173C9 · Serie A · Folio 9 · UUID 6F35D3B5-3651-5370-BC2C-14CDBE384CD7");
    // The first page has the full header and not this compact line.
    EXPECT_FALSE(textsOf(doc.page(0)).contains(ids));
    for (int p = 1; p < doc.pageCount(); ++p) {
        SCOPED_TRACE(p + 1);
        // The y of the first item on page p whose text equals text exactly, or -1 when none has
        // it.
        const auto y = [&](const QString& text) {
            for (const auto& item : doc.page(p).items())
                if (const auto* t = std::get_if<Hoja::TextItem>(&item); t && t->text == text)
                    return t->y;
            return -1.0;
        };
        const QString number = QStringLiteral("Página %1 de %2").arg(p + 1).arg(doc.pageCount());
        // "Emisora" is the issuer's name that cfdi40 writes.
        ASSERT_GE(y(u"Emisora"_qs), 0);
        ASSERT_GE(y(ids), 0);
        // The order is checked only on pages that draw the table heading; a page without rows has
        // no heading to be above.
        if (const double heading = y(u"Descripción"_qs); heading >= 0)
            EXPECT_LT(y(ids), heading); // above the continued table
        // The number at the head of the page as well as at its foot.
        EXPECT_EQ(textsOf(doc.page(p)).count(number), 2);
    }
}

// A comprobante without its stamp: every page marked, beneath and above, and neither the
// stamp block nor its code.
TEST(Composer, ADraftIsMarkedOnEveryPageAndHasNoStampBlock) {
    // Sixty concepts, enough here for at least two pages, so the mark is checked on more than one.
    QByteArray conceptos;
    for (int i = 0; i < 60; ++i)
        conceptos += concepto("Artículo " + QByteArray::number(i));
    QByteArray xml = cfdi40("SubTotal=\"60\" Total=\"60\"", conceptos);
    // The stamp is cut out from "<tfd:TimbreFiscalDigital" through its own "/>": the length is the
    // end's index plus 2 minus the start, and the empty cfdi:Complemento stays.
    const qsizetype stamp = xml.indexOf("<tfd:TimbreFiscalDigital");
    xml.remove(stamp, xml.indexOf("/>", stamp) + 2 - stamp);
    const Documento doc = compose(readBytes(xml));
    ASSERT_GE(doc.pageCount(), 2);
    for (int p = 0; p < doc.pageCount(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList texts = textsOf(doc.page(p));
        // The draft mark is a whole drawn text on each page.
        EXPECT_TRUE(texts.contains(MarcaSinTimbre));
        ASSERT_FALSE(doc.page(p).items().empty());
        // The page's first item is a picture, so it is drawn before everything else on the page.
        EXPECT_TRUE(std::holds_alternative<Hoja::PictureItem>(doc.page(p).items().front()));
        // Neither the stamp block's title nor its UUID label is drawn when there is no stamp.
        EXPECT_FALSE(texts.contains(u"TIMBRE FISCAL DIGITAL"));
        EXPECT_FALSE(texts.contains(u"Folio fiscal (UUID):"));
    }
    // A stamped one carries neither mark.
    const Documento stamped =
        compose(readBytes(cfdi40("SubTotal=\"1\" Total=\"1\"", concepto("Flete"))));
    // The same invoice shape with its stamp kept: no mark text, and its first page does not start
    // with a picture.
    EXPECT_FALSE(textsOf(stamped).contains(MarcaSinTimbre));
    EXPECT_FALSE(std::holds_alternative<Hoja::PictureItem>(stamped.page(0).items().front()));
}

// The ISO text is kept in parentheses after the words; one of a unit is singular, parts are joined
// by commas and "y" before the last; "P" with no units, a text that is not ISO, and the empty text
// come back unchanged.
TEST(Composer, PayrollDurationsInWords) {
    const struct {
        const char* iso;
        const char* words;
    } cases[] = {
        {"P78W", "78 semanas (P78W)"},
        {"P1W", "1 semana (P1W)"},
        {"P1Y2M3D", "1 año, 2 meses y 3 días (P1Y2M3D)"},
        {"P10Y", "10 años (P10Y)"},
        {"P1M1D", "1 mes y 1 día (P1M1D)"},
        {"P", "P"},
        {"78 semanas", "78 semanas"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(composer::DuracionEnPalabras(QString::fromUtf8(c.iso)),
                  QString::fromUtf8(c.words))
            << c.iso;
}

// Short codes stay whole in their columns while the description has room, and nothing on a
// composed page is smaller than 7 points.
TEST(Composer, ShortCodesAreNotBrokenAndNoTextIsTiny) {
    // A short product code and a long unit name, beside a one-word description that leaves the
    // other columns room.
    const QByteArray k =
        "<cfdi:Concepto ClaveProdServ=\"52161557\" NoIdentificacion=\"GAMEPAD007-XL\" "
        "Cantidad=\"1\" ClaveUnidad=\"H87\" Unidad=\"Pieza de repuesto\" "
        "Descripcion=\"Control\" ValorUnitario=\"1\" Importe=\"1\" ObjetoImp=\"01\"/>";
    const Documento doc = compose(readBytes(cfdi40("SubTotal=\"1\" Total=\"1\"", k)));
    const QStringList texts = textsOf(doc);
    // The code must be one drawn text, not broken over lines.
    EXPECT_TRUE(texts.contains(u"GAMEPAD007-XL"));
    // The unit's key and its name are drawn together as one text, joined by a space.
    EXPECT_TRUE(texts.contains(u"H87 Pieza de repuesto"));
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const auto& item : doc.page(p).items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&item)) {
                EXPECT_GE(t->fontSize, 7.0 * ZoomFactor) << t->text.toStdString();
            }
}

// A thousand characters of words and a 400-character word must be wrapped into more than five
// lines inside the description column, every character drawn once and in order.
TEST(Composer, LongDescriptionIsWrappedWhole) {
    QString words;
    // Words "palabra0 palabra1 …" are added until the text reaches 1000 characters; cutting to
    // exactly 1000 and trimming may leave the last word cut short.
    for (int i = 0; words.size() < 1000; ++i)
        words += QStringLiteral("palabra%1 ").arg(i);
    words = words.left(1000).trimmed();
    const QByteArray seal(400, 'W'); // one word longer than the column
    const Documento doc = compose(
        readBytes(cfdi40("SubTotal=\"1\" Total=\"1\"", concepto(words.toUtf8() + " " + seal))));
    QStringList lines;
    Hoja measure;
    for (const Hoja::Item& item : doc.page(0).items()) {
        const auto* t = std::get_if<Hoja::TextItem>(&item);
        // The description's lines are picked by their start: a line of the words starts with
        // "palabra", a line of the long word with 'W'.
        if (t && (t->text.startsWith(u"palabra") || t->text.startsWith(u'W'))) {
            lines << t->text;
            measure.setFontName(t->fontName);
            measure.setFontSize(t->fontSize);
            // Inside the description column (narrower than a third of the page).
            EXPECT_LT(measure.textWidth(t->text), PageWidth * ZoomFactor / 3);
        }
    }
    // The thousand characters must have been spread over more than five lines.
    ASSERT_GT(lines.size(), 5);
    QString expected = words + QString::fromLatin1(seal);
    // Spaces are removed on both sides, so it does not matter which spaces a line break dropped;
    // equality then shows every character of the words and of the 400 W's drawn once and in order.
    EXPECT_EQ(lines.join(QString()).remove(u' '), expected.remove(u' '));
}

// The invoice with an addenda of the given elements.
QByteArray withAddenda(const QByteArray& invoice, const QByteArray& elements) {
    // The addenda goes just before the closing tag; replace() changes the local copy, not the
    // caller's bytes.
    QByteArray xml = invoice;
    return xml.replace("</cfdi:Comprobante>",
                       "<cfdi:Addenda>" + elements + "</cfdi:Addenda></cfdi:Comprobante>");
}

// What the pages show of a value written as one character repeated (a line feed after each,
// for a value of lines): how many of them are drawn, on all the lines it wraps to, and the note
// that ends it, "… (N caracteres más)": N and the note's own length. A line holds the value's
// characters at its end, or before the note; the note may wrap too, and is read down its
// column (the texts drawn at one x, in order).
struct Shown {
    // The total of the value's characters found on all drawn texts.
    qsizetype drawn = 0;
    // The N of the note "(N caracteres más)", or -1 when no note was found.
    qsizetype left = -1; // none
    // The note's own length, from its ellipsis to its closing parenthesis.
    qsizetype noteChars = 0;
};

// Every text on every page adds its run of c at its end or just before an ellipsis, and each
// column's texts are read joined to find the note. For example, "Flete xxxx" adds 4 for c = 'x',
// and a text of only other characters adds 0.
Shown shownOf(const Documento& doc, QChar c) {
    // Group 1 is a run of c, zero or more; the character is escaped, so one that is special in a
    // regular expression is matched literally.
    const QString run = QStringLiteral("(%1*)").arg(QRegularExpression::escape(QString(c)));
    // The first place where a run of c is followed by an ellipsis or the text's end; a text
    // without one matches an empty run at its end.
    const QRegularExpression ending(run + QStringLiteral("(?:…|$)"));
    // Group 2 is the whole note, group 3 its number; the singular "carácter" is accepted as well.
    const QRegularExpression note(run +
                                  QStringLiteral("(… \\((\\d+) (?:carácter|caracteres) más\\))"));
    Shown shown;
    // Texts are grouped by their x across all pages, each group in drawing order; joining a group
    // with spaces rejoins a note that wrapped down its column.
    std::map<double, QStringList> columns;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const Hoja::Item& i : doc.page(p).items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&i)) {
                shown.drawn += ending.match(t->text).capturedLength(1);
                columns[t->x] << t->text;
            }
    for (const auto& [x, texts] : columns) {
        const QRegularExpressionMatch m = note.match(texts.join(u' '));
        // A note with no run of c before it belongs to another value and is skipped; this is how
        // the 'v' value is told from the 'w' one.
        if (!m.hasMatch() || m.capturedLength(1) == 0)
            continue;
        // A second note for the same character fails the test.
        EXPECT_EQ(shown.left, -1) << "two notes";
        shown.left = m.captured(3).toLongLong();
        shown.noteChars = m.capturedLength(2);
    }
    return shown;
}

// Each long value is cut where the character bound allows, or at MaxValueLines lines for a value
// of lines, and ends with a note saying how many characters were left out.
TEST(Composer, LongValuesAreCutWithWhatIsLeftOut) {
    const QByteArray attrs = "SubTotal=\"1\" Total=\"1\"";
    const QByteArray base = cfdi40(attrs, concepto("Flete"));
    // Takes the xml by value, so each case replaces into its own copy of base.
    const auto replaced = [](QByteArray xml, const QByteArray& from, const QByteArray& to) {
        return xml.replace(from, to);
    };
    // One case per place a long value can appear: a concept's description, a code, an invoice
    // field, an addenda's text and an addenda's attribute.
    const struct {
        const char* name;
        QByteArray xml;
        char c;           // the value's character
        qsizetype length; // the value's characters
        qsizetype bound;  // MaxValueChars, MaxCodeChars, or 0: a value of lines
        // A text that must also be drawn whole beside the cut value; "" for none.
        const char* alsoWhole = "";
    } cases[] = {
        {"Descripción", cfdi40(attrs, concepto(QByteArray(6000, 'x'))), 'x', 6000, MaxValueChars},
        {"Descripción de 300 líneas",
         cfdi40(attrs, concepto(QByteArray("j&#10;").repeated(299) + "j")), 'j', 599, 0},
        {"No. de identificación (código)",
         replaced(base, "ClaveProdServ=\"01010101\"",
                  "ClaveProdServ=\"01010101\" NoIdentificacion=\"" + QByteArray(1000, 'q') + "\""),
         'q', 1000, MaxCodeChars},
        {"No. de certificado (una línea)",
         replaced(base, "NoCertificado=\"00001000000500000001\"",
                  "NoCertificado=\"" + QByteArray(3'000'000, 'k') + "\""),
         'k', 3'000'000, MaxCodeChars},
        {"Texto de una addenda",
         withAddenda(base, "<Extra>" + QByteArray(2'000'000, 'z') + "</Extra>"), 'z', 2'000'000,
         MaxValueChars},
        {"Atributo de una addenda",
         withAddenda(base, "<Extra corto=\"sí\" largo=\"" + QByteArray(9000, 'w') + "\" otro=\"" +
                               QByteArray(4000, 'v') + "\"/>"),
         'w', 9000, MaxValueChars, "corto: sí"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Documento doc = compose(readBytes(c.xml));
        const Shown shown = shownOf(doc, QLatin1Char(c.c));
        // Every case must end in a note with a positive count.
        ASSERT_GT(shown.left, 0);
        if (c.bound == 0) { // its first MaxValueLines lines, one drawn character each
            // The value "j&#10;" × 299 + "j" is 599 characters; with a bound of, for example, 10
            // lines, 10 j's are drawn, their 9 line feeds are between them, and the note says 580.
            EXPECT_EQ(shown.drawn, MaxValueLines);
            EXPECT_EQ(shown.left, c.length - (2 * MaxValueLines - 1));
        } else {
            // Drawn plus left out equals the whole length, the drawn characters and the note fit
            // in the bound, and fewer than 40 characters of the bound go unused.
            EXPECT_EQ(shown.drawn + shown.left, c.length);
            EXPECT_LE(shown.drawn + shown.noteChars, c.bound);
            EXPECT_GT(shown.drawn, c.bound - 40);
        }
        // Only the attribute case has a text that must be whole.
        if (*c.alsoWhole) {
            // The attributes around the long one are whole: each value is cut on its own.
            EXPECT_TRUE(textsOf(doc).join(QString()).contains(QString::fromUtf8(c.alsoWhole)));
            const Shown other = shownOf(doc, u'v');
            // The 4000-character 'v' value must be drawn whole, with no note of its own.
            EXPECT_EQ(other.drawn, 4000);
            EXPECT_EQ(other.left, -1);
        }
    }
}

TEST(Composer, ManyRelatedFoliosAreNotCut) {
    // Three hundred related UUIDs under one CfdiRelacionados; each one's last group is i padded
    // with zeros to 12 digits, so i = 7 gives …-000000000007.
    QByteArray relacionados = "<cfdi:CfdiRelacionados TipoRelacion=\"04\">";
    QStringList uuids;
    for (int i = 0; i < 300; ++i) {
        uuids << QStringLiteral("6F35D3B5-3651-5370-BC2C-%1").arg(i, 12, 10, QLatin1Char('0'));
        relacionados += "<cfdi:CfdiRelacionado UUID=\"" + uuids.last().toLatin1() + "\"/>";
    }
    QByteArray xml = cfdi40("SubTotal=\"1\" Total=\"1\"", concepto("Flete"));
    // The related folios go before the issuer, inside the Comprobante.
    xml.replace("<cfdi:Emisor", relacionados + "</cfdi:CfdiRelacionados><cfdi:Emisor");
    const QString all = textsOf(compose(readBytes(xml))).join(QString());
    // No cut note is drawn anywhere on the page.
    EXPECT_FALSE(all.contains(u"caracteres más"));
    for (const QString& uuid : uuids)
        EXPECT_TRUE(all.contains(uuid)) << uuid.toStdString();
}

TEST(Composer, DeepListingKeepsItsColumnAndMarksItsLevels) {
    // Sixty nested elements n0 … n59 around 20000 'b' characters; the closing tags are prepended,
    // so they close innermost first.
    QByteArray open, close;
    for (int i = 0; i < 60; ++i) {
        open += "<n" + QByteArray::number(i) + ">";
        close.prepend("</n" + QByteArray::number(i) + ">");
    }
    const Documento doc = compose(
        readBytes(withAddenda(cfdi40("SubTotal=\"1\" Total=\"1\"", concepto("Flete")),
                              "<raiz>" + open + QByteArray(20000, 'b') + close + "</raiz>")));
    // emplace keeps the x of the first text seen when the same text is drawn more than once.
    std::map<QString, double> nameX; // the x of each element's name
    std::vector<const Hoja::TextItem*> deepText;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const Hoja::Item& i : doc.page(p).items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&i)) {
                // Texts starting with 'b' are the lines of the deepest element's text; every other
                // text is taken as a name.
                if (t->text.startsWith(u'b'))
                    deepText.push_back(t);
                else
                    nameX.emplace(t->text, t->x);
            }
    // Indented one step a level down to the last indented level (the addenda's element is
    // level 0, n0 level 1); deeper levels keep that indentation and show their level.
    const double step = composer::ListingStep * ZoomFactor;
    // n(ListingIndents − 1) is the element at level ListingIndents, the last one indented.
    const QString last = QStringLiteral("n%1").arg(composer::ListingIndents - 1);
    ASSERT_TRUE(nameX.count(last) && nameX.count(QStringLiteral("n0")));
    // From n0 to the last indented element is (ListingIndents − 1) steps; with 8 indents, for
    // example, it would be 7 steps.
    EXPECT_DOUBLE_EQ(nameX[last] - nameX[QStringLiteral("n0")],
                     (composer::ListingIndents - 1) * step);
    // Each deeper level is drawn with its level before its name, such as "Nivel 12 · n11" for
    // level 12, at the last indented x.
    for (int level = composer::ListingIndents + 1; level <= 60; ++level) {
        const QString name = QStringLiteral("Nivel %1 · n%2").arg(level).arg(level - 1);
        ASSERT_TRUE(nameX.count(name)) << name.toStdString();
        EXPECT_DOUBLE_EQ(nameX[name], nameX[last]);
    }
    // The text of the deepest element fills a column at least ListingMinWidth wide: its lines
    // (all but the last) are that wide, and it is cut at the bound as any value.
    ASSERT_GT(deepText.size(), 2u);
    Hoja measure;
    // The last line is left out: it holds the remainder and the note, so it need not fill the
    // column.
    for (std::size_t i = 0; i + 1 < deepText.size(); ++i) {
        const Hoja::TextItem& t = *deepText[i];
        measure.setFontName(t.fontName);
        measure.setFontSize(t.fontSize);
        // Each full line is wider than ListingMinWidth less 300 units, so the lines nearly fill
        // the column.
        EXPECT_GT(measure.textWidth(t.text), (composer::ListingMinWidth - 300) * ZoomFactor);
        // A column of ListingMinWidth starting at the line's x still ends within the right margin.
        EXPECT_LE(t.x + composer::ListingMinWidth * ZoomFactor, composer::Right * ZoomFactor);
    }
    // The deepest text is cut like any long value and ends with the note.
    EXPECT_TRUE(deepText.back()->text.endsWith(u" caracteres más)"));
}

TEST(Composer, StopsAtThePageLimitAndSaysSo) {
    const cfdi::Comprobante c = readBytes(bench::Invoice40PastThePageLimit());
    // Rendered through RenderDocument, whose Rendering reports the stop in its stopped field.
    const Rendering page = RenderDocument(c, RenderOptions{QString(), PageLocale()});
    const Documento& doc = page.document;
    const QString message =
        QStringLiteral("El documento pasaría de %1 páginas; se detuvo la composición.")
            .arg(MaxDocumentPages);
    // The message names the page limit, MaxDocumentPages.
    EXPECT_EQ(page.stopped, message);
    // Composition stops at exactly the limit, not one page past it.
    ASSERT_EQ(doc.pageCount(), MaxDocumentPages);
    const QStringList last = textsOf(doc.page(doc.pageCount() - 1));
    // The last page carries both the message and its own number as the last page.
    EXPECT_TRUE(last.contains(message));
    EXPECT_TRUE(last.contains(QStringLiteral("Página %1 de %1").arg(MaxDocumentPages)));
    // The message is not drawn on the first page.
    EXPECT_FALSE(textsOf(doc.page(0)).contains(message));

    // A real invoice of 20 000 concepts is composed whole, far from the limit.
    Documento big;
    // Composed straight through ComposeCfdi, whose Composition says whether it stopped.
    const Composition whole = ComposeCfdi(big, readBytes(bench::Invoice40(20000)), PageLocale());
    EXPECT_FALSE(whole.stopped);
    EXPECT_TRUE(whole.message().isEmpty());
    // 20 000 concepts take fewer than half the page limit.
    EXPECT_LT(big.pageCount(), MaxDocumentPages / 2);
}

// A fault inside the composer is told with its reason, and leaves no page half drawn.
TEST(Composer, AFailureWhileComposingIsAMessageNotABlankPage) {
    // The composer is replaced by one that adds a page and then throws, so the test sees how
    // RenderDocument handles an exception thrown part-way through.
    RenderOptions options{QString(), PageLocale()};
    options.composer = [](Documento& doc, const cfdi::Comprobante&, const QLocale&) -> Composition {
        doc.addPage(100, 100);
        throw std::out_of_range("índice fuera de rango");
    };
    const Rendering r =
        RenderDocument(readBytes(cfdi40("Total=\"1\"", concepto("Flete"))), options);
    // The error is a fixed prefix followed by the exception's what() text.
    EXPECT_EQ(r.error, QString::fromUtf8("No se pudo componer la página: índice fuera de rango"));
    // The page added before the throw is not kept: the returned document is empty.
    EXPECT_TRUE(r.document.isEmpty());
    // A failure is reported in error; stopped stays empty.
    EXPECT_TRUE(r.stopped.isEmpty());
}

// The total in words follows the invoice's currency: pesos end in "M.N.", dollars in "USD"; the
// code XXX gets no amount in words.
TEST(Composer, AmountInWordsInTheInvoiceCurrency) {
    const struct {
        const char* attrs;
        const char* words; // "" for none
    } cases[] = {
        {"Total=\"987654.33\" Moneda=\"MXN\"",
         "NOVECIENTOS OCHENTA Y SIETE MIL SEISCIENTOS CINCUENTA Y CUATRO PESOS 33/100 M.N."},
        {"Total=\"1234.45\" Moneda=\"USD\" TipoCambio=\"17.5\"",
         "UN MIL DOSCIENTOS TREINTA Y CUATRO DÓLARES 45/100 USD"},
        {"Total=\"0\" Moneda=\"XXX\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        // The texts are joined with spaces, so the words may be spread over several drawn texts.
        const QString all = textsOf(compose(readBytes(cfdi40(c.attrs, concepto("x"))))).join(u' ');
        if (*c.words) {
            EXPECT_TRUE(all.contains(QString::fromUtf8(c.words))) << all.toStdString();
        } else {
            // With no words, the check is that no "/100" fraction is drawn anywhere.
            EXPECT_FALSE(all.contains(u"/100"));
        }
    }
}

TEST(Composer, QrCodeDecodesToTheVerificationText) {
    SKIP_WITHOUT_CORPUS();
    for (const char* file :
         {"cfdi40-real-cfdiutils.xml", "cfdi33-real-cfdiutils.xml", "cfdi40-nomina12-nodecfdi.xml",
          "cfdi33-pagos10-nodecfdi.xml", "cfdi33-retenciones-cfdiutils.xml",
          "cfdi40-valid-cfdiutils.xml", "cfdi40-ejemplo-tfd-satcfdi.xml"}) {
        SCOPED_TRACE(file);
        const cfdi::Comprobante c = read(corpus().filePath(QLatin1String(file)));
        // The pages are drawn as images and read by zbarimg; GTEST_SKIP ends the whole test, not
        // only this file, when it is absent.
        const std::optional<QStringList> decoded = DecodedQrCodes(compose(c));
        if (!decoded)
            GTEST_SKIP() << "zbarimg is not installed";
        // Each invoice must carry exactly one code, whose text is CodigoQrTexto's.
        EXPECT_EQ(*decoded, QStringList{cfdi::CodigoQrTexto(c)});
    }
}

QString fixturePath(const char* name) {
    // VELKARO_FIXTURES_DIR is a string literal joined at compile time with "/", then the file's
    // name is appended.
    return QStringLiteral(VELKARO_FIXTURES_DIR "/") + QLatin1String(name);
}

// Every attribute value under the file's Carta Porte element, as written.
QStringList cartaPorteValues(const QString& path) {
    // A file that fails to open or load records a failure; a document with no root yields no
    // values.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    XmlDocument doc;
    EXPECT_TRUE(doc.loadBytes(f.readAll()));
    QStringList values;
    // std::function, so the lambda can call itself; once an element whose name ends in
    // ":CartaPorte" is met, that element and everything beneath it are inside.
    std::function<void(const XmlNode&, bool)> walk = [&](const XmlNode& n, bool inside) {
        inside = inside || n.name.endsWith(u":CartaPorte");
        // Namespace declarations are skipped; every other attribute value is taken as written.
        if (inside)
            for (const XmlAttribute& a : n.attributes)
                if (!a.name.startsWith(u"xmlns"))
                    values << a.value;
        for (const auto& child : n.children)
            if (child->isElement())
                walk(*child, inside);
    };
    if (doc.root())
        walk(*doc.root(), false);
    return values;
}

// The Carta Porte has a section of its own: its title, its tables, codes described by the
// version's catalogues, and every value of the file somewhere on the page (a number may be in
// the page's number or currency form).
TEST(Composer, CartaPorteSectionShowsEveryValueWithItsCatalogues) {
    // Looked up once: whether the corpus is there, for the cases whose files come from it.
    const bool corpusThere = corpus().exists();
    const struct {
        QString path;
        const char* title;
        std::vector<const char*> expected;
    } cases[] = {
        {fixturePath("cfdi40-cartaporte31.xml"),
         "CARTA PORTE 3.1",
         {"Ubicación",
          "Remitente / destinatario",
          "Bienes transp.",
          "Figura de transporte",
          "TPAF01 - Autotransporte Federal de carga general.",
          "T3S2 - Tractocamión Articulado (10 llantas en el tractocamión, 8 llantas en el "
          "semirremolque)",
          "1203 - COMBUSTIBLE PARA MOTORES o GASOLINA",
          "4G - Cajas de Cartón",
          "CTR004 - Caja Cerrada",
          "01 - Operador",
          "EXD - Definitivo de exportación.",
          "KGM - Kilogramo",
          "H87 - Pieza (Bidón)",
          "Guadalajara (039)",
          "Jalisco (JAL)",
          "Monterrey (039)",
          "Nuevo León (NLE)",
          "Zapopan (120)",
          "01 - Pedimento",
          "01 - Autotransporte",
          "02 - Materia procesada",
          "$85,000.00 MXN",
          "820.5 km",
          "Código QR de la Carta Porte"}},
        {fixturePath("cfdi40-cartaporte30.xml"),
         "CARTA PORTE 3.0",
         {"EXD - Definitivo de exportación.", "T3S2 - Tractocamión Articulado",
          "Guadalajara (039)"}},
        {corpus().filePath(QStringLiteral("cfdi40-cartaporte20-sin-timbre-satcfdi.xml")),
         "CARTA PORTE 2.0",
         {"TPAF01 - Autotransporte Federal de carga general.", "C2 - Camión Unitario", "CTR032 - ",
          "04 - Notificado", "PT12 - ", "05 - ", "Transporte marítimo", "Transporte aéreo",
          "Transporte ferroviario", "CM009 - ", "TC05 - ", "CDP119 - ",
          "Pedimento: 12  34  5678  1234567", "$10.12 (10.123456)"}},
        {corpus().filePath(QStringLiteral("satcfdi-cfdv40-cartaporte20-min.xml")),
         "CARTA PORTE 2.0",
         {"Ubicación", "Bienes transp.", "ZZ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A missing file is skipped only when the corpus is absent; a missing file while the
        // corpus is there fails in read().
        if (!QFile::exists(c.path) && !corpusThere)
            continue; // the corpus files, where the corpus is not there
        const cfdi::Comprobante comprobante = read(c.path);
        const QStringList texts = textsOf(compose(comprobante));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.title)));
        EXPECT_FALSE(texts.join(u'\n').contains(u"COMPLEMENTO: CARTAPORTE"));
        // A value may wrap over lines, and a table draws its cells' lines side by side: each
        // word of it, in the page's text without its spaces.
        QString flat = texts.join(QString());
        // Every whitespace character is removed from the page's text, so a value is compared the
        // same way whatever its breaks.
        flat.remove(QRegularExpression(QStringLiteral("\\s")));
        // A value is shown when found whole without its whitespace; otherwise, when it has two or
        // more words, each word must appear somewhere, since a cell's lines are drawn beside
        // another cell's. A single word must be found whole.
        const auto shown = [&](const QString& v) {
            QString whole = v;
            if (flat.contains(whole.remove(QRegularExpression(QStringLiteral("\\s")))))
                return true;
            const QStringList words =
                v.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            return words.size() > 1 &&
                   std::all_of(words.begin(), words.end(),
                               [&](const QString& w) { return flat.contains(w); });
        };
        for (const char* e : c.expected)
            EXPECT_TRUE(shown(QString::fromUtf8(e))) << e;
        const QLocale locale(QLocale::Spanish, QLocale::Mexico);
        for (const QString& v : cartaPorteValues(c.path)) {
            // A value that parses as a decimal may also appear in the page's number form or its
            // currency form.
            const auto number = Decimal::parse(v);
            EXPECT_TRUE(shown(v) || (number && (shown(GeneralNumber(locale, *number)) ||
                                                shown(CurrencyText(locale, *number)))))
                << v.toStdString();
        }
        // Nothing smaller than the page's smallest type.
        const Documento doc = compose(comprobante);
        // The same composition is done again to check every text's size on every page.
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const auto& item : doc.page(p).items())
                if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                    EXPECT_GE(t->fontSize, 7.0 * ZoomFactor) << t->text.toStdString();
    }
}

// A stamped Carta Porte 3.x carries its own code beside the stamp's; a draft carries neither.
TEST(Composer, CartaPorteQrCodeDecodesToItsVerificationText) {
    // Both fixtures are checked; a stamped one must carry two codes, a draft none.
    for (const char* file : {"cfdi40-cartaporte31.xml", "cfdi40-cartaporte30.xml"}) {
        SCOPED_TRACE(file);
        const cfdi::Comprobante c = read(fixturePath(file));
        const std::optional<QStringList> found = DecodedQrCodes(compose(c));
        if (!found)
            GTEST_SKIP() << "zbarimg is not installed";
        const QStringList& decoded = *found;
        QStringList expected;
        // Only a stamped invoice expects codes; for a draft, expected stays empty, so any decoded
        // code fails.
        if (c.timbre()) {
            // The first complement must hold the Carta Porte: std::get throws when it holds
            // another alternative.
            const auto& cp = std::get<cfdi::CartaPorte>(c.Complementos.at(0));
            expected << cfdi::CodigoQrCartaPorteTexto(c, cp) << cfdi::CodigoQrTexto(c);
            // The Carta Porte's code points to the verificaccp page with its IdCCP.
            EXPECT_TRUE(expected[0].contains(u"verificaccp/default.aspx?IdCCP=CCC4f1d2"));
        }
        // Sorted to match DecodedQrCodes, which sorts what it reads.
        expected.sort();
        EXPECT_EQ(decoded, expected);
    }
}

} // namespace
} // namespace velkaro
