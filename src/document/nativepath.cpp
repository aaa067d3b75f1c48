#include "document/nativepath.h"

#include <QFile>

namespace velkaro {

namespace {

constexpr char16_t FirstEscape = 0xDC80; // the escape of byte 0x80
constexpr char16_t LastEscape = 0xDCFF;  // the escape of byte 0xFF

// True when the unit at i of text is an escaped byte: a low surrogate in the escapes' range
// that is not the second half of a pair (U+D800 U+DC80 is the character U+10080).
bool isEscape(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    return c >= FirstEscape && c <= LastEscape &&
           (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
}

// The length of the valid UTF-8 sequence at bytes[i] with its code point, or 0 when the bytes
// there are no valid sequence (RFC 3629: no overlong form, no surrogate, nothing past
// U+10FFFF).
int sequenceAt(const uchar* bytes, qsizetype size, qsizetype i, char32_t& code) {
    const uchar lead = bytes[i];
    int length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (size - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = bytes[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString DecodePath(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const uchar lead = data[i];
        if (lead < 0x80) {
            text += QChar(lead);
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = sequenceAt(data, size, i, code);
        if (length == 0) {
            // Only this byte is escaped: the next one starts a sequence of its own (a
            // continuation byte is never valid alone, so it is escaped in its turn).
            text += QChar(char16_t(0xDC00 + lead));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QByteArray EncodePath(QStringView path) {
    QByteArray bytes;
    qsizetype start = 0; // of the text not yet encoded
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isEscape(path, i))
            continue;
        if (i > start)
            bytes += QFile::encodeName(path.sliced(start, i - start).toString());
        bytes += char(path[i].unicode() - 0xDC00);
        start = i + 1;
    }
    if (start == 0)
        return QFile::encodeName(path.toString());
    if (start < path.size())
        bytes += QFile::encodeName(path.sliced(start).toString());
    return bytes;
}

bool HoldsRawBytes(QStringView path) {
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isEscape(path, i))
            return true;
    return false;
}

QString DisplayPath(QStringView text) {
    if (!HoldsRawBytes(text))
        return text.toString();
    QString shown;
    shown.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscape(text, i))
            shown += QStringLiteral("\\x%1").arg(text[i].unicode() - 0xDC00, 2, 16, QChar(u'0'));
        else
            shown += text[i];
    }
    return shown;
}

} // namespace velkaro
