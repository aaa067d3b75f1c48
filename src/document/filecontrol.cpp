#include "document/filecontrol.h"

#include "document/nativepath.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaro {

namespace {

bool isSeparator(QChar c, PathStyle style) {
    return c == u'/' || (style == PathStyle::Windows && c == u'\\');
}

QChar separator(PathStyle style) {
    return style == PathStyle::Windows ? u'\\' : u'/';
}

} // namespace

bool FileExists(const QString& path) {
    // Asked of the name's bytes, which need not be UTF-8 (see DecodePath).
    struct stat st {};
    const QByteArray name = EncodePath(path);
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString FileNameOf(const QString& path, PathStyle style) {
    qsizetype cut = -1;
    for (qsizetype i = path.size() - 1; i >= 0 && cut < 0; --i)
        if (isSeparator(path[i], style))
            cut = i;
    // In Windows style a drive colon ends the folder part when no separator follows it.
    if (style == PathStyle::Windows) {
        const qsizetype colon = path.indexOf(u':', cut + 1);
        if (colon >= 0)
            cut = path.lastIndexOf(u':');
    }
    return path.mid(cut + 1);
}

QString DirOfFile(const QString& path, PathStyle style) {
    return WithoutTrailingSeparator(path.left(path.size() - FileNameOf(path, style).size()), style);
}

QString WithoutTrailingSeparator(const QString& text, PathStyle style) {
    if (text.isEmpty() || !isSeparator(text.back(), style))
        return text;
    if (style == PathStyle::Posix && text.size() == 1)
        return text;
    return text.left(text.size() - 1);
}

QString WithTrailingSeparator(const QString& text, PathStyle style) {
    if (!text.isEmpty() && isSeparator(text.back(), style))
        return text;
    return text + separator(style);
}

} // namespace velkaro
