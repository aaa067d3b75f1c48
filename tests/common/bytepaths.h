#pragma once

// Files made, read and removed by the bytes of their names, for tests of names that are not
// UTF-8: Qt's own file classes would turn such bytes into U+FFFD and miss the file.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaro::test {

inline void WriteBytes(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toHex().constData();
    EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// The file's content; empty when there is none at path.
inline QByteArray ReadBytes(const QByteArray& path) {
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return content;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, qsizetype(n));
    ::close(fd);
    return content;
}

// Removes what is inside folder, whatever the names (links are removed, not followed).
inline void EmptyFolder(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            EmptyFolder(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
    ::closedir(dir);
}

// A temporary folder that is removed whole, names that are not UTF-8 included.
class ByteNamedFolder {
public:
    ByteNamedFolder() { EXPECT_TRUE(m_dir.isValid()); }
    ~ByteNamedFolder() { EmptyFolder(path()); }
    ByteNamedFolder(const ByteNamedFolder&) = delete;
    ByteNamedFolder& operator=(const ByteNamedFolder&) = delete;

    // The folder's path as bytes.
    QByteArray path() const { return QFile::encodeName(m_dir.path()); }

private:
    QTemporaryDir m_dir; // removes the folder itself once the destructor has emptied it
};

} // namespace velkaro::test
