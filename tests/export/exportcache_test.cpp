// Exports that keep a cache between invoices: each PDF is the one its invoice gives alone (the
// same text, structure, fonts' glyphs and pixels), and threads with caches of their own write
// the same files at once.
#include "cfdi/cfdireader.h"
#include "cfdi/invoicefile.h"
#include "common/cfdi40sample.h"
#include "common/testfiles.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "export/exportcache.h"
#include "export/pageexport.h"
#include "format/loadformato.h"
#include "format/scramble.h"
#include "page/pagesize.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

using namespace velkaro;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);

QByteArray run(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput() + p.readAllStandardError();
}

bool haveTools() {
    for (const char* tool : {"pdftotext", "pdftoppm", "qpdf"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

// The invoices, as files: the 3.2 sample, a 4.0 of ten concepts, and a 4.0 whose texts need
// accents, the euro, other scripts, symbols from fallback fonts and characters no installed
// font has.
struct Invoices {
    TempFiles files;
    QStringList paths;
    Invoices() {
        paths << Assets + QStringLiteral("/ejemplo-factura.xml");
        paths << files.write(QStringLiteral("cfdi40.xml"), bench::Invoice40(10));
        QByteArray other = bench::Invoice40(3);
        other.replace(
            "Nombre=\"MUNICIPIO\"",
            QString::fromUtf8("Nombre=\"Ñandú Ōtsuka y Сыновья — € ☺ ✓ 東京 ﬁn\"").toUtf8());
        other.replace("Artículo número", "Übergröße Ελληνικά ★ número");
        paths << files.write(QStringLiteral("otros.xml"), other);
    }
};

// The PDF of the invoice at path, drawn and written with cache (or without one when null).
QByteArray exportPdf(const QString& path, ExportCache* cache) {
    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(path, cfdi::PanelTexts::Skip);
    EXPECT_EQ(read.outcome, cfdi::InvoiceOutcome::Read) << path.toStdString();
    if (!read.invoice)
        return {};
    const Documento doc =
        RenderDocument(*read.invoice, RenderOptions{Assets, PageLocale(), nullptr, cache}).document;
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteDocumentPdf(doc, pdf, QStringLiteral("factura.xml"), cache));
    return pdf.data();
}

// The file less what tells one writing from another: its date and identifier.
QByteArray withoutDateAndId(QByteArray pdf) {
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]+\\)"));
    static const QRegularExpression id(QStringLiteral("/ID \\[<[0-9A-F]+> <[0-9A-F]+>\\]"));
    QString text = QString::fromLatin1(pdf);
    text.remove(date).remove(id);
    return text.toLatin1();
}

// The objects of a PDF as qpdf reads them, streams decoded: by object, its dictionary or
// value and its stream's data.
struct PdfObjects {
    std::map<QString, QJsonValue> values;
    std::map<QString, QByteArray> streams;
};

PdfObjects readObjects(const QString& pdf) {
    const QByteArray json =
        run(QStringLiteral("qpdf"), {QStringLiteral("--json-output=2"),
                                     QStringLiteral("--decode-level=generalized"), pdf, u"-"_qs});
    PdfObjects out;
    const QJsonArray parts = QJsonDocument::fromJson(json).object().value(u"qpdf").toArray();
    EXPECT_EQ(parts.size(), 2) << json.left(200).toStdString();
    const QJsonObject objects = parts.last().toObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        if (o.contains(u"stream")) {
            const QJsonObject stream = o.value(u"stream").toObject();
            out.values[it.key()] = stream.value(u"dict");
            out.streams[it.key()] =
                QByteArray::fromBase64(stream.value(u"data").toString().toLatin1());
        } else {
            out.values[it.key()] = o.value(u"value");
        }
    }
    return out;
}

// The glyphs of a font file that have outlines.
std::set<quint32> glyphsWithOutlines(const QByteArray& file) {
    std::set<quint32> glyphs;
    const QRawFont font(file, 12);
    EXPECT_TRUE(font.isValid());
    if (!font.isValid())
        return glyphs;
    const QByteArray maxp = font.fontTable("maxp");
    const int count = maxp.size() >= 6 ? (quint8(maxp[4]) << 8 | quint8(maxp[5])) : 0;
    for (int g = 0; g < count; ++g)
        if (!font.pathForGlyph(quint32(g)).isEmpty())
            glyphs.insert(quint32(g));
    return glyphs;
}

// Checks that the files hold the same objects: the same dictionaries (but for stream lengths)
// and the same decoded streams, but for embedded font files, which may be made differently
// but must hold outlines for the same glyphs.
void expectSameObjects(const QString& a, const QString& b) {
    PdfObjects one = readObjects(a);
    PdfObjects two = readObjects(b);
    ASSERT_FALSE(one.values.empty());
    std::set<QString> fontFiles;
    for (const auto& [key, value] : one.values) {
        const QJsonObject dict = value.toObject();
        for (const char* entry : {"/FontFile2", "/FontFile3"})
            if (dict.contains(QLatin1String(entry)))
                fontFiles.insert(dict.value(QLatin1String(entry)).toString());
    }
    // The value as JSON text, less the lengths of a stream.
    const auto withoutLengths = [](QJsonValue value) {
        QJsonObject dict = value.toObject();
        dict.remove(u"/Length");
        dict.remove(u"/Length1");
        return QJsonDocument(QJsonArray{dict.isEmpty() ? value : QJsonValue(dict)})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    };
    ASSERT_EQ(one.values.size(), two.values.size());
    for (const auto& [key, value] : one.values) {
        SCOPED_TRACE(key.toStdString());
        if (key == u"trailer")
            continue; // its identifier tells the files apart
        QJsonValue other = two.values[key];
        QJsonValue mine = value;
        if (mine.toObject().contains(u"/CreationDate")) {
            QJsonObject info = mine.toObject();
            info.remove(u"/CreationDate");
            mine = info;
            info = other.toObject();
            info.remove(u"/CreationDate");
            other = info;
        }
        EXPECT_EQ(withoutLengths(mine), withoutLengths(other));
        const QString object = key.section(u':', 1);
        if (fontFiles.count(object))
            EXPECT_EQ(glyphsWithOutlines(one.streams[key]), glyphsWithOutlines(two.streams[key]));
        else
            EXPECT_EQ(one.streams[key], two.streams[key]);
    }
    EXPECT_FALSE(fontFiles.empty());
}

void expectSoundFile(const QString& pdf) {
    int status = 0;
    const QByteArray check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    EXPECT_TRUE(check.contains("No syntax or stream encoding errors")) << check.toStdString();
}

QImage rasterised(const QString& pdf, const QString& stem) {
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
         QStringLiteral("-png"), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

TEST(ExportCache, APdfWrittenWithACacheThatServedOtherInvoicesIsTheOneWrittenAlone) {
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    Invoices invoices;
    ExportCache cache;
    TempFiles out;
    for (int i = 0; i < invoices.paths.size(); ++i) {
        const QString& path = invoices.paths[i];
        SCOPED_TRACE(path.toStdString());
        // The cache serves the other invoices first.
        for (int j = 0; j < invoices.paths.size(); ++j)
            if (j != i)
                exportPdf(invoices.paths[j], &cache);
        const QString cached =
            out.write(QStringLiteral("cached%1.pdf").arg(i), exportPdf(path, &cache));
        const QString alone =
            out.write(QStringLiteral("alone%1.pdf").arg(i), exportPdf(path, nullptr));
        expectSoundFile(cached);
        const QByteArray text = run(QStringLiteral("pdftotext"), {cached, u"-"_qs});
        EXPECT_GT(text.size(), 200);
        EXPECT_EQ(text, run(QStringLiteral("pdftotext"), {alone, u"-"_qs}));
        expectSameObjects(cached, alone);
        const QImage drawn = rasterised(cached, out.path(QStringLiteral("cached%1").arg(i)));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_TRUE(drawn == rasterised(alone, out.path(QStringLiteral("alone%1").arg(i))));
    }
}

// Batch workers: threads, each with its cache, drawing and writing invoices at once, write
// for each invoice the bytes one thread writes (but for the date and the identifier).
TEST(ExportCache, ThreadsWithCachesOfTheirOwnWriteWhatOneThreadWrites) {
    Invoices invoices;
    const int count = static_cast<int>(invoices.paths.size());
    std::vector<QByteArray> expected;
    {
        ExportCache cache;
        for (const QString& path : invoices.paths)
            expected.push_back(withoutDateAndId(exportPdf(path, &cache)));
    }
    constexpr int Threads = 2;
    constexpr int PerThread = 50;
    std::vector<std::vector<QByteArray>> written(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            ExportCache cache;
            // Each thread takes the invoices in an order of its own.
            for (int i = 0; i < PerThread; ++i)
                written[t].push_back(exportPdf(invoices.paths[(i * (t + 1)) % count], &cache));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(written[t].size(), std::size_t(PerThread));
        for (int i = 0; i < PerThread; ++i) {
            const int invoice = (i * (t + 1)) % count;
            SCOPED_TRACE(invoices.paths[invoice].toStdString() + " " + std::to_string(i));
            EXPECT_TRUE(withoutDateAndId(written[t][i]) == expected[invoice]);
        }
    }
}

// A program folder whose layout file holds lines (the shipped layout's, changed or cut short,
// or others), beside the shipped background.
QString programFolder(TempFiles& files, const QStringList& lines) {
    QByteArray vkp;
    for (const QString& line : lines)
        vkp += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line).toLatin1() + "\r\n";
    files.write(FormatoFileName, vkp);
    QFile::copy(Assets + QStringLiteral("/fondo-factura.svg"),
                files.path(QStringLiteral("fondo-factura.svg")));
    return files.dir();
}

QStringList shippedLayout() {
    QFile plain(Assets + QStringLiteral("/VelkaroXML.txt"));
    EXPECT_TRUE(plain.open(QIODevice::ReadOnly));
    return QString::fromUtf8(plain.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// What a render gave: the page's outcome and what was drawn, as text.
QStringList rendered(const Factura& factura, const QString& folder, ExportCache* cache) {
    const Rendering page =
        RenderDocument(factura, RenderOptions{folder, PageLocale(), nullptr, cache});
    const Documento& doc = page.document;
    QStringList out;
    out << QStringLiteral("layout %1 %2 %3 %4 %5 %6")
               .arg(page.layout.used)
               .arg(page.layout.path)
               .arg(static_cast<int>(page.layout.result.status))
               .arg(page.layout.result.line)
               .arg(page.MaxProd)
               .arg(page.ExcedeMaxProd);
    for (int i = 0; i < doc.pageCount(); ++i)
        for (const Hoja::Item& item : doc.page(i).items()) {
            if (const auto* t = std::get_if<Hoja::TextItem>(&item))
                out << QStringLiteral("text %1 %2 %3 %4 %5 %6 %7")
                           .arg(t->x)
                           .arg(t->y)
                           .arg(t->fontName)
                           .arg(t->fontSize)
                           .arg(t->bold)
                           .arg(t->color.name(), t->text);
            else if (const auto* p = std::get_if<Hoja::PictureItem>(&item))
                out << QStringLiteral("picture %1 %2 %3 %4 captions %5")
                           .arg(p->rect.width())
                           .arg(p->rect.height())
                           .arg(p->picture.isSvg())
                           .arg(p->picture.viewBox().width())
                           .arg(p->picture.captions().size());
            else if (const auto* r = std::get_if<Hoja::RectItem>(&item))
                out << QStringLiteral("rect %1 %2 %3")
                           .arg(r->rect.x())
                           .arg(r->rect.y())
                           .arg(r->fill.name());
        }
    return out;
}

// A cache reads the layout file and the background once for many pages: each page is drawn,
// and ends, as one drawn alone (the layout's failures told each time); once read, a change to the
// files does not reach the cache's pages.
TEST(ExportCache, TheLayoutAndBackgroundAreReadOnceAndDrawWhatAFreshReadDraws) {
    Factura factura;
    ClearFactura(factura);
    ASSERT_EQ(ReadFactura(Assets + QStringLiteral("/ejemplo-factura.xml"), factura).outcome,
              ReadOutcome::Read);
    const QStringList shipped = shippedLayout();
    ASSERT_GT(shipped.size(), 100);
    QStringList cut = shipped.mid(0, 40);
    cut << QStringLiteral("EmiRFCSize=grande");
    QStringList missingBackground = shipped;
    missingBackground.replaceInStrings(QStringLiteral("fondo-factura.svg"),
                                       QStringLiteral("no-esta.svg"));
    const struct {
        const char* name;
        QStringList lines;
    } cases[] = {
        {"the shipped layout", shipped},
        {"a layout whose signature is wrong", {QStringLiteral("velkaro"), QStringLiteral("x")}},
        {"a layout that stops at a line it cannot read", cut},
        {"a layout whose background is not there", missingBackground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFiles files;
        const QString folder = programFolder(files, c.lines);
        const QStringList alone = rendered(factura, folder, nullptr);
        ExportCache cache;
        // A cache that served another folder first reads this one afresh.
        rendered(factura, Assets, &cache);
        EXPECT_EQ(rendered(factura, folder, &cache), alone);
        EXPECT_EQ(rendered(factura, folder, &cache), alone);

        // The files go: a page alone now has neither, the cache's pages are as before.
        ASSERT_TRUE(QFile::remove(files.path(FormatoFileName)));
        QFile::remove(files.path(QStringLiteral("fondo-factura.svg")));
        EXPECT_NE(rendered(factura, folder, nullptr), alone);
        EXPECT_EQ(rendered(factura, folder, &cache), alone);
    }
}

} // namespace
