#pragma once

// A workbook read back as a spreadsheet program reads it: tests/tools/leer_libro.py (openpyxl)
// prints what it sees as JSON.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace velkaro::test {

// What openpyxl sees in the workbook at path; nothing when no python3 with openpyxl is there
// (the test then skips). The first python3 that has it: the one on the path (which may be a
// version manager's), else the system's, where the distribution's package installs it.
inline std::optional<QJsonObject> LeerLibro(const QString& path, const QString& sourceDir) {
    for (const QString& python : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                  QStringLiteral("/usr/bin/python3")}) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable())
            continue;
        QProcess py;
        py.start(python, {sourceDir + QStringLiteral("/tests/tools/leer_libro.py"), path});
        EXPECT_TRUE(py.waitForFinished(60000));
        if (py.exitStatus() == QProcess::NormalExit && py.exitCode() == 77)
            continue; // no openpyxl there
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    }
    return std::nullopt;
}

} // namespace velkaro::test
