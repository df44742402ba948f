// The header of one dump frame, shared by every way of getting at the
// frame's text (token_source.h). A Source hands out whitespace-delimited
// tokens (next), takes back the unread tail of the last token (unread),
// discards or captures the rest of the current line (skipLine,
// captureLine), tells whether a token was read since the last line it
// skipped (midLine), says why its input failed (failureText) and converts
// tokens (parseInteger and parseReal, with the grammar and values of
// parseIntegerToken and parseRealToken).
//
// The header is read in the fixed line layout of a LAMMPS text dump: the
// timestep, the atom count, three lines of box bounds, each after its item
// line. The text of the box and atoms item lines, and what follows the two
// bounds on each bounds line, are kept: they decide whether the records are
// read by position or by column name (named_columns.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "input/named_columns.h"
#include "input/number_tokens.h"
#include "input/token_source.h"

namespace frame_layout {

inline std::string why(TokenRead got, TokenStatus status, const char* b, const char* e, bool integer,
                       const std::string& failure) {
    if (got == TokenRead::end) return "the file ends";
    if (got == TokenRead::error) return failure;
    if (got == TokenRead::tooLong) return "a token of more than " + std::to_string(maxTokenLength) + " characters";
    if (status == TokenStatus::outOfRange) return quoteToken(b, e) + " is out of range";
    return quoteToken(b, e) + (integer ? " is not an integer" : " is not a number");
}

// Whether the digits [b, stop) of a count run on into a fraction, an
// exponent or a hexadecimal prefix in the rest of the token, up to e.
inline bool runsOnIntoOtherNumber(const char* b, const char* stop, const char* e) {
    if (stop == e) return false;
    if (*stop == '.') return true;
    if (*stop == 'e' || *stop == 'E') {
        const char* q = stop + 1;
        if (q < e && (*q == '+' || *q == '-')) ++q;
        return q < e && *q >= '0' && *q <= '9';
    }
    const char* digits = (*b == '+' || *b == '-') ? b + 1 : b;
    return (*stop == 'x' || *stop == 'X') && stop - digits == 1 && *digits == '0';
}

// How much of the next token a number takes: all of it (an atom record's
// fields); its leading number, as a formatted read takes it, what follows
// staying for the next step (the header's numbers: "0steps" is timestep 0,
// "-10+10" the bounds -10 and 10); or, for the atom count, its leading
// number unless the digits run on into a fraction, an exponent or a
// hexadecimal prefix ("36.0", "3.6e1", "0x24": a formatted read would take
// 36, 3 or 0 records from a file that means another number).
enum class NumberRead { whole, leading, count };

// Why a number could not be read; the input goes back to a next frame's
// ITEM: line that the token may be (kept out of line: the reading of
// numbers stays small enough to inline its token source).
template <class Source>
[[gnu::noinline, gnu::cold]] void numberFailed(Source& src, TokenRead got, TokenStatus status, const char* b,
                                               const char* e, const char* tokenEnd, bool integer,
                                               std::string& failure) {
    failure = why(got, status, b, e, integer, got == TokenRead::error ? src.failureText() : std::string());
    if (got == TokenRead::ok) src.backToItemLine(b, tokenEnd);
}

// Reads the next token as an integer (int64_t) or a real (double).
template <NumberRead how, class Source, class Number>
bool readNumber(Source& src, Number& value, std::string& failure) {
    constexpr bool integer = std::is_same<Number, int64_t>::value;
    const char* b = nullptr;
    const char* e = nullptr;
    const TokenRead got = src.next(b, e);
    const char* const tokenEnd = e;
    TokenStatus status = TokenStatus::notNumber;
    if (got == TokenRead::ok) {
        const char* stop = e;
        if constexpr (how != NumberRead::whole) {
            const size_t length = integer ? integerPrefix(b, e) : realPrefix(b, e);
            if (length > 0 && !(how == NumberRead::count && runsOnIntoOtherNumber(b, b + length, e))) stop = b + length;
            else stop = b;  // not a number: the whole token is named
        }
        if (stop > b) {
            if constexpr (integer) status = Source::parseInteger(b, stop, value);
            else status = Source::parseReal(b, stop, value);
            if (status == TokenStatus::ok) {
                if constexpr (how != NumberRead::whole) src.unread(stop);
                return true;
            }
            e = stop;
        }
    }
    numberFailed(src, got, status, b, e, tokenEnd, integer, failure);
    return false;
}

template <class Source, class Number>
bool numberField(Source& src, Number& value, std::string& failure) {
    return readNumber<NumberRead::whole>(src, value, failure);
}

inline std::string recordName(int64_t r, int64_t count) {
    return "record " + std::to_string(r + 1) + " of " + std::to_string(count);
}

// Skips (or captures) the rest of a header line; false, with the reason,
// for a line that is too long to be one.
template <class Source>
bool skipHeaderLine(Source& src, const char* item, std::string& reason, std::string* text = nullptr,
                    bool ownFirstLine = false) {
    if constexpr (std::is_same<Source, BufferTokens>::value) {
        // The next frame's first line past the start of this one: the frame
        // was cut there and the next one written right after it.
        if (!ownFirstLine && src.moveToInLine("ITEM: TIMESTEP", src.midLine ? 0 : 1)) {
            reason = std::string(item) + ": the frame is cut short (ITEM: TIMESTEP of the next frame comes first)";
            return false;
        }
    }
    if (text ? src.captureLine(*text) : src.skipLine()) return true;
    reason = std::string(item) + ": a line of more than " + std::to_string(maxLineLength) + " bytes";
    return false;
}

// Whether the item line about to be skipped is the first line of another
// frame: the frame was cut short before it.
template <class Source>
bool nextFrameComes(Source& src, const char* item, std::string& reason) {
    if constexpr (std::is_same<Source, BufferTokens>::value) {
        if (src.midLine || !src.lineBegins("ITEM: TIMESTEP", 14)) return false;
        reason = std::string(item) + ": the frame is cut short (ITEM: TIMESTEP of the next frame comes first)";
        return true;
    } else {
        (void)src;
        (void)item;
        (void)reason;
        return false;
    }
}

}  // namespace frame_layout

// How a frame is read. The frames of a pattern or a trajectory file are
// found by their timestep, which must then be a whole number. Compressed
// data is checked whole only at its end (gzip's CRC-32, zstd's checksum):
// with toTheEnd, a frame followed by nothing but blank lines is taken only
// once its data has come through to that end.
// With framesFollow (frames one after another in a file), an item line of
// the header that is the next frame's ITEM: TIMESTEP ends the frame as cut
// short, and the next frame is read from that line.
struct ReadRules {
    bool wholeTimestep = false;
    bool toTheEnd = false;
    bool framesFollow = false;
};

// What a frame's header says.
struct FrameHeader {
    int64_t timestep = 0;
    bool timestepRead = false;  // whether timestep holds this frame's step
    int64_t count = 0;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};  // box bounds
    std::string boxLine, boundsRest[3], atomsLine;  // item and bounds text kept for the layout
    bool atomsLineWhole = false;  // the atoms line ended with its line break
};

// Reads the header of the next frame of src, up to and including its atoms
// item line. A source that has already given a frame goes on after the line
// of that frame's last record.
template <class Source>
bool readFrameHeader(Source& src, const ReadRules& rules, FrameHeader& header, std::string& reason) {
    using namespace frame_layout;
    std::string failure;
    header.timestepRead = false;

    if (src.midLine && !skipHeaderLine(src, "timestep", reason, nullptr, true)) return false;
    if (!skipHeaderLine(src, "timestep", reason, nullptr, true)) return false;  // ITEM: TIMESTEP
    int64_t timestep = 0;
    const bool stepRead = rules.wholeTimestep ? readNumber<NumberRead::count>(src, timestep, failure)
                                              : readNumber<NumberRead::leading>(src, timestep, failure);
    if (!stepRead) { reason = "timestep: " + failure; return false; }
    header.timestep = timestep;
    header.timestepRead = true;
    if (!skipHeaderLine(src, "timestep", reason)) return false;

    if (rules.framesFollow && nextFrameComes(src, "atom count", reason)) return false;
    if (!skipHeaderLine(src, "atom count", reason)) return false;  // ITEM: NUMBER OF ATOMS
    int64_t count = 0;
    if (!readNumber<NumberRead::count>(src, count, failure)) { reason = "atom count: " + failure; return false; }
    if (count < 0) { reason = "atom count " + std::to_string(count) + " is negative"; return false; }
    header.count = count;
    if (!skipHeaderLine(src, "atom count", reason)) return false;

    if (rules.framesFollow && nextFrameComes(src, "box bounds", reason)) return false;
    if (!skipHeaderLine(src, "box bounds", reason, &header.boxLine)) return false;  // ITEM: BOX BOUNDS ...
    static const char* const axis[3] = {"x bounds", "y bounds", "z bounds"};
    for (int a = 0; a < 3; ++a) {
        double lo = 0, hi = 0;
        if (!readNumber<NumberRead::leading>(src, lo, failure) || !readNumber<NumberRead::leading>(src, hi, failure)) {
            reason = std::string(axis[a]) + ": " + failure;
            return false;
        }
        header.low[a] = lo;
        header.high[a] = hi;
        if (!std::isfinite(hi - lo)) { reason = std::string(axis[a]) + ": the box length is not finite"; return false; }
        if (!skipHeaderLine(src, axis[a], reason, &header.boundsRest[a])) return false;
    }

    // ITEM: ATOMS id type x y z ix iy iz, or other columns.
    if (rules.framesFollow && nextFrameComes(src, "atoms header", reason)) return false;
    if (!skipHeaderLine(src, "atoms header", reason, &header.atomsLine)) return false;
    header.atomsLineWhole = src.lineBreak;
    return true;
}
