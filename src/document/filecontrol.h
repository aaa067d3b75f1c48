#pragma once

#include <QString>

namespace velkaro {

// How paths are written: Posix separates with "/" only and has no drive (a file name may
// hold a colon); Windows separates with "\" or "/" and writes a drive as "C:".
enum class PathStyle { Posix, Windows };

#ifdef Q_OS_WIN
inline constexpr PathStyle NativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle NativePathStyle = PathStyle::Posix;
#endif

// True when path names a regular file that can be opened for reading. The file is closed
// at once and nothing is read; a folder, a pipe or a device is not a file here.
bool FileExists(const QString& path);

// The part after the last separator (and, in Windows style, after a drive colon).
QString FileNameOf(const QString& path, PathStyle style = NativePathStyle);

// The folder part of a file's path, without its trailing separator.
QString DirOfFile(const QString& path, PathStyle style = NativePathStyle);

// The text without one trailing separator. In Posix style the root "/" stays as it is.
// (StripBackslash in the program's Windows-era naming.)
QString WithoutTrailingSeparator(const QString& text, PathStyle style = NativePathStyle);

// The text with a trailing separator; an empty text becomes a single separator.
// (AddBackslash in the program's Windows-era naming.)
QString WithTrailingSeparator(const QString& text, PathStyle style = NativePathStyle);

} // namespace velkaro
