#pragma once

// What the inputs of a batch are read from, one argument at a time: a file, a folder's files,
// or a .zip archive's entries. The archive's reading lives apart (archivezip.cpp), with
// libzip, so that a program can load it only when an archive is given.
#include "batch/inputs.h"

#include <QLatin1StringView>
#include <QString>
#include <climits>
#include <memory>
#include <optional>

namespace velkaro::batch {

// A source of inputs for one argument or listed path.
class InputSource {
public:
    virtual ~InputSource() = default;
    // The next input; read: its bytes are wanted (an archive's entry is read into memory).
    virtual std::optional<Input> next(bool read) = 0;
};

// The *.xml entries of the .zip archive at path, in the archive's order (see archivezip.cpp).
std::unique_ptr<InputSource> OpenZipArchive(const QString& path);

namespace detail {

// The longest path the system opens, in bytes (PATH_MAX counts the final zero byte).
inline constexpr qsizetype LongestPath = PATH_MAX - 1;

bool hasSuffix(const QString& name, QLatin1StringView suffix);
QString readFailure(const QString& reason);
QString pathTooLong();
// The input named name, at path; why, when not empty, says why it cannot be read.
Input failedInput(const QString& name, const QString& path, const QString& why);

} // namespace detail

} // namespace velkaro::batch
