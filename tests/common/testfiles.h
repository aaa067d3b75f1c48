#pragma once

#include "common/qstringprinter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary folder for the files one test writes; removed with the object.
class TempFiles {
public:
    TempFiles() { EXPECT_TRUE(m_dir.isValid()); }

    // Writes bytes to name inside the folder and returns the file's path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
