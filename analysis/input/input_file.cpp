#include "input/input_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t rawBytes = size_t(1) << 17;
constexpr size_t outBytes = size_t(1) << 16;
// The largest zstd window accepted (libzstd's own default limit): a file
// that asks for more is refused, not given gigabytes.
constexpr int zstdWindowLogMax = 27;

}  // namespace

struct Decompressor {
    z_stream z{};
    bool zReady = false;
    bool memberEnded = false;  // a gzip member ended; another may follow
    ZSTD_DStream* zs = nullptr;
    size_t zstdPending = 0;    // what libzstd last asked for: 0 at the end of a frame

    ~Decompressor() {
        if (zReady) inflateEnd(&z);
        if (zs) ZSTD_freeDStream(zs);
    }
};

namespace {

// Appends the next bytes of the file to raw (moving what is unread to the
// front first); false when the file has no more or cannot be read.
bool fillRaw(InputFile& f) {
    if (f.rawEnded) return false;
    if (f.rawPos == f.rawEnd) f.rawPos = f.rawEnd = 0;
    for (;;) {
        const ssize_t r = ::read(f.fd, f.raw.data() + f.rawEnd, f.raw.size() - f.rawEnd);
        if (r > 0) {
            f.rawEnd += static_cast<size_t>(r);
            return true;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) f.failure = "read error";
        f.rawEnded = true;
        return false;
    }
}

bool haveRaw(InputFile& f) { return f.rawPos < f.rawEnd || (f.failure.empty() && fillRaw(f)); }

size_t producePlain(InputFile& f, char* to, size_t n) {
    size_t got = 0;
    if (f.rawPos < f.rawEnd) {
        got = std::min(n, f.rawEnd - f.rawPos);
        std::memcpy(to, f.raw.data() + f.rawPos, got);
        f.rawPos += got;
    }
    while (got < n && !f.rawEnded) {
        const ssize_t r = ::read(f.fd, to + got, n - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            if (r < 0) f.failure = "read error";
            f.rawEnded = true;
        }
    }
    return got;
}

// After a gzip member: zero bytes up to the end of the file (padding to a
// block, a preallocated file) end the data, as gzip -d takes them. True when
// only such zeros are left; zeros followed by other bytes are corrupt data.
bool onlyZerosLeft(InputFile& f) {
    bool zeros = false;
    while (haveRaw(f)) {
        const char* b = f.raw.data() + f.rawPos;
        const char* e = f.raw.data() + f.rawEnd;
        const char* p = b;
        while (p < e && *p == 0) ++p;
        f.rawPos += static_cast<size_t>(p - b);
        zeros = zeros || p > b;
        if (p == e) continue;
        if (zeros) f.failure = "the gzip data is corrupt (zero bytes followed by other data after a member)";
        return false;
    }
    return f.failure.empty();
}

size_t produceGzip(InputFile& f, char* to, size_t n) {
    Decompressor& d = *f.state;
    size_t got = 0;
    while (got < n && f.failure.empty()) {
        if (d.memberEnded) {
            // Concatenated members (an appended dump) read as one stream.
            if (!haveRaw(f) || onlyZerosLeft(f) || !f.failure.empty()) break;
            inflateReset(&d.z);
            d.memberEnded = false;
        }
        const bool have = haveRaw(f);
        if (!have && !f.failure.empty()) break;
        d.z.next_in = reinterpret_cast<Bytef*>(f.raw.data() + f.rawPos);
        d.z.avail_in = static_cast<uInt>(have ? f.rawEnd - f.rawPos : 0);
        const size_t room = std::min(n - got, size_t(1) << 30);
        d.z.next_out = reinterpret_cast<Bytef*>(to + got);
        d.z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&d.z, Z_NO_FLUSH);
        f.rawPos = f.rawEnd - (have ? d.z.avail_in : 0);
        got += room - d.z.avail_out;
        if (rc == Z_STREAM_END) {
            d.memberEnded = true;
        } else if (rc == Z_BUF_ERROR && !have) {
            f.failure = "the gzip data is cut short";
        } else if (rc == Z_MEM_ERROR) {
            f.failure = "out of memory for the gzip data";
        } else if (rc != Z_OK) {
            f.failure = std::string("the gzip data is corrupt (") + (d.z.msg ? d.z.msg : "no valid block") + ")";
        }
    }
    return got;
}

size_t produceZstd(InputFile& f, char* to, size_t n) {
    Decompressor& d = *f.state;
    size_t got = 0;
    while (got < n && f.failure.empty()) {
        const bool have = haveRaw(f);
        if (!have && !f.failure.empty()) break;
        if (!have && d.zstdPending == 0) break;  // the data ends with a frame
        ZSTD_inBuffer in{f.raw.data() + f.rawPos, have ? f.rawEnd - f.rawPos : 0, 0};
        ZSTD_outBuffer out{to + got, n - got, 0};
        const size_t rc = ZSTD_decompressStream(d.zs, &out, &in);
        f.rawPos += in.pos;
        got += out.pos;
        if (ZSTD_isError(rc)) {
            f.failure = std::string("the zstd data is corrupt (") + ZSTD_getErrorName(rc) + ")";
            break;
        }
        d.zstdPending = rc;
        // Without more input the decoder may still flush what it holds;
        // once it gives nothing, the data ends inside a frame.
        if (!have && out.pos == 0 && rc != 0) {
            f.failure = "the zstd data is cut short";
            break;
        }
    }
    return got;
}

size_t produce(InputFile& f, char* to, size_t n) {
    switch (f.compression) {
        case Compression::gzip: return produceGzip(f, to, n);
        case Compression::zstd: return produceZstd(f, to, n);
        default: return producePlain(f, to, n);
    }
}

}  // namespace

InputFile::InputFile() = default;
InputFile::~InputFile() { closeInputFile(*this); }

InputFile::int_type InputFile::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (fd < 0) return traits_type::eof();
    if (out.empty()) out.resize(outBytes);
    const size_t got = produce(*this, out.data(), out.size());
    setg(out.data(), out.data(), out.data() + got);
    return got ? traits_type::to_int_type(out[0]) : traits_type::eof();
}

std::streamsize InputFile::xsgetn(char* to, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (gptr() < egptr()) {
            const std::streamsize take = std::min<std::streamsize>(n - done, egptr() - gptr());
            std::memcpy(to + done, gptr(), static_cast<size_t>(take));
            gbump(static_cast<int>(take));
            done += take;
        } else if (fd < 0) {
            break;
        } else if (static_cast<size_t>(n - done) >= outBytes) {
            // Large reads go straight to the caller's buffer.
            const size_t got = produce(*this, to + done, static_cast<size_t>(n - done));
            if (got == 0) break;
            done += static_cast<std::streamsize>(got);
        } else if (underflow() == traits_type::eof()) {
            break;
        }
    }
    return done;
}

bool openInputFile(InputFile& file, const std::string& path, std::string& reason) {
    closeInputFile(file);
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    file.raw.resize(rawBytes);
    while (file.rawEnd < 4 && fillRaw(file)) {
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(file.raw.data());
    const size_t have = file.rawEnd;
    if (have >= 2 && b[0] == 0x1f && b[1] == 0x8b) file.compression = Compression::gzip;
    else if (have >= 4 && b[0] == 0x28 && b[1] == 0xb5 && b[2] == 0x2f && b[3] == 0xfd) file.compression = Compression::zstd;
    if (file.compression == Compression::none) return true;

    file.state.reset(new Decompressor);
    Decompressor& d = *file.state;
    if (file.compression == Compression::gzip) {
        d.zReady = inflateInit2(&d.z, 16 + MAX_WBITS) == Z_OK;  // gzip wrapper only
        if (!d.zReady) file.failure = "out of memory for the gzip data";
    } else {
        d.zs = ZSTD_createDStream();
        if (!d.zs || ZSTD_isError(ZSTD_initDStream(d.zs)) ||
            ZSTD_isError(ZSTD_DCtx_setParameter(d.zs, ZSTD_d_windowLogMax, zstdWindowLogMax)))
            file.failure = "out of memory for the zstd data";
    }
    return true;
}

void closeInputFile(InputFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    file.compression = Compression::none;
    file.failure.clear();
    file.rawPos = file.rawEnd = 0;
    file.rawEnded = false;
    file.state.reset();
    file.clearCharacters();
}

const char* compressionName(Compression c) {
    switch (c) {
        case Compression::gzip: return "gzip";
        case Compression::zstd: return "zstd";
        default: return "";
    }
}
