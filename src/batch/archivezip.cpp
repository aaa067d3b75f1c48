// The *.xml entries of a .zip archive as inputs of a batch, read with libzip.
#include "batch/inputsources.h"
#include "cfdi/invoicefile.h"
#include "document/nativepath.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace velkaro::batch {

using namespace detail;

namespace {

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
class ArchiveSource : public InputSource {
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

std::unique_ptr<InputSource> OpenZipArchive(const QString& path) {
    return std::make_unique<ArchiveSource>(path);
}

} // namespace velkaro::batch
