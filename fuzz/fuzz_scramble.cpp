// ScrambleLine both ways. The bytes are a key and a line (split at the first NUL; without
// one, the layout key and the whole input): any Windows-1252 line scrambled and unscrambled
// comes back unchanged, and any text unscrambles without harm.
#include "document/cp1252.h"
#include "format/scramble.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velkaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString key = nul < 0 ? FormatoScrambleKey : DecodeCp1252(bytes.left(nul));
    const QString line = DecodeCp1252(nul < 0 ? bytes : bytes.mid(nul + 1));

    const QString scrambled = ScrambleLine(QStringLiteral("E"), key, line);
    if (!key.isEmpty()) {
        if (scrambled.size() != 2 * line.size())
            std::abort();
        if (ScrambleLine(QStringLiteral("d"), key, scrambled) != line)
            std::abort();
    }

    (void)ScrambleLine(QStringLiteral("D"), key, line);
    (void)ScrambleLine(QStringLiteral("D"), key, QString::fromUtf8(bytes));
    (void)ScrambleLine(QStringLiteral("E"), key, QString::fromUtf8(bytes));
    return 0;
}
