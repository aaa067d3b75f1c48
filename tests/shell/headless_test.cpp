// The program without a window: exports, messages and exit statuses, as a user runs it.
#include "about/versiontext.h"
#include "common/cfdi40sample.h"
#include "export/pageexport.h"
#include "format/scramble.h"
#include "shell/headless.h"
#include "shell/shellutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(VELKARO_PROGRAM);
const QString Sample = QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml");
const QString Corpus = QStringLiteral(VELKARO_CORPUS_DIR);

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program (Program unless another copy is given); setup prepares the process first.
Outcome run(const QStringList& args, const std::function<void(QProcess&)>& setup = {},
            const QString& program = Program) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // exports need no display
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    if (setup)
        setup(p);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class Headless : public testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QString write(const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
};

TEST_F(Headless, PdfOfTheSampleReadsAsTheInvoice) {
    const Outcome r = run({QStringLiteral("--pdf"), path("factura.pdf"), Sample});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path("factura.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected :
         {"1042", "2865592D-4284-4295-9EB9-13F8DAC85B7C", "$8,136.07",
          "OCHO MIL CIENTO TREINTA Y SEIS PESOS 07/100", "Taladro percutor de 1/2\" 750 W",
          "EMISOR", "Este documento es una representación impresa de un CFDI"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(expected))) << expected;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path("factura.pdf")});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Pages: +1\\n"))));
    EXPECT_TRUE(meta.contains(QLatin1String("612 x 792 pts"))) << meta.toStdString(); // letter
}

TEST_F(Headless, PngAtTheAskedResolution) {
    for (const auto& [dpi, size] : std::vector<std::pair<QString, QSize>>{
             {QString(), QSize(1232, 1610)}, {QStringLiteral("72"), QSize(591, 773)}}) {
        QStringList args{QStringLiteral("--png"), path("pagina.png")};
        if (!dpi.isEmpty())
            args << QStringLiteral("--dpi") << dpi;
        const Outcome r = run(args << Sample);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage image(path("pagina.png"));
        EXPECT_EQ(image.size(), size);
    }
}

// Image exports stop at a budget of pixels for the whole document: past it, nothing is
// written and the message says how to get the pages another way.
TEST_F(Headless, ImagesPastTheirPixelBudgetAreRefusedWhole) {
    const QString invoice = write("largo.xml", velkaro::bench::Invoice40(300)); // some ten pages
    const Outcome r = run({QStringLiteral("--png"), path("hoja.png"), QStringLiteral("--dpi"),
                           QStringLiteral("800"), invoice});
    EXPECT_EQ(r.status, 4);
    const QRegularExpression pages(QStringLiteral("\\((\\d+) páginas a 800 ppp\\)"));
    const auto m = pages.match(r.err);
    ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
    const int count = m.captured(1).toInt();
    EXPECT_GT(velkaro::PageImagePixels(800) * count, velkaro::MaxImageExportPixels);
    EXPECT_TRUE(r.err.contains(velkaro::MsgPixelesDeMas(
        count, 800, velkaro::PageImagePixels(800) * count, velkaro::AdviceLowerDpiOrPdf)))
        << r.err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("hoja*")}, QDir::Files).isEmpty());

    // The same pages at a resolution within the budget are all written.
    ASSERT_EQ(run({QStringLiteral("--png"), path("hoja.png"), QStringLiteral("--dpi"),
                   QStringLiteral("30"), invoice})
                  .status,
              0);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("hoja-*.png")}, QDir::Files).size(),
              count);
}

TEST_F(Headless, JsonHoldsTheRecord) {
    const Outcome r = run({QStringLiteral("--json"), QStringLiteral("-"), Sample});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(o[QStringLiteral("Folio")].toString(), u"1042");
    EXPECT_EQ(o[QStringLiteral("EmisorNombre")].toString(),
              QString::fromUtf8("María Fernanda Olvera Ruiz"));
    // Amounts are JSON numbers holding the file's decimals exactly, trailing zeros included.
    for (const char* token :
         {"\"Total\": 8136.07,", "\"SubTotal\": 7343.45,", "\"IsrRetenido\": 185.00,",
          "\"ValorUnitario\": 85.50,", "\"Cantidad\": 10,", "\"Importe\": 855.00,"})
        EXPECT_TRUE(r.out.contains(QLatin1String(token))) << token;
    EXPECT_TRUE(o[QStringLiteral("Total")].isDouble());
    EXPECT_EQ(o[QStringLiteral("NumConceptos")].toInt(), 8);
    const QJsonArray conceptos = o[QStringLiteral("Conceptos")].toArray();
    ASSERT_EQ(conceptos.size(), 8);
    EXPECT_TRUE(conceptos[1].toObject()[QStringLiteral("ValorUnitario")].isDouble());
    EXPECT_EQ(conceptos[7].toObject()[QStringLiteral("Descripcion")].toString(),
              QString::fromUtf8("Asesoría técnica en obra"));
    // 42 texts, 5 amounts, Conceptos, NumConceptos and the checks of its seal: the sample is
    // sealed with the project's own test certificate.
    EXPECT_EQ(o.size(), 50);
    EXPECT_EQ(o[QStringLiteral("Verificacion")][QStringLiteral("resultado")].toString(),
              QStringLiteral("pruebas"));
}

TEST_F(Headless, MessagesAndExitStatuses) {
    const QString broken = write("rota.xml", "<cfdi:Comprobante");
    const QString unstamped =
        write("sin-timbre.xml", "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"/>");
    const struct {
        const char* name;
        QStringList args;
        int status;
        const char* err;
    } cases[] = {
        {"not_well_formed", {"--pdf", path("a.pdf"), broken}, 2, "Error leyendo archivo"},
        {"missing_file",
         {"--pdf", path("a.pdf"), path("no-existe.xml")},
         2,
         "Error leyendo archivo"},
        {"not_stamped",
         {"--json", "-", unstamped},
         3,
         "Este archivo no es una Factura Electronica o está dañado"},
        {"unwritable", {"--pdf", path("no/existe/a.pdf"), Sample}, 4, "No se puede escribir"},
        {"output_is_the_input", {"--json", Sample, Sample}, 4, "es el archivo de la factura"},
        {"no_input", {"--pdf", path("a.pdf")}, 64, "falta el archivo"},
        {"no_output", {"--pdf"}, 64, "falta el valor"},
        {"unknown_option", {"--xls", "a", Sample}, 64, "opción desconocida"},
        {"bad_dpi", {"--png", path("a.png"), "--dpi", "0", Sample}, 64, "--dpi"},
        {"dpi_past_the_memory_budget",
         {"--png", path("a.png"), "--dpi", "1200", Sample},
         64,
         "de 10 a 800"},
    };
    const QByteArray sampleBefore = [] {
        QFile f(Sample);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("a.pdf"))); // no half-written output is left
    QFile f(Sample);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sampleBefore);
}

// --verify prints every check and says by its status whether the seal holds: 0 valid, 6 not
// (failed, a test certificate, or not checkable), 2 and 3 for what is no invoice.
TEST_F(Headless, VerifyPrintsEachCheckAndTellsByItsStatus) {
    const QString broken = write("rota.xml", "<cfdi:Comprobante");
    const QString cfd =
        write("cfd.xml", "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/2\" version=\"2.2\"/>");
    const struct {
        const char* name;
        QStringList args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        // Sealed with the project's own test certificates.
        {"the bundled sample",
         {"--verify", Sample},
         6,
         "Emitido por el SAT (certificado de pruebas)",
         ""},
        {"not well formed", {"--verify", broken}, 2, "", "Error leyendo archivo"},
        {"not an invoice", {"--verify", cfd}, 3, "", "CFD versión 2.2"},
        {"no file", {"--verify"}, 64, "", "falta el valor de --verify"},
        {"with an export",
         {"--verify", Sample, "--pdf", path("a.pdf")},
         64,
         "",
         "--verify va solo"},
        {"two files", {"--verify", Sample, Sample}, 64, "", "sobra el argumento"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }

    if (!QDir(Corpus).exists())
        GTEST_SKIP() << "no corpus at " << Corpus.toStdString();
    const Outcome real = run({QStringLiteral("--verify"), Corpus + "/cfdi40-real-cfdiutils.xml"});
    EXPECT_EQ(real.status, 0) << real.err.toStdString();
    EXPECT_TRUE(real.out.startsWith(QStringLiteral("Sello digital válido. Sello del SAT válido.")))
        << real.out.toStdString();
    EXPECT_TRUE(real.out.contains(QStringLiteral("Emitido por el SAT (válido)")));
    // A SAT test certificate: never valid.
    const Outcome valid = run({QStringLiteral("--verify"), Corpus + "/cfdi40-valid-cfdiutils.xml"});
    EXPECT_EQ(valid.status, 6) << valid.err.toStdString();
    EXPECT_TRUE(valid.out.startsWith(QStringLiteral("Emitido por el SAT: Es un certificado de "
                                                    "pruebas")))
        << valid.out.toStdString();
    EXPECT_TRUE(
        valid.out.contains(QStringLiteral("Certificado del emisor: ESCUELA KEMPER URGATE SA DE "
                                          "CV, RFC EKU9003173C9, número "
                                          "30001000000500003416")))
        << valid.out.toStdString();
    // A Retenciones 1.0, sealed with SHA-1 with the certificate of its issuer, an old test
    // authority of the SAT.
    const Outcome retenciones =
        run({QStringLiteral("--verify"), Corpus + "/satcfdi-retenciones10-dividendos.xml"});
    EXPECT_EQ(retenciones.status, 6) << retenciones.out.toStdString();
    EXPECT_TRUE(retenciones.out.contains(u"Sello digital (válido): El sello corresponde al "
                                         u"contenido del comprobante (RSA con SHA-1)."))
        << retenciones.out.toStdString();
    EXPECT_TRUE(retenciones.out.contains(u"RFC del certificado (válido)"));
    const Outcome modified =
        run({QStringLiteral("--verify"), Corpus + "/cfdi33-pagos10-nodecfdi.xml"});
    EXPECT_EQ(modified.status, 6);
    EXPECT_TRUE(modified.out.contains(QStringLiteral("el archivo fue modificado")));

    // The SAT's certificates are looked for in the user's data folder: a file there under the
    // stamp's number is read (this one is another certificate, which is said).
    QFile invoice(Corpus + "/cfdi40-valid-cfdiutils.xml");
    ASSERT_TRUE(invoice.open(QIODevice::ReadOnly));
    const QByteArray xml = invoice.readAll();
    const int at = xml.indexOf(" Certificado=\"") + 14;
    const QByteArray der = QByteArray::fromBase64(xml.mid(at, xml.indexOf('"', at) - at));
    ASSERT_TRUE(QDir().mkpath(path("datos/velkaro-xml/sat")));
    QFile cer(path("datos/velkaro-xml/sat/30001000000500003456.cer"));
    ASSERT_TRUE(cer.open(QIODevice::WriteOnly));
    cer.write(der);
    cer.close();
    const Outcome withFolder =
        run({QStringLiteral("--verify"), Corpus + "/cfdi40-valid-cfdiutils.xml"}, [&](QProcess& p) {
            QProcessEnvironment env = p.processEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), path("datos"));
            p.setProcessEnvironment(env);
        });
    EXPECT_EQ(withFolder.status, 6);
    EXPECT_TRUE(withFolder.out.contains(QStringLiteral("es el certificado 30001000000500003416, "
                                                       "no el 30001000000500003456")))
        << withFolder.out.toStdString();
}

TEST_F(Headless, Cfdi40JsonIsTheWholeModel) {
    const QString cfdi40 =
        write("cfdi40.xml",
              "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
              "Total=\"12345678.90\" MetodoPago=\"PUE\"><cfdi:Emisor Rfc=\"H&amp;E951128469\"/>"
              "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
              "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U40\"/></cfdi:Complemento>"
              "</cfdi:Comprobante>");
    const Outcome json = run({QStringLiteral("--json"), QStringLiteral("-"), cfdi40});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_TRUE(json.out.contains(u"\"Total\": 12345678.90,"));
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o[u"MetodoPago_descripcion"].toString(), u"Pago en una sola exhibición");
    EXPECT_EQ(o[u"Emisor"].toObject()[u"Rfc"].toString(), u"H&E951128469");
    EXPECT_TRUE(o[u"CodigoQr"].toString().contains(u"&re=H&amp;E951128469&"));

    const QString ret = write("ret.xml", "<r:Retenciones xmlns:r=\"http://www.sat.gob.mx/"
                                         "esquemas/retencionpago/1\" Version=\"1.0\"/>");
    // A Retenciones without its stamp is written as a draft, with a warning.
    const Outcome retenciones = run({QStringLiteral("--json"), QStringLiteral("-"), ret});
    EXPECT_EQ(retenciones.status, 0);
    EXPECT_TRUE(retenciones.err.contains(u"Este CFDI de Retenciones 1.0 no está timbrado"))
        << retenciones.err.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(retenciones.out.toUtf8()).object();
    EXPECT_EQ(r[u"Version"].toString(), u"1.0");
    EXPECT_FALSE(r.contains(u"CodigoQr"));
}

// The pages of a PDF, as pdfinfo counts them (-1 when it cannot tell).
int pdfPages(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("Pages: +(\\d+)\\n"))
                           .match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Where the only fonts installed are Type 1 files (no OpenType twin to embed), the PDF draws
// the text as shapes: about as much text ink as with embedded fonts, and no font in the file.
TEST_F(Headless, TextInFontsThatCannotBeEmbeddedIsDrawnAsShapes) {
    const QString type1 = QStringLiteral("/usr/share/fonts/type1/urw-base35");
    for (const char* tool : {"pdffonts", "pdftoppm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    if (!QFileInfo(type1).isDir())
        GTEST_SKIP() << "no Type 1 fonts at " << type1.toStdString();
    write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" + type1.toUtf8() +
                            "</dir><cachedir>" + path("cache").toUtf8() +
                            "</cachedir></fontconfig>");
    const QString invoice = write("cfdi40.xml", velkaro::bench::Invoice40(10));
    ASSERT_EQ(run({QStringLiteral("--pdf"), path("normal.pdf"), invoice}).status, 0);
    const Outcome shapes =
        run({QStringLiteral("--pdf"), path("formas.pdf"), invoice}, [&](QProcess& p) {
            QProcessEnvironment env = p.processEnvironment();
            env.insert(QStringLiteral("FONTCONFIG_FILE"), path("fonts.conf"));
            p.setProcessEnvironment(env);
        });
    ASSERT_EQ(shapes.status, 0) << shapes.err.toStdString();

    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path("formas.pdf")});
    fonts.waitForFinished(30000);
    EXPECT_EQ(
        QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size(),
        2); // the heading only
    const auto ink = [&](const char* pdf) {
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                      QStringLiteral("-png"), path(pdf), path(pdf) + QStringLiteral("-hoja")});
        render.waitForFinished(30000);
        const QImage image(path(pdf) + QStringLiteral("-hoja.png"));
        // Dark grey pixels in the issuer's block at the top: its values are near black, on a
        // light panel; the bands and frames are blue.
        int dark = 0;
        for (int y = 0; y < image.height() * 12 / 100; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int spread = std::max({c.red(), c.green(), c.blue()}) -
                                   std::min({c.red(), c.green(), c.blue()});
                dark += qGray(c.rgb()) < 128 && spread < 24;
            }
        return dark;
    };
    const int normal = ink("normal.pdf");
    ASSERT_GT(normal, 0);
    EXPECT_GT(ink("formas.pdf"), normal / 2);
}

TEST_F(Headless, Cfdi40ExportsEveryPage) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    if (!QFile::exists(Corpus + QStringLiteral("/cfdi40-real-cfdiutils.xml")))
        GTEST_SKIP() << "no corpus at " << Corpus.toStdString();
    // However many pages each one takes.
    for (const char* name : {"cfdi40-real-cfdiutils", "cfdi40-nomina12-nodecfdi"}) {
        SCOPED_TRACE(name);
        const QTemporaryDir out;
        const QString base = out.filePath(QLatin1String(name));
        const Outcome r =
            run({QStringLiteral("--pdf"), base + QStringLiteral(".pdf"), QStringLiteral("--png"),
                 base + QStringLiteral(".png"), QStringLiteral("--dpi"), QStringLiteral("20"),
                 Corpus + u'/' + QLatin1String(name) + QStringLiteral(".xml")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const int pages = pdfPages(base + QStringLiteral(".pdf"));
        ASSERT_GE(pages, 1);
        // One image per page: the name asked for when there is one, numbered when there are
        // more.
        QStringList expected;
        if (pages == 1)
            expected << QLatin1String(name) + QStringLiteral(".png");
        for (int i = 1; pages > 1 && i <= pages; ++i)
            expected << QStringLiteral("%1-%2.png").arg(QLatin1String(name)).arg(i);
        QStringList written = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        expected.sort();
        written.sort();
        EXPECT_EQ(written, expected);
        for (const QString& image : written)
            EXPECT_EQ(QImage(out.filePath(image)).size(), QSize(164, 215)) << image.toStdString();
    }
}

// An invoice whose addenda asks for more pages than a document may have: the pages up to the
// limit are written and the user is told where and why they end, as one file and in a batch.
TEST_F(Headless, ADocumentPastThePageLimitIsWrittenToItAndSaysSo) {
    const QString input = write("larga.xml", velkaro::bench::Invoice40PastThePageLimit());
    const QString warning =
        QStringLiteral("El documento pasaría de 2000 páginas; se detuvo la composición.");

    const Outcome one = run({QStringLiteral("--pdf"), path("larga.pdf"), input});
    EXPECT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_TRUE(one.err.contains(QStringLiteral("Aviso: ") + warning)) << one.err.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        EXPECT_EQ(pdfPages(path("larga.pdf")), 2000);
    }

    const Outcome batch = run({QStringLiteral("--pdf-dir"), path("salida"), input});
    EXPECT_EQ(batch.status, 0) << batch.err.toStdString();
    EXPECT_TRUE(batch.err.contains(warning)) << batch.err.toStdString();
    EXPECT_EQ(QFileInfo(path("salida/larga.pdf")).size(), QFileInfo(path("larga.pdf")).size());
}

// A 4.0 without its stamp is written as a draft, said to be one, and exits 0; the batch's
// report marks it.
TEST_F(Headless, ADraftIsWrittenAndSaidToBeOne) {
    QByteArray draft = velkaro::bench::Invoice40(3);
    const qsizetype stamp = draft.indexOf("<tfd:TimbreFiscalDigital");
    ASSERT_GT(stamp, 0);
    draft.remove(stamp, draft.indexOf("/>", stamp) + 2 - stamp);
    const QString input = write("borrador.xml", draft);

    const Outcome one = run({QStringLiteral("--pdf"), path("borrador.pdf"), input});
    EXPECT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_TRUE(
        one.err.contains(QStringLiteral("Aviso: %1: Este CFDI 4.0 no está timbrado").arg(input)))
        << one.err.toStdString();
    EXPECT_GT(QFileInfo(path("borrador.pdf")).size(), 0);
    // Its JSON has no stamp chain and no verification code.
    const Outcome json = run({QStringLiteral("--json"), QStringLiteral("-"), input});
    EXPECT_EQ(json.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_FALSE(o.isEmpty());
    EXPECT_FALSE(o.contains(u"CodigoQr"));
    EXPECT_FALSE(o.contains(u"CadenaOriginalTimbre"));

    const Outcome batch = run({QStringLiteral("--pdf-dir"), path("salida"),
                               QStringLiteral("--report"), path("informe.jsonl"), input});
    EXPECT_EQ(batch.status, 0) << batch.err.toStdString();
    QFile report(path("informe.jsonl"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QJsonObject line = QJsonDocument::fromJson(report.readLine()).object();
    EXPECT_EQ(line[u"resultado"].toString(), u"escrito");
    EXPECT_TRUE(line[u"borrador"].toBool());
    EXPECT_TRUE(line[u"mensaje"].toString().contains(u"no está timbrado"));
}

// The type of what is at path, the link itself when it is one (0 when nothing is there).
mode_t typeAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A device must never turn into a file: run as root, a replacing write could do that to
// /dev/null itself.
TEST_F(Headless, DevicesAreWrittenIntoNeverReplaced) {
    if (::geteuid() != 0 || ::access("/dev/null", W_OK) != 0 || ::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "needs root and writable /dev/null and /dev/full";
    const struct {
        const char* option;
        const char* device;
        int status;
    } cases[] = {
        {"--pdf", "/dev/null", 0},
        {"--png", "/dev/null", 0},
        {"--json", "/dev/null", 0},
        // A full device: every write is checked, the close included.
        {"--pdf", "/dev/full", 4},
        {"--png", "/dev/full", 4},
        {"--json", "/dev/full", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.device);
        const QString device = QLatin1String(c.device);
        struct stat before {};
        ASSERT_EQ(::stat(c.device, &before), 0);
        const Outcome r = run({QLatin1String(c.option), device, Sample});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(r.err.contains(
                QStringLiteral("No se puede escribir %1: el disco está lleno").arg(device)))
                << r.err.toStdString();
        }
        if (typeAt(device) != S_IFCHR) {
            // Put the node back before failing, so the machine is not left without it.
            ::unlink(c.device);
            ::mknod(c.device, before.st_mode, before.st_rdev);
            ::chmod(c.device, before.st_mode & 07777);
            FAIL() << "the device was replaced by a file";
        }
    }
}

TEST_F(Headless, FoldersAndFifosAreRefusedUntouched) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("tubo.pdf")).constData(), 0600), 0);
    // Opening a FIFO to write would wait for a reader: the run must end on its own, at once.
    for (const auto& [name, type, reason] : std::vector<std::tuple<const char*, mode_t, QString>>{
             {"carpeta", S_IFDIR, QStringLiteral("es una carpeta")},
             {"tubo.pdf", S_IFIFO, QStringLiteral("es una tubería con nombre (FIFO)")}}) {
        for (const char* option : {"--pdf", "--png", "--json"}) {
            SCOPED_TRACE(std::string(option) + " " + name);
            const Outcome r = run({QLatin1String(option), path(name), Sample});
            EXPECT_EQ(r.status, 4);
            EXPECT_TRUE(r.err.contains(
                QStringLiteral("No se puede escribir %1: %2").arg(path(name), reason)))
                << r.err.toStdString();
            EXPECT_EQ(typeAt(path(name)), type);
        }
    }
    EXPECT_TRUE(QDir(path("carpeta")).isEmpty());
    // A link to one is refused the same way, and stays a link.
    ASSERT_TRUE(QFile::link(path("tubo.pdf"), path("enlace.pdf")));
    EXPECT_EQ(run({QStringLiteral("--pdf"), path("enlace.pdf"), Sample}).status, 4);
    EXPECT_EQ(typeAt(path("enlace.pdf")), mode_t(S_IFLNK));
    EXPECT_EQ(typeAt(path("tubo.pdf")), mode_t(S_IFIFO));
}

TEST_F(Headless, ALinkHasItsFileWrittenAndStaysALink) {
    const QString old = write("anterior.pdf", "versión anterior");
    ASSERT_TRUE(QFile::link(old, path("enlace.pdf")));
    ASSERT_TRUE(QFile::link(path("aun-no-existe.json"), path("enlace.json"))); // dangling
    const Outcome r = run({QStringLiteral("--pdf"), path("enlace.pdf"), QStringLiteral("--json"),
                           path("enlace.json"), Sample});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    for (const char* link : {"enlace.pdf", "enlace.json"})
        EXPECT_EQ(typeAt(path(link)), mode_t(S_IFLNK)) << link;
    QFile pdf(old);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    QFile json(path("aun-no-existe.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_TRUE(json.readAll().contains("\"Folio\": \"1042\""));
}

// Standard output that cannot take the data: a full device, a reader that has gone. The
// program must say so with status 4, not end at 0 (data lost) nor die of SIGPIPE.
TEST_F(Headless, StandardOutputThatFailsIsStatus4) {
    const auto toFull = [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); };
    const auto toClosedPipe = [](QProcess& p) {
        p.setChildProcessModifier([] {
            // In the child, before the program starts: a pipe whose reading end is closed,
            // and SIGPIPE back to its default, which ends a program that does not handle it.
            int fds[2];
            if (::pipe(fds) != 0)
                ::_exit(99);
            ::close(fds[0]);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[1]);
            ::signal(SIGPIPE, SIG_DFL);
        });
    };
    const struct {
        const char* name;
        QStringList args;
        std::function<void(QProcess&)> setup;
        const char* reason;
    } cases[] = {
        {"json_to_full", {"--json", "-", Sample}, toFull, "el disco está lleno"},
        {"help_to_full", {"--help"}, toFull, "el disco está lleno"},
        {"version_to_full", {"--version"}, toFull, "el disco está lleno"},
        {"json_to_closed_pipe",
         {"--json", "-", Sample},
         toClosedPipe,
         "quien leía la salida la cerró"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args, c.setup);
        EXPECT_EQ(r.status, 4) << "-1 is a death by signal\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("No se puede escribir en la salida estándar: ") +
                                   QString::fromUtf8(c.reason)))
            << r.err.toStdString();
    }
}

// The shipped layout file, with replace as its line number (from 1; 0 changes nothing).
QByteArray shippedLayout(int number, const QString& replace) {
    QFile plain(QStringLiteral(VELKARO_ASSETS_DIR "/VelkaroXML.txt"));
    EXPECT_TRUE(plain.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(plain.readAll()).split(u'\n');
    EXPECT_GT(lines.size(), number);
    if (number > 0 && number <= lines.size())
        lines[number - 1] = replace;
    QByteArray vkp;
    for (const QString& line : lines)
        vkp += velkaro::ScrambleLine(QStringLiteral("E"), velkaro::FormatoScrambleKey, line)
                   .toLatin1() +
               "\r\n";
    return vkp;
}

// A copy of the program with its files, whose layout file each case replaces or removes.
class CopiedProgram : public Headless {
protected:
    void SetUp() override {
        const QDir bin = QFileInfo(Program).dir();
        for (const char* name : {"fondo-factura.svg", "ayuda.html"})
            ASSERT_TRUE(QFile::copy(bin.filePath(QLatin1String(name)), path(name))) << name;
        ASSERT_TRUE(QFile::copy(Program, program));
    }
    void writeLayout(int number, const QString& replace) {
        QFile::remove(layout);
        write("VelkaroXML.vkp", shippedLayout(number, replace));
    }
    const QString program = path("velkaro-xml");
    const QString layout = path("VelkaroXML.vkp");
};

TEST_F(CopiedProgram, ALayoutThatCannotBeReadStopsThe32Export) {
    const QString cfdi40 =
        write("cfdi40.xml",
              "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
              "Total=\"10.00\"><cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://"
              "www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U40\"/>"
              "</cfdi:Complemento></cfdi:Comprobante>");
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* reason; // empty when the layout is read
    } cases[] = {
        {"intact", [&] { writeLayout(0, {}); }, ""},
        {"missing", [&] { QFile::remove(layout); }, "no existe."},
        {"line_without_equals", [&] { writeLayout(12, QStringLiteral("sin signo igual")); },
         "la línea 12 no es válida."},
        {"not_a_number", [&] { writeLayout(20, QStringLiteral("MaxProd=muchos")); },
         "la línea 20 no tiene un número válido."},
        {"bad_signature", [&] { writeLayout(1, QStringLiteral("Otro")); },
         "no es un archivo de formato (la línea 1 no es su firma)."},
        {"not_a_layout_at_all",
         [&] {
             QFile::remove(layout);
             write("VelkaroXML.vkp", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
         },
         "no es un archivo de formato (la línea 1 no es su firma)."},
        {"a_folder",
         [&] {
             QFile::remove(layout);
             QDir(dir.path()).mkdir(QStringLiteral("VelkaroXML.vkp"));
         },
         "es una carpeta."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        for (const char* option : {"--pdf", "--png"}) {
            SCOPED_TRACE(option);
            const QString out = path("salida");
            const Outcome r = run({QLatin1String(option), out, Sample}, {}, program);
            if (!*c.reason) {
                EXPECT_EQ(r.status, 0) << r.err.toStdString();
                EXPECT_TRUE(QFile::remove(out));
                continue;
            }
            EXPECT_EQ(r.status, 5);
            // One message, naming the file and why.
            EXPECT_EQ(r.err.trimmed().split(u'\n').filter(QStringLiteral("formato")),
                      QStringList{QStringLiteral("No se pudo leer el formato %1: %2")
                                      .arg(layout, QString::fromUtf8(c.reason))})
                << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(out)); // nothing written
            // A 4.0's pages do not use the layout: its export goes on.
            const Outcome composed = run({QLatin1String(option), out, cfdi40}, {}, program);
            EXPECT_EQ(composed.status, 0) << composed.err.toStdString();
            EXPECT_TRUE(QFile::remove(out));
        }
        QDir(layout).removeRecursively();
    }
}

// Installed, the program is in bin/ and its files in the data folder of the same prefix
// (share/velkaro-xml): an export finds the layout and its background there, and a layout
// beside the program still comes first.
TEST_F(Headless, InstalledProgramReadsItsFilesFromTheDataFolder) {
    const QDir root(dir.path());
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString data = QDir::cleanPath(QDir(bin).filePath(velkaro::InstalledDataFolder()));
    ASSERT_TRUE(root.mkpath(bin));
    ASSERT_TRUE(root.mkpath(data));
    const QString program = QDir(bin).filePath(QStringLiteral("velkaro-xml"));
    ASSERT_TRUE(QFile::copy(Program, program));
    const QDir built = QFileInfo(Program).dir();
    for (const char* name : {"VelkaroXML.vkp", "fondo-factura.svg"})
        ASSERT_TRUE(QFile::copy(built.filePath(QLatin1String(name)),
                                QDir(data).filePath(QLatin1String(name))));
    const QString pdf = path("factura.pdf");

    const Outcome installed = run({QStringLiteral("--pdf"), pdf, Sample}, {}, program);
    ASSERT_EQ(installed.status, 0) << installed.err.toStdString();
    EXPECT_FALSE(installed.err.contains(u"fondo-factura.svg")) << installed.err.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(content.contains(u"EMISOR")) << "the background's captions";
        EXPECT_TRUE(content.contains(u"2865592D-4284-4295-9EB9-13F8DAC85B7C")) << "the layout";
    }

    const QString beside = QDir(bin).filePath(QStringLiteral("VelkaroXML.vkp"));
    QFile besideFile(beside);
    ASSERT_TRUE(besideFile.open(QIODevice::WriteOnly));
    besideFile.write(shippedLayout(12, QStringLiteral("sin signo igual")));
    besideFile.close();
    const Outcome first = run({QStringLiteral("--pdf"), pdf, Sample}, {}, program);
    EXPECT_EQ(first.status, 5);
    EXPECT_TRUE(first.err.contains(beside)) << first.err.toStdString();
}

TEST_F(Headless, HelpAndVersion) {
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("--pdf SALIDA.pdf")));
    EXPECT_TRUE(help.out.contains(QLatin1String("SALIDA-1.png, SALIDA-2.png")));
    EXPECT_TRUE(help.out.contains(QString::fromUtf8("5 no se pudo leer el archivo de formato")));
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.trimmed(),
              QStringLiteral("Velkaro XML ") + velkaro::ProgramVersionText());
}

// The window lives in a module loaded beside the program: the program opens it when asked
// for no work without one, and says so when the module is missing.
TEST_F(Headless, WindowModuleLoadsOrIsNamedWhenMissing) {
    const auto windowEnvironment = [&](QProcess& p) {
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("VELKARO_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
    };
    const Outcome shown = run({Sample}, windowEnvironment);
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_FALSE(shown.err.contains(QLatin1String("velkaro-xml-window")))
        << shown.err.toStdString();

    const QString alone = path("solo-velkaro-xml");
    ASSERT_TRUE(QFile::copy(Program, alone));
    const Outcome missing = run({Sample}, windowEnvironment, alone);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(
        QLatin1String("no se pudo abrir la ventana del programa (velkaro-xml-window.so)")))
        << missing.err.toStdString();
    // Work without a window needs no module.
    EXPECT_EQ(run({QStringLiteral("--version")}, {}, alone).status, 0);
}

// A font whose file is not of the weight fontconfig gives it (here a regular face that the
// configuration calls bold) is left to Qt to measure and draw: the export still ends and writes
// its pages.
TEST_F(Headless, AFontOfAnotherWeightThanItsFileIsLeftToQt) {
    if (!QFileInfo::exists(Corpus))
        GTEST_SKIP() << "no corpus";
    const QString fonts = path("fuentes");
    ASSERT_TRUE(QDir().mkpath(fonts));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
        fonts + QStringLiteral("/LiberationSans-Regular.ttf")));
    write("fonts.conf",
          QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir>"
                         "<cachedir>%2</cachedir>"
                         "<match target=\"scan\"><edit name=\"weight\"><const>bold</const>"
                         "</edit></match></fontconfig>")
              .arg(fonts, path("fc-cache"))
              .toUtf8());
    const Outcome o = run({QStringLiteral("--pdf"), path("f.pdf"),
                           Corpus + QStringLiteral("/cfdi40-real-cfdiutils.xml")},
                          [&](QProcess& p) {
                              QProcessEnvironment env = p.processEnvironment();
                              env.insert(QStringLiteral("FONTCONFIG_FILE"), path("fonts.conf"));
                              env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
                              p.setProcessEnvironment(env);
                          });
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    QFile pdf(path("f.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().contains("%%EOF"));
}

// Seal checks, .zip archives and .xlsx workbooks live in modules loaded when asked for: an
// export of one invoice loads none of their libraries, and a copy of the program without them
// says which module is missing instead of failing.
TEST_F(Headless, ModulesAreLoadedOnlyForTheirWork) {
    const auto loadsTraced = [](QProcess& p) {
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
    };
    const Outcome exported = run({QStringLiteral("--pdf"), path("f.pdf"), Sample}, loadsTraced);
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    for (const char* library : {"libcrypto", "libxml2", "libxslt", "libzip", "libxlsxwriter",
                                "velkaro-xml-sello", "velkaro-xml-zip"})
        EXPECT_FALSE(exported.err.contains(QLatin1String(library))) << library;
    const Outcome verified = run({QStringLiteral("--verify"), Sample}, loadsTraced);
    EXPECT_TRUE(verified.err.contains(QLatin1String("velkaro-xml-sello.so")));
    EXPECT_TRUE(verified.out.contains(QLatin1String("Sello digital")));

    const QString alone = path("solo-velkaro-xml");
    ASSERT_TRUE(QFile::copy(Program, alone));
    const Outcome noSeal = run({QStringLiteral("--verify"), Sample}, {}, alone);
    EXPECT_NE(noSeal.status, 0);
    EXPECT_TRUE(noSeal.err.contains(
        QStringLiteral("no se pudo cargar la verificación del sello (velkaro-xml-sello.so)")))
        << noSeal.err.toStdString();
    const Outcome noBook = run({QStringLiteral("--xlsx"), path("r.xlsx"), Sample}, {}, alone);
    EXPECT_NE(noBook.status, 0);
    EXPECT_TRUE(noBook.err.contains(QLatin1String("velkaro-xml-zip.so")))
        << noBook.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("r.xlsx")));
    const QString archive = write("facturas.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, 0));
    const Outcome noArchive =
        run({QStringLiteral("--pdf-dir"), path("salida"), archive}, {}, alone);
    EXPECT_NE(noArchive.status, 0);
    EXPECT_TRUE(noArchive.err.contains(QLatin1String("velkaro-xml-zip.so")))
        << noArchive.err.toStdString();
}

// The window opens on an invoice without loading printing (Qt Print Support, CUPS), the network
// (Qt Network) or the workbooks' libraries: its printing and status modules are loaded when
// something is printed or the SAT asked.
TEST_F(Headless, TheWindowOpensWithoutPrintingOrTheNetwork) {
    const Outcome shown = run({Sample}, [this](QProcess& p) {
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELKARO_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
    });
    ASSERT_EQ(shown.status, 0) << shown.err.right(2000).toStdString();
    EXPECT_TRUE(shown.err.contains(QLatin1String("velkaro-xml-window.so")));
    for (const char* library : {"libQt6PrintSupport", "libcups", "libQt6Network", "libxlsxwriter",
                                "velkaro-xml-impresion", "velkaro-xml-estado", "velkaro-xml-zip"})
        EXPECT_FALSE(shown.err.contains(QLatin1String(library))) << library;
}

// --estilo draws the pages of one invoice and of a batch in the file's look: the logo once in
// each PDF, the paper's sheets; what cannot be used is said once and the rest is drawn.
TEST_F(Headless, EstiloFileGivesThePagesTheirLook) {
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(0x7a, 0x1f, 0x3d));
    ASSERT_TRUE(logo.save(path("logo.png")));
    write("estilo.ini", "[Estilo]\nLogo=logo.png\nColorPrincipal=#7a1f3d\nPapel=A4\n"
                        "NotaPie=Gracias por su preferencia\n");
    write("malo.ini", "[Estilo]\nLogo=falta.png\nColorPrincipal=azulito\n");
    QDir(dir.path()).mkdir(QStringLiteral("entrada"));
    for (const char* name : {"entrada/a.xml", "entrada/b.xml", "entrada/c.xml"})
        write(name, velkaro::bench::Invoice40(2));
    const auto pdfBytes = [&](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll();
    };
    const auto images = [](const QByteArray& pdf) { return pdf.count("/Subtype /Image"); };

    // One invoice.
    const Outcome one = run({QStringLiteral("--pdf"), path("una.pdf"), QStringLiteral("--estilo"),
                             path("estilo.ini"), path("entrada/a.xml")});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_FALSE(one.err.contains(QStringLiteral("Estilo"))) << one.err.toStdString();
    const QByteArray pdf = pdfBytes(path("una.pdf"));
    EXPECT_EQ(images(pdf), 1);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595.3 841.9]"));
    EXPECT_FALSE(pdf.contains("/MediaBox [0 0 612 792]"));

    // A batch: every PDF with its logo once; what the look goes without is said once.
    const Outcome batch =
        run({QStringLiteral("--pdf-dir"), path("pdf"), QStringLiteral("-j"), QStringLiteral("2"),
             QStringLiteral("--estilo"), path("estilo.ini"), path("entrada")});
    ASSERT_EQ(batch.status, 0) << batch.err.toStdString();
    for (const char* name : {"pdf/a.pdf", "pdf/b.pdf", "pdf/c.pdf"}) {
        const QByteArray written = pdfBytes(path(name));
        EXPECT_EQ(images(written), 1) << name;
        EXPECT_TRUE(written.contains("/MediaBox [0 0 595.3 841.9]")) << name;
    }
    const Outcome bad =
        run({QStringLiteral("--pdf-dir"), path("malos"), QStringLiteral("-j"), QStringLiteral("2"),
             QStringLiteral("--estilo"), path("malo.ini"), path("entrada")});
    ASSERT_EQ(bad.status, 0) << bad.err.toStdString();
    EXPECT_EQ(bad.err.count(QStringLiteral("«azulito» no es un color")), 1)
        << bad.err.toStdString();
    EXPECT_EQ(bad.err.count(QStringLiteral("falta.png: no existe")), 1) << bad.err.toStdString();
    for (const char* name : {"malos/a.pdf", "malos/b.pdf", "malos/c.pdf"}) {
        const QByteArray written = pdfBytes(path(name));
        EXPECT_EQ(images(written), 0) << name;
        EXPECT_TRUE(written.contains("/MediaBox [0 0 612 792]")) << name;
    }
    const Outcome badOne =
        run({QStringLiteral("--pdf"), path("mala.pdf"), QStringLiteral("--estilo"),
             path("malo.ini"), path("entrada/a.xml")});
    EXPECT_EQ(badOne.status, 0) << badOne.err.toStdString();
    EXPECT_EQ(badOne.err.count(QStringLiteral("«azulito» no es un color")), 1);
    EXPECT_TRUE(QFile::exists(path("mala.pdf")));
    // A file that cannot be read is said, and the pages keep their own look.
    const Outcome missing =
        run({QStringLiteral("--pdf"), path("sin.pdf"), QStringLiteral("--estilo"),
             path("no-esta.ini"), path("entrada/a.xml")});
    EXPECT_EQ(missing.status, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no-esta.ini: no existe")))
        << missing.err.toStdString();
    EXPECT_TRUE(pdfBytes(path("sin.pdf")).contains("/MediaBox [0 0 612 792]"));
}

} // namespace
