#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace velkaro {

// Unicode code point of each Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value,
// as Windows itself decodes them, so every byte decodes and encodes back unchanged.
const std::array<char16_t, 256>& Cp1252Table();

// Decodes Windows-1252 bytes into text.
QString DecodeCp1252(const QByteArray& bytes);

// Encodes text as Windows-1252; empty when a character has no byte in the code page.
std::optional<QByteArray> EncodeCp1252(const QString& text);

} // namespace velkaro
