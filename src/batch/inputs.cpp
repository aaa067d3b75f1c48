#include "batch/inputs.h"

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
#include <zip.h>

namespace velkaro::batch {

namespace {

// The longest path the system opens, in bytes (PATH_MAX counts the final zero byte).
constexpr qsizetype LongestPath = PATH_MAX - 1;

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

// Where to start: a source of inputs for one argument or listed path.
class Source {
public:
    virtual ~Source() = default;
    // The next input; read: its bytes are wanted (an archive's entry is read into memory).
    virtual std::optional<Input> next(bool read) = 0;
};

// One file (or a path that is none: its read says why, unless failure already does).
class FileSource : public Source {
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
class FolderSource : public Source {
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

// Where an entry's outputs go under the output folder: its path inside the archive without
// "." steps or empty ones, "\" read as a folder separator (as some Windows tools write it).
// Nothing for a path that could leave the output folder: absolute, with a drive letter, or
// with a ".." step.
std::optional<QString> entryPlace(const QString& entry) {
    QString path = entry;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        return std::nullopt;
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128)
        return std::nullopt;
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return std::nullopt;
        if (part != u".")
            parts << part;
    }
    return parts.join(u'/');
}

quint16 le16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}
quint32 le32(const uchar* p) {
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}
quint64 le64(const uchar* p) {
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// Reads size bytes at offset of file into buffer; false when the file is shorter.
bool readAt(QFile& file, quint64 offset, qint64 size, QByteArray& buffer) {
    if (offset > quint64(file.size()) || !file.seek(qint64(offset)))
        return false;
    buffer = file.read(size);
    return buffer.size() == size;
}

// Where an archive's central directory starts, for the end record end at offset at of the
// archive: as the end record says, or for Zip64 as the record says that a locator just before
// it points at.
quint64 centralDirectoryStart(QFile& file, quint64 at, const uchar* end) {
    QByteArray locator, record;
    if (at >= 20 && readAt(file, at - 20, 20, locator) &&
        le32(reinterpret_cast<const uchar*>(locator.constData())) == 0x07064b50 &&
        readAt(file, le64(reinterpret_cast<const uchar*>(locator.constData()) + 8), 56, record) &&
        le32(reinterpret_cast<const uchar*>(record.constData())) == 0x06064b50)
        return le64(reinterpret_cast<const uchar*>(record.constData()) + 48);
    return le32(end + 16);
}

// The offset of each local header of the archive zip (read from file), in the order of its
// central directory, which is the order of libzip's indices: libzip reads the offsets but
// does not tell them. Nothing when the archive does not have one central directory whose
// records are the entries libzip found, name for name: an archive whose last bytes hold two
// end records that could both be read might have libzip read the one and this the other.
std::optional<std::vector<quint64>> localHeaderOffsets(QFile& file, zip_t* zip) {
    const quint64 count = quint64(std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0));
    if (count == 0)
        return std::vector<quint64>();
    const qint64 size = file.size();
    constexpr qint64 endRecord = 22, longestComment = 0xFFFF;
    const qint64 tailStart = std::max<qint64>(0, size - endRecord - longestComment);
    QByteArray tail;
    if (!readAt(file, quint64(tailStart), size - tailStart, tail))
        return std::nullopt;
    const auto* t = reinterpret_cast<const uchar*>(tail.constData());
    // Every end record whose central directory starts where it says.
    std::optional<quint64> start;
    for (qint64 at = tail.size() - endRecord; at >= 0; --at) {
        if (le32(t + at) != 0x06054b50)
            continue;
        const quint64 candidate = centralDirectoryStart(file, quint64(tailStart + at), t + at);
        QByteArray mark;
        if (!readAt(file, candidate, 4, mark) ||
            le32(reinterpret_cast<const uchar*>(mark.constData())) != 0x02014b50)
            continue;
        if (start && *start != candidate)
            return std::nullopt;
        start = candidate;
    }
    if (!start || !file.seek(qint64(*start)))
        return std::nullopt;
    std::vector<quint64> offsets;
    offsets.reserve(count);
    while (offsets.size() < count) {
        const QByteArray fixed = file.read(46);
        const auto* h = reinterpret_cast<const uchar*>(fixed.constData());
        if (fixed.size() != 46 || le32(h) != 0x02014b50)
            return std::nullopt;
        const QByteArray name = file.read(le16(h + 28));
        const QByteArray extra = file.read(le16(h + 30));
        const char* known = zip_get_name(zip, offsets.size(), ZIP_FL_ENC_RAW);
        if (name.size() != le16(h + 28) || extra.size() != le16(h + 30) ||
            file.skip(le16(h + 32)) != le16(h + 32) || !known || name != known)
            return std::nullopt;
        quint64 offset = le32(h + 42);
        if (offset == 0xFFFFFFFF) {
            // In the Zip64 field, after the sizes that did not fit either.
            const auto* e = reinterpret_cast<const uchar*>(extra.constData());
            for (qsizetype i = 0; i + 4 <= extra.size();) {
                const quint16 id = le16(e + i), length = le16(e + i + 2);
                if (id == 0x0001) {
                    const qsizetype at = i + 4 + (le32(h + 24) == 0xFFFFFFFF ? 8 : 0) +
                                         (le32(h + 20) == 0xFFFFFFFF ? 8 : 0);
                    if (at + 8 <= i + 4 + length && at + 8 <= extra.size())
                        offset = le64(e + at);
                    break;
                }
                i += 4 + length;
            }
        }
        offsets.push_back(offset);
    }
    return offsets;
}

// A .zip archive's *.xml entries in the archive's order, each read into memory when its turn
// comes (nothing is extracted to disk). Every entry is listed, and fails with its reason when
// it cannot be converted: a path that would leave the output folder, data shared with an
// earlier entry (a forged archive that repeats one entry many times over), the outputs of an
// earlier entry, a size past the limit of an invoice or past what the archive may hold in all,
// or data that are not what the archive declares (their CRC or their size).
class ArchiveSource : public Source {
public:
    explicit ArchiveSource(const QString& path) : m_path(path) {
        const QByteArray name = EncodePath(path);
        int error = 0;
        m_zip = zip_open(name.constData(), ZIP_RDONLY, &error);
        if (!m_zip) {
            zip_error_t z;
            zip_error_init_with_code(&z, error);
            m_openFailure = unreadableArchive(QString::fromLocal8Bit(zip_error_strerror(&z)));
            zip_error_fini(&z);
            return;
        }
        m_count = zip_get_num_entries(m_zip, 0);
        std::optional<std::vector<quint64>> offsets;
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
        if (m_file.isOpen())
            offsets = localHeaderOffsets(m_file, m_zip);
        if (!offsets) {
            m_openFailure =
                unreadableArchive(QStringLiteral("su directorio central está dañado o es ambiguo"));
            zip_discard(m_zip);
            m_zip = nullptr;
            return;
        }
        m_offsets = std::move(*offsets);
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
            Input input = failedInput(m_path, m_path, m_openFailure);
            input.relative = Stem(QFileInfo(m_path).fileName());
            return input;
        }
        while (m_index < m_count) {
            const zip_uint64_t index = static_cast<zip_uint64_t>(m_index++);
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
                Input input = failedInput(m_path + QStringLiteral(":#%1").arg(index + 1), m_path,
                                          entryFailure(QStringLiteral("no se puede leer")));
                input.inArchive = true;
                return input;
            }
            // Every entry takes its place, whatever its name: an invoice may share its data
            // with an entry of any other kind.
            const bool shared = !takeSpan(index, st);
            const QString entry = QString::fromUtf8(st.name);
            if (entry.endsWith(u'/') || !hasSuffix(entry, QLatin1StringView(".xml")))
                continue;
            Input input;
            input.path = m_path;
            input.inArchive = true;
            input.name = m_path + u':' + entry;
            input.failure = check(entry, st, shared, input.relative);
            if (wanted && input.failure.isEmpty())
                read(index, declaredSize(st), input);
            return input;
        }
        return std::nullopt;
    }

private:
    static QString unreadableArchive(const QString& why) {
        return readFailure(QStringLiteral("no es un archivo ZIP que se pueda leer (%1)").arg(why));
    }
    static QString entryFailure(const QString& why) {
        return readFailure(QStringLiteral("la entrada del ZIP %1").arg(why));
    }
    static QString damaged(const QString& why) {
        return entryFailure(QStringLiteral("está dañada: %1").arg(why));
    }

    static quint64 declaredSize(const zip_stat_t& st) {
        return (st.valid & ZIP_STAT_SIZE) ? st.size : quint64(cfdi::MaxInvoiceFileBytes);
    }

    // Marks the bytes of the entry's local header and data as its own; false when some of
    // them are already another entry's (the entry is then left out of the marks).
    bool takeSpan(zip_uint64_t index, const zip_stat_t& st) {
        const quint64 begin = m_offsets[index];
        const auto add = [](quint64 a, quint64 b) {
            return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max()
                                                               : a + b;
        };
        quint64 end = add(begin, 30);
        QByteArray header;
        if (readAt(m_file, begin, 30, header) &&
            le32(reinterpret_cast<const uchar*>(header.constData())) == 0x04034b50) {
            const auto* h = reinterpret_cast<const uchar*>(header.constData());
            end = add(add(end, le16(h + 26) + quint64(le16(h + 28))),
                      (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0);
        }
        // The marks never overlap: the one after begin must start at end or later, the one
        // before must end at begin or sooner.
        const auto after = m_spans.lower_bound(begin);
        if (after != m_spans.end() && after->first < end)
            return false;
        if (after != m_spans.begin() && std::prev(after)->second > begin)
            return false;
        m_spans.emplace_hint(after, begin, end);
        return true;
    }

    // Why the entry cannot be converted, for anything known before its data are read; else
    // nothing, with relative set to where its outputs go. An entry takes its outputs' name
    // unless its path or its data are refused, whatever becomes of its read: the names are
    // the same in every shard.
    QString check(const QString& entry, const zip_stat_t& st, bool shared, QString& relative) {
        const std::optional<QString> place = entryPlace(entry);
        if (!place)
            return readFailure(QStringLiteral("ruta insegura dentro del ZIP"));
        if (shared)
            return entryFailure(
                QStringLiteral("comparte sus datos con otra: el ZIP está manipulado"));
        const qsizetype slash = place->lastIndexOf(u'/');
        const QString placed = place->left(slash + 1) + Stem(place->mid(slash + 1));
        const auto first = m_places.constFind(placed);
        if (first != m_places.constEnd())
            return readFailure(QStringLiteral("dos entradas del ZIP tienen el mismo nombre de "
                                              "salida: %1 (ya es el de %2)")
                                   .arg(placed, *first));
        m_places.insert(placed, entry);
        const quint64 size = declaredSize(st);
        if (size > quint64(cfdi::MaxInvoiceFileBytes))
            return cfdi::MsgDemasiadoGrande(static_cast<qint64>(size));
        // Once past the limit of the whole archive, no later entry is read.
        if (m_total > quint64(MaxArchiveBytes) - size) {
            m_total = quint64(MaxArchiveBytes) + 1;
            return readFailure(QStringLiteral("el ZIP pasa de %1 GiB sin comprimir, el límite "
                                              "de un ZIP: esta entrada y las siguientes no se "
                                              "leen")
                                   .arg(MaxArchiveBytes >> 30));
        }
        m_total += size;
        relative = placed;
        return {};
    }

    // Reads the entry into memory, to its end (libzip checks the CRC only there) and never
    // past one byte more than its declared size (which is within the limit of an invoice):
    // a deflated entry can hold far more than it declares, and only its end tells.
    void read(zip_uint64_t index, quint64 declared, Input& input) {
        zip_file_t* file = zip_fopen_index(m_zip, index, 0);
        if (!file) {
            input.failure = readError(zip_get_error(m_zip), zip_strerror(m_zip));
            return;
        }
        const qint64 cap = qint64(declared) + 1;
        QByteArray bytes;
        m_chunk.resize(64 * 1024);
        zip_int64_t n = 0;
        while (bytes.size() < cap) {
            const qint64 want = std::min<qint64>(cap - bytes.size(), qint64(m_chunk.size()));
            n = zip_fread(file, m_chunk.data(), zip_uint64_t(want));
            if (n <= 0)
                break;
            bytes.append(m_chunk.data(), qsizetype(n));
        }
        const int code = n < 0 ? zip_error_code_zip(zip_file_get_error(file)) : ZIP_ER_OK;
        if (qint64(bytes.size()) != qint64(declared) &&
            (code == ZIP_ER_OK || code == ZIP_ER_INCONS))
            input.failure = damaged(QStringLiteral("su tamaño no es el declarado"));
        else if (code != ZIP_ER_OK)
            input.failure = readError(zip_file_get_error(file), zip_file_strerror(file));
        else
            input.bytes = std::move(bytes);
        zip_fclose(file);
    }

    static QString readError(zip_error_t* error, const char* text) {
        switch (zip_error_code_zip(error)) {
        case ZIP_ER_CRC:
            return damaged(QStringLiteral("su CRC no corresponde a su contenido"));
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return damaged(QStringLiteral("sus datos comprimidos no son válidos"));
        case ZIP_ER_EOF:
            return damaged(QStringLiteral("el archivo se corta antes de su final"));
        case ZIP_ER_INCONS:
            return damaged(QStringLiteral("no corresponde a lo que declara el ZIP"));
        case ZIP_ER_COMPNOTSUPP:
            return entryFailure(QStringLiteral("usa un método de compresión que el programa no "
                                               "lee"));
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return entryFailure(QStringLiteral("está cifrada"));
        default:
            return entryFailure(
                QStringLiteral("no se puede leer (%1)").arg(QString::fromLocal8Bit(text)));
        }
    }

    QString m_path;
    QFile m_file; // the archive, for what libzip does not tell
    zip_t* m_zip = nullptr;
    QString m_openFailure;
    bool m_openReported = false;
    zip_int64_t m_count = 0;
    zip_int64_t m_index = 0;
    std::vector<quint64> m_offsets;     // of each entry's local header
    std::map<quint64, quint64> m_spans; // the bytes each entry took: begin, end
    QHash<QString, QString> m_places;   // the outputs taken, with the entry that took each
    quint64 m_total = 0;                // declared bytes of the entries to read
    std::vector<char> m_chunk;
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

    std::unique_ptr<Source> open(const QString& path) const {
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
            return std::make_unique<ArchiveSource>(path);
        return std::make_unique<FileSource>(path);
    }

    QStringList arguments;
    bool recursive;
    QIODevice* list;
    QByteArray line;             // the list's line being read
    std::int64_t lineNumber = 0; // of the list's line last read, from 1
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
