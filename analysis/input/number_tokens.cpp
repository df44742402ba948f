#include "input/number_tokens.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

TokenStatus parseIntegerToken(const char* begin, const char* end, int64_t& value) {
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    if (p == end) return TokenStatus::notNumber;
    // Accumulate towards the negative side, which holds one more value.
    int64_t acc = 0;
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    bool overflow = false;
    for (; p < end; ++p) {
        if (!isDigit(*p)) return TokenStatus::notNumber;
        const int digit = *p - '0';
        if (acc < (lowest + digit) / 10) overflow = true;
        else acc = acc * 10 - digit;
    }
    if (overflow) return TokenStatus::outOfRange;
    if (!negative) {
        if (acc == lowest) return TokenStatus::outOfRange;
        acc = -acc;
    }
    value = acc;
    return TokenStatus::ok;
}

// The classic notation: optional sign, digits with an optional fraction
// (at least one digit), optional exponent; nothing else. Sets nonzero when a
// digit of the significand is not 0.
static bool realGrammar(const char* begin, const char* end, bool& nonzero) {
    const char* p = begin;
    nonzero = false;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int digits = 0;
    while (p < end && isDigit(*p)) { nonzero |= (*p != '0'); ++p; ++digits; }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) { nonzero |= (*p != '0'); ++p; ++digits; }
    }
    if (digits == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !isDigit(*p)) return false;
        while (p < end && isDigit(*p)) ++p;
    }
    return p == end;
}

size_t integerPrefix(const char* begin, const char* end) {
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    while (p < end && isDigit(*p)) ++p;
    return p == digits ? 0 : static_cast<size_t>(p - begin);
}

size_t realPrefix(const char* begin, const char* end) {
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int digits = 0;
    while (p < end && isDigit(*p)) { ++p; ++digits; }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) { ++p; ++digits; }
    }
    if (digits == 0) return 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q < end && isDigit(*q)) {
            while (q < end && isDigit(*q)) ++q;
            p = q;
        }
    }
    return static_cast<size_t>(p - begin);
}

// Powers of ten that are exact doubles.
static const double exactTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

TokenStatus parseRealTokenFast(const char* begin, const char* end, double& value) {
    // One pass over the usual short token: all its digits (leading zeros
    // too) as one integer, the decimal exponent, the grammar checked on the
    // way. Tokens of more than 19 digits take the general path.
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    uint64_t significand = 0;
    const char* digitsFrom = p;
    for (unsigned d; p < end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p) significand = significand * 10 + d;
    int digits = static_cast<int>(p - digitsFrom), scale = 0;
    if (p < end && *p == '.') {
        const char* fractionFrom = ++p;
        for (unsigned d; p < end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p) significand = significand * 10 + d;
        scale = -static_cast<int>(p - fractionFrom);
        digits -= scale;
    }
    bool simple = digits > 0 && digits <= 19;
    if (simple && p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool down = false;
        if (p < end && (*p == '+' || *p == '-')) down = (*p++ == '-');
        int exponent = 0;
        const char* exponentFrom = p;
        for (unsigned d; p < end && p - exponentFrom < 6 && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p)
            exponent = exponent * 10 + static_cast<int>(d);
        if (p == exponentFrom || p - exponentFrom == 6) simple = false;
        scale += down ? -exponent : exponent;
    }
    // With both the significand (at most 2^53) and the power of ten exact, one
    // correctly rounded product or quotient is the correctly rounded value,
    // as strtod gives it.
    if (simple && p == end && significand <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        const double w = static_cast<double>(significand);
        const double v = scale >= 0 ? w * exactTens[scale] : w / exactTens[-scale];
        value = negative ? -v : v;
        return TokenStatus::ok;
    }

    bool nonzero = false;
    if (!realGrammar(begin, end, nonzero)) return TokenStatus::notNumber;
    // from_chars takes no '+'; a '-' it reads itself.
    const char* q = (*begin == '+') ? begin + 1 : begin;
    double v = 0;
    const std::from_chars_result r = std::from_chars(q, end, v, std::chars_format::general);
    // Both conversions round correctly to nearest, so they agree on every
    // normal result; anything else goes the way of strtod.
    if (r.ec == std::errc() && r.ptr == end &&
        (std::fabs(v) >= std::numeric_limits<double>::min() || (v == 0 && !nonzero)) && std::isfinite(v)) {
        value = v;
        return TokenStatus::ok;
    }
    return parseRealToken(begin, end, value);
}

TokenStatus parseIntegerTokenFast(const char* begin, const char* end, int64_t& value) {
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // Up to 18 digits cannot leave the range of int64.
    if (p == end || end - p > 18) return parseIntegerToken(begin, end, value);
    int64_t acc = 0;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (d > 9) return TokenStatus::notNumber;
        acc = acc * 10 + static_cast<int64_t>(d);
    }
    value = negative ? -acc : acc;
    return TokenStatus::ok;
}

TokenStatus parseRealToken(const char* begin, const char* end, double& value) {
    bool nonzero = false;
    if (!realGrammar(begin, end, nonzero)) return TokenStatus::notNumber;

    // The grammar is a subset of strtod's, so strtod reads the whole token.
    char small[128];
    std::string large;
    const char* text;
    const size_t length = static_cast<size_t>(end - begin);
    if (length < sizeof small) {
        for (size_t i = 0; i < length; ++i) small[i] = begin[i];
        small[length] = '\0';
        text = small;
    } else {
        large.assign(begin, end);
        text = large.c_str();
    }
    const double v = std::strtod(text, nullptr);
    if (std::isinf(v)) return TokenStatus::outOfRange;
    value = v;
    return TokenStatus::ok;
}

std::string quoteToken(const char* begin, const char* end) {
    std::string s = "\"";
    const char* stop = (end - begin > 40) ? begin + 40 : end;
    for (const char* p = begin; p < stop; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        s += (c > 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (stop != end) s += "...";
    s += '"';
    return s;
}
