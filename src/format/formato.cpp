/*
 * Builds a single table of every layout-file key from the same macro lists that declare Formato's
 * members. Each entry's name is the member's spelling, and its pointer-to-member is that member. A
 * hash from name to entry, built once over that table, answers lookups by exact name.
 */
#include "format/formato.h"

#include <QHash>
#include <vector>

namespace velkaro {

namespace {

std::vector<FormatoKeyInfo> makeKeys() {
    std::vector<FormatoKeyInfo> keys;
    // PrnBackImage comes first and has no member pointer. Single keys fill only single, and Int16
    // keys fill only integer.
    keys.push_back({PrnBackImageKey, FormatoKeyType::Text});
#define VELKARO_SINGLE_ENTRY(name)                                                                 \
    keys.push_back({QString::fromUtf8(#name), FormatoKeyType::Single, &Formato::name, nullptr});
#define VELKARO_INT16_ENTRY(name)                                                                  \
    keys.push_back({QString::fromUtf8(#name), FormatoKeyType::Int16, nullptr, &Formato::name});
    VELKARO_FORMATO_SINGLE_KEYS(VELKARO_SINGLE_ENTRY)
    VELKARO_FORMATO_INT16_KEYS(VELKARO_INT16_ENTRY)
#undef VELKARO_SINGLE_ENTRY
#undef VELKARO_INT16_ENTRY
    return keys;
}

const std::vector<FormatoKeyInfo>& keys() {
    // The table is built on the first call and never changes afterwards, so pointers to its
    // entries stay valid for the program's life.
    static const std::vector<FormatoKeyInfo> all = makeKeys();
    return all;
}

} // namespace

std::span<const FormatoKeyInfo> FormatoKeys() {
    return keys();
}

const FormatoKeyInfo* FindFormatoKey(const QString& name) {
    // The hash holds pointers into that static table rather than copies of the entries.
    static const QHash<QString, const FormatoKeyInfo*> byName = [] {
        QHash<QString, const FormatoKeyInfo*> h;
        for (const FormatoKeyInfo& k : keys())
            h.insert(k.name, &k);
        return h;
    }();
    return byName.value(name, nullptr);
}

} // namespace velkaro
