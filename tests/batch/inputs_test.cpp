// The inputs of a batch: which files, in which order, under which output names.
#include "batch/inputs.h"
#include "batchfiles.h"
#include "cfdi/invoicefile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velkaro;
using namespace velkaro::batch;
using velkaro::test::ReadAll;
using velkaro::test::WriteFile;
using velkaro::test::WriteZip;

namespace {

// What the sequence gave, as "name-under-the-root -> relative".
QStringList walk(InputSequence& sequence, const QString& root) {
    QStringList seen;
    while (std::optional<Input> input = sequence.next()) {
        QString name = input->name;
        if (name.startsWith(root + u'/'))
            name = name.mid(root.size() + 1);
        seen << name + QStringLiteral(" -> ") + input->relative +
                    (input->failure.isEmpty() ? QString() : QStringLiteral(" !"));
    }
    return seen;
}

// What the sequence gave, one row per input: its name (under the root), where its outputs go,
// its failure and its bytes.
struct Seen {
    QString name, relative, failure;
    QByteArray bytes;
};

std::vector<Seen> all(InputSequence& sequence, const QString& root) {
    std::vector<Seen> seen;
    while (std::optional<Input> input = sequence.next()) {
        QString name = input->name;
        if (name.startsWith(root + u'/'))
            name = name.mid(root.size() + 1);
        seen.push_back({name, input->relative, input->failure, input->bytes});
    }
    return seen;
}

QString readFailure(const char* reason) {
    return QStringLiteral("Error leyendo archivo: ") + QString::fromUtf8(reason);
}

// An archive written by libzip with its entries stored (method ZIP_CM_STORE) or deflated.
QByteArray zipBytes(const QString& path,
                    const std::vector<std::pair<QByteArray, QByteArray>>& entries,
                    zip_int32_t method) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return {};
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(zip, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << name.toStdString();
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return ReadAll(path);
}

quint32 get32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

// Where the central directory record of the entry name starts in an archive without comment.
qsizetype centralRecord(const QByteArray& zip, const QByteArray& name) {
    qsizetype at = get32(zip, zip.size() - 22 + 16);
    while (get32(zip, at) == 0x02014b50) {
        const quint16 nameLength = qFromLittleEndian<quint16>(zip.constData() + at + 28);
        if (zip.mid(at + 46, nameLength) == name)
            return at;
        at += 46 + nameLength + qFromLittleEndian<quint16>(zip.constData() + at + 30) +
              qFromLittleEndian<quint16>(zip.constData() + at + 32);
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return 0;
}

// The fields of a central directory record that an archive may lie about.
enum Field { Crc = 16, CompressedSize = 20, Size = 24, LocalHeader = 42 };

void patch(QByteArray& zip, const QByteArray& name, Field field, quint32 value) {
    put32(zip, centralRecord(zip, name) + field, value);
}
quint32 field(const QByteArray& zip, const QByteArray& name, Field field) {
    return get32(zip, centralRecord(zip, name) + field);
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= static_cast<uchar>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A Zip64 archive written byte by byte, its entries stored: every local header offset is in
// the entry's Zip64 field and the end of the archive has the Zip64 records. An entry with
// sharesWith set has no data of its own: its record points at that entry's local header.
struct RawEntry {
    QByteArray name, data;
    int sharesWith = -1;
};

QByteArray zip64Bytes(const std::vector<RawEntry>& entries) {
    const auto u16 = [](QByteArray& out, quint16 v) {
        out.append(2, 0);
        qToLittleEndian(v, out.data() + out.size() - 2);
    };
    const auto u32 = [](QByteArray& out, quint32 v) {
        out.append(4, 0);
        qToLittleEndian(v, out.data() + out.size() - 4);
    };
    const auto u64 = [](QByteArray& out, quint64 v) {
        out.append(8, 0);
        qToLittleEndian(v, out.data() + out.size() - 8);
    };
    QByteArray out;
    std::vector<quint64> offsets;
    for (const RawEntry& e : entries) {
        if (e.sharesWith >= 0) {
            offsets.push_back(offsets[static_cast<std::size_t>(e.sharesWith)]);
            continue;
        }
        offsets.push_back(static_cast<quint64>(out.size()));
        u32(out, 0x04034b50);
        u16(out, 45);     // version needed: Zip64
        u16(out, 0x0800); // UTF-8 names
        u16(out, 0);      // stored
        u32(out, 0);      // time and date
        u32(out, crc32(e.data));
        u32(out, static_cast<quint32>(e.data.size()));
        u32(out, static_cast<quint32>(e.data.size()));
        u16(out, static_cast<quint16>(e.name.size()));
        u16(out, 0);
        out += e.name + e.data;
    }
    const quint64 directory = static_cast<quint64>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        const QByteArray& data =
            e.sharesWith >= 0 ? entries[static_cast<std::size_t>(e.sharesWith)].data : e.data;
        u32(out, 0x02014b50);
        u16(out, 45);
        u16(out, 45);
        u16(out, 0x0800);
        u16(out, 0);
        u32(out, 0);
        u32(out, crc32(data));
        u32(out, static_cast<quint32>(data.size()));
        u32(out, static_cast<quint32>(data.size()));
        u16(out, static_cast<quint16>(e.name.size()));
        u16(out, 12); // the Zip64 field: the offset only
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, 0);
        u32(out, 0xFFFFFFFF);
        out += e.name;
        u16(out, 0x0001);
        u16(out, 8);
        u64(out, offsets[i]);
    }
    const quint64 end64 = static_cast<quint64>(out.size());
    u32(out, 0x06064b50);
    u64(out, 44);
    u16(out, 45);
    u16(out, 45);
    u32(out, 0);
    u32(out, 0);
    u64(out, entries.size());
    u64(out, entries.size());
    u64(out, end64 - directory);
    u64(out, directory);
    u32(out, 0x07064b50);
    u32(out, 0);
    u64(out, end64);
    u32(out, 1);
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, 0xFFFF);
    u16(out, 0xFFFF);
    u32(out, 0xFFFFFFFF);
    u32(out, 0xFFFFFFFF);
    u16(out, 0);
    return out;
}

class Inputs : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char* name : {"in/a.xml", "in/B.XML", "in/notes.txt", "in/.oculto.xml",
                                 "in/sub/c.xml", "in/sub/deep/d.xml", "in/zz/e.xml"})
            WriteFile(root + u'/' + QLatin1String(name), "<x/>");
        // A link back up: followed, it would never end.
        ASSERT_EQ(::symlink(QFile::encodeName(root + QStringLiteral("/in")).constData(),
                            QFile::encodeName(root + QStringLiteral("/in/sub/up")).constData()),
                  0);
        WriteZip(root + QStringLiteral("/lote.zip"), {{"x.xml", "<x>1</x>"},
                                                      {"dir/", ""},
                                                      {"dir/y.XML", "<y/>"},
                                                      {"../../fuera.xml", "<z/>"},
                                                      {"/abs/w.xml", "<w/>"},
                                                      {"leeme.txt", "no"}});
        WriteFile(root + QStringLiteral("/roto.zip"), "esto no es un zip");
    }

    QString path(const char* name) const { return root + u'/' + QLatin1String(name); }

    QTemporaryDir dir;
    QString root;
};

TEST_F(Inputs, ExpandsFilesFoldersAndArchivesInAFixedOrder) {
    struct Case {
        QStringList arguments;
        bool recursive;
        QStringList expected;
    } cases[] = {
        {{path("in/a.xml")}, false, {"in/a.xml -> a"}},
        // Sorted by name as bytes; other files and hidden ones are left out.
        {{path("in")}, false, {"in/B.XML -> B", "in/a.xml -> a"}},
        // Subfolders after the folder's own files, by name, their path kept; links not followed.
        {{path("in")},
         true,
         {"in/B.XML -> B", "in/a.xml -> a", "in/sub/c.xml -> sub/c",
          "in/sub/deep/d.xml -> sub/deep/d", "in/zz/e.xml -> zz/e"}},
        // Entries of an archive: only *.xml; a path out of the output folder is listed, failed.
        {{path("lote.zip")},
         false,
         {"lote.zip:x.xml -> x", "lote.zip:dir/y.XML -> dir/y", "lote.zip:../../fuera.xml ->  !",
          "lote.zip:/abs/w.xml ->  !"}},
        // An archive that cannot be read is one input that fails; a missing path is one too.
        {{path("roto.zip"), path("no-existe.xml")},
         false,
         {"roto.zip -> roto !", "no-existe.xml -> no-existe"}},
        // A name that is all extension keeps it.
        {{path("in/.oculto.xml")}, false, {"in/.oculto.xml -> .oculto"}},
    };
    for (const Case& c : cases) {
        InputSequence sequence(c.arguments, c.recursive);
        EXPECT_EQ(sequence.count(), c.expected.size()) << c.arguments.join(' ').toStdString();
        InputSequence again(c.arguments, c.recursive);
        EXPECT_EQ(walk(again, root), c.expected) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(Inputs, ArchiveEntriesAreReadInMemory) {
    InputSequence sequence({path("lote.zip")}, false);
    const std::optional<Input> first = sequence.next();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->inArchive);
    EXPECT_EQ(first->bytes, QByteArray("<x>1</x>"));
    EXPECT_EQ(first->path, path("lote.zip"));
}

TEST_F(Inputs, AnEntryPastTheSizeLimitIsNotRead) {
    const QByteArray big(cfdi::MaxInvoiceFileBytes + 1, ' ');
    WriteZip(path("grande.zip"), {{"grande.xml", big}, {"chica.xml", "<a/>"}});
    InputSequence sequence({path("grande.zip")}, false);
    const std::optional<Input> large = sequence.next();
    ASSERT_TRUE(large);
    EXPECT_TRUE(large->bytes.isEmpty());
    EXPECT_EQ(large->failure, cfdi::MsgDemasiadoGrande(big.size()));
    const std::optional<Input> small = sequence.next();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->bytes, QByteArray("<a/>"));
}

TEST_F(Inputs, AListNamesPathsOnePerLine) {
    QByteArray lines = (path("in/a.xml") + QStringLiteral("\n\n") + path("in/sub") +
                        QStringLiteral("\r\n") + path("lote.zip"))
                           .toUtf8();
    QBuffer list(&lines);
    list.open(QIODevice::ReadOnly);
    InputSequence sequence({path("in/zz/e.xml"), QStringLiteral("-")}, false, &list);
    EXPECT_EQ(sequence.count(), -1);
    const QStringList seen = walk(sequence, root);
    EXPECT_EQ(seen, (QStringList{"in/zz/e.xml -> e", "in/a.xml -> a", "in/sub/c.xml -> c",
                                 "lote.zip:x.xml -> x", "lote.zip:dir/y.XML -> dir/y",
                                 "lote.zip:../../fuera.xml ->  !", "lote.zip:/abs/w.xml ->  !"}));
}

TEST_F(Inputs, ShardsSplitTheSequenceIntoEqualDisjointParts) {
    const QStringList arguments{path("in"), path("lote.zip")};
    InputSequence whole(arguments, true);
    const QStringList all = walk(whole, root);
    ASSERT_EQ(all.size(), 9);
    for (const int shards : {1, 2, 3, 4, 9, 10}) {
        QStringList joined;
        for (int shard = 1; shard <= shards; ++shard) {
            InputSequence part(arguments, true);
            part.setShard(shard, shards);
            const std::int64_t counted = part.count();
            const QStringList seen = walk(part, root);
            EXPECT_EQ(counted, seen.size()) << shard << "/" << shards;
            // Equal parts: sizes differ by one at most, in order of the whole.
            EXPECT_LE(std::abs(seen.size() - all.size() / shards), 1) << shard << "/" << shards;
            for (qsizetype i = 0; i < seen.size(); ++i)
                EXPECT_EQ(seen[i], all[i * shards + shard - 1]);
            joined << seen;
        }
        joined.sort();
        QStringList expected = all;
        expected.sort();
        EXPECT_EQ(joined, expected) << shards << " shards";
    }
}

TEST_F(Inputs, AnArchiveEntryIsPlacedUnderTheOutputFolderOrFails) {
    const QString unsafe = readFailure("ruta insegura dentro del ZIP");
    const auto same = [](const char* relative, const char* first) {
        return readFailure("dos entradas del ZIP tienen el mismo nombre de salida: ") +
               QString::fromUtf8(relative) + QStringLiteral(" (ya es el de ") +
               QString::fromUtf8(first) + u')';
    };
    const struct Case {
        QByteArray entry;
        QString relative, failure;
    } cases[] = {
        {"../../x.xml", {}, unsafe},
        {"/abs/x.xml", {}, unsafe},
        {"a/../../x.xml", {}, unsafe},
        {"a/../b.xml", {}, unsafe},
        {"C:\\x.xml", {}, unsafe},
        {"C:/x.xml", {}, unsafe},
        {"c:x.xml", {}, unsafe},
        {"..\\..\\x.xml", {}, unsafe},
        {"a\\..\\..\\x.xml", {}, unsafe},
        {"\\\\servidor\\x.xml", {}, unsafe},
        // A refused entry takes no output name.
        {"x.xml", "x", {}},
        {"./ok.xml", "ok", {}},
        {"ok.xml", {}, same("ok", "./ok.xml")},
        {"a/./b.xml", "a/b", {}},
        {"a//c.xml", "a/c", {}},
        {"win\\dir\\d.xml", "win/dir/d", {}},
        {"win/dir/d.xml", {}, same("win/dir/d", "win\\dir\\d.xml")},
        {"A.xml", "A", {}},
        {"A.XML", {}, same("A", "A.xml")},
        {"a.xml", "a", {}},                   // another output: names differ in case
        {"..x.xml", "..x", {}},               // dots in a name, not a step
        {"2024:enero.xml", "2024:enero", {}}, // a colon after no drive letter
    };
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    for (const Case& c : cases)
        entries.emplace_back(c.entry, "<e>" + c.entry + "</e>");
    WriteZip(path("rutas.zip"), entries);
    InputSequence sequence({path("rutas.zip")}, false);
    EXPECT_EQ(sequence.count(), std::size(cases));
    const std::vector<Seen> seen = all(sequence, root);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(seen[i].name, QStringLiteral("rutas.zip:") + QString::fromUtf8(c.entry));
        EXPECT_EQ(seen[i].relative, c.relative);
        EXPECT_EQ(seen[i].failure, c.failure);
        EXPECT_EQ(seen[i].bytes, c.failure.isEmpty() ? entries[i].second : QByteArray());
    }
}

TEST_F(Inputs, AnArchiveEntryWhoseDataAreNotWhatItDeclaresFails) {
    const QByteArray content = "<a>" + QByteArray(5000, 'x') + "</a>";
    const QString crc =
        readFailure("la entrada del ZIP está dañada: su CRC no corresponde a su contenido");
    const QString size =
        readFailure("la entrada del ZIP está dañada: su tamaño no es el declarado");
    const qint64 max = cfdi::MaxInvoiceFileBytes;
    const struct Case {
        QByteArray entry;
        Field field;
        qint64 value; // -1: the CRC changed by one bit
        QString failure;
    } cases[] = {
        {"crc.xml", Crc, -1, crc},
        {"declara-16mb.xml", Size, max, size},
        {"declara-100.xml", Size, 100, size},
        {"declara-0.xml", Size, 0, size},
        {"declara-mas.xml", Size, max + 1, cfdi::MsgDemasiadoGrande(max + 1)},
        // Fewer compressed bytes than the data hold: the data end early.
        {"corta.xml", CompressedSize, 20, QString()},
    };
    for (const zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
        SCOPED_TRACE(method == ZIP_CM_STORE ? "stored" : "deflated");
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        for (const Case& c : cases)
            entries.emplace_back(c.entry, content);
        entries.emplace_back("bien.xml", content);
        QByteArray zip = zipBytes(path("danada.zip"), entries, method);
        for (const Case& c : cases)
            patch(zip, c.entry, c.field,
                  c.value < 0 ? field(zip, c.entry, c.field) ^ 1 : quint32(c.value));
        WriteFile(path("danada.zip"), zip);
        InputSequence sequence({path("danada.zip")}, false);
        const std::vector<Seen> seen = all(sequence, root);
        ASSERT_EQ(seen.size(), std::size(cases) + 1);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].entry.toStdString());
            if (cases[i].failure.isEmpty())
                EXPECT_TRUE(
                    seen[i].failure.startsWith(readFailure("la entrada del ZIP está dañada: ")))
                    << seen[i].failure.toStdString();
            else
                EXPECT_EQ(seen[i].failure, cases[i].failure);
            EXPECT_TRUE(seen[i].bytes.isEmpty());
        }
        // The entries after a damaged one are read as always.
        EXPECT_EQ(seen.back().failure, QString());
        EXPECT_EQ(seen.back().bytes, content);
    }
}

TEST_F(Inputs, AnArchiveEntryThatSharesItsDataWithAnotherFails) {
    const QString shared =
        readFailure("la entrada del ZIP comparte sus datos con otra: el ZIP está manipulado");
    const QByteArray content = "<a>" + QByteArray(1000, 'x') + "</a>";
    QByteArray zip = zipBytes(path("compartida.zip"),
                              {{"a.xml", content},
                               {"mismo.xml", "<b/>"},
                               {"dentro.xml", "<c/>"},
                               {"leeme.txt", "hola"},
                               {"de-otra-clase.xml", "<d/>"},
                               {"e.xml", "<e/>"}},
                              ZIP_CM_STORE);
    const quint32 a = field(zip, "a.xml", LocalHeader);
    patch(zip, "mismo.xml", LocalHeader, a);       // the same local entry
    patch(zip, "dentro.xml", LocalHeader, a + 60); // a header inside another's data
    patch(zip, "de-otra-clase.xml", LocalHeader, field(zip, "leeme.txt", LocalHeader));
    WriteFile(path("compartida.zip"), zip);

    // Many records, one local entry: the data is read once, for the first.
    std::vector<std::pair<QByteArray, QByteArray>> many;
    for (int i = 0; i < 200; ++i)
        many.emplace_back(QByteArray::number(i) + ".xml", "<f/>");
    QByteArray bomb = zipBytes(path("muchas.zip"), many, ZIP_CM_DEFLATE);
    for (int i = 1; i < 200; ++i)
        patch(bomb, many[std::size_t(i)].first, LocalHeader, field(bomb, "0.xml", LocalHeader));
    WriteFile(path("muchas.zip"), bomb);

    // Two end records that lead to two central directories (here the second starts at the
    // first's second record): which one a reader takes is not known, so neither is taken.
    QByteArray twoEnds =
        zipBytes(path("dos-finales.zip"), {{"x.xml", "<x/>"}, {"y.xml", "<y/>"}}, ZIP_CM_STORE);
    QByteArray secondEnd = twoEnds.right(22);
    put32(secondEnd, 16, quint32(centralRecord(twoEnds, "y.xml")));
    qToLittleEndian(quint16(22), twoEnds.data() + twoEnds.size() - 2); // the comment's length
    WriteFile(path("dos-finales.zip"), twoEnds + secondEnd);

    // The same through Zip64 records, where each offset is in the entry's Zip64 field.
    WriteFile(path("zip64.zip"),
              zip64Bytes({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}, {"c.xml", {}, 0}}));

    const struct Case {
        const char* archive;
        std::vector<std::pair<QString, QByteArray>> expected; // failure, or bytes
    } cases[] = {
        {"compartida.zip", {{{}, content}, {shared, {}}, {shared, {}}, {shared, {}}, {{}, "<e/>"}}},
        {"zip64.zip", {{{}, "<a/>"}, {{}, "<b/>"}, {shared, {}}}},
        {"dos-finales.zip",
         {{readFailure("no es un archivo ZIP que se pueda leer (su directorio central está "
                       "dañado o es ambiguo)"),
           {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        InputSequence sequence({path(c.archive)}, false);
        const std::vector<Seen> seen = all(sequence, root);
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].failure, c.expected[i].first) << seen[i].name.toStdString();
            EXPECT_EQ(seen[i].bytes, c.expected[i].second) << seen[i].name.toStdString();
        }
    }
    InputSequence sequence({path("muchas.zip")}, false);
    const std::vector<Seen> seen = all(sequence, root);
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen[0].bytes, QByteArray("<f/>"));
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].failure, shared) << i;
}

TEST_F(Inputs, AnArchiveIsReadNoFurtherThanItsLimit) {
    // Entries that declare the most an invoice may hold: the archive's limit takes this many.
    const qint64 max = cfdi::MaxInvoiceFileBytes;
    const int fit = int(MaxArchiveBytes / max);
    std::vector<std::pair<QByteArray, QByteArray>> entries{{"enorme.xml", "<a/>"}};
    for (int i = 0; i < fit + 2; ++i)
        entries.emplace_back(QByteArray::number(i) + ".xml", "<a/>");
    QByteArray zip = zipBytes(path("limite.zip"), entries, ZIP_CM_STORE);
    // One that is never read counts for nothing.
    patch(zip, "enorme.xml", Size, quint32(max + 1));
    for (int i = 0; i < fit + 2; ++i)
        patch(zip, QByteArray::number(i) + ".xml", Size, quint32(max));
    WriteFile(path("limite.zip"), zip);

    const QString past = readFailure("el ZIP pasa de 4 GiB sin comprimir, el límite de un ZIP: "
                                     "esta entrada y las siguientes no se leen");
    InputSequence sequence({path("limite.zip")}, false);
    const std::vector<Seen> seen = all(sequence, root);
    ASSERT_EQ(seen.size(), entries.size());
    EXPECT_EQ(seen[0].failure, cfdi::MsgDemasiadoGrande(max + 1));
    for (int i = 1; i <= fit; ++i)
        ASSERT_EQ(seen[std::size_t(i)].failure,
                  readFailure("la entrada del ZIP está dañada: su tamaño no es el declarado"))
            << i;
    EXPECT_EQ(seen[std::size_t(fit + 1)].failure, past);
    EXPECT_EQ(seen[std::size_t(fit + 2)].failure, past);
    // A shard that reads none of the earlier entries stops at the same place.
    InputSequence part({path("limite.zip")}, false);
    part.setShard(2, 2);
    const std::vector<Seen> odd = all(part, root);
    ASSERT_EQ(odd.size(), seen.size() / 2);
    for (std::size_t i = 0; i < odd.size(); ++i)
        EXPECT_EQ(odd[i].failure, seen[i * 2 + 1].failure) << i;
}

TEST_F(Inputs, AListLineOrArgumentThatNoPathCanBeFails) {
    const qsizetype longest = PATH_MAX - 1;
    const QByteArray fits = '/' + QByteArray(longest - 1, 'a');
    const QByteArray tooLong = '/' + QByteArray(longest, 'b');
    const QByteArray fitsWithCr = '/' + QByteArray(longest - 1, 'c');
    const QByteArray huge(10 * 1024 * 1024, 'd');
    const auto line = [](int number, const char* what) {
        return readFailure("la línea ") + QString::number(number) +
               QStringLiteral(" de la lista ") + QString::fromUtf8(what);
    };
    const QString pastLimit =
        QStringLiteral("es más larga que el límite de una ruta (%1 bytes)").arg(longest);
    QByteArray lines = QFile::encodeName(path("in/a.xml")) + '\n' + fits + '\n' + tooLong + '\n' +
                       fitsWithCr + "\r\n" + huge + "\r\n" + "a\0b.xml\n"_qba +
                       QFile::encodeName(path("in/B.XML"));
    QBuffer list(&lines);
    list.open(QIODevice::ReadOnly);
    const QString argument = u'/' + QString(longest, u'e');
    InputSequence sequence({argument, QStringLiteral("-")}, false, &list);
    const std::vector<Seen> seen = all(sequence, root);
    const std::pair<QString, QString> expected[] = {
        {argument, readFailure("su ruta es más larga que el límite del sistema (") +
                       QString::number(longest) + QStringLiteral(" bytes)")},
        {"in/a.xml", {}},
        {QString::fromLatin1(fits), {}},
        {QString::fromLatin1(tooLong.left(100)) + u'…', line(3, pastLimit.toUtf8())},
        {QString::fromLatin1(fitsWithCr), {}},
        {QString::fromLatin1(huge.left(100)) + u'…', line(5, pastLimit.toUtf8())},
        {QStringLiteral("a\\0b.xml"), line(6, "tiene un byte nulo, que ninguna ruta puede tener")},
        {"in/B.XML", {}},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].first) << i;
        EXPECT_EQ(seen[i].failure, expected[i].second) << i;
    }
}

// Removes the folder or file name of the folder open as parent, however deep it goes.
void removeTree(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    for (const QByteArray& n : names)
        removeTree(fd, n.constData());
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

TEST_F(Inputs, AFolderThatCannotBeListedIsAnInputThatFails) {
    const qsizetype longest = PATH_MAX - 1;
    WriteFile(path("carpeta/a.XML"), "<a/>");
    WriteFile(path("carpeta/a.xml"), "<a/>");
    WriteFile(path("carpeta/cerrada/x.xml"), "<x/>");
    WriteFile(path("carpeta/hondo/f.xml"), "<f/>");
    ASSERT_EQ(::symlink("no-existe.xml", QFile::encodeName(path("carpeta/roto.xml"))), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("carpeta/tubo.xml")), 0600), 0);
    // What the temporary folder's removal cannot undo: a tree past the limit of a path, and a
    // folder it may not list.
    struct Cleanup {
        QByteArray folder;
        ~Cleanup() {
            ::chmod(folder + "/cerrada", 0755);
            const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
            removeTree(fd, "hondo");
            ::close(fd);
        }
    } cleanup{QFile::encodeName(path("carpeta"))};
    // Without the permission to list it (which root always has).
    const bool superuser = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(path("carpeta/cerrada")), 0), 0);

    // Folders inside each other past the system's limit of a path: in the last one within the
    // limit, a file whose path passes it; below, a folder that does.
    const QByteArray level(250, 'd');
    QByteArray deep = QFile::encodeName(path("carpeta/hondo"));
    int fd = ::open(deep.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    QByteArray longFile;
    for (;;) {
        ASSERT_EQ(::mkdirat(fd, level.constData(), 0755), 0);
        const int inner = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(inner, 0);
        ::close(fd);
        fd = inner;
        deep += '/' + level;
        if (deep.size() > longest) {
            ::close(::openat(fd, "g.xml", O_CREAT | O_WRONLY, 0644));
            break;
        }
        if (deep.size() + 1 + level.size() > longest) {
            longFile = QByteArray(std::max<qsizetype>(1, longest - deep.size()), 'f') + ".xml";
            ::close(::openat(fd, longFile.constData(), O_CREAT | O_WRONLY, 0644));
        }
    }
    ::close(fd);
    const QString deepest = QFile::decodeName(deep);
    const QString withLongFile = deepest.left(deepest.lastIndexOf(u'/'));

    InputSequence sequence({path("carpeta")}, true);
    const std::int64_t counted = sequence.count();
    const std::vector<Seen> seen = all(sequence, root);

    const QString tooLong = QStringLiteral("su ruta es más larga que el límite del sistema (%1 "
                                           "bytes)")
                                .arg(longest);
    const std::pair<QString, QString> expected[] = {
        {"carpeta/a.XML", {}},
        {"carpeta/a.xml",
         readFailure("dos archivos de la carpeta tienen el mismo nombre de salida: a (ya es el "
                     "de a.XML)")},
        // Listed, and their read says what they are.
        {"carpeta/roto.xml", {}},
        {"carpeta/tubo.xml", {}},
        superuser ? std::pair<QString, QString>{"carpeta/cerrada/x.xml", {}}
                  : std::pair<QString, QString>{"carpeta/cerrada",
                                                "No se puede leer la carpeta: permiso denegado"},
        {"carpeta/hondo/f.xml", {}},
        {withLongFile.mid(root.size() + 1) + u'/' + QFile::decodeName(longFile),
         readFailure("") + tooLong},
        {deepest.mid(root.size() + 1), QStringLiteral("No se puede leer la carpeta: ") + tooLong},
    };
    EXPECT_EQ(counted, std::int64_t(seen.size()));
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].first) << i;
        EXPECT_EQ(seen[i].failure, expected[i].second) << i;
    }
}

TEST(Stem, DropsTheLastExtensionOnly) {
    EXPECT_EQ(Stem(QStringLiteral("factura.xml")), QStringLiteral("factura"));
    EXPECT_EQ(Stem(QStringLiteral("a.b.XML")), QStringLiteral("a.b"));
    EXPECT_EQ(Stem(QStringLiteral("sin-extension")), QStringLiteral("sin-extension"));
    EXPECT_EQ(Stem(QStringLiteral(".xml")), QStringLiteral(".xml"));
}

} // namespace
