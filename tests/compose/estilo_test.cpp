// The user's look on the composed pages: logo, main colour, note, background and paper, read
// from the settings or an INI file, and what happens with what cannot be used.
#include "cfdi/invoicefile.h"
#include "common/qstringprinter.h"
#include "common/testfiles.h"
#include "compose/composer.h"
#include "compose/composerflow.h"
#include "compose/composersections.h"
#include "compose/estilo.h"
#include "compose/pageresources.h"
#include "compose/renderdocument.h"
#include "page/pagesize.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <gtest/gtest.h>

namespace velkaro {
namespace {

using composer::HeadSplitX;
using composer::Left;

// A stamped 4.0 of the issuer rfc with n concepts.
QByteArray cfdi40(int n, const QByteArray& rfc = "EKU9003173C9") {
    // Each concept gets its own description, "Artículo número i de la lista", so tests can count
    // drawn rows by that prefix; with n concepts the body holds exactly n such rows.
    QByteArray conceptos;
    for (int i = 0; i < n; ++i)
        conceptos += "<cfdi:Concepto ClaveProdServ=\"01010101\" Cantidad=\"1\" "
                     "ClaveUnidad=\"H87\" Descripcion=\"Artículo número " +
                     QByteArray::number(i) +
                     " de la lista\" ValorUnitario=\"1.00\" Importe=\"1.00\" ObjetoImp=\"01\"/>";
    // The stamp, the receiver and the issuer's name "Emisora" are fixed; only the issuer's rfc
    // varies, which lets a test pick the per-issuer logo by passing another rfc.
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
           "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" Serie=\"A\" "
           "Folio=\"9\" Fecha=\"2024-05-01T09:00:00\" Sello=\"S\" NoCertificado=\"1\" "
           "SubTotal=\"1\" Total=\"1\" TipoDeComprobante=\"I\"><cfdi:Emisor Rfc=\"" +
           rfc +
           "\" Nombre=\"Emisora\" RegimenFiscal=\"601\"/><cfdi:Receptor Rfc=\"XAXX010101000\" "
           "Nombre=\"Cliente\" UsoCFDI=\"G03\"/><cfdi:Conceptos>" +
           conceptos +
           "</cfdi:Conceptos><cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" "
           "UUID=\"6F35D3B5-3651-5370-BC2C-14CDBE384CD7\" FechaTimbrado=\"2024-05-01T09:01:00\" "
           "RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"C\" NoCertificadoSAT=\"2\" "
           "SelloSAT=\"T\"/></cfdi:Complemento></cfdi:Comprobante>";
}

// Reads through the same file path a user's invoice takes. A failed read is recorded as a test
// failure with the reader's message and yields an empty Invoice, so the test goes on instead of
// dereferencing an empty result.
cfdi::Invoice invoice(const QByteArray& xml) {
    TempFiles files;
    const cfdi::InvoiceRead r = cfdi::ReadInvoiceFile(files.write(QStringLiteral("f.xml"), xml));
    EXPECT_TRUE(r.invoice) << r.message.toStdString();
    return r.invoice ? *r.invoice : cfdi::Invoice{};
}

// A null looks pointer renders with no look at all; the tests use that as the baseline the looked
// pages are compared with.
Rendering render(const QByteArray& xml, LookSource* looks) {
    RenderOptions options;
    options.looks = looks;
    return RenderDocument(invoice(xml), options);
}

// A picture file of w × h pixels in colour.
QString picture(TempFiles& files, const QString& name, int w, int h, QColor colour) {
    // A solid fill makes every pixel the given colour, so tests can sample any point inside the
    // image. Saving is checked so a picture that never reached the disk fails here rather than
    // later as a missing logo.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = files.path(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Returns the first text item whose text matches exactly, or null; callers assert the result
// before dereferencing it.
const Hoja::TextItem* findText(const Hoja& page, const QString& text) {
    for (const Hoja::Item& item : page.items())
        if (const auto* t = std::get_if<Hoja::TextItem>(&item); t && t->text == text)
            return t;
    return nullptr;
}

// Copies of all picture items in drawing order, so a test can count them and read their rects and
// images.
std::vector<Hoja::PictureItem> picturesOf(const Hoja& page) {
    std::vector<Hoja::PictureItem> out;
    for (const Hoja::Item& item : page.items())
        if (const auto* p = std::get_if<Hoja::PictureItem>(&item))
            out.push_back(*p);
    return out;
}

// Everything a page draws, as text: what two pages must share to be the same.
QString describe(const Documento& doc) {
    // Texts record position, size, weight, colour and string; rectangles record geometry, fill and
    // pen in ARGB hex, and pen width; any other item, such as a picture, is only "P", so picture
    // content and placement never affect a comparison. Each page's size comes first, so a change
    // of paper shows too.
    QString out;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const Hoja& page = doc.page(i);
        out += QStringLiteral("page %1×%2\n").arg(page.width()).arg(page.height());
        for (const Hoja::Item& item : page.items()) {
            if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                out += QStringLiteral("T %1 %2 %3 %4 %5 %6\n")
                           .arg(t->x)
                           .arg(t->y)
                           .arg(t->fontSize)
                           .arg(t->bold)
                           .arg(t->color.name(), t->text);
            else if (const auto* r = std::get_if<Hoja::RectItem>(&item))
                out += QStringLiteral("R %1 %2 %3 %4 %5 %6 %7\n")
                           .arg(r->rect.x())
                           .arg(r->rect.y())
                           .arg(r->rect.width())
                           .arg(r->rect.height())
                           .arg(r->fill.name(QColor::HexArgb), r->pen.name(QColor::HexArgb))
                           .arg(r->penWidth);
            else
                out += QStringLiteral("P\n");
        }
    }
    return out;
}

TEST(Estilo, NoEstiloDrawsThePagesAsAlways) {
    // A default Estilo must be indistinguishable from no look: the same items in the same order,
    // for a short invoice and a long one, and no warnings.
    LookSource none{Estilo{}};
    for (int n : {3, 120}) {
        const Rendering plain = render(cfdi40(n), nullptr);
        const Rendering looked = render(cfdi40(n), &none);
        EXPECT_EQ(describe(looked.document), describe(plain.document));
        EXPECT_TRUE(looked.warnings.isEmpty());
    }
}

TEST(Estilo, LogoSitsInTheIssuerBoxWithItsAspect) {
    TempFiles files;
    struct Case {
        const char* name;
        QString path;
        double aspect; // width / height
        bool svg;
    };
    // The aspects follow from the pixel sizes: 400/100 = 4, 100/300 = 1/3, and the SVG's 300 by
    // 200 viewBox gives 1.5.
    const Case cases[] = {
        {"wide PNG", picture(files, QStringLiteral("ancho.png"), 400, 100, Qt::darkGreen), 4.0,
         false},
        {"tall JPEG", picture(files, QStringLiteral("alto.jpg"), 100, 300, Qt::darkRed), 1 / 3.0,
         false},
        {"SVG",
         files.write(QStringLiteral("logo.svg"),
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 200\">"
                     "<rect width=\"300\" height=\"200\" fill=\"#0a0\"/></svg>"),
         1.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Estilo e;
        e.logo = c.path;
        QStringList warnings;
        // The source reports problems with the look into this list; readable files must leave it
        // empty.
        LookSource looks(e, &warnings);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        const Rendering r = render(cfdi40(3), &looks);
        const Hoja& page = r.document.page(0);
        const auto pictures = picturesOf(page);
        // Only the logo is set, so exactly one picture may appear; a second would mean a
        // background or a repeated logo.
        ASSERT_EQ(pictures.size(), 1u);
        const QRectF rect = pictures[0].rect;
        EXPECT_EQ(pictures[0].picture.isSvg(), c.svg); // a drawing stays a drawing
        // A tolerance of 0.01 on width over height allows for rounding of the scaled rect.
        EXPECT_NEAR(rect.width() / rect.height(), c.aspect, 0.01);
        // Inside the issuer's box, left of the document's box, below the page's top.
        EXPECT_GE(rect.left(), Left * ZoomFactor);
        EXPECT_LE(rect.right(), HeadSplitX * ZoomFactor);
        EXPECT_GE(rect.top(), composer::Top * ZoomFactor);
        // The issuer's texts are beside it, not under it.
        const Hoja::TextItem* heading = findText(page, QStringLiteral("EMISOR"));
        ASSERT_TRUE(heading);
        // Text anchors at or right of the logo's right edge mean the issuer's heading and name
        // were moved past it, not placed beneath it.
        EXPECT_GE(heading->x, rect.right());
        const Hoja::TextItem* name = findText(page, QStringLiteral("Emisora"));
        ASSERT_TRUE(name);
        EXPECT_GE(name->x, rect.right());
    }
}

TEST(Estilo, MainColourFillsTheBandsAndTextStaysReadable) {
    struct Case {
        const char* colour;
        bool whiteOnBand;
    };
    // Two dark colours expect white captions and two light ones a non-white text; either way the
    // caption must reach a contrast of at least 4.5 against the band.
    for (const Case& c : {Case{"#7a1f3d", true}, Case{"darkgreen", true}, Case{"#ffd54f", false},
                          Case{"#a0e0ff", false}}) {
        SCOPED_TRACE(c.colour);
        Estilo e;
        e.colorPrincipal = QString::fromLatin1(c.colour);
        LookSource looks(e);
        const Rendering r = render(cfdi40(3), &looks);
        const Hoja& page = r.document.page(0);
        // Parsed from the same string the Estilo holds, so a named colour such as "darkgreen" is
        // compared by its resolved value.
        const QColor main = QColor::fromString(e.colorPrincipal);
        // The table's heading: a band in the colour, its captions in a text that reads on it.
        const Hoja::TextItem* caption = findText(page, QStringLiteral("Descripción"));
        ASSERT_TRUE(caption);
        bool band = false;
        for (const Hoja::Item& item : page.items())
            if (const auto* rect = std::get_if<Hoja::RectItem>(&item))
                band = band || (rect->fill == main && rect->rect.contains(caption->x, caption->y));
        EXPECT_TRUE(band);
        EXPECT_EQ(caption->color == QColor(Qt::white), c.whiteOnBand);
        EXPECT_GE(ContrastRatio(caption->color, main), 4.5);
        // Headings on white read too, however light the colour.
        const Hoja::TextItem* heading = findText(page, QStringLiteral("EMISOR"));
        ASSERT_TRUE(heading);
        // Headings on the white page must reach 7.0, a higher bar than captions on the band, even
        // for the light colours.
        EXPECT_GE(ContrastRatio(heading->color, Qt::white), 7.0);
        // Nothing is left in the blue.
        for (const Hoja::Item& item : page.items()) {
            if (const auto* rect = std::get_if<Hoja::RectItem>(&item)) {
                // Once a main colour is set, no rectangle may keep composer::look::Ink as its
                // fill.
                EXPECT_NE(rect->fill, composer::look::Ink);
            }
        }
    }
}

TEST(Estilo, NoteAtTheFootOfEveryPageAboveTheLegend) {
    Estilo e;
    e.notaPie = QStringLiteral("Gracias por su preferencia");
    LookSource looks(e);
    // 150 concepts must spread over more than two pages, so the note is checked on the first, at
    // least one middle and the last page.
    const Rendering r = render(cfdi40(150), &looks);
    ASSERT_GT(r.document.pageCount(), 2);
    for (int p = 0; p < r.document.pageCount(); ++p) {
        SCOPED_TRACE(p + 1);
        const Hoja& page = r.document.page(p);
        const Hoja::TextItem* note = findText(page, e.notaPie);
        ASSERT_TRUE(note);
        // The note sits above FooterTop, in the body's part of the page, not down in the footer
        // with the legend.
        EXPECT_LT(note->y, composer::FooterTop * ZoomFactor);
        // The body stops above it.
        Hoja measure;
        for (const Hoja::Item& item : page.items()) {
            const auto* t = std::get_if<Hoja::TextItem>(&item);
            // Skips the note itself and everything at or below FooterTop, such as the legend; each
            // remaining text's bottom, y plus its font's line height, must not pass the note's
            // top.
            if (!t || t == note || t->y >= composer::FooterTop * ZoomFactor)
                continue;
            measure.setFontName(t->fontName);
            measure.setFontSize(t->fontSize);
            measure.setFontBold(t->bold);
            EXPECT_LE(t->y + measure.lineHeight(), note->y) << t->text.toStdString();
        }
    }
}

TEST(Estilo, A4PagesAreA4AndNothingPassesTheirMargins) {
    Estilo e;
    e.papel = QStringLiteral("A4");
    e.notaPie = QStringLiteral("Gracias por su preferencia");
    LookSource looks(e);
    // The same 300 concepts on the default paper give the letter pages to compare with.
    const Rendering a4 = render(cfdi40(300), &looks);
    const Rendering letter = render(cfdi40(300), nullptr);
    // A4 is longer: more rows to a page, the note's line taken.
    const auto rowsOn = [](const Hoja& page) {
        int n = 0;
        for (const Hoja::Item& item : page.items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                n += t->text.startsWith(u"Artículo número ") ? 1 : 0;
        return n;
    };
    // The second page of each is compared; A4 must hold more rows there even with the note taking
    // a line.
    EXPECT_GT(rowsOn(a4.document.page(1)), rowsOn(letter.document.page(1)));
    // Margins in unzoomed units: the right edge content may reach and the top of the footer area.
    const double right = A4Paper.pageWidth() - composer::RightMargin;
    const double footer = A4Paper.pageHeight() - composer::FooterFromFoot;
    int rows = 0;
    for (int p = 0; p < a4.document.pageCount(); ++p) {
        const Hoja& page = a4.document.page(p);
        EXPECT_EQ(page.width(), A4Paper.pageWidth() * ZoomFactor);
        EXPECT_EQ(page.height(), A4Paper.pageHeight() * ZoomFactor);
        // PaperOfPage must map the zoomed size back to the very A4Paper object, checked by
        // address.
        EXPECT_EQ(&PaperOfPage(page.width(), page.height()), &A4Paper);
        Hoja measure;
        for (const Hoja::Item& item : page.items()) {
            if (const auto* r = std::get_if<Hoja::RectItem>(&item))
                EXPECT_LE(r->rect.right(), right * ZoomFactor + 1);
            const auto* t = std::get_if<Hoja::TextItem>(&item);
            if (!t)
                continue;
            rows += t->text.startsWith(u"Artículo número ") ? 1 : 0;
            measure.setFontName(t->fontName);
            measure.setFontSize(t->fontSize);
            measure.setFontBold(t->bold);
            // Each text's right end, measured in its own font, must stay inside the right margin.
            EXPECT_LE(t->x + measure.textWidth(t->text), right * ZoomFactor + 1)
                << t->text.toStdString();
            // Texts may reach at most 200 zoomed units below the footer's top.
            EXPECT_LE(t->y, footer * ZoomFactor + 200) << t->text.toStdString();
        }
        // Every page carries its own "Página p de n" with n the final page count.
        EXPECT_TRUE(findText(
            page, QStringLiteral("Página %1 de %2").arg(p + 1).arg(a4.document.pageCount())));
    }
    // The rows on all pages must add up to the 300 concepts.
    EXPECT_EQ(rows, 300);
}

// On the narrower A4 page a caption longer than its column wraps instead of running into the
// next column's.
TEST(Estilo, LongCaptionsWrapInTheirColumnOnA4) {
    // Builds the flow directly with an A4 look instead of rendering a whole invoice.
    Look look;
    look.paper = A4Paper;
    Documento doc;
    composer::Flow flow(doc, QLocale(QLocale::Spanish, QLocale::Mexico), look);
    const QString longCaption =
        QStringLiteral("Retención en el extranjero sobre dividendos del extranjero");
    // Three caption and value pairs laid out in three columns, the first caption too long for its
    // column.
    composer::ValuesBox(flow, QStringLiteral("DIVIDENDOS"),
                        {{longCaption, QStringLiteral("$0.00")},
                         {QStringLiteral("Tipo de sociedad"), QStringLiteral("Nacional")},
                         {QStringLiteral("Otro"), QStringLiteral("1")}},
                        3);
    // The expected column width: the span from Left to the flow's right edge, less two Pads, split
    // three ways; it is in unzoomed units, hence ZoomFactor below.
    const double column = (flow.right() - Left - 2 * composer::Pad) / 3;
    Hoja measure;
    double firstRight = 0, secondLeft = 1e9;
    for (const Hoja::Item& item : doc.page(0).items()) {
        const auto* t = std::get_if<Hoja::TextItem>(&item);
        if (!t)
            continue;
        measure.setFontName(t->fontName);
        measure.setFontSize(t->fontSize);
        measure.setFontBold(t->bold);
        // Pieces of the wrapped caption are recognised as substrings of it; texts of two
        // characters or fewer are ignored, since they could match by chance.
        if (longCaption.contains(t->text) && t->text.size() > 2)
            firstRight = std::max(firstRight, t->x + measure.textWidth(t->text));
        if (t->text == u"Tipo de sociedad")
            secondLeft = t->x;
    }
    EXPECT_GT(firstRight, 0);
    // The caption's widest piece must end before the second column's caption starts and within its
    // own column, with one unit of slack.
    EXPECT_LE(firstRight, secondLeft);
    EXPECT_LE(firstRight, (Left + composer::Pad + column) * ZoomFactor + 1);
}

TEST(Estilo, BackgroundIsFaintBeneathTheContentOfEveryPage) {
    TempFiles files;
    Estilo e;
    // A black picture makes the fading measurable: drawn unchanged it would have lightness 0.
    e.fondo = picture(files, QStringLiteral("fondo.png"), 60, 60, Qt::black);
    LookSource looks(e);
    const Rendering r = render(cfdi40(120), &looks);
    ASSERT_GT(r.document.pageCount(), 1);
    for (int p = 0; p < r.document.pageCount(); ++p) {
        const Hoja& page = r.document.page(p);
        // The background must be the first item of each page so everything else is drawn over it.
        const auto* first = std::get_if<Hoja::PictureItem>(&page.items().front());
        ASSERT_TRUE(first) << "page " << p + 1;
        // Black made faint: a light grey, nearly white.
        const QColor shade = first->picture.image().pixelColor(30, 30);
        EXPECT_GE(shade.lightness(), 200);
        EXPECT_LT(shade.lightness(), 255);
    }
}

TEST(Estilo, IssuersLogoIsChosenOverTheDefault) {
    TempFiles files;
    QDir(files.dir()).mkdir(QStringLiteral("logos"));
    // The issuer's file is named in capitals with an upper-case extension while the cases below
    // ask with the rfc in either case, so the lookup must ignore case in name and extension.
    picture(files, QStringLiteral("logos/EKU9003173C9.PNG"), 20, 10, Qt::red);
    picture(files, QStringLiteral("logos/otro.png"), 20, 10, Qt::green);
    Estilo e;
    // The default logo is blue and 30 by 10, distinct from the red per-issuer one.
    e.logo = picture(files, QStringLiteral("general.png"), 30, 10, Qt::blue);
    e.logosPorRfc = files.path(QStringLiteral("logos"));
    LookSource looks(e);
    struct Case {
        QByteArray rfc;
        QColor colour;
    };
    for (const Case& c : {Case{"EKU9003173C9", Qt::red}, Case{"eku9003173c9", Qt::red},
                          Case{"XAXX010101000", Qt::blue}}) {
        SCOPED_TRACE(c.rfc.constData());
        const Rendering r = render(cfdi40(1, c.rfc), &looks);
        const auto pictures = picturesOf(r.document.page(0));
        ASSERT_EQ(pictures.size(), 1u);
        // Pixel (5, 5) lies inside both the 20 by 10 and the 30 by 10 pictures, so it tells which
        // one was drawn.
        EXPECT_EQ(pictures[0].picture.image().pixelColor(5, 5), c.colour);
    }
}

// A thread's resources read the look's pictures once: every document after the first draws the
// same picture, even once its file is gone; another look is read afresh.
TEST(Estilo, PicturesAreReadOncePerThread) {
    TempFiles files;
    Estilo e;
    e.logo = picture(files, QStringLiteral("logo.png"), 40, 20, Qt::darkBlue);
    QDir(files.dir()).mkdir(QStringLiteral("logos"));
    picture(files, QStringLiteral("logos/EKU9003173C9.png"), 20, 20, Qt::red);
    e.logosPorRfc = files.path(QStringLiteral("logos"));
    PageResources resources;
    // PageResources hands out one LookSource per Estilo; this reference is compared with later
    // calls.
    LookSource& looks = resources.looks(e);
    // Returns the drawn logo's QImage cacheKey, which matches only for the same image data, or 0
    // when no picture was drawn.
    const auto logoOf = [&](const QByteArray& rfc) {
        const auto pictures =
            picturesOf(render(cfdi40(1, rfc), &resources.looks(e)).document.page(0));
        EXPECT_EQ(pictures.size(), 1u);
        return pictures.empty() ? qint64(0) : pictures[0].picture.image().cacheKey();
    };
    const qint64 general = logoOf("XAXX010101000");
    const qint64 own = logoOf("EKU9003173C9");
    // The default and the per-issuer logos are different images, so their keys differ.
    EXPECT_NE(general, own);
    // With both files deleted, the same LookSource must still draw both logos with unchanged keys,
    // so they come from memory, not from disk.
    ASSERT_TRUE(QFile::remove(e.logo));
    ASSERT_TRUE(QFile::remove(files.path(QStringLiteral("logos/EKU9003173C9.png"))));
    EXPECT_EQ(&resources.looks(e), &looks);
    EXPECT_EQ(logoOf("XAXX010101000"), general);
    EXPECT_EQ(logoOf("EKU9003173C9"), own);
    // An Estilo differing only in its note counts as another look: a new source, which reads the
    // files afresh and, finding them gone, draws no logo.
    Estilo other = e;
    other.notaPie = QStringLiteral("Otra");
    EXPECT_NE(&resources.looks(other), &looks);
    EXPECT_TRUE(
        picturesOf(render(cfdi40(1, "XAXX010101000"), &resources.looks(other)).document.page(0))
            .empty());
}

TEST(Estilo, WhatCannotBeUsedIsToldOnceAndThePageKeepsItsOwnLook) {
    TempFiles files;
    // A text file given a picture's extension, used for each unreadable-picture case.
    const QString text = files.write(QStringLiteral("nota.png"), "esto no es una imagen");
    QDir(files.dir()).mkdir(QStringLiteral("logos"));
    files.write(QStringLiteral("logos/EKU9003173C9.png"), "tampoco");
    struct Case {
        const char* name;
        Estilo estilo;
        const char* told;
    };
    // Builds a default Estilo with one change, so each case carries exactly one fault.
    const auto with = [](auto set) {
        Estilo e;
        set(e);
        return e;
    };
    const Case cases[] = {
        {"missing logo", with([&](Estilo& e) { e.logo = files.path(QStringLiteral("no.png")); }),
         "no existe"},
        {"logo not a picture", with([&](Estilo& e) { e.logo = text; }),
         "no es una imagen que se pueda leer"},
        {"background not a picture", with([&](Estilo& e) { e.fondo = text; }),
         "no es una imagen que se pueda leer"},
        {"colour", with([](Estilo& e) { e.colorPrincipal = QStringLiteral("azulito"); }),
         "«azulito» no es un color"},
        {"paper", with([](Estilo& e) { e.papel = QStringLiteral("Oficio"); }),
         "«Oficio» no es Carta ni A4"},
        {"missing folder", with([&](Estilo& e) { e.logosPorRfc = files.path("nada"); }),
         "no existe"},
        {"issuer's logo not a picture",
         with([&](Estilo& e) { e.logosPorRfc = files.path(QStringLiteral("logos")); }),
         "no es una imagen que se pueda leer"},
    };
    // The page with no look, which every faulty look must reproduce exactly.
    const QString plain = describe(render(cfdi40(3), nullptr).document);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList warnings;
        LookSource looks(c.estilo, &warnings);
        const Rendering first = render(cfdi40(3), &looks);
        // lookWarnings equal to warnings shows every warning of this render came from the look.
        EXPECT_EQ(first.lookWarnings, first.warnings); // the page's own were none
        // Warnings from building the source and from the first render are pooled: wherever the
        // fault is found, it must be told exactly once.
        warnings << first.warnings;
        ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(c.told))) << warnings[0].toStdString();
        // Drawn as it always was, and not told again.
        EXPECT_EQ(describe(first.document), plain);
        // The same source used again must stay silent about a fault it already told.
        const Rendering second = render(cfdi40(3), &looks);
        EXPECT_TRUE(second.warnings.isEmpty());
        // CheckEstilo reports one problem per case except the per-issuer one, whose folder exists:
        // its unreadable file comes out only through the rendered look.
        EXPECT_EQ(CheckEstilo(c.estilo).size(), c.estilo.logosPorRfc.endsWith(u"logos") ? 0 : 1);
    }
}

TEST(Estilo, ReadFromSettingsAndFromAnIniFile) {
    TempFiles files;
    {
        QSettings settings(files.path(QStringLiteral("config.ini")), QSettings::IniFormat);
        Estilo e;
        e.logo = QStringLiteral("/logos/general.svg");
        e.colorPrincipal = QStringLiteral("#7a1f3d");
        e.notaPie = QStringLiteral("Gracias por su preferencia");
        e.papel = QStringLiteral("A4");
        // A full round trip through the INI-backed settings after sync must give back an equal
        // Estilo.
        WriteEstilo(settings, e);
        settings.sync();
        EXPECT_EQ(ReadEstilo(settings), e);
        // Emptied values take their keys out.
        WriteEstilo(settings, Estilo{});
        EXPECT_TRUE(ReadEstilo(settings).isDefault());
    }
    // An INI file's pictures are found beside it when named relatively.
    const QString ini = files.write(QStringLiteral("estilo.ini"),
                                    "[Estilo]\nLogo=img/logo.png\nFondo=/abs/fondo.png\n"
                                    "ColorPrincipal=darkgreen\nNotaPie=Gracias\nPapel=A4\n");
    QString why;
    // A relative Logo resolves against the INI file's folder; the absolute Fondo is kept as
    // written.
    const auto read = ReadEstiloFile(ini, &why);
    ASSERT_TRUE(read) << why.toStdString();
    EXPECT_EQ(read->logo, files.path(QStringLiteral("img/logo.png")));
    EXPECT_EQ(read->fondo, QStringLiteral("/abs/fondo.png"));
    EXPECT_EQ(read->colorPrincipal, QStringLiteral("darkgreen"));
    EXPECT_EQ(read->papel, QStringLiteral("A4"));
    // A missing file and a file without an [Estilo] group both fail, each with its own reason in
    // why.
    for (const auto& [file, told] :
         {std::pair{files.path(QStringLiteral("falta.ini")), "no existe"},
          std::pair{files.write(QStringLiteral("otro.ini"), "[Otro]\nLogo=x\n"),
                    "no tiene el grupo [Estilo]"}}) {
        EXPECT_FALSE(ReadEstiloFile(file, &why));
        EXPECT_TRUE(why.contains(QString::fromUtf8(told))) << why.toStdString();
    }
}

} // namespace
} // namespace velkaro
