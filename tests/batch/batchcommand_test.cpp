// The batch on the command line, as a user runs it: exit statuses, the report, a list on
// standard input, and Ctrl+C.
#include "batchfiles.h"
#include "common/cfdi40sample.h"
#include "common/corpusdir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace velkaro::test;

namespace {

const QString Program = QStringLiteral(VELKARO_PROGRAM);
const QString Sample = QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml");

// The result of one run of the program: its exit status, or -1 when it did not exit normally, and
// everything it wrote to standard error.
struct Outcome {
    int status = -1;
    QString err;
};

// Starts the program, writes `input` to its standard input and then closes that channel, so a
// program reading a list from "-" sees the end of the input instead of waiting for more. It waits
// up to 120 000 ms. A status of -1 means the process did not exit normally; otherwise the status
// is its exit code, and `err` holds all of its standard error.
Outcome run(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program gets the test's environment minus these two display variables, so it runs with
    // no display platform named.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(Program, args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    // A timeout is recorded as a test failure, but the function still returns whatever exit status
    // and standard error the process has by then.
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Two invoices go in "in" and an unreadable file goes in "otra". Passing the folder "in" then
// gives exactly two good inputs, and `bad` is added only by the tests that name it.
class BatchCommand : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        good = WriteFile(dir.filePath(QStringLiteral("in/buena.xml")), ReadAll(Sample));
        good40 =
            WriteFile(dir.filePath(QStringLiteral("in/buena40.xml")), velkaro::bench::Invoice40(5));
        // "<no" is not well-formed XML, so the program reports it as unreadable ("ilegible").
        bad = WriteFile(dir.filePath(QStringLiteral("otra/mala.xml")), "<no");
        out = dir.filePath(QStringLiteral("out"));
    }
    QTemporaryDir dir;
    QString good, good40, bad, out;
};

// The cases run one after another against the same `out` folder, so the second case finds the PDFs
// the first one wrote. Statuses used: 0 success (including outputs kept), 1 some input failed, 4
// an output cannot be made, 64 a wrong command line.
TEST_F(BatchCommand, ExitStatuses) {
    // "archivo" is a regular file, so "archivo/x" can never be created as a folder, which gives
    // status 4.
    WriteFile(dir.filePath(QStringLiteral("archivo")), "x");
    const QString in = dir.filePath(QStringLiteral("in"));
    struct Case {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"--pdf-dir", out, in}, 0, "Escritos: 2"},
        // Written before: kept and counted, still a success.
        {{"--pdf-dir", out, in}, 0, "ya existían: 2"},
        {{"--pdf-dir", out, "--force", in, bad}, 1, "ilegibles: 1"},
        {{"--pdf-dir", dir.filePath(QStringLiteral("archivo/x")), in}, 4, "No se puede crear"},
        {{"--pdf-dir", out}, 64, "faltan las facturas"},
        {{in}, 0, nullptr}, // placeholder replaced below: no output folder
        {{"--pdf-dir", out, "--pdf", "x.pdf", in}, 64, "una sola factura"},
        {{"--pdf-dir", out, "-j", "0", in}, 64, "-j debe ser"},
        {{"--pdf-dir", out, "--shard", "3/2", in}, 64, "--shard debe ser"},
        {{"--pdf-dir", out, "--shard", "1/0", in}, 64, "--shard debe ser"},
        {{"--pdf-dir", out, "-", "-"}, 64, "dos veces"},
    };
    // Case 5 is filled in after the array: an input with --recursive but no output folder must be
    // refused with a hint to give --pdf-dir.
    cases[5] = {{"--recursive", in}, 64, "indique --pdf-dir"};
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n"
                                      << r.err.toStdString();
        // A null `says` skips the check on standard error and checks only the status.
        if (c.says) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says)))
                << c.args.join(' ').toStdString() << "\n"
                << r.err.toStdString();
        }
    }
}

TEST_F(BatchCommand, ReportHasOneLinePerInputAndErrorsGoToStandardError) {
    const QString report = dir.filePath(QStringLiteral("informe.jsonl"));
    // Two jobs run, yet the report lines below must follow the order the inputs were given: good,
    // bad, good40. The unreadable input makes the status 1.
    const Outcome r = run({"--pdf-dir", out, "--report", report, "-j2", good, bad, good40});
    EXPECT_EQ(r.status, 1);
    // Not a terminal: no progress line, one line for the failure, then the summary.
    EXPECT_FALSE(r.err.contains(u"Convirtiendo"));
    // Only the failing input gets its own line on standard error; a good input is never named
    // there followed by a colon.
    EXPECT_TRUE(r.err.contains(bad + QStringLiteral(": Error leyendo archivo")));
    EXPECT_FALSE(r.err.contains(good + u':'));

    // Trimming drops the final newline, so splitting gives exactly one element per report line.
    const QList<QByteArray> lines = ReadAll(report).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    struct Expected {
        QString input;
        const char* outcome;
        QString output;
        bool uuid;
    } expected[] = {
        {good, "escrito", out + QStringLiteral("/buena.pdf"), true},
        {bad, "ilegible", QString(), false},
        {good40, "escrito", out + QStringLiteral("/buena40.pdf"), true},
    };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(line.value(QStringLiteral("archivo")).toString(), expected[i].input);
        EXPECT_EQ(line.value(QStringLiteral("resultado")).toString(),
                  QLatin1String(expected[i].outcome));
        const QJsonArray outputs = line.value(QStringLiteral("salidas")).toArray();
        // An input has outputs listed exactly when it was written; the unreadable one has an empty
        // or missing "salidas".
        EXPECT_EQ(outputs.isEmpty(), expected[i].output.isEmpty());
        if (!outputs.isEmpty()) {
            EXPECT_EQ(outputs.first().toString(), expected[i].output);
        }
        // A line has a "uuid" when the invoice was read and a "mensaje" otherwise, never both.
        EXPECT_EQ(line.contains(QStringLiteral("uuid")), expected[i].uuid);
        EXPECT_EQ(line.contains(QStringLiteral("mensaje")), !expected[i].uuid);
        // Every invoice read has the checks of its seal: the bundled sample is sealed with a
        // test certificate, the other sample's is made up.
        EXPECT_EQ(
            line.value(QStringLiteral("verificacion"))[QStringLiteral("resultado")].toString(),
            !expected[i].uuid ? QString() : QLatin1String(i == 0 ? "pruebas" : "invalido"));
    }
}

// The report follows the rules of every output: never one of the run's inputs, never a FIFO,
// and a device is written into, not replaced.
TEST_F(BatchCommand, TheReportIsNeverAnInputAndADeviceStaysADevice) {
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString fifo = dir.filePath(QStringLiteral("tubo.jsonl"));
    // A named pipe as the report target; the program must refuse it rather than block on opening
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray original = ReadAll(good);
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } refused[] = {
        {"an input file", {"--report", good, good40, good}, "es uno de los archivos de entrada"},
        {"an invoice of an input folder",
         {"--report", good, in},
         "es uno de los archivos de entrada"},
        {"a FIFO", {"--report", fifo, good}, "es una tubería con nombre (FIFO)"},
    };
    for (const auto& c : refused) {
        // Each refused report stops the run with status 4, the same status as an output folder
        // that cannot be made.
        const Outcome r = run(QStringList{"--json-dir", out} + c.args);
        EXPECT_EQ(r.status, 4) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("No se puede escribir el informe")) &&
                    r.err.contains(QString::fromUtf8(c.says)))
            << c.name << "\n"
            << r.err.toStdString();
    }
    // Refusing the report must leave the input it named untouched.
    EXPECT_EQ(ReadAll(good), original);
    struct stat st {};
    // lstat looks at the path itself, so this confirms the FIFO was not replaced by a regular
    // file.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A device node made here (as root): the report goes into it, and it stays a device.
    const QString device = dir.filePath(QStringLiteral("nulo"));
    // Making a device node needs privileges; without them the device half of the test is skipped
    // and the refusal checks above still count.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    const Outcome r = run({"--json-dir", out, "--report", device, good});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &st), 0);
    // Writing the report into the device succeeded and the path is still a character device, not a
    // regular file put in its place.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The report and the JSON outputs carry each invoice's checks, for files and archive entries
// alike.
TEST_F(BatchCommand, ReportAndJsonCarryTheChecksOfEachSeal) {
    SKIP_WITHOUT_CORPUS();
    const QByteArray valid =
        ReadAll(corpus().filePath(QStringLiteral("cfdi40-valid-cfdiutils.xml")));
    const QByteArray modified =
        ReadAll(corpus().filePath(QStringLiteral("cfdi33-pagos10-nodecfdi.xml")));
    const QString zip = WriteZip(dir.filePath(QStringLiteral("lote.zip")),
                                 {{"modificada.xml", modified}, {"valida.xml", valid}});
    const QString file = WriteFile(dir.filePath(QStringLiteral("suelta.xml")), valid);
    const QString report = dir.filePath(QStringLiteral("informe.jsonl"));
    // The status is 0 even though one entry's seal is invalid: a failed seal check is reported in
    // the checks, not counted as a failed input.
    const Outcome r = run({"--json-dir", out, "--report", report, zip, file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // Three lines: the archive's two entries in archive order, then the loose file.
    const QList<QByteArray> lines = ReadAll(report).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const struct {
        const char* archivo;
        const char* resultado;
        const char* sello;
        const char* selloSat;
    } expected[] = {
        {"lote.zip:modificada.xml", "invalido", "invalido", "invalido"},
        // Sealed with a SAT test certificate.
        {"lote.zip:valida.xml", "pruebas", "valido", "no_verificable"},
        {"suelta.xml", "pruebas", "valido", "no_verificable"},
    };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
        // Report paths are absolute, so only their ending is compared; an archive entry is named
        // "archive:entry".
        EXPECT_TRUE(line.value(QStringLiteral("archivo"))
                        .toString()
                        .endsWith(QLatin1String(expected[i].archivo)))
            << lines[i].constData();
        const QJsonObject checks = line.value(QStringLiteral("verificacion")).toObject();
        EXPECT_EQ(checks[QStringLiteral("resultado")].toString(),
                  QLatin1String(expected[i].resultado));
        EXPECT_EQ(checks[QStringLiteral("sello")].toString(), QLatin1String(expected[i].sello));
        EXPECT_EQ(checks[QStringLiteral("selloSAT")].toString(),
                  QLatin1String(expected[i].selloSat));
        EXPECT_FALSE(checks[QStringLiteral("resumen")].toString().isEmpty());
    }
    // An archive entry's JSON is named after the entry, so "modificada.xml" inside lote.zip
    // becomes out/modificada.json.
    const QJsonObject json =
        QJsonDocument::fromJson(ReadAll(out + QStringLiteral("/modificada.json"))).object();
    EXPECT_EQ(json[QStringLiteral("Verificacion")][QStringLiteral("comprobaciones")]
                  [QStringLiteral("sello")][QStringLiteral("resultado")]
                      .toString(),
              QStringLiteral("invalido"));
}

TEST_F(BatchCommand, ReadsAListFromStandardInputAndSplitsItIntoShards) {
    // Three paths, one per line, with a trailing newline after the last one. Both shards read the
    // same list and each converts only its own part of it.
    const QByteArray list = (good + u'\n' + good40 + u'\n' + bad + u'\n').toUtf8();
    const Outcome first = run({"--pdf-dir", out, "--shard", "1/2", "-"}, list);
    EXPECT_EQ(first.status, 1) << first.err.toStdString(); // its part holds the bad file
    const Outcome second = run({"--pdf-dir", out, "--shard", "2/2", "-"}, list);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/buena.pdf")));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/buena40.pdf")));
    // Each shard writes exactly one of the two good invoices, so together they cover both, and
    // neither converts both.
    EXPECT_TRUE(first.err.contains(u"Escritos: 1"));
    EXPECT_TRUE(second.err.contains(u"Escritos: 1"));
}

TEST_F(BatchCommand, CtrlCStopsCleanly) {
    const QByteArray sample = ReadAll(Sample);
    // 400 inputs with two jobs, so the run is still going when the interrupt arrives.
    for (int i = 0; i < 400; ++i)
        WriteFile(dir.filePath(QStringLiteral("muchas/f%1.xml").arg(i, 3, 10, QLatin1Char('0'))),
                  sample);
    const QString report = dir.filePath(QStringLiteral("informe.jsonl"));
    QProcess p;
    p.start(Program, {"--pdf-dir", out, "--report", report, "-j", "2",
                      dir.filePath(QStringLiteral("muchas"))});
    ASSERT_TRUE(p.waitForStarted());
    // Once the first PDFs are there, Ctrl+C.
    for (int i = 0; i < 600 && QDir(out).entryList(QDir::Files).size() < 5; ++i)
        QThread::msleep(10);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The program must catch the signal and exit normally with 130, the code shells use for a
    // process ended by SIGINT.
    EXPECT_EQ(p.exitCode(), 130) << p.readAllStandardError().toStdString();
    const QStringList pdfs = QDir(out).entryList(QDir::Files);
    EXPECT_GE(pdfs.size(), 5);
    // At least the five seen before the signal, and fewer than all 400, showing the run stopped
    // early.
    EXPECT_LT(pdfs.size(), 400);
    // An interrupted run must leave no temporary files in the output folder, and every PDF that
    // remains must be complete.
    EXPECT_TRUE(TemporaryFiles(out).isEmpty());
    for (const QString& pdf : pdfs)
        EXPECT_TRUE(IsCompletePdf(ReadAll(out + u'/' + pdf))) << pdf.toStdString();
    // The report is written, one line per PDF written.
    EXPECT_EQ(ReadAll(report).count('\n'), pdfs.size());
}

} // namespace
