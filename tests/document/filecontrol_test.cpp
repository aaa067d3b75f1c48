/*
 * Tests the path helpers from filecontrol. FileNameOf and DirOfFile split a path by either Windows
 * or POSIX rules, chosen by a PathStyle argument and not by the host. The separator helpers remove
 * or add one trailing separator. FileExists accepts regular files, even empty ones, and rejects
 * folders, missing paths, empty or arbitrary text, and named pipes.
 */
#include "common/testfiles.h"
#include "document/filecontrol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velkaro;

namespace {

struct PathCase {
    const char* name;
    PathStyle style;
    const char* path;
    const char* fileName;
    const char* dir;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class PathHelpers : public testing::TestWithParam<PathCase> {};

TEST_P(PathHelpers, FileNameAndFolder) {
    const auto& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(FileNameOf(path, c.style), QString::fromUtf8(c.fileName));
    EXPECT_EQ(DirOfFile(path, c.style), QString::fromUtf8(c.dir));
}

// W and P are short names for the styles used in the table below.
constexpr auto W = PathStyle::Windows;
constexpr auto P = PathStyle::Posix;

// Windows splits on both "\" and "/", and the drive "C:" is the folder of a file at the drive root
// or drive-relative. POSIX splits only on "/", so ":" and "\" belong to the name, and "/" is the
// folder of a root file. A bare name has an empty folder in both styles.
INSTANTIATE_TEST_SUITE_P(
    FileControl, PathHelpers,
    testing::Values(
        PathCase{"win_full", W, "C:\\Facturas\\A1.xml", "A1.xml", "C:\\Facturas"},
        PathCase{"win_drive_relative", W, "C:A1.xml", "A1.xml", "C:"},
        PathCase{"win_drive_root", W, "C:\\A1.xml", "A1.xml", "C:"},
        PathCase{"win_forward_slash", W, "C:/Facturas/A1.xml", "A1.xml", "C:/Facturas"},
        PathCase{"win_bare_name", W, "A1.xml", "A1.xml", ""},
        PathCase{"win_unc", W, "\\\\srv\\docs\\f.xml", "f.xml", "\\\\srv\\docs"},
        PathCase{"posix_full", P, "/home/ana/Facturas/A1.xml", "A1.xml", "/home/ana/Facturas"},
        PathCase{"posix_colon_in_name", P, "/home/ana/C:A1.xml", "C:A1.xml", "/home/ana"},
        PathCase{"posix_backslash_in_name", P, "/tmp/a\\b.xml", "a\\b.xml", "/tmp"},
        PathCase{"posix_root", P, "/A1.xml", "A1.xml", "/"},
        PathCase{"posix_bare_name", P, "A1.xml", "A1.xml", ""},
        PathCase{"posix_relative", P, "Facturas/A1.xml", "A1.xml", "Facturas"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileControl, StripAndAddSeparator) {
    // Only one separator is removed ("C:\a\\" becomes "C:\a\"). A lone "/" is kept as the root,
    // and under POSIX a backslash is not a separator.
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("C:\\a\\\\"), W), u"C:\\a\\");
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("C:\\a"), W), u"C:\\a");
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral(""), W), u"");
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("/a//"), P), u"/a/");
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("/"), P), u"/");
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("a\\"), P), u"a\\");
    // A separator is added only when missing. An empty path gives the separator alone.
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("C:\\Programa"), W), u"C:\\Programa\\");
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("C:\\Programa\\"), W), u"C:\\Programa\\");
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral(""), W), u"\\");
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/opt/velkaro"), P), u"/opt/velkaro/");
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/opt/velkaro/"), P), u"/opt/velkaro/");
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral(""), P), u"/");
}

TEST(FileControl, FileExistsOnlyForReadableFiles) {
    TempFiles files;
    const QString file = files.write(QStringLiteral("f.xml"), "<r/>");
    const QString empty = files.write(QStringLiteral("vacio.xml"), "");
    const QString fifo = files.path(QStringLiteral("tuberia"));
    // mkfifo returns 0 on success, so a failure here stops the test before the pipe is checked.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(empty));
    // The temporary folder itself exists but is not a file.
    EXPECT_FALSE(FileExists(files.dir()));
    EXPECT_FALSE(FileExists(files.path(QStringLiteral("no-existe.xml"))));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(QStringLiteral("Seleccione un archivo de Factura XML")));
    EXPECT_FALSE(FileExists(fifo)); // a pipe would block the reader
}

} // namespace
