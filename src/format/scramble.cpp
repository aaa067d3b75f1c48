/*
 * Reversibly scrambles single text lines. ScrambleLine encodes the key as Windows-1252 codes and
 * picks a direction from the mode. scramble XORs each encoded character with the next key code and
 * writes the result as two hexadecimal characters. unscramble reads those pairs back, XORs them
 * with the same key sequence and decodes the result. A new KeyCycle is made for each line, so a
 * character's position in its line alone decides which key code it meets.
 */
#include "format/scramble.h"

#include "document/cp1252.h"

namespace velkaro {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// The key's codes; the position runs 1..length and wraps, starting at 1 for each line.
class KeyCycle {
public:
    explicit KeyCycle(const QByteArray& key) : m_key(key) {}
    unsigned char next() {
        // m_pos starts at 0, so the first call gives the key's first code. With a 3-code key the
        // positions run 1, 2, 3, 1, 2 and so on.
        m_pos = m_pos < m_key.size() ? m_pos + 1 : 1;
        return static_cast<unsigned char>(m_key[m_pos - 1]);
    }

private:
    QByteArray m_key;
    qsizetype m_pos = 0;
};

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

QString scramble(const QByteArray& key, const QString& line) {
    const auto codes = EncodeCp1252(line);
    if (!codes)
        return QString();
    KeyCycle k(key);
    QString out;
    out.reserve(codes->size() * 2);
    for (char c : *codes) {
        const unsigned v = static_cast<unsigned char>(c) ^ k.next();
        // Values below 16 are written as a space and one digit: 0x0A gives " A".
        out += v < 16 ? QChar(u' ') : QChar(HexDigits[v >> 4]);
        out += QChar(HexDigits[v & 0xF]);
    }
    return out;
}

QString unscramble(const QByteArray& key, const QString& line) {
    KeyCycle k(key);
    QByteArray codes;
    codes.reserve(line.size() / 2 + 1);
    for (qsizetype j = 0; j < line.size(); j += 2) {
        // Each two-character slot is trimmed of spaces and read as hexadecimal. Reading stops at
        // the first non-hex character and uses the digits before it, so " A" gives 10, and a lone
        // last character is read as one digit.
        QStringView pair = QStringView(line).mid(j, 2);
        while (!pair.isEmpty() && pair.front() == u' ')
            pair = pair.mid(1);
        while (!pair.isEmpty() && pair.back() == u' ')
            pair.chop(1);
        unsigned v = 0;
        for (QChar c : pair) {
            const int d = hexValue(c);
            if (d < 0)
                break;
            v = v * 16 + static_cast<unsigned>(d);
        }
        codes.append(static_cast<char>((v ^ k.next()) & 0xFF));
    }
    return DecodeCp1252(codes);
}

} // namespace

QString ScrambleLine(const QString& mode, const QString& key, const QString& line) {
    const auto keyCodes = EncodeCp1252(key);
    // An empty key, or one Windows-1252 cannot encode, gives an empty text for any mode.
    if (!keyCodes || keyCodes->isEmpty())
        return QString();
    if (mode.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0)
        return scramble(*keyCodes, line);
    if (mode.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return unscramble(*keyCodes, line);
    return QString();
}

} // namespace velkaro
