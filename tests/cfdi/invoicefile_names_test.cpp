// Invoice files whose names are not UTF-8 (a Latin-1 "ñ" from an old Windows machine): read,
// and told why not, by the bytes of their names.
#include "cfditest.h"
#include "common/bytepaths.h"
#include "document/nativepath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velkaro::cfdi {
namespace {

// The fixture's ByteNamedFolder and at() join folder and name as raw bytes. Names holding Latin-1
// bytes such as 0xF1 therefore reach the POSIX calls unchanged.
class InvoiceFileNames : public testing::Test {
protected:
    // The bytes of name inside the test's folder.
    QByteArray at(const QByteArray& name) const { return dir.path() + '/' + name; }
    // Writes the bytes under name and returns the full byte path, ready for POSIX calls or for
    // DecodePath.
    QByteArray write(const QByteArray& name, const QByteArray& bytes) {
        velkaro::test::WriteBytes(at(name), bytes);
        return at(name);
    }
    velkaro::test::ByteNamedFolder dir;
};

// Each kind of entry is made under a non-UTF-8 name with POSIX calls. The symlink points at
// "nada-\xf1.xml", which is never created, so it dangles. An empty reason means the file is
// openable; "<x/>" is not checked as an invoice here.
TEST_F(InvoiceFileNames, ReasonsAreAskedOfTheNamesBytes) {
    write("vac\xedo.xml", "");
    write("factura-\xf1.xml", "<x/>");
    ASSERT_EQ(::mkdir(at("carpeta-\xf1.xml").constData(), 0755), 0);
    ASSERT_EQ(::symlink("nada-\xf1.xml", at("enlace-\xf1.xml").constData()), 0);
    ASSERT_EQ(::mkfifo(at("tubo-\xf1.xml").constData(), 0644), 0);
    const struct {
        QByteArray name;
        const char* reason;
    } cases[] = {
        {"factura-\xf1.xml", ""},
        {"vac\xedo.xml", "está vacío"},
        {"carpeta-\xf1.xml", "es una carpeta"},
        {"enlace-\xf1.xml", "es un enlace a un archivo que no existe"},
        {"tubo-\xf1.xml", "no es un archivo normal"},
        {"otra-\xf1.xml", "no existe"},
    };
    // DecodePath turns each byte path into the QString that UnreadableReason takes. On failure the
    // name is shown in hex, since its bytes do not print as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(UnreadableReason(DecodePath(at(c.name))), QString::fromUtf8(c.reason))
            << c.name.toHex().constData();
}

// The name holds two Latin-1 bytes. Reading by the decoded path must still find the file, and the
// bytes out-parameter must equal exactly what was written.
TEST_F(InvoiceFileNames, AnInvoiceIsReadWithTheBytesItCameFrom) {
    const QByteArray sample = test::cfdi40("Total=\"1.00\"", test::Timbre11);
    const QString path = DecodePath(write("factura-\xf1\xe9.xml", sample));
    QByteArray bytes;
    const InvoiceRead read = ReadInvoiceFile(path, PanelTexts::Skip, &bytes);
    ASSERT_EQ(read.outcome, InvoiceOutcome::Read) << read.message.toStdString();
    ASSERT_TRUE(read.invoice);
    EXPECT_EQ(InvoiceUuid(*read.invoice), u"UUID-1");
    EXPECT_EQ(bytes, sample);
}

TEST_F(InvoiceFileNames, AFilePastTheLimitIsToldByItsSizeUnread) {
    const QByteArray path = write("grande-\xf1.xml", "<x/>");
    // truncate grows the file to one byte past MaxInvoiceFileBytes without writing any data.
    // TooLarge, with a message naming that size, shows the size is told without the content being
    // read.
    ASSERT_EQ(::truncate(path.constData(), MaxInvoiceFileBytes + 1), 0);
    const InvoiceRead read = ReadInvoiceFile(DecodePath(path), PanelTexts::Skip);
    EXPECT_EQ(read.outcome, InvoiceOutcome::TooLarge);
    EXPECT_EQ(read.message, MsgDemasiadoGrande(MaxInvoiceFileBytes + 1));
}

} // namespace
} // namespace velkaro::cfdi
