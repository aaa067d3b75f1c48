#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace velkaro {

// File names on Linux are bytes, not text: a name copied from an old Windows machine may hold
// a Latin-1 byte such as 0xF1 ("factura-\xf1.xml") that is not UTF-8. QFile::encodeName and
// decodeName turn such bytes into U+FFFD, and the file can then be neither opened nor written.
// These functions carry any name through a QString and back without loss: valid UTF-8 is
// decoded as usual, and each byte of an invalid sequence becomes the lone surrogate
// U+DC80 + (byte - 0x80), which no valid text holds ("surrogateescape").

// The path's bytes as text: valid UTF-8 decoded, each byte of an invalid sequence (a lone
// 0xF1, a sequence cut short, an overlong form, an encoded surrogate, past U+10FFFF) escaped.
[[nodiscard]] QString DecodePath(QByteArrayView bytes);

// The bytes of a path that DecodePath gave, exactly: EncodePath(DecodePath(b)) == b for any b.
// A text without escaped bytes gives what QFile::encodeName gives.
[[nodiscard]] QByteArray EncodePath(QStringView path);

// True when path holds bytes that are not valid UTF-8 (escaped by DecodePath): its text alone
// does not name the file, its bytes do.
[[nodiscard]] bool HoldsRawBytes(QStringView path);

// A path, or a message that holds paths, as valid text for the user: each escaped byte is
// written "\xNN" (two lowercase hexadecimal digits, "factura-\xf1.xml"), the rest as it is.
// The byte stays visible, unlike U+FFFD, and a name with a real U+FFFD in it stays told apart.
// It is a form to read, not to open: a name that holds the four characters "\xf1" shows the
// same; where the exact name matters, EncodePath gives its bytes.
[[nodiscard]] QString DisplayPath(QStringView text);

} // namespace velkaro
