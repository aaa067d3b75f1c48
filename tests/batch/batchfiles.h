#pragma once

// Files the batch tests build their inputs from: invoices, non-invoices and .zip archives.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace velkaro::test {

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

// A .zip archive at path with the given entries (name, content), written with libzip.
inline QString WriteZip(const QString& path,
                        const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return path;
    for (const auto& [name, content] : entries) {
        if (name.endsWith('/')) {
            zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The source takes its own copy: the entry is written when the archive closes. An empty
        // entry has no bytes to give (libzip would not free a buffer of none).
        void* copy = nullptr;
        if (!content.isEmpty()) {
            copy = std::malloc(static_cast<std::size_t>(content.size()));
            std::memcpy(copy, content.constData(), static_cast<std::size_t>(content.size()));
        }
        zip_source_t* source =
            zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(content.size()), copy ? 1 : 0);
        EXPECT_GE(zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

inline bool IsCompletePdf(const QByteArray& pdf) {
    return pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF");
}

// Every file under folder whose name says it is a temporary file of a write in progress.
inline QStringList TemporaryFiles(const QString& folder) {
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if (info.isDir())
            found << TemporaryFiles(info.filePath());
        else if (info.fileName().endsWith(QLatin1String(".tmp")) ||
                 info.fileName().contains(QLatin1String(".XXXXXX")))
            found << info.filePath();
    }
    return found;
}

} // namespace velkaro::test
