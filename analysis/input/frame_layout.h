// The line layout of one dump frame, shared by every way of getting at the
// frame's text (token_source.h). A Source hands out whitespace-delimited
// tokens (next), takes back the unread tail of the last token (unread),
// discards the rest of the current line (skipLine), tells whether a token
// was read since the last line it skipped (midLine) and converts tokens
// (parseInteger and parseReal, with the grammar and values of
// parseIntegerToken and parseRealToken).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "number_tokens.h"
#include "run_state.h"
#include "token_source.h"

namespace frame_layout {

inline std::string why(TokenRead got, TokenStatus status, const char* b, const char* e, bool integer) {
    if (got == TokenRead::end) return "the file ends";
    if (got == TokenRead::error) return "read error";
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

// Reads the next token as an integer (int64_t) or a real (double).
template <NumberRead how, class Source, class Number>
bool readNumber(Source& src, Number& value, std::string& failure) {
    constexpr bool integer = std::is_same<Number, int64_t>::value;
    const char* b = nullptr;
    const char* e = nullptr;
    const TokenRead got = src.next(b, e);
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
    failure = why(got, status, b, e, integer);
    return false;
}

template <class Source, class Number>
bool numberField(Source& src, Number& value, std::string& failure) {
    return readNumber<NumberRead::whole>(src, value, failure);
}

inline std::string recordName(int64_t r, int64_t count) {
    return "record " + std::to_string(r + 1) + " of " + std::to_string(count);
}

// Skips the rest of a header line; false, with the reason, for a line that
// is too long to be one.
template <class Source>
bool skipHeaderLine(Source& src, const char* item, std::string& reason) {
    if (src.skipLine()) return true;
    reason = std::string(item) + ": a line of more than " + std::to_string(maxLineLength) + " bytes";
    return false;
}

}  // namespace frame_layout

// What a frame's header says.
struct FrameHeader {
    int64_t timestep = 0;
    int64_t count = 0;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};  // box bounds
};

// Reads a whole frame from src into the staging tables; on success the run
// state (Lx, Ly, Lz, position, COMRing) takes it over. A source that has
// already given a frame goes on after the line of that frame's last record.
template <class Source>
bool readFrameFrom(Source& src, FrameHeader& header, std::string& reason) {
    using namespace frame_layout;
    std::string failure;

    if (src.midLine && !skipHeaderLine(src, "timestep", reason)) return false;
    if (!skipHeaderLine(src, "timestep", reason)) return false;  // ITEM: TIMESTEP
    int64_t timestep = 0;
    if (!readNumber<NumberRead::leading>(src, timestep, failure)) { reason = "timestep: " + failure; return false; }
    header.timestep = timestep;
    if (!skipHeaderLine(src, "timestep", reason)) return false;

    if (!skipHeaderLine(src, "atom count", reason)) return false;  // ITEM: NUMBER OF ATOMS
    int64_t count = 0;
    if (!readNumber<NumberRead::count>(src, count, failure)) { reason = "atom count: " + failure; return false; }
    if (count < 0) { reason = "atom count " + std::to_string(count) + " is negative"; return false; }
    header.count = count;
    if (!skipHeaderLine(src, "atom count", reason)) return false;

    if (!skipHeaderLine(src, "box bounds", reason)) return false;  // ITEM: BOX BOUNDS ...
    double box[3];
    static const char* const axis[3] = {"x bounds", "y bounds", "z bounds"};
    for (int a = 0; a < 3; ++a) {
        double lo = 0, hi = 0;
        if (!readNumber<NumberRead::leading>(src, lo, failure) || !readNumber<NumberRead::leading>(src, hi, failure)) {
            reason = std::string(axis[a]) + ": " + failure;
            return false;
        }
        header.low[a] = lo;
        header.high[a] = hi;
        box[a] = hi - lo;
        if (!std::isfinite(box[a])) { reason = std::string(axis[a]) + ": the box length is not finite"; return false; }
        if (!skipHeaderLine(src, axis[a], reason)) return false;
    }

    if (!skipHeaderLine(src, "atoms header", reason)) return false;  // ITEM: ATOMS id type x y z ix iy iz

    // The frame goes into the staging tables first, and becomes the current
    // one only once it has been read in full: a frame refused part-way
    // leaves no trace, and a bead absent from this frame keeps its
    // coordinates from the last frame read in full.
    if (N > 0) std::memcpy(stagedPosition, position, sizeof(double) * 3 * static_cast<size_t>(N) * Nbeads);
    for (int n = 0; n < N; ++n) stagedCentre[n][0] = stagedCentre[n][1] = stagedCentre[n][2] = 0;
    static const char* const fieldName[8] = {"id", "type", "x", "y", "z", "ix", "iy", "iz"};
    const double share = static_cast<double>(Nbeads);
    for (int64_t r = 0; r < count; ++r) {
        int64_t id = 0, type = 0;
        double v[6];
        const char* bad = nullptr;
        if (!numberField(src, id, failure)) bad = fieldName[0];
        else if (!numberField(src, type, failure)) bad = fieldName[1];
        for (int c = 0; !bad && c < 6; ++c)
            if (!numberField(src, v[c], failure)) bad = fieldName[2 + c];
        if (bad) { reason = recordName(r, count) + ", field " + bad + ": " + failure; return false; }
        if (id < 1) {
            reason = recordName(r, count) + ": atom id " + std::to_string(id) + " is below 1";
            return false;
        }
        const int64_t ring = (id - 1) / Nbeads;
        if (ring > std::numeric_limits<int32_t>::max()) {
            reason = recordName(r, count) + ": atom id " + std::to_string(id) +
                     " gives a ring index beyond the 32-bit range";
            return false;
        }
        if (ring >= N) continue;  // not a ring atom of this run (solvent, other chains)
        const int n = static_cast<int>(ring);
        const int i = static_cast<int>((id - 1) % Nbeads);
        const double u[3] = {v[0] + v[3] * box[0], v[1] + v[4] * box[1], v[2] + v[5] * box[2]};
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(u[c])) {
                reason = recordName(r, count) + ": the unwrapped " + fieldName[2 + c] + " is not finite";
                return false;
            }
        }
        double* slot = stagedPosition[static_cast<size_t>(n) * static_cast<size_t>(Nbeads) + static_cast<size_t>(i)];
        for (int c = 0; c < 3; ++c) {
            slot[c] = u[c];
            stagedCentre[n][c] += u[c] / share;
        }
    }

    Lx = box[0];
    Ly = box[1];
    Lz = box[2];
    commitStagedFrame();
    return true;
}
