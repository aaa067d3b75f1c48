#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

namespace velkaro {

// Writes text and a line end to standard error. Paths in it are shown in their display form:
// a file name that is not UTF-8 prints its odd bytes as "\xNN", so what reaches the terminal
// is always valid UTF-8.
void PrintError(const QString& text);

// Writes what write produces to standard output, checked to the end (flush included); says
// why when it fails.
bool WriteStandardOutput(const std::function<bool(QIODevice&)>& write);
// Writes bytes to standard output, to the last byte: a full device or a reader that went
// away is a failure, never a silent loss.
bool WriteStandardOutput(const QByteArray& bytes);

} // namespace velkaro
