/*
 * Writes messages to standard error and output to standard output, with every failure caught.
 * WriteStandardOutput hands the caller's writer a QIODevice over stdout, then flushes stdout and
 * checks its error flag. On failure it prints a reason drawn from errno. The QByteArray overload
 * wraps the first and fails on any short write.
 */
#include "shell/console.h"

#include "document/nativepath.h"
#include "export/outputfile.h"

#include <cerrno>
#include <cstdio>

namespace velkaro {

void PrintError(const QString& text) {
    std::fprintf(stderr, "%s\n", DisplayPath(text).toLocal8Bit().constData());
}

namespace {

// Standard output as a device, for what is written in pieces.
class StandardOutputDevice : public QIODevice {
public:
    StandardOutputDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A short fwrite returns -1, which makes QIODevice::write report failure instead of a partial
    // count.
    qint64 writeData(const char* data, qint64 size) override {
        const auto n = static_cast<size_t>(size);
        return std::fwrite(data, 1, n, stdout) == n ? size : -1;
    }
};

} // namespace

bool WriteStandardOutput(const std::function<bool(QIODevice&)>& write) {
    // errno is cleared first, so a value left by an earlier call is not given as the reason. When
    // nothing sets it, a generic text is printed.
    errno = 0;
    StandardOutputDevice device;
    bool ok = write(device);
    if (ok)
        ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) {
        const int error = errno;
        PrintError(QStringLiteral("No se puede escribir en la salida estándar: %1")
                       .arg(error ? SystemReason(error) : QStringLiteral("error de escritura")));
    }
    return ok;
}

bool WriteStandardOutput(const QByteArray& bytes) {
    return WriteStandardOutput([&](QIODevice& d) { return d.write(bytes) == bytes.size(); });
}

} // namespace velkaro
