#include "document/decimal.h"

#include <algorithm>
#include <charconv>

namespace velkaro {

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

Int128 powerOfTen(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

UInt128 magnitudeOf(Int128 v) {
    return v < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

std::string digitsOf(UInt128 v) {
    if (v == 0)
        return "0";
    std::string s;
    while (v > 0) {
        s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    std::reverse(s.begin(), s.end());
    return s;
}

} // namespace

Decimal Decimal::fromInteger(std::int64_t value) {
    Decimal d;
    d.m_units = value;
    return d;
}

Decimal Decimal::abs() const {
    Decimal d = *this;
    if (d.m_units < 0)
        d.m_units = -d.m_units;
    return d;
}

Decimal Decimal::negated() const {
    Decimal d = *this;
    d.m_units = -d.m_units;
    return d;
}

std::optional<Decimal> Decimal::sum(const Decimal& a, const Decimal& b) {
    // Both at the larger scale, as in compare: each below 10^37 units, so the sum fits.
    Decimal d;
    d.m_scale = std::max(a.m_scale, b.m_scale);
    d.m_units = a.m_units * powerOfTen(d.m_scale - a.m_scale) +
                b.m_units * powerOfTen(d.m_scale - b.m_scale);
    if (magnitudeOf(d.m_units) >= static_cast<UInt128>(powerOfTen(MaxIntegerDigits + d.m_scale)))
        return std::nullopt;
    return d;
}

Decimal Decimal::rounded(int decimals) const {
    decimals = std::clamp(decimals, 0, MaxScale);
    if (m_scale <= decimals)
        return *this;
    const Int128 divisor = powerOfTen(m_scale - decimals);
    const UInt128 magnitude = magnitudeOf(m_units);
    auto whole = magnitude / static_cast<UInt128>(divisor);
    const auto rest = magnitude % static_cast<UInt128>(divisor);
    if (rest * 2 >= static_cast<UInt128>(divisor))
        ++whole; // half away from zero
    Decimal d;
    d.m_units = m_units < 0 ? -static_cast<Int128>(whole) : static_cast<Int128>(whole);
    d.m_scale = decimals;
    return d;
}

Decimal Decimal::withScale(int decimals) const {
    decimals = std::clamp(decimals, 0, MaxScale);
    Decimal d = rounded(decimals);
    d.m_units *= powerOfTen(decimals - d.m_scale);
    d.m_scale = decimals;
    return d;
}

std::string Decimal::integerDigits() const {
    return digitsOf(magnitudeOf(m_units) / static_cast<UInt128>(powerOfTen(m_scale)));
}

std::string Decimal::fractionDigits() const {
    if (m_scale == 0)
        return {};
    std::string s = digitsOf(magnitudeOf(m_units) % static_cast<UInt128>(powerOfTen(m_scale)));
    return std::string(static_cast<std::size_t>(m_scale) - s.size(), '0') + s;
}

std::optional<std::uint64_t> Decimal::wholePart() const {
    const auto whole = magnitudeOf(m_units) / static_cast<UInt128>(powerOfTen(m_scale));
    if (whole > static_cast<UInt128>(UINT64_MAX))
        return std::nullopt;
    return static_cast<std::uint64_t>(whole);
}

std::string Decimal::toStdString() const {
    std::string s = m_units < 0 ? "-" : "";
    s += integerDigits();
    if (m_scale > 0)
        s += '.' + fractionDigits();
    return s;
}

QString Decimal::toString() const {
    return QString::fromLatin1(toStdString());
}

QString Decimal::toPlainString() const {
    std::string fraction = fractionDigits();
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string s = m_units < 0 ? "-" : "";
    s += integerDigits();
    if (!fraction.empty())
        s += '.' + fraction;
    return QString::fromLatin1(s);
}

double Decimal::toDouble() const {
    // Through the text, so the result is the double nearest to the exact value.
    const std::string s = toStdString();
    double value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

int Decimal::compare(const Decimal& other) const {
    // Both at the larger scale: |value| < 10^19 and scale <= 18 keep this within 128 bits.
    const int scale = std::max(m_scale, other.m_scale);
    const Int128 a = m_units * powerOfTen(scale - m_scale);
    const Int128 b = other.m_units * powerOfTen(scale - other.m_scale);
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace velkaro
