#include "inputs.h"

#include "invoicefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace velkaro::batch {

namespace {

bool hasSuffix(const QString& name, QLatin1StringView suffix) {
    return name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size();
}

// Where to start: a source of inputs for one argument or listed path.
class Source {
public:
    virtual ~Source() = default;
    // The next input; read: its bytes are wanted (an archive's entry is read into memory).
    virtual std::optional<Input> next(bool read) = 0;
};

// One file (or a path that is none: its read says why).
class FileSource : public Source {
public:
    explicit FileSource(const QString& path) : m_path(path) {}
    std::optional<Input> next(bool) override {
        if (m_done)
            return std::nullopt;
        m_done = true;
        Input input;
        input.name = m_path;
        input.path = m_path;
        input.relative = Stem(QFileInfo(m_path).fileName());
        return input;
    }

private:
    QString m_path;
    bool m_done = false;
};

// A folder's *.xml files, sorted by name; with recursive, its subfolders' after them. Links to
// files are followed, links to folders are not (a link back up would never end), hidden files
// are left out.
class FolderSource : public Source {
public:
    FolderSource(const QString& root, bool recursive) : m_recursive(recursive) {
        push(root, QString());
    }

    std::optional<Input> next(bool) override {
        while (!m_frames.empty()) {
            Frame& frame = m_frames.back();
            if (frame.file < frame.files.size()) {
                const QString& name = frame.files[frame.file++];
                Input input;
                input.path = frame.path + u'/' + name;
                input.name = input.path;
                input.relative = frame.relative + Stem(name);
                return input;
            }
            if (frame.folder < frame.folders.size()) {
                const QString name = frame.folders[frame.folder++];
                push(frame.path + u'/' + name, frame.relative + name + u'/');
                continue;
            }
            m_frames.pop_back();
        }
        return std::nullopt;
    }

private:
    // A folder being walked: its names only (a folder of 100,000 invoices costs a few
    // megabytes), files first, then subfolders.
    struct Frame {
        QString path, relative;
        QStringList files, folders;
        qsizetype file = 0, folder = 0;
    };

    void push(const QString& path, const QString& relative) {
        Frame frame;
        frame.path = path;
        frame.relative = relative;
        // The folder's names straight from the system, without the file details a listing
        // through QDir keeps for every entry: a folder of many invoices costs little more
        // than its names.
        DIR* dir = ::opendir(QFile::encodeName(path).constData());
        while (dir) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            if (entry->d_name[0] == '.') // hidden, and "." and ".."
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            const bool xml = hasSuffix(name, QLatin1StringView(".xml"));
            if (!xml && !m_recursive)
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN || (type == DT_LNK && xml)) {
                // Where the system does not say, or for a link to a file, the file itself.
                struct stat st {};
                const QByteArray full = QFile::encodeName(path + u'/' + name);
                if (::lstat(full.constData(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
                if (type == DT_LNK && ::stat(full.constData(), &st) == 0 && S_ISREG(st.st_mode))
                    type = DT_REG;
            }
            if (type == DT_DIR && m_recursive)
                frame.folders << name;
            else if (type == DT_REG && xml)
                frame.files << name;
        }
        if (dir)
            ::closedir(dir);
        std::sort(frame.files.begin(), frame.files.end());
        std::sort(frame.folders.begin(), frame.folders.end());
        m_frames.push_back(std::move(frame));
    }

    bool m_recursive;
    std::vector<Frame> m_frames;
};

// The entry's path inside its archive, made safe to place under an output folder: no
// absolute path, no "." or ".." steps.
QString safeEntryPath(const QString& entry) {
    QStringList parts;
    for (const QString& part : entry.split(u'/', Qt::SkipEmptyParts))
        if (part != u"." && part != u"..")
            parts << part;
    return parts.join(u'/');
}

// A .zip archive's *.xml entries in the archive's order, each read into memory when its turn
// comes (nothing is extracted to disk). An entry past the size limit of an invoice is not read.
class ArchiveSource : public Source {
public:
    explicit ArchiveSource(const QString& path) : m_path(path) {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip) {
            zip_error_t z;
            zip_error_init_with_code(&z, error);
            m_openFailure = QStringLiteral("Error leyendo archivo: no es un archivo ZIP que se "
                                           "pueda leer (%1)")
                                .arg(QString::fromLocal8Bit(zip_error_strerror(&z)));
            zip_error_fini(&z);
            return;
        }
        m_count = zip_get_num_entries(m_zip, 0);
    }
    ~ArchiveSource() override {
        if (m_zip)
            zip_discard(m_zip);
    }

    std::optional<Input> next(bool wanted) override {
        if (!m_zip) {
            if (m_openReported)
                return std::nullopt;
            m_openReported = true;
            Input input;
            input.name = input.path = m_path;
            input.relative = Stem(QFileInfo(m_path).fileName());
            input.failure = m_openFailure;
            return input;
        }
        while (m_index < m_count) {
            const zip_uint64_t index = static_cast<zip_uint64_t>(m_index++);
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                continue;
            const QString entry = QString::fromUtf8(st.name);
            if (entry.endsWith(u'/') || !hasSuffix(entry, QLatin1StringView(".xml")))
                continue;
            Input input;
            input.path = m_path;
            input.inArchive = true;
            input.name = m_path + u':' + entry;
            const QString safe = safeEntryPath(entry);
            const qsizetype slash = safe.lastIndexOf(u'/');
            input.relative = safe.left(slash + 1) + Stem(safe.mid(slash + 1));
            if (wanted)
                read(index, st, input);
            return input;
        }
        return std::nullopt;
    }

private:
    void read(zip_uint64_t index, const zip_stat_t& st, Input& input) {
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(cfdi::MaxInvoiceFileBytes)) {
            input.failure = cfdi::MsgDemasiadoGrande(static_cast<qint64>(st.size));
            return;
        }
        zip_file_t* file = zip_fopen_index(m_zip, index, 0);
        if (!file) {
            input.failure = QStringLiteral("Error leyendo archivo: %1")
                                .arg(QString::fromLocal8Bit(zip_strerror(m_zip)));
            return;
        }
        // The size the archive declares bounds what is read: a forged size reads short and
        // fails the parse, it never reads more.
        const qsizetype size = static_cast<qsizetype>(st.size);
        input.bytes = QByteArray(size, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < size) {
            const zip_int64_t n =
                zip_fread(file, input.bytes.data() + got, static_cast<zip_uint64_t>(size - got));
            if (n <= 0)
                break;
            got += static_cast<qsizetype>(n);
        }
        if (got != size) {
            input.failure = QStringLiteral("Error leyendo archivo: %1")
                                .arg(QString::fromLocal8Bit(zip_file_strerror(file)));
            input.bytes = QByteArray();
        }
        zip_fclose(file);
    }

    QString m_path;
    zip_t* m_zip = nullptr;
    QString m_openFailure;
    bool m_openReported = false;
    zip_int64_t m_count = 0;
    zip_int64_t m_index = 0;
};

} // namespace

QString Stem(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

class InputSequence::Impl {
public:
    Impl(const QStringList& arguments, bool recursive, QIODevice* list)
        : arguments(arguments), recursive(recursive), list(list) {}

    // The next input of the whole sequence, whatever its shard; read: its bytes are wanted.
    std::optional<Input> nextOfAll(bool read) {
        for (;;) {
            if (source) {
                if (std::optional<Input> input = source->next(read))
                    return input;
                source.reset();
            }
            QString path;
            if (inList) {
                // Blocks until the writer of the list gives a line or ends it; nothing at all
                // is the end (an empty line still holds its line feed).
                QByteArray line = list ? list->readLine() : QByteArray();
                if (line.isEmpty()) {
                    inList = false;
                    continue;
                }
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                if (line.isEmpty())
                    continue;
                path = QFile::decodeName(line);
            } else {
                if (argument >= arguments.size())
                    return std::nullopt;
                path = arguments[argument++];
                if (path == u"-") {
                    inList = true;
                    continue;
                }
            }
            source = open(path);
        }
    }

    std::unique_ptr<Source> open(const QString& path) const {
        const QFileInfo info(path);
        if (info.isDir())
            return std::make_unique<FolderSource>(path, recursive);
        if (info.isFile() && hasSuffix(info.fileName(), QLatin1StringView(".zip")))
            return std::make_unique<ArchiveSource>(path);
        return std::make_unique<FileSource>(path);
    }

    QStringList arguments;
    bool recursive;
    QIODevice* list;
    qsizetype argument = 0;
    bool inList = false;
    std::unique_ptr<Source> source;
    std::int64_t place = 0; // of the next input in the whole sequence
    int shard = 1, shards = 1;
};

InputSequence::InputSequence(const QStringList& arguments, bool recursive, QIODevice* list)
    : d(std::make_unique<Impl>(arguments, recursive, list)) {}

InputSequence::~InputSequence() = default;

void InputSequence::setShard(int shard, int shards) {
    d->shards = std::max(1, shards);
    d->shard = std::clamp(shard, 1, d->shards);
}

std::int64_t InputSequence::count() const {
    if (d->arguments.contains(QStringLiteral("-")))
        return -1;
    Impl all(d->arguments, d->recursive, nullptr);
    std::int64_t n = 0;
    while (all.nextOfAll(false))
        ++n;
    // Of places 0..n-1, those that leave shard - 1.
    const std::int64_t first = d->shard - 1;
    return n > first ? (n - first + d->shards - 1) / d->shards : 0;
}

std::optional<Input> InputSequence::next() {
    for (;;) {
        const bool wanted = d->place % d->shards == d->shard - 1;
        std::optional<Input> input = d->nextOfAll(wanted);
        if (!input)
            return std::nullopt;
        ++d->place;
        if (wanted)
            return input;
    }
}

} // namespace velkaro::batch
