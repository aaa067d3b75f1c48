#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QIODevice;

namespace velkaro::batch {

// One invoice of a batch, as the input sequence gives it.
struct Input {
    std::int64_t sequence = 0; // its place among the inputs handed out
    QString name;              // as the user names it: a path, or archive.zip:entry/name.xml
    QString path;              // the file on disk (for an archive's entry, the archive)
    bool inArchive = false;    // read from an archive: bytes holds the entry
    QByteArray bytes;
    // Where its outputs go under an output folder, without extension: the file's name
    // (factura.xml gives factura), after the subfolders of the folder or archive it came from.
    QString relative;
    QString failure; // why it cannot be read at all; empty when it can
};

// What the *.xml entries of one .zip archive may hold in all, uncompressed, as their sizes
// declare: some 200,000 invoices of 20 KB (a larger batch comes in several archives). It keeps
// a forged archive, a few megabytes that would inflate to terabytes, to seconds of inflating.
inline constexpr qint64 MaxArchiveBytes = 4LL * 1024 * 1024 * 1024;

// The inputs of a batch, one at a time and in a fixed order: each argument in turn, a folder's
// *.xml files sorted by name (with recursive, each subfolder's after the folder's own files, in
// name order), a .zip archive's *.xml entries in the archive's order, and for "-" the paths
// read from list, one per line, each expanded the same way. Only what is being read is held:
// the sequence takes the same memory for ten inputs or a million.
// Nothing that could be an input is left out unseen: what cannot be read is an input with its
// failure, so that it is counted and told. That is a folder that cannot be listed, a path past
// the system's limit (a list's line too), a file or an archive's entry whose outputs would
// take an earlier one's name, and an archive's entry whose path leaves the output folder, whose
// data are another entry's, whose data are not what the archive declares, or that comes after
// the archive's entries have passed MaxArchiveBytes.
class InputSequence {
public:
    InputSequence(const QStringList& arguments, bool recursive, QIODevice* list = nullptr);
    ~InputSequence();
    InputSequence(const InputSequence&) = delete;
    InputSequence& operator=(const InputSequence&) = delete;

    // Gives only the shard-th (from 1) of shards equal parts: the inputs whose place in the
    // whole sequence, counted from 0, leaves shard - 1 when divided by shards.
    void setShard(int shard, int shards);

    // How many inputs next will give, found by walking the folders and archives once more;
    // -1 when a list ("-") is among the arguments.
    std::int64_t count() const;

    // The next input; nothing when there are no more.
    std::optional<Input> next();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

// The file name without its last extension (factura.xml gives factura; a name that is all
// extension, such as .xml, stays whole).
QString Stem(const QString& fileName);

} // namespace velkaro::batch
