// Invoices whose file names are not UTF-8 (a Latin-1 "ñ", byte 0xF1, as files copied from old
// Windows machines have), as a user runs the program on them: one file, a folder, a list on
// standard input. Each is read, converted and written under the input's very bytes, and the
// report names it without loss. Files are made and read by the bytes of their names.
#include "batchfiles.h"
#include "common/bytepaths.h"
#include "common/cfdi40sample.h"
#include "document/nativepath.h"
#include "export/outputfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace velkaro;
using namespace velkaro::test;

const QString Sample = QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml");

struct Outcome {
    int status = -1;
    QByteArray err;
};

// Runs the program with its arguments as bytes, input on its standard input. (QProcess passes
// arguments through QFile::encodeName, which would lose the very bytes under test.)
Outcome run(const std::vector<QByteArray>& args, const QByteArray& input = {}) {
    QByteArray program = VELKARO_PROGRAM;
    std::vector<QByteArray> owned{program};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // As the other command tests: exports need no display.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);

    Outcome outcome;
    int in[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(err[0]);
        ADD_FAILURE() << "cannot start " << program.constData();
        return outcome;
    }
    // A program that ends before reading its list must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    (void)!::write(in[1], input.constData(), size_t(input.size()));
    ::close(in[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        outcome.err.append(buffer, qsizetype(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string shown(const QByteArray& bytes) {
    return DisplayPath(DecodePath(bytes)).toStdString();
}

class FileNames : public testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        invoice = ReadAll(Sample);
        ASSERT_FALSE(invoice.isEmpty());
    }
    // The sample's JSON, as a file --json or --json-dir wrote it.
    static bool isSampleJson(const QByteArray& json) {
        return QJsonDocument::fromJson(json).object().value(QStringLiteral("Folio")).toString() ==
               u"1042";
    }
    ByteNamedFolder dir;
    QByteArray root;
    QByteArray invoice;
};

TEST_F(FileNames, OneInvoiceIsExportedUnderTheExactName) {
    const QByteArray input = root + "/factura-\xf1.xml";
    WriteBytes(input, invoice);
    const struct {
        const char* option;
        QByteArray output;
        bool (*complete)(const QByteArray&);
    } cases[] = {
        {"--json", root + "/salida-\xf1.json", isSampleJson},
        {"--pdf", root + "/salida-\xf1\xe9.pdf", IsCompletePdf},
    };
    for (const auto& c : cases) {
        const Outcome r = run({c.option, c.output, input});
        EXPECT_EQ(r.status, 0) << c.option << "\n" << r.err.constData();
        EXPECT_TRUE(c.complete(ReadBytes(c.output))) << c.option << " " << shown(c.output);
    }

    // A missing file is named in its display form: what reaches the terminal is UTF-8.
    const Outcome r = run({"--json", root + "/x.json", root + "/otra-\xf1.xml"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(QByteArrayView(r.err).isValidUtf8()) << r.err.toHex().constData();
    EXPECT_TRUE(r.err.contains("otra-\\xf1.xml") && r.err.contains("no existe"))
        << r.err.constData();
}

TEST_F(FileNames, AFolderBatchWritesEveryOutputUnderItsInputsBytesAndReportsThemLosslessly) {
    const QByteArray in = root + "/entrada-\xe9";
    ASSERT_EQ(::mkdir(in.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((in + "/sub-\xf1").constData(), 0755), 0);
    WriteBytes(in + "/factura-\xf1.xml", invoice);
    WriteBytes(in + "/sub-\xf1/cfdi-\xff\xfe.xml", velkaro::bench::Invoice40(3));
    const QByteArray loose = root + "/suelta.xml";
    WriteBytes(loose, invoice);
    const QByteArray pdf = root + "/pdf-\xf1", json = root + "/json";
    const QByteArray report = root + "/informe-\xf1.jsonl";
    const std::vector<QByteArray> args{"--pdf-dir", pdf,    "--json-dir", json, "--recursive",
                                       "--report",  report, in,           loose};
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err.constData();

    // In input order: the folder's own files, its subfolder's, then the loose file.
    const struct {
        QByteArray input;
        QByteArray place; // of its outputs, under the output folders
    } expected[] = {
        {in + "/factura-\xf1.xml", "factura-\xf1"},
        {in + "/sub-\xf1/cfdi-\xff\xfe.xml", "sub-\xf1/cfdi-\xff\xfe"},
        {loose, "suelta"},
    };
    const QList<QByteArray> lines = ReadBytes(report).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << ReadBytes(report).constData();
    const auto decoded = [](const QJsonValue& v) {
        return QByteArray::fromBase64(v.toString().toLatin1());
    };
    for (int i = 0; i < 3; ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(shown(e.input));
        const QByteArray pdfPath = pdf + '/' + e.place + ".pdf";
        const QByteArray jsonPath = json + '/' + e.place + ".json";
        EXPECT_TRUE(IsCompletePdf(ReadBytes(pdfPath))) << shown(pdfPath);
        EXPECT_FALSE(QJsonDocument::fromJson(ReadBytes(jsonPath)).isNull()) << shown(jsonPath);

        EXPECT_TRUE(QByteArrayView(lines[i]).isValidUtf8());
        const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(line.value(QStringLiteral("resultado")).toString(), u"escrito");
        EXPECT_EQ(line.value(QStringLiteral("archivo")).toString().toStdString(), shown(e.input));
        // The bytes only where the text alone does not name the file.
        const bool raw = !QByteArrayView(e.input).isValidUtf8();
        EXPECT_EQ(line.contains(QStringLiteral("archivo_bytes")), raw);
        if (raw) {
            EXPECT_EQ(decoded(line.value(QStringLiteral("archivo_bytes"))), e.input);
        }
        const QJsonArray outputs = line.value(QStringLiteral("salidas")).toArray();
        const QJsonArray outputBytes = line.value(QStringLiteral("salidas_bytes")).toArray();
        ASSERT_EQ(outputs.size(), 2);
        ASSERT_EQ(outputBytes.size(), 2);
        EXPECT_EQ(outputs[0].toString().toStdString(), shown(jsonPath));
        EXPECT_EQ(decoded(outputBytes[0]), jsonPath);
        EXPECT_EQ(outputs[1].toString().toStdString(), shown(pdfPath));
        EXPECT_EQ(decoded(outputBytes[1]), pdfPath);
    }

    // Run again, every input is skipped at once: its outputs are found by their bytes.
    const Outcome again = run(args);
    ASSERT_EQ(again.status, 0) << again.err.constData();
    const QList<QByteArray> skipped = ReadBytes(report).trimmed().split('\n');
    ASSERT_EQ(skipped.size(), 3);
    for (const QByteArray& bytes : skipped) {
        const QJsonObject line = QJsonDocument::fromJson(bytes).object();
        EXPECT_EQ(line.value(QStringLiteral("resultado")).toString(), u"ya_existe");
        EXPECT_EQ(line.value(QStringLiteral("mensaje")).toString(), u"sus salidas ya existen");
    }
}

TEST_F(FileNames, AListOnStandardInputNamesFilesByTheirBytes) {
    const QByteArray listed = root + "/lista-\xf1.xml";
    WriteBytes(listed, invoice);
    const QByteArray missing = root + "/falta-\xe9.xml";
    const QByteArray out = root + "/salida";
    const Outcome r = run({"--json-dir", out, "-"}, listed + "\n" + missing + "\r\n");
    EXPECT_EQ(r.status, 1) << r.err.constData();
    EXPECT_TRUE(isSampleJson(ReadBytes(out + "/lista-\xf1.json")));
    EXPECT_TRUE(QByteArrayView(r.err).isValidUtf8()) << r.err.toHex().constData();
    EXPECT_TRUE(r.err.contains(QByteArray(DisplayPath(DecodePath(missing)).toUtf8() +
                                          ": Error leyendo archivo: no existe")))
        << r.err.constData();
}

// The writer under such names: a link is followed to its file (relative to the link's own
// folder), the invoice is never written over, folders are made by their bytes.
TEST_F(FileNames, OutputsFollowLinksAndMakeFoldersByTheirBytes) {
    const QByteArray target = root + "/destino-\xe9.pdf";
    WriteBytes(target, "viejo");
    ASSERT_EQ(::mkdir((root + "/sub-\xf1").constData(), 0755), 0);
    const QByteArray link = root + "/sub-\xf1/enlace-\xf1.pdf";
    ASSERT_EQ(::symlink("../destino-\xe9.pdf", link.constData()), 0);
    const auto write = [](const QByteArray& content) {
        return [content](QIODevice& d) { return d.write(content) == content.size(); };
    };

    QString reason;
    EXPECT_EQ(WriteOutputFile(DecodePath(link), QString(), write("nuevo"), reason),
              OutputResult::Written)
        << reason.toStdString();
    EXPECT_EQ(ReadBytes(target), "nuevo");
    struct stat st {};
    ASSERT_EQ(::lstat(link.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    EXPECT_EQ(WriteOutputFile(DecodePath(link), DecodePath(target), write("otro"), reason),
              OutputResult::Failed);
    EXPECT_EQ(reason, u"es el archivo de la factura");
    EXPECT_EQ(ReadBytes(target), "nuevo");

    const QByteArray folders = root + "/a-\xf1/b-\xe9/";
    EXPECT_TRUE(MakeFolders(DecodePath(folders)));
    ASSERT_EQ(::stat(folders.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(MakeFolders(DecodePath(folders))); // already there
    EXPECT_FALSE(MakeFolders(DecodePath(target + "/c")));
}

} // namespace
