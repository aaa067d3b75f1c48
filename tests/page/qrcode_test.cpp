// The two-dimensional code drawn as squares on the page, read back from a picture of the page
// by a real reader (zbarimg), and the amount in words of the shipped layout.
#include "cfdi/cfdireader.h"
#include "cfdi/timbre.h"
#include "common/recordingmessages.h"
#include "common/testfiles.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "format/amountinwords.h"
#include "format/loadformato.h"
#include "format/scramble.h"
#include "page/documento.h"
#include "page/pagesize.h"
#include "page/qrcode.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace velkaro;
using velkaro::test::RecordingMessages;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QString Corpus = QStringLiteral(VELKARO_CORPUS_DIR);

// Page units per centimetre on the page surface (twips at the page's zoom).
constexpr double UnitsPerCm = 1440.0 / 2.54 * ZoomFactor;
// The smallest side the code may have on paper.
constexpr double MinCodeCm = 2.75;

QString zbarimg() {
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

#define SKIP_WITHOUT_READER()                                                                      \
    if (zbarimg().isEmpty())                                                                       \
    GTEST_SKIP() << "zbarimg is not installed (scripts/setup installs it)"

// The page as a picture at dpi dots per inch of paper.
QImage pageImage(const Hoja& hoja, int dpi) {
    const double scale = dpi / 1440.0 / ZoomFactor;
    QImage image(qRound(hoja.width() * scale), qRound(hoja.height() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    hoja.replay(painter, scale);
    painter.end();
    return image;
}

// What the reader finds in the picture: the bytes of every code, one a line.
QByteArray readCodes(const QImage& image) {
    TempFiles files;
    const QString path = files.path(QStringLiteral("page.png"));
    EXPECT_TRUE(image.save(path));
    QProcess zbar;
    zbar.start(zbarimg(), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    EXPECT_TRUE(zbar.waitForFinished(30000));
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

// The filled squares on the page (outlined rectangles left out).
std::vector<QRectF> squares(const Hoja& hoja) {
    std::vector<QRectF> out;
    for (const auto& item : hoja.items())
        if (const auto* r = std::get_if<Hoja::RectItem>(&item); r && r->penWidth == 0)
            out.push_back(r->rect);
    return out;
}

QRectF bounds(const std::vector<QRectF>& rects) {
    QRectF all;
    for (const QRectF& r : rects)
        all = all.united(r);
    return all;
}

Factura readInvoice(const QString& path) {
    Factura f;
    ClearFactura(f);
    EXPECT_EQ(ReadFactura(path, f).outcome, ReadOutcome::Read) << path.toStdString();
    return f;
}

// The invoice's page as the program draws it with the layout in folder; null when there is
// no page.
const Hoja* renderInvoice(Documento& doc, const Factura& f, const QString& folder) {
    Rendering drawn = RenderDocument(f, RenderOptions{folder, PageLocale()});
    EXPECT_FALSE(drawn.layout.failed());
    doc = std::move(drawn.document);
    EXPECT_EQ(doc.pageCount(), 1);
    return doc.isEmpty() ? nullptr : &doc.page(0);
}

Formato shippedLayout() {
    Formato k;
    QString tag;
    EXPECT_EQ(LoadFormato(Assets, k, tag).status, FormatoStatus::Loaded);
    return k;
}

QString qrText32(const Factura& f) {
    return cfdi::CodigoQrTexto32(f.EmisorRfc, f.ReceptorRfc, f.Total, f.Uuid);
}

// The sample invoice on the shipped layout: the code reads back as its text, at a size a
// phone can read from paper, inside the layout's square.
TEST(QrCodePage, SampleInvoiceReadsBackAsItsText) {
    SKIP_WITHOUT_READER();
    const Factura f = readInvoice(Assets + QStringLiteral("/ejemplo-factura.xml"));
    Documento doc;
    const Hoja* page = renderInvoice(doc, f, Assets);
    ASSERT_NE(page, nullptr);
    const Hoja& hoja = *page;
    // On screen at 100 % and on paper.
    for (int dpi : {96, 300}) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(readCodes(pageImage(hoja, dpi)), qrText32(f).toUtf8());
    }

    const Formato k = shippedLayout();
    const QRectF box(QPointF(k.BarCodeX, k.BarCodeY) * ZoomFactor,
                     QPointF(k.BarCodeX2, k.BarCodeY2) * ZoomFactor);
    const QRectF code = bounds(squares(hoja));
    ASSERT_FALSE(code.isEmpty());
    EXPECT_TRUE(box.contains(code));
    EXPECT_GE(code.width() / UnitsPerCm, MinCodeCm);
    EXPECT_GE(code.height() / UnitsPerCm, MinCodeCm);
}

// Byte mode over UTF-8: letter case, "&amp;", "Ñ" and text that would pass for kanji read
// back byte for byte.
TEST(QrCodePage, TextsReadBackByteForByte) {
    SKIP_WITHOUT_READER();
    const QString texts[] = {
        QString::fromUtf8("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"
                          "id=6F35D3B5-3651-5370-BC2C-14CDBE384CD7&re=EKU9003173C9&"
                          "rr=E&amp;Ñ831019M53&tt=3327.01&fe=KklI5Q=="),
        QString::fromUtf8("?re=aaa010101aaa&rr=XEXX010101000&tt=0000000001.500000&"
                          "id=e403f396-6a57-4625-adb4-bb436b00789f"),
        QString::fromUtf8("Ñandú, cigüeña y 日本語"),
        QStringLiteral("0000004685000000"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        Hoja hoja;
        hoja.setSize(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
        const double side = 2000 * ZoomFactor;
        ASSERT_TRUE(DrawQrCode(hoja, text, QRectF(600, 24960, side, side)));
        EXPECT_EQ(readCodes(pageImage(hoja, 150)), text.toUtf8());
    }
}

// The code fills the largest square of the box less a blank margin of four modules, centred;
// every square is a whole number of modules on one grid and the dark runs of a row are one
// rectangle each.
TEST(QrCodeDrawing, CentredOnAModuleGridWithItsMargin) {
    const QRectF boxes[] = {QRectF(1000, 2000, 4000, 4000), QRectF(300.5, 100, 6000, 3117),
                            QRectF(0, 0, 900, 1400)};
    for (const QRectF& box : boxes) {
        SCOPED_TRACE(box.width());
        Hoja hoja;
        ASSERT_TRUE(DrawQrCode(hoja, QStringLiteral("?re=AAA010101AAA&rr=XAXX010101000"), box));
        const auto rects = squares(hoja);
        ASSERT_FALSE(rects.empty());
        const QRectF code = bounds(rects);
        const double module =
            std::min_element(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) {
                return a.height() < b.height();
            })->height();
        const double side = std::min(box.width(), box.height());
        EXPECT_NEAR(code.width(), code.height(), 1e-6);
        EXPECT_NEAR(code.center().x(), box.center().x(), 1e-6);
        EXPECT_NEAR(code.center().y(), box.center().y(), 1e-6);
        EXPECT_NEAR(side - code.width(), 8 * module, 1e-6);
        const double modules = code.width() / module;
        EXPECT_NEAR(modules, std::round(modules), 1e-6);
        EXPECT_EQ((std::lround(modules) - 21) % 4, 0) << modules; // 21, 25, … 177
        for (const QRectF& r : rects) {
            EXPECT_NEAR(r.height(), module, 1e-6);
            const double col = (r.left() - code.left()) / module;
            const double len = r.width() / module;
            EXPECT_NEAR(col, std::round(col), 1e-6);
            EXPECT_NEAR(len, std::round(len), 1e-6);
        }
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (std::abs(rects[i].top() - rects[j].top()) < 1e-6) {
                    EXPECT_FALSE(std::abs(rects[i].right() - rects[j].left()) < 1e-6 ||
                                 std::abs(rects[j].right() - rects[i].left()) < 1e-6)
                        << "two touching runs in one row";
                }
            }
        }
    }
}

// Error correction M in the smallest version: the 94 bytes of a 3.2 invoice's text need
// version 6 (41 modules; version 5 holds 84 bytes at M, 106 fit version 6), a 3.3/4.0 link of
// 158 bytes version 9 (53 modules: version 8 holds 152).
TEST(QrCodeDrawing, SmallestVersionAtLevelM) {
    const struct {
        QString text;
        int modules;
    } cases[] = {
        {QStringLiteral("?re=CTO021007DZ8&rr=XAXX010101000&tt=0000004685.000000&"
                        "id=80824F3B-323E-407B-8F8E-40D83FE2E69F"),
         41},
        {QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"
                        "id=C2832671-DA6D-11EF-A83D-00155D012007&re=ISD950921HE5&"
                        "rr=COSC8001137NA&tt=1000.0&fe=hNjeNw=="),
         53},
        {QStringLiteral("A"), 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Hoja hoja;
        ASSERT_TRUE(DrawQrCode(hoja, c.text, QRectF(0, 0, 1000, 1000)));
        const QRectF code = bounds(squares(hoja));
        // The finder pattern's corner is dark: the code spans all its modules.
        EXPECT_NEAR(code.width(), 1000.0 * c.modules / (c.modules + 8), 1e-6);
    }
}

TEST(QrCodeDrawing, NothingForAnEmptyBoxOrATextTooLong) {
    const struct {
        QString text;
        QRectF box;
    } cases[] = {
        {QStringLiteral("?re=AAA010101AAA"), QRectF()},
        {QStringLiteral("?re=AAA010101AAA"), QRectF(100, 100, 0, 500)},
        {QStringLiteral("?re=AAA010101AAA"), QRectF(QPointF(500, 500), QPointF(100, 100))},
        {QString(2332, u'x'), QRectF(0, 0, 4000, 4000)}, // version 40 holds 2331 bytes at M
        {QString(1200, u'ñ'), QRectF(0, 0, 4000, 4000)}, // 2400 bytes in UTF-8
        {QString(), QRectF(0, 0, 4000, 4000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Hoja hoja;
        EXPECT_FALSE(DrawQrCode(hoja, c.text, c.box));
        EXPECT_TRUE(hoja.items().empty());
    }
    Hoja hoja;
    EXPECT_TRUE(DrawQrCode(hoja, QString(2331, u'x'), QRectF(0, 0, 4000, 4000)));
}

// A layout draws the code only when it gives all four corners of its square, each positive.
TEST(QrCodePage, OnlyWhereTheLayoutGivesTheSquare) {
    const QStringList square = {"BarCodeX=300", "BarCodeY=12480", "BarCodeX2=2300",
                                "BarCodeY2=14480"};
    const struct {
        QStringList keys;
        bool drawn;
    } cases[] = {
        {square, true},
        {{}, false},
        {square.mid(0, 3), false},
        {square.mid(1), false},
        {{"BarCodeX=0", "BarCodeY=12480", "BarCodeX2=2300", "BarCodeY2=14480"}, false},
        {{"BarCodeX=300", "BarCodeY=12480", "BarCodeX2=2300", "BarCodeY2=-14480"}, false},
    };
    const Factura f = readInvoice(Assets + QStringLiteral("/ejemplo-factura.xml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.join(u' ').toStdString());
        TempFiles files;
        QByteArray bytes;
        for (const QString& line :
             QStringList{"Velkaro", "frmFactura", "TotalSize=9", "TotalX=9000", "TotalY=900"} +
                 c.keys)
            bytes +=
                ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line).toLatin1() + "\r\n";
        files.write(FormatoFileName, bytes);
        Documento doc;
        const Hoja* page = renderInvoice(doc, f, files.dir());
        ASSERT_NE(page, nullptr);
        ASSERT_FALSE(page->items().empty()); // the page was drawn
        EXPECT_EQ(!squares(*page).empty(), c.drawn);
    }
}

// The 3.2 files of the public corpus, each read back as the text the corpus lists for it.
TEST(QrCodePage, CorpusInvoicesReadBackAsTheirTexts) {
    QFile sources(Corpus + QStringLiteral("/SOURCES.txt"));
    if (!sources.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no corpus at " << Corpus.toStdString();
    SKIP_WITHOUT_READER();
    // Lines such as " cfdi32-real-cfdiutils.xml  QR: ?re=…"; a name may hold a wildcard.
    const QRegularExpression entry(
        QStringLiteral("^\\s*(cfdi32-\\S+\\.xml)\\s+QR:\\s*(\\S+)\\s*$"));
    int read = 0;
    for (const QString& line : QString::fromUtf8(sources.readAll()).split(u'\n')) {
        const auto m = entry.match(line);
        if (!m.hasMatch())
            continue;
        for (const QString& name : QDir(Corpus).entryList({m.captured(1)}, QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            const Factura f = readInvoice(Corpus + u'/' + name);
            EXPECT_EQ(qrText32(f), m.captured(2));
            Documento doc;
            const Hoja* page = renderInvoice(doc, f, Assets);
            ASSERT_NE(page, nullptr);
            const Hoja& hoja = *page;
            EXPECT_EQ(readCodes(pageImage(hoja, 150)), m.captured(2).toUtf8());
            ++read;
        }
    }
    EXPECT_GE(read, 2);
}

// The amount in words on the shipped layout: the first line, cut after CantLetraLineMax
// characters, fits its box in the page's font for the widest words there are, so nothing of
// it is lost; below one thousand million the second line holds the rest.
TEST(DefaultLayout, AmountInWordsFirstLineFitsItsBox) {
    const Formato k = shippedLayout();
    const auto lineMax = static_cast<qsizetype>(k.CantLetraLineMax);
    const double room = (double(k.CantLetraRLimit) - k.CantLetraX) * ZoomFactor;
    Factura f = readInvoice(Assets + QStringLiteral("/ejemplo-factura.xml"));
    const char* amounts[] = {
        "808808840.00", // the widest first line of 67 characters
        "814814814.00", // the widest first line of 72
        "454454454.00", // the widest second line below one thousand million
        "999999999.99",    "-808808840.00",   "777777777777.77",
        "888888888888.88", "814814814814.00", "444444444444.44",
    };
    for (const char* amount : amounts) {
        SCOPED_TRACE(amount);
        f.Total = *Decimal::parse(QLatin1String(amount));
        const QString words = AmountInWords(f.Total);
        ASSERT_GT(words.size(), lineMax);
        Documento doc;
        const Hoja* page = renderInvoice(doc, f, Assets);
        ASSERT_NE(page, nullptr);
        const Hoja& hoja = *page;
        const Hoja::TextItem* lines[2] = {};
        for (const auto& item : hoja.items())
            if (const auto* t = std::get_if<Hoja::TextItem>(&item);
                t && t->x == k.CantLetraX * ZoomFactor) {
                if (t->y == k.CantLetraY * ZoomFactor)
                    lines[0] = t;
                else if (t->y == k.CantLetraY2 * ZoomFactor)
                    lines[1] = t;
            }
        ASSERT_TRUE(lines[0] && lines[1]);
        Hoja measure;
        measure.setFontName(lines[0]->fontName);
        measure.setFontSize(lines[0]->fontSize);
        measure.setFontBold(lines[0]->bold);
        EXPECT_EQ(lines[0]->text, words.left(lineMax));
        EXPECT_LE(measure.textWidth(words.left(lineMax)), room);
        if (std::abs(f.Total.toDouble()) < 1e9)
            EXPECT_EQ(lines[1]->text, words.mid(lineMax));
        else
            EXPECT_TRUE(words.mid(lineMax).startsWith(lines[1]->text));
    }
}

} // namespace
