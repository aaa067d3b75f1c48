#pragma once

#include <QIODevice>
#include <QString>
#include <functional>

namespace velkaro {

// Why a system call failed (an errno value), in words for the user.
QString SystemReason(int error);

// Fills an output with its content; false when the content could not be made.
using OutputWriter = std::function<bool(QIODevice&)>;

// What becomes of an output that already exists.
enum class Existing {
    Replace, // written over, under the rules of WriteOutputFile
    Keep,    // left as it is, and nothing written
};

enum class OutputResult { Written, Exists, Failed };

// Writes an output: write fills it, then it goes to path.
// Replace: a regular file (or a new one) is replaced only when complete; a symbolic link has
// the file it points to written, and stays a link; a character device (a terminal,
// /dev/null) is written into, never replaced. A folder, a FIFO or anything else is refused
// untouched, and so is the file input (the invoice being exported).
// Keep: anything already at path (a dangling link included) gives Exists; otherwise a new
// file is written whole and takes the name only if no other file took it meanwhile.
// Failed outcomes leave what was at path as it was and set reason.
OutputResult WriteOutputFile(const QString& path, const QString& input, const OutputWriter& write,
                             QString& reason, Existing existing = Existing::Replace);

} // namespace velkaro
