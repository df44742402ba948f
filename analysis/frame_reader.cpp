#include "frame_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "frame_layout.h"

namespace {

// Tokens straight from a formatted input stream.
struct StreamSource {
    std::istream& in;
    std::string token;
    std::string tail;  // unread rest of the last token, handed out next

    TokenRead next(const char*& begin, const char*& end) {
        if (!tail.empty()) {
            token.swap(tail);
            tail.clear();
        } else {
            // One character more than a token may have tells a long one.
            in.width(static_cast<std::streamsize>(maxTokenLength + 1));
            if (!(in >> token)) return in.bad() ? TokenRead::error : TokenRead::end;
            if (token.size() > maxTokenLength) return TokenRead::tooLong;
        }
        begin = token.data();
        end = token.data() + token.size();
        return TokenRead::ok;
    }
    void unread(const char* from) { tail.assign(from, static_cast<const char*>(token.data() + token.size())); }
    bool skipLine() {
        tail.clear();
        // A line that fills the buffer without its line break is too long.
        static std::vector<char> line(maxLineLength + 1);
        in.getline(line.data(), static_cast<std::streamsize>(line.size()));
        if (in.bad()) return true;  // the next read reports it
        const bool full = in.fail() && !in.eof();
        in.clear(in.rdstate() & ~std::ios::failbit);
        return !full;
    }
    static TokenStatus parseInteger(const char* b, const char* e, int64_t& v) { return parseIntegerToken(b, e, v); }
    static TokenStatus parseReal(const char* b, const char* e, double& v) { return parseRealToken(b, e, v); }
};

// Whitespace as isBlankChar has it, by table.
struct BlankTable {
    bool is[256];
};
constexpr BlankTable makeBlankTable() {
    BlankTable t{};
    for (int c = 0; c < 256; ++c) t.is[c] = isBlankChar(static_cast<char>(c));
    return t;
}
constexpr BlankTable blankTable = makeBlankTable();

// Tokens straight from a buffer, which is refilled from the stream in large
// chunks. Mirrors StreamSource: a token that runs into the end of the input
// is whole, a read error ends the input as an error, and what was read
// before an error still counts.
struct BufferSource {
    std::istream& in;
    size_t chunk;
    std::vector<char>& buffer;
    size_t pos = 0, end = 0;
    bool ended = false, failed = false;

    // Keeps [from, end), moves it to the front and appends the next chunk.
    // False when nothing more can be read.
    bool refill(size_t& from) {
        if (ended) return false;
        const size_t kept = end - from;
        if (kept > 0 && from > 0) std::memmove(buffer.data(), buffer.data() + from, kept);
        pos -= from;
        from = 0;
        end = kept;
        if (buffer.size() < end + chunk) buffer.resize(std::max(2 * buffer.size(), end + chunk));
        in.read(buffer.data() + end, static_cast<std::streamsize>(chunk));
        const size_t got = static_cast<size_t>(in.gcount());
        end += got;
        if (in.bad()) failed = true;
        if (got < chunk) ended = true;
        return got > 0;
    }

    static bool blank(char c) { return blankTable.is[static_cast<unsigned char>(c)]; }

    // Advances pos while the characters are (not) blank; false at the end of
    // what is buffered.
    bool skip(bool blanks) {
        const char* d = buffer.data();
        size_t p = pos;
        const size_t e = end;
        while (p < e && blank(d[p]) == blanks) ++p;
        pos = p;
        return p < e;
    }

    TokenRead next(const char*& begin, const char*& stop) {
        for (;;) {
            if (skip(true)) break;
            size_t from = pos;
            if (!refill(from)) return failed ? TokenRead::error : TokenRead::end;
        }
        size_t start = pos;
        for (;;) {
            const bool found = skip(false);
            if (pos - start > maxTokenLength) return TokenRead::tooLong;
            if (found) break;
            if (!refill(start)) {
                if (failed) return TokenRead::error;
                break;  // the token runs into the end of the input: it is whole
            }
        }
        begin = buffer.data() + start;
        stop = buffer.data() + pos;
        return TokenRead::ok;
    }

    void unread(const char* from) { pos = static_cast<size_t>(from - buffer.data()); }

    bool skipLine() {
        size_t skipped = 0;
        for (;;) {
            const void* nl = pos < end ? std::memchr(buffer.data() + pos, '\n', end - pos) : nullptr;
            if (nl) {
                const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buffer.data());
                if (skipped + (at - pos) > maxLineLength) return false;
                pos = at + 1;
                return true;
            }
            skipped += end - pos;
            if (skipped > maxLineLength) return false;
            pos = end;
            size_t from = pos;
            if (!refill(from)) return true;
        }
    }

    static TokenStatus parseInteger(const char* b, const char* e, int64_t& v) { return parseIntegerTokenFast(b, e, v); }
    static TokenStatus parseReal(const char* b, const char* e, double& v) { return parseRealTokenFast(b, e, v); }
};

std::vector<char> frameBuffer;  // reused from frame to frame

}  // namespace

double stagedPosition[Nmax][NbeadsMax][3];
double stagedCentre[Nmax][3];

bool readFrame(std::istream& in, std::string& reason) {
    StreamSource source{in, {}, {}};
    return readFrameFrom(source, reason);
}

bool readFrameBuffered(std::istream& in, std::string& reason, size_t chunkBytes) {
    BufferSource source{in, chunkBytes > 0 ? chunkBytes : 1, frameBuffer};
    return readFrameFrom(source, reason);
}
