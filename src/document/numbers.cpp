#include "document/numbers.h"

#include "document/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velkaro {

namespace {

// A number split into its parts: sign, the significant digits and a power of ten, so
// that value = (negative ? -1 : 1) × digits × 10^exponent.
struct ScannedNumber {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    long long exponent = 0;
    std::string normalized;        // the text without surrounding space or "+" for std::from_chars
    std::string written;           // every digit as written, trailing zeros of the decimals kept
    long long writtenExponent = 0; // value = written × 10^writtenExponent
};

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<ScannedNumber> scan(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && isSpace(text[b]))
        ++b;
    while (e > b && isSpace(text[e - 1]))
        --e;
    std::string s;
    s.reserve(static_cast<std::size_t>(e - b));
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F)
            return std::nullopt;
        s.push_back(static_cast<char>(c));
    }
    ScannedNumber d;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        d.negative = s[i++] == '-';
    const std::size_t numberStart = i;
    std::size_t intDigits = 0, fracDigits = 0;
    std::string all;
    for (; i < s.size() && isDigit(s[i]); ++i, ++intDigits)
        all.push_back(s[i]);
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i, ++fracDigits)
            all.push_back(s[i]);
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    long long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        std::size_t expDigits = 0;
        for (; i < s.size() && isDigit(s[i]); ++i, ++expDigits)
            if (exp < 100000)
                exp = exp * 10 + (s[i] - '0');
        if (expDigits == 0)
            return std::nullopt;
        if (expNegative)
            exp = -exp;
    }
    if (i != s.size())
        return std::nullopt;
    d.normalized = (d.negative ? "-" : "") + s.substr(numberStart);
    d.written = all;
    d.writtenExponent = exp - static_cast<long long>(fracDigits);
    const std::size_t firstNonZero = all.find_first_not_of('0');
    if (firstNonZero != std::string::npos) {
        d.digits = all.substr(firstNonZero);
        d.exponent = exp - static_cast<long long>(fracDigits);
        // Trailing zeros carry no value; fold them into the exponent.
        while (!d.digits.empty() && d.digits.back() == '0') {
            d.digits.pop_back();
            ++d.exponent;
        }
    }
    return d;
}

template <class T> std::optional<T> parseFloating(const QString& text) {
    const auto d = scan(text);
    if (!d)
        return std::nullopt;
    if (d->digits.empty())
        return d->negative ? -T(0) : T(0);
    T value{};
    const char* first = d->normalized.data();
    const char* last = first + d->normalized.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small for the type rounds to zero; too large is not a number of this type.
        const long long magnitude = d->exponent + static_cast<long long>(d->digits.size());
        if (magnitude < 0)
            return d->negative ? -T(0) : T(0);
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<float> ParseSingle(const QString& text) {
    return parseFloating<float>(text);
}

std::optional<double> ParseDouble(const QString& text) {
    return parseFloating<double>(text);
}

std::optional<Decimal> Decimal::parse(const QString& text) {
    const auto d = scan(text);
    if (!d)
        return std::nullopt;
    // value = written × 10^writtenExponent, where written keeps the trailing zeros of the
    // text: "100.00" is 10000 × 10^-2, so the two decimals are kept.
    std::string digits = d->written;
    long long exponent = d->writtenExponent;
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    digits.erase(0, firstNonZero == std::string::npos ? digits.size() : firstNonZero);
    if (exponent > 0) {
        if (static_cast<long long>(digits.size()) + exponent > MaxIntegerDigits && !digits.empty())
            return std::nullopt;
        if (!digits.empty())
            digits.append(static_cast<std::size_t>(exponent), '0');
        exponent = 0;
    }
    const long long scale = -exponent;
    if (scale > MaxScale) {
        if (!digits.empty())
            return std::nullopt;
    }
    if (static_cast<long long>(digits.size()) - scale > MaxIntegerDigits)
        return std::nullopt;
    Units units = 0;
    for (char c : digits)
        units = units * 10 + (c - '0');
    Decimal result;
    result.m_units = d->negative ? -units : units;
    result.m_scale = static_cast<int>(std::min<long long>(scale, MaxScale));
    return result;
}

} // namespace velkaro
