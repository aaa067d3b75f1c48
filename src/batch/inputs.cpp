#include "batch/inputs.h"

#include "batch/inputsources.h"
#include "cfdi/invoicefile.h"
#include "document/nativepath.h"
#include "export/outputfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velkaro::batch {

namespace detail {

bool hasSuffix(const QString& name, QLatin1StringView suffix) {
    return name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size();
}

QString readFailure(const QString& reason) {
    return QStringLiteral("Error leyendo archivo: %1").arg(reason);
}

QString pathTooLong() {
    return QStringLiteral("su ruta es más larga que el límite del sistema (%1 bytes)")
        .arg(LongestPath);
}

// The input named name, at path; why, when not empty, says why it cannot be read.
Input failedInput(const QString& name, const QString& path, const QString& why) {
    Input input;
    input.name = name;
    input.path = path;
    input.failure = why;
    return input;
}

} // namespace detail

using namespace detail;

namespace {

// One file (or a path that is none: its read says why, unless failure already does).
class FileSource : public InputSource {
public:
    explicit FileSource(const QString& path, const QString& failure = QString())
        : m_path(path), m_failure(failure) {}
    std::optional<Input> next(bool) override {
        if (m_done)
            return std::nullopt;
        m_done = true;
        Input input = failedInput(m_path, m_path, m_failure);
        input.relative = Stem(QFileInfo(m_path).fileName());
        return input;
    }

private:
    QString m_path;
    QString m_failure;
    bool m_done = false;
};

// A folder's *.xml files, sorted by name; with recursive, its subfolders' after them. Links to
// files are followed, links to folders are not (a link back up would never end), hidden files
// are left out. A folder that cannot be listed (no permission, a path past the system's limit)
// is an input that fails, before whatever of it could be listed; so is a file whose path is
// past the limit, or whose outputs would take the name of an earlier file's of the same folder
// (a.xml and a.XML).
class FolderSource : public InputSource {
public:
    FolderSource(const QString& root, bool recursive) : m_recursive(recursive) {
        push(root, QString());
    }

    std::optional<Input> next(bool) override {
        while (!m_frames.empty()) {
            Frame& frame = m_frames.back();
            if (!frame.failure.isEmpty()) {
                Input input = failedInput(frame.path, frame.path, frame.failure);
                frame.failure.clear();
                return input;
            }
            if (frame.file < frame.files.size()) {
                const QString& name = frame.files[frame.file++];
                Input input;
                input.path = frame.path + u'/' + name;
                input.name = input.path;
                input.relative = frame.relative + Stem(name);
                if (EncodePath(input.path).size() > LongestPath) {
                    input.failure = readFailure(pathTooLong());
                } else {
                    const QString stem = Stem(name);
                    const auto first = frame.stems.constFind(stem);
                    if (first != frame.stems.constEnd())
                        input.failure = readFailure(
                            QStringLiteral("dos archivos de la carpeta tienen el mismo nombre de "
                                           "salida: %1 (ya es el de %2)")
                                .arg(stem, *first));
                    else
                        frame.stems.insert(stem, name);
                }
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
        QString failure; // why the folder could not be listed (whole or in part)
        QStringList files, folders;
        qsizetype file = 0, folder = 0;
        QHash<QString, QString> stems; // of the files handed out, with the first file's name
    };

    void push(const QString& path, const QString& relative) {
        Frame frame;
        frame.path = path;
        frame.relative = relative;
        list(frame);
        std::sort(frame.files.begin(), frame.files.end());
        std::sort(frame.folders.begin(), frame.folders.end());
        m_frames.push_back(std::move(frame));
    }

    // The folder's names straight from the system, without the file details a listing through
    // QDir keeps for every entry: a folder of many invoices costs little more than its names.
    // Each name's kind is asked relative to the open folder, which works whatever the length of
    // the folder's path.
    void list(Frame& frame) const {
        // Names are bytes: one that is not UTF-8 is kept as its bytes (DecodePath), so that it
        // is read and its outputs are named with those very bytes.
        const QByteArray path = EncodePath(frame.path);
        if (path.size() > LongestPath) {
            frame.failure = folderFailure(pathTooLong());
            return;
        }
        DIR* dir = ::opendir(path.constData());
        if (!dir) {
            frame.failure = folderFailure(SystemReason(errno));
            return;
        }
        const int fd = ::dirfd(dir);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    frame.failure = folderFailure(SystemReason(errno));
                break;
            }
            if (entry->d_name[0] == '.') // hidden, and "." and ".."
                continue;
            const QString name = DecodePath(entry->d_name);
            const bool xml = hasSuffix(name, QLatin1StringView(".xml"));
            if (!xml && !m_recursive)
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN || (type == DT_LNK && xml)) {
                // Where the system does not say, or for a link to a file, the file itself.
                struct stat st {};
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    // Gone since it was listed; an invoice that cannot be asked about is
                    // listed all the same, and its read says why.
                    if (errno != ENOENT && xml)
                        frame.files << name;
                    continue;
                }
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
                if (type == DT_LNK &&
                    (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)))
                    type = DT_REG; // a link to a file, or to nothing: its read says which
            }
            if (type == DT_DIR) {
                if (m_recursive)
                    frame.folders << name;
            } else if (type != DT_LNK && xml) {
                // A pipe or a device under an invoice's name is listed too, and its read
                // refuses it: nothing named *.xml is left out unseen.
                frame.files << name;
            }
        }
        ::closedir(dir);
    }

    static QString folderFailure(const QString& reason) {
        return QStringLiteral("No se puede leer la carpeta: %1").arg(reason);
    }

    bool m_recursive;
    std::vector<Frame> m_frames;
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
                QString failure;
                if (!readListLine(path, failure)) {
                    inList = false;
                    continue;
                }
                if (!failure.isEmpty())
                    return failedInput(path, path, failure);
                if (path.isEmpty())
                    continue;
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

    // The next line of the list into path; false at its end. Blocks until the writer of the
    // list gives a line or ends it. A line no path can be (longer than the system's limit, or
    // holding a zero byte) gives a failure, with the start of the line as path: only the first
    // bytes of a longer line are kept, the rest is read and dropped a piece at a time.
    bool readListLine(QString& path, QString& failure) {
        if (!list)
            return false;
        // The longest path with its "\r\n" fits; a longer line is known by its missing "\n".
        // readLine counts the zero byte it adds.
        constexpr qint64 longestLine = LongestPath + 2;
        line.resize(longestLine + 1);
        const qint64 n = list->readLine(line.data(), longestLine + 1);
        if (n <= 0) // nothing at all is the end: an empty line still holds its line feed
            return false;
        ++lineNumber;
        line.truncate(qsizetype(n));
        bool tooLong = false;
        if (!line.endsWith('\n') && n == longestLine) {
            tooLong = true;
            QByteArray rest(64 * 1024, Qt::Uninitialized);
            for (qint64 m; (m = list->readLine(rest.data(), rest.size())) > 0;)
                if (rest[qsizetype(m) - 1] == '\n')
                    break;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        tooLong = tooLong || line.size() > LongestPath;
        const bool zero = line.contains('\0');
        if (!tooLong && !zero) {
            path = DecodePath(line);
            return true;
        }
        QByteArray shown = line.left(100).replace('\0', "\\0");
        path = DecodePath(shown) + (line.size() > 100 ? QStringLiteral("…") : QString());
        failure = readFailure(
            tooLong ? QStringLiteral("la línea %1 de la lista es más larga que el límite de "
                                     "una ruta (%2 bytes)")
                          .arg(lineNumber)
                          .arg(LongestPath)
                    : QStringLiteral("la línea %1 de la lista tiene un byte nulo, que ninguna "
                                     "ruta puede tener")
                          .arg(lineNumber));
        return true;
    }

    std::unique_ptr<InputSource> open(const QString& path) const {
        // The system would only say that such a path does not exist.
        const QByteArray bytes = EncodePath(path);
        if (bytes.size() > LongestPath)
            return std::make_unique<FileSource>(path, readFailure(pathTooLong()));
        struct stat st {};
        const bool found = ::stat(bytes.constData(), &st) == 0;
        if (found && S_ISDIR(st.st_mode))
            return std::make_unique<FolderSource>(path, recursive);
        if (found && S_ISREG(st.st_mode) &&
            hasSuffix(QFileInfo(path).fileName(), QLatin1StringView(".zip")))
            return OpenZipArchive(path);
        return std::make_unique<FileSource>(path);
    }

    QStringList arguments;
    bool recursive;
    QIODevice* list;
    QByteArray line;             // the list's line being read
    std::int64_t lineNumber = 0; // of the list's line last read, from 1
    qsizetype argument = 0;
    bool inList = false;
    std::unique_ptr<InputSource> source;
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
