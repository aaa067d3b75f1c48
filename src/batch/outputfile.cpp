#include "outputfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaro {

// Why a system call failed, in words for the user.
QString SystemReason(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("no queda espacio en el dispositivo");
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
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// Writes all of bytes to the descriptor fd, however many calls it takes; false with errno set
// when one fails.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Writes bytes into the character device at path (a terminal, /dev/null): the device is
// written, never replaced. It is opened without waiting, so a path that has turned into a
// FIFO meanwhile is refused instead of waiting for a reader.
bool writeDevice(const QString& path, const QByteArray& bytes, QString& reason) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    int error = errno;
    if (ok && !S_ISCHR(st.st_mode)) {
        ok = false;
        reason = QStringLiteral("no es un dispositivo de caracteres");
    } else if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && writeAll(fd, bytes);
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok && reason.isEmpty())
        reason = SystemReason(error);
    return ok;
}

// Writes a regular file (or one still to be made) as write makes it, into a temporary file
// that replaces it only when complete: a long output never sits whole in memory, and a
// failure leaves the file as it was.
bool writeRegularFile(const QString& path, const OutputWriter& write, QString& reason) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
        return false;
    }
    const bool made = write(file);
    if (!made || !file.commit()) {
        reason = file.error() != QFileDevice::NoError || made
                     ? file.errorString()
                     : QStringLiteral("no se pudo generar su contenido");
        file.cancelWriting();
        return false;
    }
    return true;
}

// Writes a new file at path, never replacing one that appears meanwhile: the content goes into
// a hidden temporary file beside it, which takes the name only if the name is still free.
// Exists when it is not.
OutputResult writeNewFile(const QString& path, const OutputWriter& write, QString& reason) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
            QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp"));
        // As any new file of the user's: read and write as the umask allows.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = SystemReason(errno);
        return OutputResult::Failed;
    }
    QFile file;
    bool made = file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    made = made && write(file);
    if (made && !file.flush())
        made = false;
    QString error = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    file.close();
    // Closing can be where a full disk shows.
    if (::close(fd) != 0 && made) {
        made = false;
        error = SystemReason(errno);
    }
    if (!made) {
        ::unlink(temporary.constData());
        reason = !error.isEmpty() ? error : QStringLiteral("no se pudo generar su contenido");
        return OutputResult::Failed;
    }
    // The temporary file is complete: it takes the name only where no file has it.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return OutputResult::Written;
    int renameError = errno;
    if (renameError == EINVAL || renameError == ENOSYS) {
        // A file system that cannot rename that way: a second name for the file is refused
        // where one exists just as well; and where there are no second names either, the name
        // is taken if it is free now.
        if (::link(temporary.constData(), target.constData()) == 0) {
            ::unlink(temporary.constData());
            return OutputResult::Written;
        }
        renameError = errno;
        struct stat st {};
        if (renameError != EEXIST && ::lstat(target.constData(), &st) != 0) {
            if (::rename(temporary.constData(), target.constData()) == 0)
                return OutputResult::Written;
            renameError = errno;
        } else if (renameError != EEXIST) {
            renameError = EEXIST;
        }
    }
    ::unlink(temporary.constData());
    if (renameError == EEXIST)
        return OutputResult::Exists;
    reason = SystemReason(renameError);
    return OutputResult::Failed;
}

} // namespace

OutputResult WriteOutputFile(const QString& path, const QString& input, const OutputWriter& write,
                             QString& reason, Existing existing) {
    reason.clear();
    struct stat st {};
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (existing == Existing::Keep) {
        if (present)
            return OutputResult::Exists;
        return writeNewFile(path, write, reason);
    }
    auto refuse = [&](const QString& why) {
        reason = why;
        return OutputResult::Failed;
    };
    const QFileInfo out(path);
    if (present && out.exists() && out.canonicalFilePath() == QFileInfo(input).canonicalFilePath())
        return refuse(QStringLiteral("es el archivo de la factura"));

    // The file a chain of links ends at, even when it does not exist yet.
    QFileInfo target(path);
    constexpr int MaxLinks = 40;
    for (int i = 0; i < MaxLinks && target.isSymLink(); ++i)
        target.setFile(target.symLinkTarget());
    if (target.isSymLink())
        return refuse(QStringLiteral("demasiados enlaces simbólicos"));
    const QString targetPath = target.filePath();

    enum class Kind { New, Regular, Device } kind = Kind::New;
    if (::lstat(QFile::encodeName(targetPath).constData(), &st) == 0) {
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
    }

    if (kind != Kind::Device)
        return writeRegularFile(targetPath, write, reason) ? OutputResult::Written
                                                           : OutputResult::Failed;
    // A device gets the whole output or nothing of it.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !write(buffer))
            return refuse(QStringLiteral("no se pudo generar su contenido"));
    }
    return writeDevice(targetPath, bytes, reason) ? OutputResult::Written : OutputResult::Failed;
}

} // namespace velkaro
