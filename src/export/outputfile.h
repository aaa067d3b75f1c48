#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace velkaro {

// Why a system call failed (an errno value), in words for the user.
QString SystemReason(int error);

// Fills an output with its content; false when the content could not be made.
using OutputWriter = std::function<bool(QIODevice&)>;

// What becomes of an output that already exists.
enum class Existing {
    Replace, // written over, under the rules of OutputFile
    Keep,    // left as it is, and nothing written
};

enum class OutputResult { Written, Exists, Failed };

// One file the program writes, whole or not at all.
// Replace: a regular file (or a new one) is replaced only when complete; a symbolic link has
// the file it points to written, and stays a link; a character device (a terminal,
// /dev/null) is written into, never replaced. A folder, a FIFO, a socket or anything else is
// refused untouched, and so is any of the run's inputs.
// Keep: anything already at path (a dangling link included) gives Exists; otherwise a new
// file is written whole and takes the name only if no other file took it meanwhile.
// The content goes into a file without a name in the target's folder where the file system
// offers one (nothing is left behind by a process that is killed), else into a hidden
// temporary file ".vk-XXXXXXXX.tmp" beside the target; every write, the flush to disk and the
// close are checked before it takes the target's name. A failure leaves what was at path as it
// was and says why ("el disco está lleno").
class OutputFile {
public:
    OutputFile();
    ~OutputFile(); // an output neither committed nor cancelled is cancelled
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares path for writing. inputs are the files the run reads, the first of them the
    // invoice being exported, which are never written over (compared as files, whatever path
    // names them). Failed or Exists leave nothing open.
    OutputResult open(const QString& path, const QStringList& inputs, Existing existing);
    // Where the content goes, while open.
    QIODevice& device();
    // Makes the content with write, into device(); a device target gets the whole content or
    // nothing of it. False when the content could not be made (or written in place).
    bool fill(const OutputWriter& write);
    // Flushes many open files to disk together, as commit would flush each: every file's data
    // is written out and waited for (a failure there is that file's own), then one flush of
    // each file system that holds them makes them all durable, where a flush per file would
    // wait on the disk once per file. Where that flush fails, each file is flushed on its own,
    // so that the failure is told by the file it belongs to. commit then only names them.
    static void flushTogether(const std::vector<OutputFile*>& files);
    // Gives the complete content its name; Failed when any write, the flush or the close
    // failed, or the name was taken meanwhile (Exists, with Keep). contentMade false: the
    // content could not be made, so nothing is kept, and the reason is the write that failed
    // or else "no se pudo generar su contenido".
    OutputResult commit(bool contentMade = true);
    // True when the target is a device, written where it is as the content comes.
    bool inPlace() const;
    // Drops what was written; the target stays as it was.
    void cancel();
    // Why the last step failed.
    const QString& reason() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

// Writes an output in one go: write fills it, then it goes to path, under the rules of
// OutputFile (a device gets the whole output or nothing of it). input is the file being
// exported, never written over.
OutputResult WriteOutputFile(const QString& path, const QString& input, const OutputWriter& write,
                             QString& reason, Existing existing = Existing::Replace);
OutputResult WriteOutputFile(const QString& path, const QStringList& inputs,
                             const OutputWriter& write, QString& reason,
                             Existing existing = Existing::Replace);

// Makes the folder and whichever of the folders above it are missing, by the bytes of its
// name (which need not be UTF-8); true when it is a folder at the end, already there or made.
bool MakeFolders(const QString& folder);

// The temporary files of a writer that was killed on a file system without nameless files
// match this pattern (for cleaning by hand: they are never removed by the program, as another
// run may be writing them).
inline constexpr char TemporaryFilePattern[] = ".vk-????????.tmp";

} // namespace velkaro
