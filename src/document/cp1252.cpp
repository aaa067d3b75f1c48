#include "document/cp1252.h"

namespace velkaro {

namespace {

constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::array<char16_t, 256> makeTable() {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<char16_t>(i);
    for (int i = 0; i < 32; ++i)
        t[0x80 + i] = HighControls[i];
    return t;
}

constexpr std::array<char16_t, 256> Table = makeTable();

} // namespace

const std::array<char16_t, 256>& Cp1252Table() {
    return Table;
}

QString DecodeCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(Table[static_cast<unsigned char>(bytes[i])]);
    return out;
}

std::optional<QByteArray> EncodeCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int byte = -1;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = u;
        } else {
            for (int i = 0; i < 32; ++i) {
                if (HighControls[i] == u) {
                    byte = 0x80 + i;
                    break;
                }
            }
        }
        if (byte < 0)
            return std::nullopt;
        out.append(static_cast<char>(byte));
    }
    return out;
}

} // namespace velkaro
