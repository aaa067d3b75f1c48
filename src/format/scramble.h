#pragma once

#include <QString>

namespace velkaro {

// The key every layout file is scrambled with.
inline const QString FormatoScrambleKey = QStringLiteral("quetzalmx");

// Scrambles (mode "E") or unscrambles (mode "D") one line, the mode in either case. Each
// character's Windows-1252 code is XORed with the key character at its position (the key
// starts again at every line) and written as two upper-case hexadecimal characters, a
// single digit after a space. Any other mode, an empty key, or (when scrambling) a
// character that Windows-1252 cannot write gives an empty text.
QString ScrambleLine(const QString& mode, const QString& key, const QString& line);

} // namespace velkaro
