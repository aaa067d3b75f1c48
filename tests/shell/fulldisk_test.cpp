// Outputs that cannot be written whole, as on a full disk: every kind of output the command
// line writes fails with its reason and leaves what was there before as it was, with nothing
// half-written beside it. The disk is a small tmpfs mounted by the test (as root), or the
// user's file size limit (ulimit -f) where mounting is not allowed.
#include "common/cfdi40sample.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(VELKARO_PROGRAM);

struct Outcome {
    int status = -1;
    QString err;
};

// How the disk refuses more bytes.
enum class Disk { Full, SizeLimit };

class FullDisk : public testing::TestWithParam<Disk> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        in = dir.filePath(QStringLiteral("facturas"));
        disk = dir.filePath(QStringLiteral("disco"));
        ASSERT_TRUE(QDir().mkpath(in));
        ASSERT_TRUE(QDir().mkpath(disk));
        // Large enough that no output fits in what is left.
        for (const char* name : {"a.xml", "b.xml"})
            writeFile(in + u'/' + QLatin1String(name), velkaro::bench::Invoice40(300));
        if (GetParam() == Disk::Full) {
            if (::mount("velkaro-prueba", QFile::encodeName(disk).constData(), "tmpfs", 0,
                        "size=256k") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
            mounted = true;
        }
        // What the user had before: each is to be left as it is.
        for (const char* name :
             {"anterior.json", "anterior.pdf", "informe.jsonl", "json/a.json", "json/b.json"})
            writeFile(disk + u'/' + QLatin1String(name), QByteArray("anterior ") + name);
        if (mounted)
            fill();
        before = listing();
    }

    void TearDown() override {
        if (mounted)
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Takes every block left on the tmpfs.
    void fill() {
        const QByteArray filler = QFile::encodeName(disk + QStringLiteral("/relleno"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        ::close(fd);
    }

    // Every file under the disk with its content.
    QMap<QString, QByteArray> listing() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(disk, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            files.insert(path.mid(disk.size() + 1),
                         f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        return files;
    }

    Outcome run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        if (GetParam() == Disk::SizeLimit)
            p.setChildProcessModifier([] {
                const rlimit limit{8 * 1024, 8 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        p.start(Program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

    QString reason() const {
        return GetParam() == Disk::Full ? QStringLiteral("el disco está lleno")
                                        : QStringLiteral("el archivo sería demasiado grande");
    }

    QString on(const char* name) const { return disk + u'/' + QLatin1String(name); }

    QTemporaryDir dir;
    QString in, disk;
    bool mounted = false;
    QMap<QString, QByteArray> before;
};

TEST_P(FullDisk, EveryOutputFailsWithItsReasonAndKeepsWhatWasThere) {
    const QString a = in + QStringLiteral("/a.xml");
    const struct {
        const char* name;
        QStringList args;
        int status;
        QStringList said; // what standard error must say, beside the reason
    } cases[] = {
        {"--json replacing", {"--json", on("anterior.json"), a}, 4, {"anterior.json"}},
        {"--json new", {"--json", on("nuevo.json"), a}, 4, {"nuevo.json"}},
        {"--pdf replacing", {"--pdf", on("anterior.pdf"), a}, 4, {"anterior.pdf"}},
        {"--png new", {"--png", on("nuevo.png"), a}, 4, {"nuevo"}},
        {"--json-dir --force", {"--json-dir", on("json"), "--force", in}, 1, {"a.json", "b.json"}},
        {"--pdf-dir", {"--pdf-dir", on("pdf"), in}, 1, {"a.pdf", "b.pdf"}},
        // The report of a run whose outputs go elsewhere (and fail too under a size limit).
        {"--report",
         QStringList{"--json-dir", dir.filePath(QStringLiteral("fuera")), "--report",
                     on("informe.jsonl")} +
             QStringList(12, in),
         GetParam() == Disk::Full ? 4 : 1,
         {"No se puede escribir el informe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(reason())) << r.err.toStdString();
        for (const QString& s : c.said)
            EXPECT_TRUE(r.err.contains(s)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Escritos: 1"))) << r.err.toStdString();
        // Nothing replaced, cut or left behind: the disk holds what it held.
        EXPECT_EQ(listing(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk, testing::Values(Disk::Full, Disk::SizeLimit),
                         [](const testing::TestParamInfo<Disk>& info) {
                             return info.param == Disk::Full ? "TmpfsFull" : "FileSizeLimit";
                         });

} // namespace
