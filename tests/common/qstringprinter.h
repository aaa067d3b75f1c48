#pragma once

#include <QString>
#include <ostream>

// Test messages show texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
