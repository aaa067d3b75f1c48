#include "numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velkaro {

namespace {

// A number split into its parts: sign, the significant digits and a power of ten, so
// that value = (negative ? -1 : 1) × digits × 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    long long exponent = 0;
    std::string normalized; // the text without surrounding space or "+" for std::from_chars
};

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<Decimal> scan(const QString& text) {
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
    Decimal d;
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

std::optional<Currency> ParseCurrency(const QString& text) {
    const auto d = scan(text);
    if (!d)
        return std::nullopt;
    if (d->digits.empty())
        return Currency{};
    // units = digits × 10^(exponent + 4), rounded half to even.
    const long long shift = d->exponent + 4;
    const std::string& digits = d->digits;
    std::string whole = digits;
    std::string dropped;
    if (shift >= 0) {
        if (shift > 19)
            return std::nullopt;
        whole.append(static_cast<std::size_t>(shift), '0');
    } else if (static_cast<long long>(digits.size()) + shift <= 0) {
        whole.clear();
        dropped = std::string(static_cast<std::size_t>(-shift) - digits.size(), '0') + digits;
    } else {
        const std::size_t keep = digits.size() - static_cast<std::size_t>(-shift);
        whole = digits.substr(0, keep);
        dropped = digits.substr(keep);
    }
    if (whole.size() > 19)
        return std::nullopt;
    unsigned long long magnitude = 0;
    for (char c : whole)
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    if (!dropped.empty()) {
        // dropped has no trailing zeros, so it is exactly one half only when it is "5".
        const bool aboveHalf = dropped[0] > '5' || (dropped[0] == '5' && dropped.size() > 1);
        const bool half = dropped == "5";
        if (aboveHalf || (half && magnitude % 2 == 1))
            ++magnitude;
    }
    constexpr auto max = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > max + (d->negative ? 1 : 0))
        return std::nullopt;
    Currency c;
    c.units = d->negative ? static_cast<std::int64_t>(0 - magnitude)
                          : static_cast<std::int64_t>(magnitude);
    return c;
}

} // namespace velkaro
