/*
 * Exercises the layout pass that draws a Factura at the places a scrambled layout file gives,
 * RenderDocument's choice between that pass and the composer, and the currency and plain number
 * forms. The RenderPass fixture writes the layout file into its temporary folder with layout(),
 * fills its Factura, then render() runs PreviewDocument into its Hoja and keeps how the file was
 * read and whether the table overflowed. Its LayoutState survives between renders in one test, so
 * entries a later file lacks or never reaches keep the values of the last load. Coordinates and
 * font sizes from the file come out doubled on the page, as the expected numbers show.
 */
#include "cfdi/cfdireader.h"
#include "cfdi/invoicefile.h"
#include "common/testfiles.h"
#include "compose/composer.h"
#include "compose/layoutpass.h"
#include "compose/numberforms.h"
#include "compose/pagetext.h"
#include "compose/renderdocument.h"
#include "document/xmldom.h"
#include "format/loadformato.h"
#include "format/scramble.h"
#include "page/pagesize.h"

#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace velkaro;

namespace {

// Fixture members live for one test, so successive layout() and render() calls share the same
// folder, Factura, state and page.
class RenderPass : public testing::Test {
protected:
    RenderPass() {
        ClearFactura(factura);
        // Fills every concept slot with an empty Concepto, so tests can assign slots by index.
        factura.Conceptos.assign(Factura::ConceptSlots, Concepto{});
    }

    // Writes the layout file with these entries after the two header lines.
    void layout(const QStringList& entries) {
        // Each line, the two header lines first, is scrambled with the fixed "E" and
        // FormatoScrambleKey, written as Latin-1 and ended with CRLF; line numbers in load errors
        // count the header lines too.
        QByteArray bytes;
        for (const QString& line :
             QStringList{QStringLiteral("Velkaro"), QStringLiteral("frmFactura")} + entries)
            bytes +=
                ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line).toLatin1() + "\r\n";
        // Overwrites any earlier layout file, so a test can change the layout between renders.
        files.write(FormatoFileName, bytes);
    }

    // Runs the pass; returns the texts drawn.
    std::vector<Hoja::TextItem> render() {
        // The pass reads the layout from files.dir() into the shared state, so a file that fails
        // keeps what earlier renders loaded.
        LayoutPass pass{factura, state, files.dir(), QLocale(QLocale::Spanish, QLocale::Mexico)};
        PreviewDocument(hoja, pass);
        // Copied out because the pass is local to this call.
        read = pass.read;
        excede = pass.ExcedeMaxProd;
        // Only text items are returned, in drawing order, which tests index by position.
        std::vector<Hoja::TextItem> texts;
        for (const auto& item : hoja.items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                texts.push_back(*t);
        return texts;
    }

    // Returns a pointer into texts, valid only while that vector lives, or null when no text
    // matches exactly.
    static const Hoja::TextItem* find(const std::vector<Hoja::TextItem>& texts,
                                      const QString& text) {
        for (const auto& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    // Width of text in a font, as the page measures it.
    static double width(const QString& text, const char* font, double size, bool bold = false) {
        // A fresh Hoja serves only as a measurer, giving the widths the page uses to align and
        // cut.
        Hoja m;
        m.setFontName(QLatin1String(font));
        m.setFontSize(size);
        m.setFontBold(bold);
        return m.textWidth(text);
    }

    TempFiles files;
    Factura factura;
    LayoutState state; // the layout as the last load left it
    bool excede = false;
    Hoja hoja;
    LayoutRead read; // how the last render read the layout file
};

TEST_F(RenderPass, HeaderFieldsAtTheirDoubledPlacesAndFonts) {
    layout({"FacNumSize=12",      "FacNumX=1000",      "FacNumY=500",        "SerieSize=12",
            "SerieX=0",           "SerieRLimit=3000",  "SerieY=500",         "DiaSize=8",
            "DiaX=6000",          "DiaRLimit=10000",   "DiaY=500",           "EmiRFCSize=8",
            "EmiRFCX=400",        "EmiRFCY=900",       "FDePagoSize=8",      "FDePagoX=100",
            "FDePagoRLimit=2100", "FDePagoY=3000",     "EmiPoblacionSize=8", "EmiPoblacionX=400",
            "EmiPoblacionY=1100", "EmiTelefonoSize=8", "EmiTelefonoX=400",   "EmiTelefonoY=1300"});
    factura.Folio = QStringLiteral("1042");
    factura.Serie = QStringLiteral("A");
    factura.Fecha = QStringLiteral("2016-11-14T10:32:05");
    factura.EmisorRfc = QStringLiteral("AAA010101AAA");
    factura.EmisorEstado = QString::fromUtf8("México");
    factura.MetodoDePago = QStringLiteral("03");
    const auto texts = render();

    EXPECT_EQ(hoja.width(), 23654);
    EXPECT_EQ(hoja.height(), 30912);
    EXPECT_EQ(read.result.status, FormatoStatus::Loaded);
    // EmiTelefono has a place but the Factura no phone, so it draws nothing: six fields with
    // values, six texts.
    ASSERT_EQ(texts.size(), 6u);

    const auto& folio = texts[0];
    EXPECT_EQ(folio.text, u"1042");
    // FacNumX 1000 and FacNumY 500 land at 2000 and 1000, and size 12 becomes 24: every layout
    // value is doubled.
    EXPECT_EQ(folio.x, 2000);
    EXPECT_EQ(folio.y, 1000);
    EXPECT_EQ(folio.fontName, u"Courier New");
    EXPECT_TRUE(folio.bold);
    EXPECT_EQ(folio.fontSize, 24);
    EXPECT_EQ(folio.color, QColor(192, 0, 0));

    const auto& serie = texts[1]; // right-aligned with x 0: ends at 6000
    EXPECT_EQ(serie.text, u"A");
    // SerieRLimit 3000 doubles to 6000; right alignment puts the text's end there, so x is 6000
    // less its width.
    EXPECT_NEAR(serie.x, 6000 - width(QStringLiteral("A"), "Courier New", 24, true), 0.01);

    const auto& dia = texts[2]; // centred between 12000 and 20000
    EXPECT_EQ(dia.fontName, u"Arial");
    EXPECT_FALSE(dia.bold);
    EXPECT_EQ(dia.color, QColor(15, 15, 15));
    EXPECT_EQ(dia.fontSize, 16);
    // DiaX 6000 and DiaRLimit 10000 double to 12000 and 20000; centring in that 8000 gives x =
    // 12000 + (8000 − width) / 2.
    EXPECT_NEAR(dia.x, 12000 + (8000 - width(factura.Fecha, "Arial", 16)) / 2, 0.01);

    EXPECT_EQ(texts[3].text, u"AAA010101AAA");
    // EmiRFCX 400 and EmiRFCY 900 double to 800 and 1800.
    EXPECT_EQ(texts[3].x, 800);
    EXPECT_EQ(texts[3].y, 1800);
    EXPECT_EQ(texts[4].text, QString::fromUtf8("México")); // the state prints at EmiPoblacion
    // EmiPoblacionY 1100 doubles to 2200.
    EXPECT_EQ(texts[4].y, 2200);
    EXPECT_EQ(texts[5].text, u"03"); // the payment method, centred at FDePago
    // FDePagoY 3000 doubles to 6000.
    EXPECT_EQ(texts[5].y, 6000);
}

TEST_F(RenderPass, VisibilityAndCutting) {
    // EmiNombre has only a size and its name is set, yet it is not drawn; the receiver's RFC is
    // set and placed at Y 0, yet only two texts appear, the name and the street.
    layout({"EmiNombreSize=8", "RFCSize=8", "RFCX=500", "RFCY=0", "NombreSize=10", "NombreX=500",
            "NombreRLimit=1500", "NombreY=800", "DomicilioSize=8", "DomicilioX=500",
            "DomicilioY=1200"});
    factura.EmisorNombre = QStringLiteral("Sin posición");
    factura.ReceptorRfc = QStringLiteral("XAXX010101000");
    factura.ReceptorNombre = QStringLiteral("Ferretería La Esperanza de Metepec, S.A. de C.V.");
    factura.ReceptorCalle = QStringLiteral("Calle sin límite que puede ser tan larga como quiera");
    const auto texts = render();
    ASSERT_EQ(texts.size(), 2u);
    // The receiver's name is cut at its right limit: room 2000 twips at 20 points.
    EXPECT_TRUE(factura.ReceptorNombre.startsWith(texts[0].text));
    EXPECT_LT(texts[0].text.size(), factura.ReceptorNombre.size());
    EXPECT_LE(width(texts[0].text, "Arial", 20), 2000);
    EXPECT_GT(width(factura.ReceptorNombre.left(texts[0].text.size() + 1), "Arial", 20), 2000);
    EXPECT_EQ(texts[1].text, factura.ReceptorCalle); // no right limit: never cut
}

TEST_F(RenderPass, FieldWithoutLimitShowsALongValueCutWithWhatIsLeftOut) {
    layout({"DomicilioSize=8", "DomicilioX=500", "DomicilioY=1200"});
    // Three million characters, far past MaxValueChars, in a field with no right limit.
    factura.ReceptorCalle = QString(3'000'000, u'c');
    const auto texts = render();
    ASSERT_EQ(texts.size(), 1u);
    const QString& shown = texts[0].text;
    // The ellipsis marks where the kept text ends; more than MaxValueChars − 40 characters must
    // come before it.
    const qsizetype kept = shown.indexOf(u'…');
    ASSERT_GT(kept, MaxValueChars - 40);
    EXPECT_EQ(shown.left(kept), QString(kept, u'c'));
    // The tail counts what was left out: with k characters kept it reads "… (3000000 − k
    // caracteres más)", and the whole stays within MaxValueChars.
    EXPECT_EQ(shown.mid(kept),
              QStringLiteral("… (%1 caracteres más)").arg(factura.ReceptorCalle.size() - kept));
    EXPECT_LE(shown.size(), MaxValueChars);
}

TEST_F(RenderPass, StampBlockAlignmentsAndWrappedFields) {
    // Align 1 right-aligns, 2 centres and 1.5 falls back to left. The chain is placed at X 0, Y 0
    // with a limit; the issuer's seal has X −1 and SelloSat an RLimit of 0, and neither is drawn.
    layout({"FolioFiscalSize=8",
            "FolioFiscalX=1000",
            "FolioFiscalRLimit=6000",
            "FolioFiscalY=500",
            "FolioFiscalAlign=1",
            "SerieCSDEmisorSize=8",
            "SerieCSDEmisorX=1000",
            "SerieCSDEmisorRLimit=6000",
            "SerieCSDEmisorY=800",
            "SerieCSDEmisorAlign=1.5",
            "SerieCSDSatSize=8",
            "SerieCSDSatX=1000",
            "SerieCSDSatRLimit=6000",
            "SerieCSDSatY=1100",
            "SerieCSDSatAlign=2",
            "CadenaSize=6",
            "CadenaX=0",
            "CadenaY=0",
            "CadenaRLimit=4000",
            "SelloEmisorSize=6",
            "SelloEmisorX=-1",
            "SelloEmisorY=3000",
            "SelloEmisorRLimit=4000",
            "SelloSatSize=6",
            "SelloSatX=500",
            "SelloSatY=4000",
            "SelloSatRLimit=0"});
    factura.Uuid = QStringLiteral("2865592D-4284-4295-9EB9-13F8DAC85B7C");
    factura.NoCertificado = QStringLiteral("20001000000300022815");
    factura.NoCertificadoSat = QStringLiteral("00001000000301234567");
    factura.CadenaTimbre = QString(300, u'c');
    factura.Sello = QString(300, u's');
    factura.SelloSat = QString(300, u't');
    const auto texts = render();
    const auto* uuid = find(texts, factura.Uuid);
    ASSERT_NE(uuid, nullptr);
    // FolioFiscalRLimit 6000 doubles to 12000, where the right-aligned UUID must end.
    EXPECT_NEAR(uuid->x + width(factura.Uuid, "Arial", 16), 12000, 0.01);
    const auto* emisor = find(texts, factura.NoCertificado);
    ASSERT_NE(emisor, nullptr);
    EXPECT_EQ(emisor->x, 2000); // 1.5 is no alignment code: placed as left
    const auto* sat = find(texts, factura.NoCertificadoSat);
    ASSERT_NE(sat, nullptr);
    // SerieCSDSat centres between 2000 and 12000: x = 2000 + (10000 − width) / 2.
    EXPECT_NEAR(sat->x, 2000 + (10000 - width(factura.NoCertificadoSat, "Arial", 16)) / 2, 0.01);
    // The chain wraps from the top-left corner; the two seals are not drawn.
    QString chain;
    double lastY = -1;
    double firstY = -1;
    // Texts starting with 'c' are the chain's pieces; the UUID and certificate numbers start with
    // digits.
    for (const auto& t : texts) {
        if (!t.text.startsWith(u'c'))
            continue;
        if (firstY < 0)
            firstY = t.y;
        EXPECT_EQ(t.x, 0);
        EXPECT_GT(t.y, lastY);
        // CadenaRLimit 4000 doubles to 8000, the widest a wrapped line may be at size 6 doubled to
        // 12.
        EXPECT_LE(width(t.text, "Arial", 12), 8000);
        lastY = t.y;
        chain += t.text;
    }
    // The pieces, in order, give back the whole chain, so the wrap loses and repeats nothing.
    EXPECT_EQ(chain, factura.CadenaTimbre);
    EXPECT_EQ(firstY, 0);
    for (const auto& t : texts)
        EXPECT_FALSE(t.text.startsWith(u's') || t.text.startsWith(u't')) << t.text.toStdString();
}

// A text that fails to parse is reported as a failure and becomes a default Decimal, so the test
// goes on.
Decimal dec(const char* text) {
    const auto d = Decimal::parse(QString::fromLatin1(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

// Five lines, the third without a description.
void fiveLines(Factura& f) {
    for (int i = 0; i < 5; ++i) {
        Concepto& c = f.Conceptos[static_cast<std::size_t>(i)];
        c.NoIdentificacion = QStringLiteral("C-%1").arg(i);
        c.Cantidad = dec(i == 0 ? "2.50" : "3");
        c.Descripcion = i == 2 ? QString() : QStringLiteral("Artículo %1").arg(i);
        c.Unidad = i == 1 ? QString() : QStringLiteral("PIEZA");
        c.ValorUnitario = dec("12.5");
        c.Importe = dec("1234.5");
    }
    // NumConceptos says 4 while five slots are filled; the table tests expect five rows, so rows
    // follow the filled slots rather than this count.
    f.NumConceptos = 4;
}

// ProdY 6000 and ProdSPC 250 double to a first row at 12000 and 500 between rows; each column's X
// and RLimit are doubled alike.
const QStringList TableLayout = {"ProdSize=8",
                                 "ProdY=6000",
                                 "ProdSPC=250",
                                 "CodigoX=500",
                                 "CodigoRLimit=1500",
                                 "CantidadX=1600",
                                 "CantidadRLimit=2400",
                                 "DescripcionX=2500",
                                 "DescripcionRLimit=6000",
                                 "DescuentoX=6100",
                                 "DescuentoRLimit=7000",
                                 "UnidadX=7100",
                                 "UnidadRLimit=8000",
                                 "PUX=8100",
                                 "PURLimit=9500",
                                 "ImporteX=9600",
                                 "ImporteRLimit=11000"};

TEST_F(RenderPass, ConceptRowsBySlot) {
    layout(TableLayout + QStringList{"MaxProd=20"});
    fiveLines(factura);
    const auto texts = render();
    // MaxProd 20 leaves room for all five rows, so no overflow.
    EXPECT_FALSE(excede);
    const auto* code0 = find(texts, QStringLiteral("C-0"));
    ASSERT_NE(code0, nullptr);
    EXPECT_EQ(code0->y, 12000);
    EXPECT_EQ(code0->fontSize, 16);
    // Codigo spans 500 to 1500, doubled to 1000 to 3000; the code centres in that 2000.
    EXPECT_NEAR(code0->x, 1000 + (2000 - width(QStringLiteral("C-0"), "Arial", 16)) / 2, 0.01);
    // Slot 3 sits at 12000 + 3 × 500.
    EXPECT_EQ(find(texts, QStringLiteral("C-3"))->y, 13500);
    // The quantity 2.50 prints in the plain form, its trailing zero dropped.
    EXPECT_NE(find(texts, QStringLiteral("2.5")), nullptr);
    const auto* price = find(texts, QStringLiteral("$12.50"));
    ASSERT_NE(price, nullptr);
    // PURLimit 9500 doubles to 19000, where the right-aligned price ends.
    EXPECT_NEAR(price->x + width(QStringLiteral("$12.50"), "Arial", 16), 19000, 0.01);
    EXPECT_NE(find(texts, QStringLiteral("$1,234.50")), nullptr);
    // Row by row: the line without a description prints its code only; the line without a
    // unit prints everything else.
    std::map<double, QStringList> rows;
    // Grouping by y gives one entry per row; within a row the texts keep drawing order, code to
    // amount.
    for (const auto& t : texts)
        rows[t.y] << t.text;
    ASSERT_EQ(rows.size(), 5u);
    // Descuento has a column but no value, so nothing is drawn there.
    EXPECT_EQ(rows[12000], (QStringList{"C-0", "2.5", QString::fromUtf8("Artículo 0"), "PIEZA",
                                        "$12.50", "$1,234.50"}));
    EXPECT_EQ(rows[12500],
              (QStringList{"C-1", "3", QString::fromUtf8("Artículo 1"), "$12.50", "$1,234.50"}));
    // A line without a description draws only its code: no quantity, price or amount either.
    EXPECT_EQ(rows[13000], QStringList{"C-2"});
}

TEST_F(RenderPass, TableStopsAtMaxProd) {
    const struct {
        const char* maxProd;
        int rows;
        bool excede;
    } cases[] = {{"0", 0, true}, {"3", 3, true}, {"5", 5, false}, {"6", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxProd);
        // The layout is rewritten each round; fiveLines refills the same slots.
        layout(TableLayout + QStringList{QStringLiteral("MaxProd=") + QLatin1String(c.maxProd)});
        fiveLines(factura);
        std::set<double> rows;
        for (const auto& t : render())
            rows.insert(t.y);
        EXPECT_EQ(static_cast<int>(rows.size()), c.rows);
        EXPECT_EQ(excede, c.excede);
    }
}

TEST_F(RenderPass, TotalsAndAmountInWords) {
    layout({"RetIVASize=9",     "RetIVAX=9000",       "RetIVARLimit=11000",   "RetIVAY=500",
            "RetISRSize=9",     "RetISRX=9000",       "RetISRRLimit=11000",   "RetISRY=700",
            "TotalSize=9",      "TotalX=9000",        "TotalRLimit=11000",    "TotalY=900",
            "DescSize=9",       "DescX=9000",         "DescRLimit=11000",     "DescY=1100",
            "CantLetraSize=8",  "CantLetraX=300",     "CantLetraRLimit=8000", "CantLetraY=2000",
            "CantLetraY2=2200", "CantLetraLineMax=40"});
    factura.Total = dec("1234567.81");
    auto texts = render();
    // The withholdings are placed while the Factura has none, and a $0.00 is drawn for them.
    EXPECT_NE(find(texts, QStringLiteral("$0.00")), nullptr); // no withholdings
    const auto* total = find(texts, QStringLiteral("$1,234,567.81"));
    ASSERT_NE(total, nullptr);
    // TotalY 900 doubles to 1800.
    EXPECT_EQ(total->y, 1800);
    // An empty value is never drawn as an empty text.
    EXPECT_EQ(find(texts, QString()), nullptr);
    for (const auto& t : texts)
        EXPECT_NE(t.y, 2200) << "no discount, nothing at Desc";
    const QString words = QStringLiteral("UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS "
                                         "SESENTA Y SIETE PESOS 81/100");
    // CantLetraLineMax 40 splits the words after 40 characters: the first part at CantLetraY 2000
    // doubled to 4000, the rest at CantLetraY2 doubled to 4400, both at X 300 doubled to 600.
    const auto* line1 = find(texts, words.left(40));
    const auto* line2 = find(texts, words.mid(40));
    ASSERT_NE(line1, nullptr);
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(line1->y, 4000);
    EXPECT_EQ(line2->y, 4400);
    EXPECT_EQ(line1->x, 600);
    EXPECT_EQ(line2->x, 600);

    // A discount prints in currency form; the words fit one line; LineMax 0 puts them all on
    // the second line.
    factura.Descuento = QStringLiteral("150.00");
    factura.Total = dec("45");
    texts = render();
    // The discount text 150.00 prints as currency at DescY.
    EXPECT_EQ(find(texts, QStringLiteral("$150.00"))->y, 2200);
    EXPECT_EQ(find(texts, QStringLiteral("CUARENTA Y CINCO PESOS 00/100"))->y, 4000);
    layout({"CantLetraSize=8", "CantLetraX=300", "CantLetraRLimit=8000", "CantLetraY=2000",
            "CantLetraY2=2200", "CantLetraLineMax=0"});
    // Resetting the loaded values keeps the earlier layout's totals from carrying over, since a
    // file only overrides the entries it names; hence a single text.
    state.formato = Formato();
    texts = render();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"CUARENTA Y CINCO PESOS 00/100");
    EXPECT_EQ(texts[0].y, 4400);
}

// The invoice read from its file and drawn: every amount exactly as the file has it, rounded
// to cents only on the page.
TEST_F(RenderPass, AmountsFromTheFilePrintExactly) {
    layout(TableLayout +
           QStringList{"MaxProd=5", "SubTotalSize=9", "SubTotalX=9000", "SubTotalRLimit=11000",
                       "SubTotalY=300", "IVASize=9", "IVAX=9000", "IVARLimit=11000", "IVAY=400",
                       "TotalSize=9", "TotalX=9000", "TotalRLimit=11000", "TotalY=900",
                       "CantLetraSize=8", "CantLetraX=300", "CantLetraRLimit=11000",
                       "CantLetraY=2000", "CantLetraY2=2200", "CantLetraLineMax=200"});
    // A file whose amounts carry more than two decimals or are very small, to show nothing is
    // rounded before printing.
    const QString xml = files.write(
        QStringLiteral("factura.xml"),
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" subTotal=\"851426.15\" "
        "total=\"987654.33\"><cfdi:Conceptos><cfdi:Concepto cantidad=\"0.00005\" "
        "descripcion=\"Lote\" valorUnitario=\"12345678.90\" importe=\"617.2839450\"/>"
        "</cfdi:Conceptos><cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" "
        "importe=\"136228.185\"/></cfdi:Traslados></cfdi:Impuestos></cfdi:Comprobante>");
    ClearFactura(factura);
    // Starts from a cleared Factura, then fills it from the file as a user's invoice would be.
    ReadFactura(xml, factura);
    QStringList drawn;
    for (const auto& t : render())
        drawn << t.text;
    // IVA 136228.185 rounds to $136,228.19 and the amount 617.2839450 to $617.28, while the
    // quantity 0.00005 keeps all its digits and the words follow the total 987654.33.
    for (const char* expected :
         {"$987,654.33", "$851,426.15", "$136,228.19", "0.00005", "$12,345,678.90", "$617.28",
          "NOVECIENTOS OCHENTA Y SIETE MIL SEISCIENTOS CINCUENTA Y CUATRO PESOS 33/100"})
        EXPECT_TRUE(drawn.contains(QLatin1String(expected))) << expected << "\n"
                                                             << drawn.join(u'|').toStdString();
}

TEST_F(RenderPass, BackgroundPictureAndMissingLayout) {
    QImage picture(10, 13, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(files.path(QStringLiteral("fondo.png"))));
    // PrnBackImage is named relatively and found in the layout's folder.
    layout({"PrnBackImage=fondo.png", "EmiRFCSize=8", "EmiRFCX=400", "EmiRFCY=900"});
    factura.EmisorRfc = QStringLiteral("AAA010101AAA");
    render();
    ASSERT_EQ(hoja.items().size(), 2u);
    // The background comes first and covers the whole page.
    const auto& back = std::get<Hoja::PictureItem>(hoja.items()[0]);
    EXPECT_EQ(back.rect, QRectF(0, 0, 23654, 30912));
    EXPECT_TRUE(read.used);
    EXPECT_EQ(read.path, files.path(FormatoFileName));
    EXPECT_FALSE(read.failed());
    EXPECT_EQ(read.failureText(), QString());

    // A background picture that does not exist is dropped without a failure; the field is still
    // drawn.
    layout({"PrnBackImage=no-existe.png", "EmiRFCSize=8", "EmiRFCX=400", "EmiRFCY=900"});
    EXPECT_EQ(render().size(), 1u);
    EXPECT_EQ(hoja.items().size(), 1u); // no background, the field still drawn

    // A line that stops the load: what was read before it counts, the rest keeps the values
    // of the last load; the page is drawn and the pass tells where it stopped, saying nothing.
    layout({"EmiRFCSize=8", "EmiRFCX=500", "EmiRFCY", "EmiRFCX=9000"});
    ASSERT_EQ(render().size(), 1u);
    EXPECT_EQ(render()[0].x, 1000);
    EXPECT_TRUE(read.failed());
    EXPECT_EQ(read.result.status, FormatoStatus::MissingEquals);
    EXPECT_EQ(read.result.line, 5);
    EXPECT_EQ(read.failureText(),
              QString::fromUtf8("No se pudo leer el formato %1: la línea 5 no es válida.")
                  .arg(files.path(FormatoFileName)));

    // Without a layout file the pass keeps the values of the last load.
    QFile::remove(files.path(FormatoFileName));
    EXPECT_EQ(render().size(), 1u);
    EXPECT_EQ(read.result.status, FormatoStatus::CannotOpen);
    EXPECT_EQ(read.failureText(), QStringLiteral("No se pudo leer el formato %1: no existe.")
                                      .arg(files.path(FormatoFileName)));

    // A layout whose signature is wrong: refused whole, which the window tells with its own
    // message.
    files.write(FormatoFileName,
                ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, QStringLiteral("velkaro"))
                        .toLatin1() +
                    "\r\n");
    render();
    EXPECT_TRUE(read.failed());
    EXPECT_EQ(read.result.status, FormatoStatus::BadSignature);
}

TEST_F(RenderPass, DocumentOfA32IsItsOnePageAndOfA40TheComposedPages) {
    layout({"EmiRFCSize=8", "EmiRFCX=400", "EmiRFCY=900"});
    factura.EmisorRfc = QStringLiteral("AAA010101AAA");
    const QLocale mx(QLocale::Spanish, QLocale::Mexico);
    // A Factura renders through the layout pass into the caller's state: one page of the pass's
    // size holding the single placed field.
    const Rendering r32 = RenderDocument(factura, RenderOptions{files.dir(), mx, &state});
    EXPECT_TRUE(r32.layout.used);
    EXPECT_FALSE(r32.layout.failed());
    const Documento& doc = r32.document;
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.page(0).width(), 23654);
    EXPECT_EQ(doc.page(0).height(), 30912);
    ASSERT_EQ(doc.page(0).items().size(), 1u);
    EXPECT_EQ(std::get<Hoja::TextItem>(doc.page(0).items()[0]).text, u"AAA010101AAA");
    // The state holds the file's own value, 400, not the doubled page position.
    EXPECT_EQ(state.formato.EmiRFCX, 400.0f); // the caller's layout was loaded into

    // A 4.0: the composer's pages, none of the factura's fields, no layout read.
    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(
        files.write(QStringLiteral("cfdi40.xml"),
                    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                    "Version=\"4.0\" Total=\"10.00\"><cfdi:Complemento>"
                    "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
                    "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U40\"/>"
                    "</cfdi:Complemento></cfdi:Comprobante>"));
    ASSERT_TRUE(read.invoice);
    // Removing the layout file shows a 4.0 never reads it: no use and no failure.
    QFile::remove(files.path(FormatoFileName)); // not read at all: its absence is no failure
    const Rendering r40 = RenderDocument(*read.invoice, RenderOptions{files.dir(), mx});
    EXPECT_FALSE(r40.layout.used);
    EXPECT_FALSE(r40.layout.failed());
    EXPECT_FALSE(r40.ExcedeMaxProd);
    EXPECT_TRUE(r40.error.isEmpty());
    Documento composed;
    // Composing the same invoice directly gives the reference pages; the rendered document must
    // match their count and each page's item count.
    ComposeCfdi(composed, std::get<cfdi::Comprobante>(*read.invoice), mx);
    ASSERT_EQ(r40.document.pageCount(), composed.pageCount());
    for (int i = 0; i < r40.document.pageCount(); ++i) {
        EXPECT_EQ(r40.document.page(i).items().size(), composed.page(i).items().size());
        for (const auto& item : r40.document.page(i).items()) {
            if (const auto* t = std::get_if<Hoja::TextItem>(&item)) {
                EXPECT_NE(t->text, u"AAA010101AAA");
            }
        }
    }
}

// What the layout page has no place for (a payroll, an addenda) follows on pages of their own
// under a header that names the invoice; the layout page stays exactly as it was.
TEST_F(RenderPass, A32sComplementsAndAddendaFollowTheLayoutPage) {
    layout({"EmiRFCSize=8", "EmiRFCX=400", "EmiRFCY=900"});
    const QLocale mx(QLocale::Spanish, QLocale::Mexico);
    // Builds a 3.2 invoice around extra, which must close the Complemento itself so a test can add
    // an addenda after it.
    const auto read32 = [&](const QByteArray& extra) {
        Factura f;
        ClearFactura(f);
        XmlDocument doc;
        EXPECT_TRUE(doc.loadBytes(
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\" "
            "serie=\"C\" folio=\"38\"><cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Empresa\"/>"
            "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
            "TimbreFiscalDigital\" version=\"1.0\" UUID=\"U32\"/>" +
            extra + "</cfdi:Comprobante>"));
        ReadFactura(doc, f, false);
        return f;
    };
    const Factura plain = read32("</cfdi:Complemento>");
    const Factura payroll = read32(
        "<nomina:Nomina xmlns:nomina=\"http://www.sat.gob.mx/nomina\" Version=\"1.1\" "
        "NumEmpleado=\"ABC123\"><nomina:Percepciones TotalGravado=\"9590.10\"/></nomina:Nomina>"
        "</cfdi:Complemento><cfdi:Addenda><pedido numero=\"PO-77\"/></cfdi:Addenda>");
    ASSERT_EQ(payroll.Complementos.size(), 1u);
    ASSERT_EQ(payroll.Addenda.size(), 1u);
    EXPECT_TRUE(plain.Complementos.empty());

    const Rendering one = RenderDocument(plain, RenderOptions{files.dir(), mx, &state});
    ASSERT_EQ(one.document.pageCount(), 1);
    const Rendering two = RenderDocument(payroll, RenderOptions{files.dir(), mx, &state});
    ASSERT_EQ(two.document.pageCount(), 2);
    // The first page has as many items as the plain invoice's single page: the extra sections
    // change nothing on the layout page.
    EXPECT_EQ(two.document.page(0).items().size(), one.document.page(0).items().size());
    QStringList second;
    for (const auto& item : two.document.page(1).items())
        if (const auto* t = std::get_if<Hoja::TextItem>(&item))
            second << t->text;
    // The added page repeats the issuer's name, a line identifying the invoice, the page count and
    // a heading for each section.
    for (const char* text : {"Empresa", "RFC AAA010101AAA · Serie C · Folio 38 · UUID U32",
                             "Página 2 de 2", "COMPLEMENTO: NOMINA", "ADDENDA: PEDIDO"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(text))) << text << "\n"
                                                              << second.join(u'|').toStdString();
    const QString all = second.join(u' ');
    // Values from inside the payroll and the addenda must reach the page.
    EXPECT_TRUE(all.contains(u"ABC123") && all.contains(u"9590.10") && all.contains(u"PO-77"));
}

TEST(NumberForms, MexicanCurrencyAndPlainNumbers) {
    const QLocale mx(QLocale::Spanish, QLocale::Mexico);
    // Currency rounds half away from zero on the exact decimal: 1.005 to $1.01, 2.675 to $2.68,
    // −2.675 to −$2.68, and 999.995 carries to $1,000.00. A negative that rounds to zero prints
    // $0.00 with no sign. The plain form drops trailing zeros, turns 5E-05 into 0.00005 and keeps
    // every digit of amounts longer than a double holds.
    const struct {
        const char* amount;
        const char* currency;
        const char* general;
    } cases[] = {
        {"987654.33", "$987,654.33", "987654.33"},
        {"12345678.90", "$12,345,678.90", "12345678.9"},
        {"1.005", "$1.01", "1.005"},
        {"2.675", "$2.68", "2.675"},
        {"0.995", "$1.00", "0.995"},
        {"999.995", "$1,000.00", "999.995"},
        {"0.00005", "$0.00", "0.00005"},
        {"5E-05", "$0.00", "0.00005"},
        {"2.50", "$2.50", "2.5"},
        {"3", "$3.00", "3"},
        {"0", "$0.00", "0"},
        {"-150", "-$150.00", "-150"},
        {"-2.675", "-$2.68", "-2.675"},
        {"-0.004", "$0.00", "-0.004"},
        {"12345678901234567.89", "$12,345,678,901,234,567.89", "12345678901234567.89"},
        {"9999999999999999999.995", "$10,000,000,000,000,000,000.00", "9999999999999999999.995"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const Decimal d = dec(c.amount);
        EXPECT_EQ(CurrencyText(mx, d), QString::fromUtf8(c.currency));
        // The text overload must agree with the Decimal one for each case.
        EXPECT_EQ(CurrencyText(mx, QString::fromLatin1(c.amount)), QString::fromUtf8(c.currency));
        const QString general = GeneralNumber(mx, d);
        EXPECT_EQ(general, QString::fromUtf8(c.general));
        // The plain form must never fall into exponent notation.
        EXPECT_FALSE(general.contains(u'E') || general.contains(u'e'));
    }
    // A text that is not a number prints as it is.
    for (const char* text : {"", "cien", "1,234.50", "1e25"})
        EXPECT_EQ(CurrencyText(mx, QString::fromLatin1(text)), QString::fromLatin1(text));
}

TEST(NumberForms, PatternAndSeparatorsComeFromTheLocale) {
    // For an amount a double holds to the cent, the locale's own currency form is the oracle.
    for (const QLocale& locale :
         {QLocale(QLocale::Spanish, QLocale::Mexico), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::French, QLocale::France), QLocale(QLocale::English, QLocale::India),
          QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // These amounts are exact to the cent in a double, so toCurrencyString with two decimals
        // serves as the expected text in each locale.
        for (const char* amount : {"1234567.89", "1234.5", "0.07"})
            EXPECT_EQ(CurrencyText(locale, dec(amount)),
                      locale.toCurrencyString(dec(amount).toDouble(), locale.currencySymbol(), 2));
        // The plain form is the locale's fixed one-decimal text of 1234567.5 with group separators
        // removed.
        EXPECT_EQ(GeneralNumber(locale, dec("1234567.50")),
                  locale.toString(1234567.5, 'f', 1).remove(locale.groupSeparator()));
    }
    const QLocale de(QLocale::German, QLocale::Germany);
    // German decimal comma, with all five decimals kept.
    EXPECT_EQ(GeneralNumber(de, dec("0.00005")), u"0,00005");
    // A negative amount is the locale's negative sign before the positive currency text.
    EXPECT_EQ(CurrencyText(de, dec("-150")), de.negativeSign() + CurrencyText(de, dec("150")));
}

} // namespace
