// The inputs of a batch: which files, in which order, under which output names.
#include "batchfiles.h"
#include "inputs.h"
#include "invoicefile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velkaro;
using namespace velkaro::batch;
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
        // Entries of an archive: only *.xml, never a path out of the output folder.
        {{path("lote.zip")},
         false,
         {"lote.zip:x.xml -> x", "lote.zip:dir/y.XML -> dir/y", "lote.zip:../../fuera.xml -> fuera",
          "lote.zip:/abs/w.xml -> abs/w"}},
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
    EXPECT_EQ(seen,
              (QStringList{"in/zz/e.xml -> e", "in/a.xml -> a", "in/sub/c.xml -> c",
                           "lote.zip:x.xml -> x", "lote.zip:dir/y.XML -> dir/y",
                           "lote.zip:../../fuera.xml -> fuera", "lote.zip:/abs/w.xml -> abs/w"}));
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

TEST(Stem, DropsTheLastExtensionOnly) {
    EXPECT_EQ(Stem(QStringLiteral("factura.xml")), QStringLiteral("factura"));
    EXPECT_EQ(Stem(QStringLiteral("a.b.XML")), QStringLiteral("a.b"));
    EXPECT_EQ(Stem(QStringLiteral("sin-extension")), QStringLiteral("sin-extension"));
    EXPECT_EQ(Stem(QStringLiteral(".xml")), QStringLiteral(".xml"));
}

} // namespace
