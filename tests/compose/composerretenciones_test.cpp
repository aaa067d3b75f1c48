// The page of a CFDI de Retenciones e información de pagos: every value of the file reaches it,
// codes with their descriptions, the complements in sections of their own, and its code.
#include "cfdi/invoicefile.h"
#include "cfdi/timbre.h"
#include "common/corpusdir.h"
#include "common/qrdecode.h"
#include "common/qstringprinter.h"
#include "common/testfiles.h"
#include "compose/composer.h"
#include "compose/numberforms.h"
#include "document/xmldom.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace velkaro {
namespace {

// Reads the file and returns its Retenciones value; when the file fails to load or holds another
// kind of invoice, it records a failure with the reader's message and returns an empty
// Retenciones, so the caller still has something to compose.
cfdi::Retenciones read(const QString& path) {
    const cfdi::InvoiceRead r = cfdi::ReadInvoiceFile(path);
    // The read result holds a variant; get_if yields null when it holds another alternative.
    const auto* ret = r.invoice ? std::get_if<cfdi::Retenciones>(&*r.invoice) : nullptr;
    EXPECT_TRUE(ret) << path.toStdString() << ": " << r.message.toStdString();
    return ret ? *ret : cfdi::Retenciones{};
}

Documento compose(const cfdi::Retenciones& r) {
    Documento doc;
    // A Spanish (Mexico) locale is passed, so the expected texts below use Spanish month names and
    // Mexican number forms.
    ComposeRetenciones(doc, r, QLocale(QLocale::Spanish, QLocale::Mexico));
    return doc;
}

// Gathers the text of every text item in page order across all pages; other kinds of item are
// skipped.
QStringList textsOf(const Documento& doc) {
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const Hoja::Item& item : doc.page(i).items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                out << t->text;
    return out;
}

// A text as compared: no white space (values wrap over lines) and no thousands separators.
QString bare(QString text) {
    // Both the page and the file value go through this, so a comma removed from a value cannot
    // cause a mismatch.
    text.remove(u',');
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Each attribute value of the element and its descendants, but for namespace declarations,
// schema locations and the issuer's certificate (not printed: the page gives its number).
void valuesOf(const XmlNode& e, QStringList& out) {
    for (const XmlAttribute& a : e.attributes) {
        // Blank values are skipped along with the excluded names, so they are never searched for
        // on the page.
        if (a.name.startsWith(u"xmlns") || a.name.startsWith(u"xsi:") || a.name == u"Cert" ||
            a.name == u"Certificado" || a.value.trimmed().isEmpty())
            continue;
        out << a.value;
    }
    for (const auto& c : e.children)
        if (c->isElement())
            valuesOf(*c, out);
}

// Cover both versions 1.0 and 2.0 and the complements that have sections of their own.
const char* const CorpusFiles[] = {
    "ret10-nodecfdi.xml",
    "ret20-ejemplo-satcfdi.xml",
    "satcfdi-retenciones10-dividendos.xml",
    "satcfdi-retenciones10-intereses.xml",
    "satcfdi-retenciones10-pagos-a-extranjeros.xml",
    "satcfdi-retenciones10-enajenacion_de_acciones.xml",
    "satcfdi-retenciones10-arrendamiento-en-fideicomiso.xml",
    "satcfdi-retenciones10-sector-financiero.xml",
    "satcfdi-retenciones20-min-comps.xml",
    "cfdiutils-retenciones10.xml",
};

TEST(ComposerRetenciones, EveryValueOfTheFileReachesThePage) {
    SKIP_WITHOUT_CORPUS();
    for (const char* file : CorpusFiles) {
        SCOPED_TRACE(file);
        const QString path = corpus().filePath(QLatin1String(file));
        const cfdi::Retenciones r = read(path);
        const Documento doc = compose(r);
        // A fatal assertion here returns from the whole test, so the remaining files are not
        // checked.
        ASSERT_GE(doc.pageCount(), 1);
        const QStringList texts = textsOf(doc);
        // Items are joined with nothing between them, so a value wrapped over two items, such as
        // 1,234. and 50, reads 1234.50 again once bared.
        const QString page = bare(texts.join(QString()));
        XmlDocument xml;
        ASSERT_TRUE(xml.load(path));
        QStringList values;
        valuesOf(*xml.root(), values);
        // An amount may be shown as money, to the cent.
        const QLocale mx(QLocale::Spanish, QLocale::Mexico);
        for (const QString& value : values) {
            // A value counts as found if it appears literally or, when it parses as a Decimal, in
            // its money form to the cent.
            const auto amount = Decimal::parse(value);
            EXPECT_TRUE(page.contains(bare(value)) ||
                        (amount && page.contains(bare(CurrencyText(mx, *amount)))))
                << value.toStdString();
        }
        // The footer must show the total as both the current and the last page number, so the
        // final page is numbered against the page count.
        EXPECT_TRUE(texts.contains(QStringLiteral("Página %1 de %1").arg(doc.pageCount())));
        // A draft says so on every page.
        EXPECT_EQ(texts.count(MarcaSinTimbre), r.timbre() ? 0 : doc.pageCount());
    }
}

// contains on a QStringList matches whole items, so each expected string must be one text item
// exactly.
TEST(ComposerRetenciones, CodesAreDescribedAndComplementsHaveTheirSections) {
    SKIP_WITHOUT_CORPUS();
    const QStringList ret20 =
        textsOf(compose(read(corpus().filePath(QStringLiteral("ret20-ejemplo-satcfdi.xml")))));
    for (const char* text :
         {"RETENCIONES · CFDI 2.0", "01 - Servicios profesionales.", "Enero a Diciembre de 2027",
          "001 - ISR", "02 - Pago definitivo IEPS", "DIVIDENDOS 1.0", "01 - Proviene de CUFIN",
          "PAGOS A EXTRANJEROS 1.0", "IT - ITALIA (REPUBLICA ITALIANA)",
          "ENAJENACIÓN DE ACCIONES 1.0", "INTERESES 1.0", "Interés nominal"})
        EXPECT_TRUE(ret20.contains(QString::fromUtf8(text))) << text;
    const QStringList platforms =
        textsOf(compose(read(corpus().filePath(QStringLiteral("ret10-nodecfdi.xml")))));
    for (const char* text :
         {"SERVICIOS MEDIANTE PLATAFORMAS TECNOLÓGICAS 1.0", "01 - Semanal",
          "26 - Servicios mediante Plataformas Tecnológicas", "Agosto de 2020", "01 - ISR"})
        EXPECT_TRUE(platforms.contains(QString::fromUtf8(text))) << text;
}

TEST(ComposerRetenciones, QrCodeDecodesToTheVerificationText) {
    SKIP_WITHOUT_CORPUS();
    for (const char* file : {"ret10-nodecfdi.xml", "ret20-ejemplo-satcfdi.xml"}) {
        SCOPED_TRACE(file);
        const cfdi::Retenciones r = read(corpus().filePath(QLatin1String(file)));
        // An empty optional means no decoder is available, and the test is skipped rather than
        // failed.
        const std::optional<QStringList> decoded = DecodedQrCodes(compose(r));
        if (!decoded)
            GTEST_SKIP() << "zbarimg is not installed";
        // The page must carry exactly one QR code, and its text must equal the verification text
        // built from the same invoice.
        EXPECT_EQ(*decoded, QStringList{cfdi::CodigoQrRetenciones(r)});
    }
}

} // namespace
} // namespace velkaro
