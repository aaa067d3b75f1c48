// A batch run in the program: what it writes, what it skips, what it tells, and how it stops.
#include "batch/batch.h"
#include "batchfiles.h"
#include "common/cfdi40sample.h"
#include "common/qstringprinter.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velkaro;
using namespace velkaro::batch;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QString Sample = Assets + QStringLiteral("/ejemplo-factura.xml");
constexpr const char* SampleUuid = "2865592D-4284-4295-9EB9-13F8DAC85B7C";
constexpr const char* Uuid40 = "6F35D3B5-3651-5370-BC2C-14CDBE384CD7";

class Recorder : public Observer {
public:
    void total(std::int64_t n) override { totals.push_back(n); }
    void finished(const ItemResult& r, std::int64_t done) override {
        results.push_back(r);
        EXPECT_EQ(done, static_cast<std::int64_t>(results.size()));
        if (onFinished)
            onFinished(r);
    }
    const ItemResult* find(const QString& ending) const {
        for (const ItemResult& r : results)
            if (r.input.endsWith(ending))
                return &r;
        return nullptr;
    }
    std::vector<std::int64_t> totals;
    std::vector<ItemResult> results;
    std::function<void(const ItemResult&)> onFinished;
};

class Batch : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        in = dir.filePath(QStringLiteral("facturas"));
        out = dir.filePath(QStringLiteral("pdf"));
        WriteFile(in + QStringLiteral("/a-32.xml"), ReadAll(Sample));
        WriteFile(in + QStringLiteral("/mes/b-40.xml"), bench::Invoice40(10));
        WriteFile(in + QStringLiteral("/c-otro.xml"), "<?xml version=\"1.0\"?><nota/>");
        WriteFile(in + QStringLiteral("/d-roto.xml"), "<cfdi:Comprobante");
        options.pdfDir = out;
        options.recursive = true;
        options.jobs = 2;
        options.programFolder = Assets;
    }

    Summary run(const QStringList& inputs, Recorder& recorder) {
        return batch::Run(options, inputs, recorder, cancel);
    }

    QTemporaryDir dir;
    QString in, out;
    Options options;
    std::atomic<bool> cancel{false};
};

TEST_F(Batch, WritesTheGoodInputsAndTellsEveryOneInOrder) {
    Recorder recorder;
    const Summary s = run({in}, recorder);
    EXPECT_EQ(recorder.totals, std::vector<std::int64_t>{4});
    ASSERT_EQ(recorder.results.size(), 4u);
    // Input order: the folder's files by name, then its subfolder's.
    QStringList order;
    for (const ItemResult& r : recorder.results)
        order << QFileInfo(r.input).fileName();
    EXPECT_EQ(order, (QStringList{"a-32.xml", "c-otro.xml", "d-roto.xml", "b-40.xml"}));

    const ItemResult* a = recorder.find(QStringLiteral("a-32.xml"));
    EXPECT_EQ(a->outcome, Outcome::Written);
    EXPECT_EQ(a->uuid, QLatin1String(SampleUuid));
    EXPECT_EQ(a->outputs, QStringList{out + QStringLiteral("/a-32.pdf")});
    const ItemResult* b = recorder.find(QStringLiteral("b-40.xml"));
    EXPECT_EQ(b->outcome, Outcome::Written);
    EXPECT_EQ(b->uuid, QLatin1String(Uuid40));
    EXPECT_EQ(b->outputs, QStringList{out + QStringLiteral("/mes/b-40.pdf")});
    EXPECT_EQ(recorder.find(QStringLiteral("c-otro.xml"))->outcome, Outcome::NotInvoice);
    EXPECT_TRUE(recorder.find(QStringLiteral("c-otro.xml"))->message.contains(u"«nota»"));
    const ItemResult* d = recorder.find(QStringLiteral("d-roto.xml"));
    EXPECT_EQ(d->outcome, Outcome::Unreadable);
    EXPECT_TRUE(d->message.startsWith(u"Error leyendo archivo: no es un XML bien formado (línea 1"))
        << d->message.toStdString();

    for (const char* pdf : {"/a-32.pdf", "/mes/b-40.pdf"})
        EXPECT_TRUE(IsCompletePdf(ReadAll(out + QLatin1String(pdf)))) << pdf;
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/c-otro.pdf")));
    EXPECT_EQ(s.count(Outcome::Written), 2);
    EXPECT_EQ(s.count(Outcome::NotInvoice), 1);
    EXPECT_EQ(s.count(Outcome::Unreadable), 1);
    EXPECT_EQ(s.done, 4);
    EXPECT_FALSE(s.allGood());
    EXPECT_FALSE(s.cancelled);
}

TEST_F(Batch, ExistingOutputsAreKeptUnlessForced) {
    const QStringList inputs{in + QStringLiteral("/a-32.xml"), in + QStringLiteral("/mes")};
    Recorder first;
    ASSERT_TRUE(run(inputs, first).allGood());
    const QString pdf = out + QStringLiteral("/a-32.pdf");
    WriteFile(pdf, "del usuario");

    Recorder second;
    const Summary kept = run(inputs, second);
    EXPECT_TRUE(kept.allGood()); // an output that exists is no failure
    EXPECT_EQ(kept.count(Outcome::Exists), 2);
    EXPECT_EQ(second.results[0].outcome, Outcome::Exists);
    EXPECT_TRUE(second.results[0].outputs.isEmpty());
    EXPECT_EQ(ReadAll(pdf), QByteArray("del usuario"));

    // With a new kind of output asked for, the missing ones are written and the others kept.
    options.jsonDir = dir.filePath(QStringLiteral("json"));
    Recorder third;
    EXPECT_EQ(run(inputs, third).count(Outcome::Exists), 2);
    EXPECT_EQ(third.results[0].outputs,
              QStringList{options.jsonDir + QStringLiteral("/a-32.json")});
    EXPECT_EQ(ReadAll(pdf), QByteArray("del usuario"));

    options.force = true;
    Recorder forced;
    EXPECT_EQ(run(inputs, forced).count(Outcome::Written), 2);
    EXPECT_TRUE(IsCompletePdf(ReadAll(pdf)));
}

TEST_F(Batch, AnInputIsNeverWrittenOver) {
    // An invoice whose name ends in .pdf, converted into its own folder with --force.
    const QString input = WriteFile(dir.filePath(QStringLiteral("x/f.pdf")), ReadAll(Sample));
    options.pdfDir = dir.filePath(QStringLiteral("x"));
    options.force = true;
    Recorder recorder;
    const Summary s = run({input}, recorder);
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].outcome, Outcome::WriteFailed);
    EXPECT_TRUE(recorder.results[0].message.contains(u"es el archivo de la factura"));
    EXPECT_EQ(ReadAll(input), ReadAll(Sample));
    EXPECT_EQ(s.count(Outcome::WriteFailed), 1);
}

TEST_F(Batch, AnOutputFolderThatCannotBeMadeStopsTheRunBeforeAnyInput) {
    WriteFile(dir.filePath(QStringLiteral("archivo")), "x");
    for (const QString& folder :
         {dir.filePath(QStringLiteral("archivo")), dir.filePath(QStringLiteral("archivo/sub"))}) {
        options.pdfDir = folder;
        Recorder recorder;
        const Summary s = run({in}, recorder);
        EXPECT_EQ(s.stop, Summary::Stop::OutputFolder) << folder.toStdString();
        EXPECT_TRUE(s.message.contains(folder)) << s.message.toStdString();
        EXPECT_TRUE(recorder.results.empty());
    }
}

TEST_F(Batch, WritesImagesAndJsonBesideThePdf) {
    options.pngDir = dir.filePath(QStringLiteral("png"));
    options.jsonDir = dir.filePath(QStringLiteral("json"));
    options.dpi = 30;
    WriteFile(in + QStringLiteral("/largo.xml"), bench::Invoice40(120));
    Recorder recorder;
    run({in + QStringLiteral("/largo.xml"), in + QStringLiteral("/a-32.xml")}, recorder);
    ASSERT_EQ(recorder.results.size(), 2u);
    const ItemResult& largo = recorder.results[0];
    EXPECT_EQ(largo.outcome, Outcome::Written) << largo.message.toStdString();
    // A document of several pages has one image per page.
    EXPECT_TRUE(largo.outputs.contains(options.pngDir + QStringLiteral("/largo-1.png")));
    EXPECT_TRUE(largo.outputs.contains(options.pngDir + QStringLiteral("/largo-2.png")));
    EXPECT_TRUE(QFileInfo::exists(options.pngDir + QStringLiteral("/a-32.png")));
    const QJsonDocument json =
        QJsonDocument::fromJson(ReadAll(options.jsonDir + QStringLiteral("/a-32.json")));
    EXPECT_TRUE(json.isObject());
    EXPECT_TRUE(json.toJson().contains(SampleUuid));
}

// Outputs are flushed to disk in groups, once per file system that holds them: with the JSON
// in shared memory and the PDFs on disk, every input is told written with both outputs whole.
TEST_F(Batch, OutputsOnTwoFileSystemsAreAllWrittenWhole) {
    QTemporaryDir shared(QStringLiteral("/dev/shm/velkaro-XXXXXX"));
    if (!shared.isValid())
        GTEST_SKIP() << "no /dev/shm";
    options.jsonDir = shared.path();
    QStringList inputs;
    const QByteArray invoice = bench::Invoice40(2);
    for (int i = 0; i < 60; ++i) {
        inputs << in + QStringLiteral("/lote/f%1.xml").arg(i);
        WriteFile(inputs.last(), invoice);
    }
    Recorder recorder;
    const Summary summary = run(inputs, recorder);
    EXPECT_EQ(summary.counts[static_cast<int>(Outcome::Written)], 60);
    ASSERT_EQ(recorder.results.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        const ItemResult& r = recorder.results[static_cast<std::size_t>(i)];
        EXPECT_TRUE(r.input.endsWith(QStringLiteral("/f%1.xml").arg(i))) << r.input.toStdString();
        ASSERT_EQ(r.outputs.size(), 2) << r.message.toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(ReadAll(r.outputs[0])).isObject());
        EXPECT_TRUE(IsCompletePdf(ReadAll(r.outputs[1])));
    }
}

// Images past the pixel budget are refused whole, before any page is drawn: nothing of the set
// is written, and the input is told as not written with the reason; its PDF is written.
TEST_F(Batch, ImagesPastThePixelBudgetAreRefusedWhole) {
    options.pngDir = dir.filePath(QStringLiteral("png"));
    options.dpi = 800; // some 60 million pixels a page
    WriteFile(in + QStringLiteral("/largo.xml"), bench::Invoice40(300));
    Recorder recorder;
    run({in + QStringLiteral("/largo.xml")}, recorder);
    ASSERT_EQ(recorder.results.size(), 1u);
    const ItemResult& r = recorder.results[0];
    EXPECT_EQ(r.outcome, Outcome::WriteFailed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("millones de píxeles")))
        << r.message.toStdString();
    EXPECT_TRUE(QDir(options.pngDir).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(r.outputs, QStringList{out + QStringLiteral("/largo.pdf")});
}

// A set of page images counts as there only when whole: its first page is written last, after
// every other, so a run that stopped half-way is completed by the next.
TEST_F(Batch, AnImageSetLeftHalfWayIsCompletedByTheNextRun) {
    options.pdfDir.clear();
    options.pngDir = dir.filePath(QStringLiteral("png"));
    options.dpi = 20;
    options.force = true;
    const QString largo = WriteFile(in + QStringLiteral("/largo.xml"), bench::Invoice40(200));
    const QString page = options.pngDir + QStringLiteral("/largo-%1.png");
    // Page 3 cannot be written: the set stops there, after page 2, without its first page.
    ASSERT_TRUE(QDir().mkpath(page.arg(3)));
    Recorder failed;
    run({largo}, failed);
    ASSERT_EQ(failed.results.size(), 1u);
    EXPECT_EQ(failed.results[0].outcome, Outcome::WriteFailed);
    EXPECT_TRUE(QFileInfo::exists(page.arg(2)));
    EXPECT_FALSE(QFileInfo::exists(page.arg(4)));
    EXPECT_FALSE(QFileInfo::exists(page.arg(1)));

    // Run again as it was (without --force), the missing pages are written, the others kept.
    ASSERT_TRUE(QDir(page.arg(3)).removeRecursively());
    const QByteArray second = ReadAll(page.arg(2));
    options.force = false;
    Recorder again;
    run({largo}, again);
    ASSERT_EQ(again.results.size(), 1u);
    EXPECT_TRUE(again.results[0].outputs.contains(page.arg(1)));
    EXPECT_TRUE(again.results[0].outputs.contains(page.arg(3)));
    EXPECT_TRUE(again.results[0].outputs.contains(page.arg(4)));
    EXPECT_EQ(ReadAll(page.arg(2)), second);
    for (int i = 1; QFileInfo::exists(page.arg(i + 1)); ++i)
        EXPECT_TRUE(QImage(page.arg(i)).width() > 0) << i;
    // Now whole, it is skipped without being read.
    Recorder skipped;
    run({largo}, skipped);
    EXPECT_EQ(skipped.results[0].message, QStringLiteral("sus salidas ya existen"));
}

// An input whose name takes the longest a file name can be has outputs of that length: the
// temporary file beside an output has a name of its own, short.
TEST_F(Batch, TheLongestFileNamesConvert) {
    const QString name = QString(250, u'n') + QStringLiteral(".xml"); // and 255 as .json
    const QString input = WriteFile(in + u'/' + name, ReadAll(Sample));
    options.jsonDir = dir.filePath(QStringLiteral("json"));
    Recorder recorder;
    EXPECT_TRUE(run({input}, recorder).allGood()) << recorder.results[0].message.toStdString();
    EXPECT_TRUE(IsCompletePdf(ReadAll(out + u'/' + QString(250, u'n') + QStringLiteral(".pdf"))));
    EXPECT_TRUE(
        QFileInfo::exists(options.jsonDir + u'/' + QString(250, u'n') + QStringLiteral(".json")));
}

TEST_F(Batch, ArchivesAreConvertedWithoutExtracting) {
    WriteZip(dir.filePath(QStringLiteral("lote.zip")),
             {{"enero/a.xml", ReadAll(Sample)}, {"vacia.xml", ""}, {"b.xml", bench::Invoice40(3)}});
    Recorder recorder;
    const Summary s = run({dir.filePath(QStringLiteral("lote.zip"))}, recorder);
    EXPECT_EQ(s.count(Outcome::Written), 2);
    ASSERT_EQ(recorder.results.size(), 3u);
    EXPECT_EQ(recorder.results[0].input, dir.filePath(QStringLiteral("lote.zip:enero/a.xml")));
    EXPECT_EQ(recorder.results[0].uuid, QLatin1String(SampleUuid));
    // An empty entry is an empty document, not the archive read again.
    EXPECT_EQ(recorder.results[1].outcome, Outcome::Unreadable);
    EXPECT_EQ(recorder.results[1].message, QStringLiteral("Error leyendo archivo: está vacío"));
    EXPECT_TRUE(IsCompletePdf(ReadAll(out + QStringLiteral("/enero/a.pdf"))));
    EXPECT_TRUE(IsCompletePdf(ReadAll(out + QStringLiteral("/b.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("enero"))));
}

TEST_F(Batch, ASummarisingRunReadsEveryInputWithoutOutputsAndRowsEachOne) {
    WriteZip(dir.filePath(QStringLiteral("lote.zip")),
             {{"enero/a.xml", ReadAll(Sample)}, {"vacia.xml", ""}});
    options.pdfDir.clear();
    options.resumir = true;
    options.verify = true;
    Recorder recorder;
    const Summary s = run({in, dir.filePath(QStringLiteral("lote.zip"))}, recorder);
    EXPECT_EQ(s.done, 6);
    EXPECT_FALSE(QFileInfo::exists(out));
    QStringList filas;
    for (const ItemResult& r : recorder.results) {
        ASSERT_TRUE(r.resumen) << r.input.toStdString();
        const FilaResumen& f = r.resumen->fila;
        EXPECT_EQ(f.archivo, r.input);
        filas << QStringLiteral("%1|%2|%3|%4")
                     .arg(QDir(dir.path()).relativeFilePath(f.archivo), TextoEstado(f.estado),
                          f.uuid, f.sello.isEmpty() ? QString() : QStringLiteral("sello"));
    }
    EXPECT_EQ(filas,
              (QStringList{
                  QStringLiteral("facturas/a-32.xml|comprobante|%1|sello").arg(SampleUuid),
                  QStringLiteral("facturas/c-otro.xml|no es factura||"),
                  QStringLiteral("facturas/d-roto.xml|ilegible||"),
                  QStringLiteral("facturas/mes/b-40.xml|comprobante|%1|sello").arg(Uuid40),
                  QStringLiteral("lote.zip:enero/a.xml|comprobante|%1|sello").arg(SampleUuid),
                  QStringLiteral("lote.zip:vacia.xml|ilegible||"),
              }));
    EXPECT_EQ(recorder.results[5].resumen->fila.motivo,
              QStringLiteral("Error leyendo archivo: está vacío"));
    // With its details (the spreadsheet's), or the row alone (the window's list).
    EXPECT_FALSE(recorder.results[0].resumen->conceptos.empty());
    options.detallar = false;
    Recorder soloFilas;
    run({in}, soloFilas);
    ASSERT_EQ(soloFilas.results.size(), 4u);
    EXPECT_EQ(soloFilas.results[0].resumen->fila.uuid, QLatin1String(SampleUuid));
    EXPECT_TRUE(soloFilas.results[0].resumen->conceptos.empty());
}

TEST_F(Batch, ACancelledRunStopsAndLeavesNoPartialFile) {
    // Enough inputs that the workers cannot have drawn them all by the time the third result
    // is told, however fast they draw.
    constexpr int Inputs = 300;
    for (int i = 0; i < Inputs; ++i)
        WriteFile(in + QStringLiteral("/muchas/f%1.xml").arg(i, 3, 10, QLatin1Char('0')),
                  ReadAll(Sample));
    Recorder recorder;
    recorder.onFinished = [&](const ItemResult&) {
        if (recorder.results.size() == 3)
            cancel.store(true);
    };
    const Summary s = run({in + QStringLiteral("/muchas")}, recorder);
    EXPECT_TRUE(s.cancelled);
    EXPECT_FALSE(s.allGood());
    EXPECT_LT(s.done, Inputs);
    EXPECT_GE(s.done, 3);
    EXPECT_TRUE(TemporaryFiles(dir.path()).isEmpty())
        << TemporaryFiles(dir.path()).join(' ').toStdString();
    // Every PDF there is whole, and every one told as written is there.
    const QFileInfoList pdfs = QDir(out + QStringLiteral("/muchas")).entryInfoList(QDir::Files);
    for (const QFileInfo& pdf : pdfs)
        EXPECT_TRUE(IsCompletePdf(ReadAll(pdf.filePath()))) << pdf.fileName().toStdString();
    for (const ItemResult& r : recorder.results)
        for (const QString& output : r.outputs)
            EXPECT_TRUE(QFileInfo::exists(output)) << output.toStdString();
}

TEST_F(Batch, AMissingLayoutFileStopsTheRun) {
    QTemporaryDir empty;
    options.programFolder = empty.path();
    options.jobs = 1;
    Recorder recorder;
    // The 4.0 needs no layout file; the 3.2 that follows it does.
    const Summary s =
        run({in + QStringLiteral("/mes/b-40.xml"), in + QStringLiteral("/a-32.xml")}, recorder);
    EXPECT_EQ(s.stop, Summary::Stop::Layout);
    EXPECT_TRUE(s.message.contains(u"VelkaroXML.vkp")) << s.message.toStdString();
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].outcome, Outcome::Written);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/a-32.pdf")));
}

} // namespace
