// The bundled sample invoice on the shipped layout: a complete page, nothing cut or
// overlapping.
#include "cfdi/cfdireader.h"
#include "common/recordingmessages.h"
#include "common/testfiles.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"

#include <QRectF>
#include <gtest/gtest.h>

using namespace velkaro;
using velkaro::test::RecordingMessages;

namespace {

// Both the sample XML and the asset folder handed to RenderDocument come from this one build-time
// path.
const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);

// Renders the bundled sample once, then checks the result: one page, no layout failure or
// warnings, an SVG picture as the first item, every text box inside the page width and clear of
// every other box, and every expected value drawn whole.
TEST(SamplePage, EveryFieldInFullAndNothingOverlaps) {
    Factura f;
    ClearFactura(f);
    ASSERT_EQ(ReadFactura(Assets + QStringLiteral("/ejemplo-factura.xml"), f).outcome,
              ReadOutcome::Read);
    const Rendering page = RenderDocument(f, RenderOptions{Assets, PageLocale()});
    const Documento& doc = page.document;
    ASSERT_EQ(doc.pageCount(), 1);
    const Hoja& hoja = doc.page(0);
    EXPECT_FALSE(page.layout.failed());
    EXPECT_TRUE(page.warnings.isEmpty());
    // The sample must not set ExcedeMaxProd, and MaxProd must come out as 22, so a layout change
    // that alters that count fails here.
    EXPECT_FALSE(page.ExcedeMaxProd);
    EXPECT_EQ(page.MaxProd, 22);
    ASSERT_FALSE(hoja.items().empty());
    // ASSERT_NE stops the test before a null pointer would be dereferenced when the first item is
    // not a PictureItem.
    const auto* background = std::get_if<Hoja::PictureItem>(&hoja.items()[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->picture.isSvg());

    QStringList drawn;
    std::vector<QRectF> boxes;
    for (const auto& item : hoja.items()) {
        const auto* t = std::get_if<Hoja::TextItem>(&item);
        if (!t)
            continue;
        drawn << t->text;
        // A fresh Hoja is used only for measuring: it takes the item's font name, size and
        // boldness, so textWidth and lineHeight measure the text as it was drawn without changing
        // the rendered page.
        Hoja m;
        m.setFontName(t->fontName);
        m.setFontSize(t->fontSize);
        m.setFontBold(t->bold);
        boxes.emplace_back(t->x, t->y, m.textWidth(t->text), m.lineHeight());
        EXPECT_GE(t->x, 0);
        EXPECT_LE(t->x + m.textWidth(t->text), hoja.width()) << t->text.toStdString();
    }
    // Each pair is compared once because j starts at i + 1, so 100 text items give 4950 checks;
    // the message names both texts.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                << drawn[qsizetype(i)].toStdString() << " / " << drawn[qsizetype(j)].toStdString();

    // Every value the page prints, whole.
    const QLocale mx(QLocale::Spanish, QLocale::Mexico);
    // Fields read from the XML are mixed with literal amounts that this sample file must render,
    // so editing the sample XML means updating the literals too.
    QStringList expected = {f.Folio,
                            f.Serie,
                            f.Fecha,
                            f.FechaTimbrado,
                            f.EmisorRfc,
                            f.EmisorCodigoPostal,
                            f.EmisorNombre,
                            f.EmisorCalle,
                            f.EmisorEstado,
                            f.EmisorNoExterior,
                            f.EmisorNoInterior,
                            f.EmisorColonia,
                            f.EmisorLocalidad,
                            f.EmisorMunicipio,
                            f.EmisorPais,
                            f.EmisorRegimen,
                            f.ReceptorRfc,
                            f.ReceptorCodigoPostal,
                            f.ReceptorNombre,
                            f.ReceptorCalle,
                            f.ReceptorEstado,
                            f.ReceptorNoExterior,
                            f.ReceptorColonia,
                            f.ReceptorLocalidad,
                            f.ReceptorMunicipio,
                            f.ReceptorPais,
                            f.MetodoDePago,
                            f.NumCtaPago,
                            f.FormaDePago,
                            f.Uuid,
                            f.NoCertificado,
                            f.NoCertificadoSat,
                            QStringLiteral("OCHO MIL CIENTO TREINTA Y SEIS PESOS 07/100"),
                            QStringLiteral("$7,343.45"),
                            QStringLiteral("$1,174.95"),
                            QStringLiteral("$197.33"),
                            QStringLiteral("$185.00"),
                            QStringLiteral("$8,136.07"),
                            QStringLiteral("$0.00")};
    // Each concept adds six strings, with quantity and money formatted for Mexican Spanish; each
    // must equal one drawn text exactly.
    for (int i = 0; i < f.NumConceptos; ++i) {
        const Concepto& c = f.Conceptos[std::size_t(i)];
        expected << c.NoIdentificacion << GeneralNumber(mx, c.Cantidad) << c.Descripcion << c.Unidad
                 << CurrencyText(mx, c.ValorUnitario) << CurrencyText(mx, c.Importe);
    }
    for (const QString& value : expected) {
        // An empty expected string would make the contains check meaningless, so the sample must
        // fill every listed field.
        ASSERT_FALSE(value.isEmpty());
        EXPECT_TRUE(drawn.contains(value)) << value.toStdString();
    }
    // The chain and the seals wrap within their boxes, whole.
    const QString all = drawn.join(QString());
    // The drawn texts are joined with nothing between them, so a value wrapped over several text
    // items is still found as one substring, provided the wrap inserts no characters.
    for (const QString& wrapped : {f.CadenaTimbre, f.Sello, f.SelloSat})
        EXPECT_TRUE(all.contains(wrapped)) << wrapped.left(20).toStdString();
}

} // namespace
