// Numbers of a dump frame, one whitespace-delimited token each. A token must
// be a number as a whole: "1.0" is not an id, "12abc" is not a coordinate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TokenStatus { ok, notNumber, outOfRange };

// An integer: optional sign, then decimal digits; the value must fit int64.
TokenStatus parseIntegerToken(const char* begin, const char* end, int64_t& value);

// A real in the classic notation: optional sign, digits with an optional
// fraction after a full stop (at least one digit in all), optional exponent.
// No hex, inf or nan. Values beyond the double range are out of range;
// values below it round to a subnormal or zero, as strtod gives them.
TokenStatus parseRealToken(const char* begin, const char* end, double& value);

// The same as parseIntegerToken, faster for tokens of up to 18 digits.
TokenStatus parseIntegerTokenFast(const char* begin, const char* end, int64_t& value);

// The same grammar and the same value as parseRealToken, faster: the value
// comes from std::from_chars when that is a normal number (or an exact
// zero), from parseRealToken otherwise (subnormal, underflow, overflow).
TokenStatus parseRealTokenFast(const char* begin, const char* end, double& value);

// Length of the longest leading part of [begin, end) that is an integer
// (optional sign, digits) or a real in the classic notation (an exponent
// only when digits follow it): what a formatted read of a number takes.
// 0 when the text does not start with a number.
size_t integerPrefix(const char* begin, const char* end);
size_t realPrefix(const char* begin, const char* end);

// Whitespace as the C locale defines it.
constexpr bool isBlankChar(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A token as it may appear in a one-line message: at most 40 characters,
// bytes that are not printable ASCII shown as '?'.
std::string quoteToken(const char* begin, const char* end);
