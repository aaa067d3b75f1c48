/*
 * Tests the layout key table and the loader that fills a Formato from a scrambled layout file.
 * Each table entry names a Formato member through a pointer-to-member, together with its type
 * (Single, Int16 or Text). LoadFormato checks the two signature lines and then assigns key=value
 * entries in order. It stops on the first failure and returns a status and a line number, which
 * FormatoFailureText turns into the message the user sees. The LayoutFile fixture writes files
 * through ScrambleLine, and the last test checks the shipped layout.
 */
#include "common/testfiles.h"
#include "format/formato.h"
#include "format/loadformato.h"
#include "format/scramble.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>
#include <set>

using namespace velkaro;

namespace {

TEST(Formato, EveryKeyOnceWithItsType) {
    const auto keys = FormatoKeys();
    // There are 296 keys and 293 of them are Single, which leaves exactly three: the two Int16
    // keys and the one Text key checked below.
    EXPECT_EQ(keys.size(), 296u);
    std::set<QString> names;
    // Each key fills a member of its own: write a different value through every key, then
    // read every one back.
    Formato f;
    // The values 1, 2, 3 and so on are written through each Single pointer and read back in the
    // same order. If two keys shared a member, the earlier key would read the later value. Floats
    // hold these small integers exactly.
    float next = 1;
    int singles = 0;
    for (const FormatoKeyInfo& k : keys) {
        // Names must be unique, and the lookup must return the table entry itself, compared by
        // address. Lookup is case-sensitive, so facnumx finds nothing.
        EXPECT_TRUE(names.insert(k.name).second) << k.name.toStdString();
        EXPECT_EQ(FindFormatoKey(k.name), &k);
        if (k.type == FormatoKeyType::Single) {
            f.*k.single = next++;
            ++singles;
        }
    }
    next = 1;
    for (const FormatoKeyInfo& k : keys)
        if (k.type == FormatoKeyType::Single) {
            EXPECT_EQ(f.*k.single, next++) << k.name.toStdString();
        }
    EXPECT_EQ(singles, 293);
    EXPECT_EQ(FindFormatoKey(QStringLiteral("FolioFiscalAlign"))->type, FormatoKeyType::Int16);
    EXPECT_EQ(FindFormatoKey(QStringLiteral("MaxProd"))->type, FormatoKeyType::Int16);
    EXPECT_EQ(FindFormatoKey(QStringLiteral("PrnBackImage"))->type, FormatoKeyType::Text);
    EXPECT_EQ(FindFormatoKey(QStringLiteral("SelloSatAlign"))->type, FormatoKeyType::Single);
    EXPECT_NE(FindFormatoKey(QString::fromUtf8("AñoY")), nullptr);
    EXPECT_EQ(FindFormatoKey(QStringLiteral("facnumx")), nullptr);
    EXPECT_EQ(FindFormatoKey(QStringLiteral("FolioFiscalRLimit"))->single,
              &Formato::FolioFiscalRLimit);
}

// A layout file in a temporary program folder, written from plain lines.
class LayoutFile : public testing::Test {
protected:
    // Scrambles each plain line with E, keeps it as Latin-1 bytes and joins the lines with CRLF.
    // Passing false for lastLineBreak leaves the final line unterminated.
    void write(const QStringList& plain, bool lastLineBreak = true) {
        QByteArray bytes;
        for (qsizetype i = 0; i < plain.size(); ++i) {
            bytes += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, plain[i]).toLatin1();
            if (i + 1 < plain.size() || lastLineBreak)
                bytes += "\r\n";
        }
        files.write(FormatoFileName, bytes);
    }
    // Prepends the two signature lines that the loader requires before any entry.
    void writeEntries(const QStringList& entries, bool lastLineBreak = true) {
        write(QStringList{QStringLiteral("Velkaro"), QStringLiteral("frmFactura")} + entries,
              lastLineBreak);
    }
    FormatoResult load() { return LoadFormato(files.dir(), formato, tag); }

    TempFiles files;
    Formato formato;
    // Starts non-empty so a test can tell whether PrnBackImage replaced it.
    QString tag = QStringLiteral("anterior.png");
};

TEST_F(LayoutFile, EntriesAreReadByTheirRules) {
    writeEntries({QStringLiteral("  FacNumX  =  1440.5  "), QStringLiteral("FacNumY=100"),
                  QString(), QStringLiteral("PrnBackImage=fondo=azul.png"),
                  QStringLiteral("facnumsize=99"), QStringLiteral("NoEsClave=abc"),
                  QStringLiteral("SerieX=1"), QStringLiteral("SerieX=2"), QStringLiteral("DiaY="),
                  QString::fromUtf8("AñoSize=7"), QStringLiteral("MaxProd=12.5"),
                  QStringLiteral("FolioFiscalAlign=1.5"), QStringLiteral("EmiRFCX=-3e2")},
                 false);
    formato.DiaY = 5;
    formato.MesX = 7; // not named: keeps its value
    // Names and values are trimmed, and a truly empty line is skipped. The value is everything
    // after the first '='. Names that are unknown or differ in case are ignored. A repeated key
    // keeps its last value, and an empty value assigns zero.
    const FormatoResult r = load();
    EXPECT_EQ(r.status, FormatoStatus::Loaded);
    EXPECT_EQ(formato.FacNumX, 1440.5f);
    EXPECT_EQ(formato.FacNumY, 100.0f);
    EXPECT_EQ(tag, u"fondo=azul.png");
    EXPECT_EQ(formato.FacNumSize, 0.0f);
    EXPECT_EQ(formato.SerieX, 2.0f);
    EXPECT_EQ(formato.DiaY, 0.0f);
    EXPECT_EQ(formato.MesX, 7.0f);
    EXPECT_EQ(formato.AñoSize, 7.0f);
    // Int16 values round halves to even, so 12.5 gives 12 and 1.5 gives 2. Exponents are accepted,
    // so -3e2 is -300.
    EXPECT_EQ(formato.MaxProd, 12);
    EXPECT_EQ(formato.FolioFiscalAlign, 2);
    EXPECT_EQ(formato.EmiRFCX, -300.0f); // the last line, without a line break, counts
}

TEST_F(LayoutFile, HalvesRoundToEvenAndEmptyValueIsZero) {
    writeEntries({QStringLiteral("MaxProd=13.5"), QStringLiteral("PrnBackImage=")});
    load();
    EXPECT_EQ(formato.MaxProd, 14);
    // An empty value also counts as zero for the Text key, so the tag becomes the text 0.
    EXPECT_EQ(tag, u"0");
}

TEST_F(LayoutFile, NumbersUseTheDecimalPointWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    writeEntries({QStringLiteral("FacNumX=2.5"), QStringLiteral("FacNumY=2,5")});
    const FormatoResult r = load();
    QLocale::setDefault(before);
    EXPECT_EQ(formato.FacNumX, 2.5f);
    // A Spanish default locale uses a comma as its decimal separator, yet 2,5 is refused. This
    // shows that parsing ignores the locale.
    EXPECT_EQ(r.status, FormatoStatus::NotANumber);
}

TEST_F(LayoutFile, WrongSignatureIsRefusedWholeAndAssignsNothing) {
    int line = 0;
    for (const QStringList& headers :
         {QStringList{QStringLiteral("velkaro"), QStringLiteral("frmFactura")},
          QStringList{QStringLiteral("Velkaro"), QStringLiteral("frmRecibo")}}) {
        write(headers + QStringList{QStringLiteral("FacNumX=9")});
        const FormatoResult r = load();
        EXPECT_EQ(r.status, FormatoStatus::BadSignature);
        EXPECT_EQ(r.line, ++line);
        EXPECT_EQ(FormatoFailureText(QStringLiteral("/f.vkp"), r),
                  QStringLiteral("No se pudo leer el formato /f.vkp: no es un archivo de formato "
                                 "(la línea %1 no es su firma).")
                      .arg(line));
        // A bad signature stops the load before any entry, so FacNumX keeps its zero.
        EXPECT_EQ(formato.FacNumX, 0.0f);
    }
}

TEST_F(LayoutFile, FailuresStopTheLoadAndKeepWhatWasAssigned) {
    const struct {
        const char* name;
        QStringList entries;
        FormatoStatus status;
        int line;
        const char* reason; // what the user is told
    } cases[] = {
        {"headers_only", {}, FormatoStatus::UnexpectedEnd, 3, "termina antes de la línea 3"},
        {"entry_without_equals",
         {"FacNumX=10", "FacNumY 20", "SerieX=3"},
         FormatoStatus::MissingEquals,
         4,
         "la línea 4 no es válida"},
        {"blank_entry_without_equals",
         {"FacNumX=10", "   "},
         FormatoStatus::MissingEquals,
         4,
         "la línea 4 no es válida"},
        {"not_a_number",
         {"FacNumX=10", "FacNumY=veinte", "SerieX=3"},
         FormatoStatus::NotANumber,
         4,
         "la línea 4 no tiene un número válido"},
        {"integer_out_of_range",
         {"FacNumX=10", "MaxProd=32767.5"},
         FormatoStatus::OutOfRange,
         4,
         "la línea 4 tiene un número fuera de rango"},
        {"integer_not_a_number",
         {"FacNumX=10", "MaxProd=diez"},
         FormatoStatus::NotANumber,
         4,
         "la línea 4 no tiene un número válido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh Formato with SerieX set to 77 as a sentinel. Where a
        // SerieX entry exists it comes after the failing line, so 77 surviving shows that nothing
        // after the failure is assigned.
        formato = Formato();
        formato.SerieX = 77;
        writeEntries(c.entries);
        // A line of spaces with no '=' is an error, unlike the truly empty line that is skipped
        // when loading succeeds.
        const FormatoResult r = load();
        // MaxProd=32767.5 rounds half to even to 32768, one past the Int16 maximum, which gives
        // OutOfRange.
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(formato.FacNumX, c.entries.isEmpty() ? 0.0f : 10.0f);
        EXPECT_EQ(formato.SerieX, 77.0f);
        const QString path = FormatoPath(files.dir());
        EXPECT_EQ(FormatoFailureText(path, r), QStringLiteral("No se pudo leer el formato %1: %2.")
                                                   .arg(path, QString::fromUtf8(c.reason)));
    }
}

TEST_F(LayoutFile, MissingOrEmptyFile) {
    const QString path = FormatoPath(files.dir());
    EXPECT_EQ(path, files.path(FormatoFileName));
    // Each load() call rereads the folder, so status and message follow the file as it changes:
    // missing, then replaced by a folder, then empty, then valid.
    EXPECT_EQ(load().status, FormatoStatus::CannotOpen);
    EXPECT_EQ(FormatoFailureText(path, load()),
              QStringLiteral("No se pudo leer el formato %1: no existe.").arg(path));
    ASSERT_TRUE(QDir(files.dir()).mkdir(FormatoFileName));
    EXPECT_EQ(FormatoFailureText(path, load()),
              QStringLiteral("No se pudo leer el formato %1: es una carpeta.").arg(path));
    ASSERT_TRUE(QDir(files.dir()).rmdir(FormatoFileName));
    files.write(FormatoFileName, "");
    EXPECT_EQ(load().status, FormatoStatus::UnexpectedEnd);
    writeEntries({QStringLiteral("FacNumX=1")});
    EXPECT_EQ(FormatoFailureText(path, load()), QString()); // read to the end: nothing to say
}

} // namespace

namespace {

// The shipped layout is the scrambled form of its plain text, and every entry is a key.
TEST(DefaultLayout, MatchesItsPlainTextAndLoads) {
    QFile vkp(QStringLiteral(VELKARO_ASSETS_DIR "/VelkaroXML.vkp"));
    QFile plain(QStringLiteral(VELKARO_ASSETS_DIR "/VelkaroXML.txt"));
    ASSERT_TRUE(vkp.open(QIODevice::ReadOnly));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QStringList stored = QString::fromLatin1(vkp.readAll()).split(QStringLiteral("\r\n"));
    const QStringList lines = QString::fromUtf8(plain.readAll()).split(u'\n');
    ASSERT_EQ(stored.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Applying D to each stored line must give back its plain line.
        EXPECT_EQ(ScrambleLine(QStringLiteral("D"), FormatoScrambleKey, stored[i]), lines[i]);
        // The first two lines are the signature. Every later non-empty line must name a table key
        // before its first '='.
        if (i >= 2 && !lines[i].isEmpty()) {
            EXPECT_NE(FindFormatoKey(lines[i].section(u'=', 0, 0)), nullptr)
                << lines[i].toStdString();
        }
    }
    Formato formato;
    QString tag;
    EXPECT_EQ(LoadFormato(QStringLiteral(VELKARO_ASSETS_DIR), formato, tag).status,
              FormatoStatus::Loaded);
    // The tag receives the shipped layout's PrnBackImage value, as in the fixture tests.
    EXPECT_EQ(tag, u"fondo-factura.svg");
    EXPECT_GT(formato.MaxProd, 0);
}

} // namespace
