#include "export/outputfile.h"

#include "document/nativepath.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaro {

QString SystemReason(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("el disco está lleno");
    case EDQUOT:
        return QStringLiteral("se llegó al límite de espacio del usuario");
    case EFBIG:
        return QStringLiteral("el archivo sería demasiado grande");
    case EPIPE:
        return QStringLiteral("quien leía la salida la cerró antes de terminar");
    case EBADF:
        return QStringLiteral("no está abierta para escribir");
    case EACCES:
    case EPERM:
        return QStringLiteral("permiso denegado");
    case EROFS:
        return QStringLiteral("el sistema de archivos es de sólo lectura");
    case EIO:
        return QStringLiteral("error de entrada/salida");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("el dispositivo no está disponible");
    case ENOENT:
        return QStringLiteral("la carpeta no existe");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case ELOOP:
        return QStringLiteral("demasiados enlaces simbólicos");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// Writes all of data to the descriptor fd, however many calls it takes; false with errno set
// when one fails.
bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A descriptor as a device, written in blocks of 64 KB. The first failure is kept (its errno)
// and every later write fails too, so a writer that ignores what write returns still cannot
// make a short file pass for a whole one.
class DescriptorDevice : public QIODevice {
public:
    void start(int fd) {
        m_fd = fd;
        m_error = 0;
        m_buffer.clear();
        m_buffer.reserve(BlockSize);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Writes out what is buffered; false when that or an earlier write failed.
    bool flushBuffer() {
        if (m_error == 0 && !m_buffer.isEmpty() &&
            !writeAll(m_fd, m_buffer.constData(), m_buffer.size()))
            m_error = errno;
        m_buffer.clear();
        return m_error == 0;
    }
    int error() const { return m_error; }
    void fail(int error) {
        if (m_error == 0)
            m_error = error;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (m_error != 0)
            return -1;
        if (m_buffer.size() + size > BlockSize) {
            if (!flushBuffer())
                return -1;
            if (size >= BlockSize) {
                if (!writeAll(m_fd, data, size)) {
                    m_error = errno;
                    return -1;
                }
                return size;
            }
        }
        m_buffer.append(data, size);
        return size;
    }

private:
    static constexpr qint64 BlockSize = 64 * 1024;
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_buffer;
};

// A short hidden name for a temporary file, whatever the length of the target's name.
QByteArray temporaryName(const QByteArray& folder) {
    QByteArray random =
        QByteArray::number(QRandomGenerator::global()->generate64() % 2821109907456ULL, 36);
    random = random.rightJustified(8, '0');
    return folder + "/.vk-" + random + ".tmp";
}

// The folder part of path (".") and whether it exists is not asked here.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// Where the symbolic link at path points: its content, which a link that is not absolute
// gives relative to the link's own folder. The link itself when it cannot be read.
QByteArray linkTarget(const QByteArray& path) {
    QByteArray content(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), content.data(), size_t(content.size()));
    if (n <= 0)
        return path;
    content.truncate(qsizetype(n));
    if (content.startsWith('/') || !path.contains('/'))
        return content;
    const QByteArray folder = folderOf(path);
    return (folder.endsWith('/') ? folder : folder + '/') + content;
}

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

} // namespace

class OutputFile::Impl {
public:
    enum class Kind { New, Regular, Device };

    ~Impl() { cancel(); }

    OutputResult refuse(const QString& why) {
        reason = why;
        return OutputResult::Failed;
    }

    OutputResult open(const QString& path, const QStringList& inputs, Existing how) {
        cancel();
        reason.clear();
        existing = how;
        synced = false;
        struct stat st {};
        // Every name is used as its bytes, which need not be UTF-8.
        const QByteArray given = EncodePath(path);
        const bool present = ::lstat(given.constData(), &st) == 0;
        if (existing == Existing::Keep && present)
            return OutputResult::Exists;

        // The file a chain of links ends at, even when it does not exist yet.
        targetPath = given;
        constexpr int MaxLinks = 40;
        bool link = present && S_ISLNK(st.st_mode);
        for (int i = 0; i < MaxLinks && link; ++i) {
            targetPath = linkTarget(targetPath);
            link = ::lstat(targetPath.constData(), &st) == 0 && S_ISLNK(st.st_mode);
        }
        if (link)
            return refuse(QStringLiteral("demasiados enlaces simbólicos"));

        kind = Kind::New;
        if (::lstat(targetPath.constData(), &st) == 0) {
            if (S_ISREG(st.st_mode))
                kind = Kind::Regular;
            else if (S_ISCHR(st.st_mode))
                kind = Kind::Device;
            else if (S_ISDIR(st.st_mode))
                return refuse(QStringLiteral("es una carpeta"));
            else if (S_ISFIFO(st.st_mode))
                return refuse(QStringLiteral("es una tubería con nombre (FIFO)"));
            else
                return refuse(QStringLiteral("no es un archivo normal"));
            for (qsizetype i = 0; i < inputs.size(); ++i) {
                struct stat in {};
                if (!inputs[i].isEmpty() && ::stat(EncodePath(inputs[i]).constData(), &in) == 0 &&
                    in.st_dev == st.st_dev && in.st_ino == st.st_ino)
                    return refuse(i == 0 ? QStringLiteral("es el archivo de la factura")
                                         : QStringLiteral("es uno de los archivos de entrada"));
            }
        }
        return kind == Kind::Device ? openDevice()
                                    : openFile(kind == Kind::Regular ? &st : nullptr);
    }

    // A device is written where it is. It is opened without waiting, so a path that has turned
    // into a FIFO meanwhile is refused instead of waiting for a reader.
    OutputResult openDevice() {
        fd = ::open(targetPath.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return refuse(SystemReason(errno));
        struct stat st {};
        const int flags = ::fcntl(fd, F_GETFL);
        if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
            closeFd();
            return refuse(QStringLiteral("no es un dispositivo de caracteres"));
        }
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int error = errno;
            closeFd();
            return refuse(SystemReason(error));
        }
        device.start(fd);
        return OutputResult::Written;
    }

    // A new content for a regular file: a file without a name in the target's folder, or a
    // hidden temporary one where the file system has no such files. A file it replaces gives
    // it its permissions.
    OutputResult openFile(const struct stat* replaced) {
        const QByteArray folder = folderOf(targetPath);
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        nameless = fd >= 0;
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return refuse(SystemReason(errno));
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary = temporaryName(folder);
            // As any new file of the user's: read and write as the umask allows.
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            const int error = errno;
            temporary.clear();
            return refuse(SystemReason(error));
        }
        if (replaced)
            ::fchmod(fd, replaced->st_mode & 07777);
        device.start(fd);
        return OutputResult::Written;
    }

    OutputResult commit(bool made) {
        if (fd < 0)
            return refuse(reason.isEmpty() ? QStringLiteral("no está abierta para escribir")
                                           : reason);
        bool ok = device.flushBuffer() && made;
        // The disk may only tell it is full when the content is flushed to it, or closed.
        if (ok && !synced)
            sync();
        device.close();
        if (nameless) {
            // A file without a name lives as long as it is open: it stays open until named.
            namelessFd = fd;
        } else if (::close(fd) != 0) {
            device.fail(errno);
        }
        fd = -1;
        ok = made && device.error() == 0;
        if (!ok) {
            reason = device.error() != 0 ? SystemReason(device.error())
                                         : QStringLiteral("no se pudo generar su contenido");
            dropTemporary();
            return OutputResult::Failed;
        }
        if (kind == Kind::Device)
            return OutputResult::Written;
        return existing == Existing::Keep ? nameKeeping() : nameReplacing();
    }

    // Flushes the content to the disk and waits for it; a failure is kept for commit.
    void sync() {
        synced = true;
        if (fd >= 0 && kind != Kind::Device && device.flushBuffer() && ::fdatasync(fd) != 0)
            device.fail(errno);
    }

    // The complete file takes the name only where no file has it.
    OutputResult nameKeeping() {
        int error = 0;
        if (nameless) {
            if (::linkat(AT_FDCWD, procPath().constData(), AT_FDCWD, targetPath.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                closeNameless();
                return OutputResult::Written;
            }
            error = errno;
            closeNameless();
        } else {
            if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, targetPath.constData(),
                            RENAME_NOREPLACE) == 0) {
                temporary.clear();
                return OutputResult::Written;
            }
            error = errno;
            if (error == EINVAL || error == ENOSYS) {
                // A file system that cannot rename that way: a second name for the file is
                // refused where one exists just as well; and where there are no second names
                // either, the name is taken if it is free now.
                if (::link(temporary.constData(), targetPath.constData()) == 0) {
                    dropTemporary();
                    return OutputResult::Written;
                }
                error = errno;
                struct stat st {};
                if (error != EEXIST && ::lstat(targetPath.constData(), &st) != 0) {
                    if (::rename(temporary.constData(), targetPath.constData()) == 0) {
                        temporary.clear();
                        return OutputResult::Written;
                    }
                    error = errno;
                } else if (error != EEXIST) {
                    error = EEXIST;
                }
            }
            dropTemporary();
        }
        if (error == EEXIST)
            return OutputResult::Exists;
        reason = SystemReason(error);
        return OutputResult::Failed;
    }

    // The complete file takes the target's place in one step.
    OutputResult nameReplacing() {
        if (nameless) {
            // A nameless file gets a short temporary name first, then replaces the target.
            for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
                const QByteArray name = temporaryName(folderOf(targetPath));
                if (::linkat(AT_FDCWD, procPath().constData(), AT_FDCWD, name.constData(),
                             AT_SYMLINK_FOLLOW) == 0)
                    temporary = name;
                else if (errno != EEXIST)
                    break;
            }
            const int error = errno;
            closeNameless();
            if (temporary.isEmpty())
                return refuse(SystemReason(error));
        }
        if (::rename(temporary.constData(), targetPath.constData()) != 0) {
            const int error = errno;
            dropTemporary();
            return refuse(SystemReason(error));
        }
        temporary.clear();
        return OutputResult::Written;
    }

    void cancel() {
        if (fd >= 0) {
            device.close();
            closeFd();
        }
        closeNameless();
        dropTemporary();
    }

    QByteArray procPath() const { return "/proc/self/fd/" + QByteArray::number(namelessFd); }

    void closeFd() {
        ::close(fd);
        fd = -1;
    }
    void closeNameless() {
        if (namelessFd >= 0)
            ::close(namelessFd);
        namelessFd = -1;
        nameless = false;
    }
    void dropTemporary() {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        temporary.clear();
    }

    Existing existing = Existing::Replace;
    Kind kind = Kind::New;
    QByteArray targetPath;
    QByteArray temporary; // the temporary file's name, while it has one
    bool nameless = false;
    bool synced = false; // flushed to disk already (sync)
    int fd = -1;
    int namelessFd = -1;
    DescriptorDevice device;
    QString reason;
};

OutputFile::OutputFile() : d(std::make_unique<Impl>()) {}
OutputFile::~OutputFile() = default;

OutputResult OutputFile::open(const QString& path, const QStringList& inputs, Existing existing) {
    return d->open(path, inputs, existing);
}

QIODevice& OutputFile::device() {
    return d->device;
}

void OutputFile::flushTogether(const std::vector<OutputFile*>& files) {
    std::vector<Impl*> pending;
    for (OutputFile* file : files) {
        Impl& f = *file->d;
        if (f.fd < 0 || f.kind == Impl::Kind::Device || f.synced)
            continue;
        f.synced = true; // whatever happens below, commit flushes no more
        if (!f.device.flushBuffer())
            continue;
        // Starts every file's writing before waiting for the first.
        ::sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        pending.push_back(&f);
    }
    std::vector<std::pair<dev_t, int>> systems; // one descriptor per file system
    for (Impl* f : pending) {
        constexpr unsigned Wait =
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        struct stat st {};
        if (::sync_file_range(f->fd, 0, 0, Wait) != 0 && errno != ESPIPE && errno != EINVAL) {
            f->device.fail(errno);
            continue;
        }
        if (::fstat(f->fd, &st) != 0) {
            f->device.fail(errno);
            continue;
        }
        if (std::none_of(systems.begin(), systems.end(),
                         [&](const auto& s) { return s.first == st.st_dev; }))
            systems.emplace_back(st.st_dev, f->fd);
    }
    bool flushed = true;
    for (const auto& [system, fd] : systems)
        flushed = ::syncfs(fd) == 0 && flushed;
    if (flushed)
        return;
    for (Impl* f : pending)
        if (f->device.error() == 0 && ::fdatasync(f->fd) != 0)
            f->device.fail(errno);
}

bool OutputFile::fill(const OutputWriter& write) {
    if (!inPlace())
        return write(d->device);
    // A device gets the whole output or nothing of it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && write(buffer) &&
           d->device.write(bytes) == bytes.size();
}

OutputResult OutputFile::commit(bool contentMade) {
    return d->commit(contentMade);
}

bool OutputFile::inPlace() const {
    return d->kind == Impl::Kind::Device && d->fd >= 0;
}

void OutputFile::cancel() {
    d->cancel();
}

const QString& OutputFile::reason() const {
    return d->reason;
}

bool MakeFolders(const QString& folder) {
    QByteArray path = EncodePath(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // Each step from the top; one that is there already (or is not a folder) is left to
        // the last check.
        for (qsizetype i = 1; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/')
                ::mkdir(path.left(i).constData(), 0777);
    }
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

OutputResult WriteOutputFile(const QString& path, const QStringList& inputs,
                             const OutputWriter& write, QString& reason, Existing existing) {
    OutputFile file;
    OutputResult r = file.open(path, inputs, existing);
    if (r == OutputResult::Written)
        r = file.commit(file.fill(write));
    reason = r == OutputResult::Failed ? file.reason() : QString();
    return r;
}

OutputResult WriteOutputFile(const QString& path, const QString& input, const OutputWriter& write,
                             QString& reason, Existing existing) {
    return WriteOutputFile(path, input.isEmpty() ? QStringList() : QStringList{input}, write,
                           reason, existing);
}

} // namespace velkaro
