// Exports that keep a cache between invoices: each PDF is the one its invoice gives alone (the
// same text, structure, fonts' glyphs and pixels), and threads with caches of their own write
// the same files at once.
#include "cfdi40sample.h"
#include "exportcache.h"
#include "invoicefile.h"
#include "pageexport.h"
#include "previewdocument.h"
#include "recordingmessages.h"
#include "testfiles.h"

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
using velkaro::test::RecordingMessages;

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
    Factura factura;
    ClearFactura(factura);
    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(path, factura, cfdi::PanelTexts::Skip);
    EXPECT_EQ(read.outcome, cfdi::InvoiceOutcome::Read) << path.toStdString();
    RecordingMessages messages;
    Documento doc;
    RenderInvoicePage(doc, factura, Assets, messages,
                      read.comprobante ? &*read.comprobante : nullptr, cache);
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

} // namespace
