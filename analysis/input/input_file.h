// A dump or data file opened for reading, whatever its compression: the
// first bytes tell (gzip: 1f 8b, read through zlib; zstd: 28 b5 2f fd, read
// through libzstd; anything else is read as it is), and the bytes come out
// decompressed through an ordinary std::istream on the file. Memory stays
// bounded whatever the file holds: fixed buffers, a gzip window of 32 KiB,
// a zstd window of at most 128 MiB.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

enum class Compression { none, gzip, zstd };

struct Decompressor;  // the zlib or libzstd stream state

// The stream buffer behind the istream. A read error or compressed data
// that is corrupt or cut short ends the bytes early and leaves its reason in
// failure; the reader of the bytes reports it (token_source.h).
struct InputFile : std::streambuf {
    int fd = -1;
    Compression compression = Compression::none;
    std::string failure;        // empty while every byte came through
    std::vector<char> raw;      // compressed bytes, or the first bytes of a plain file
    size_t rawPos = 0, rawEnd = 0;
    bool rawEnded = false;      // the file itself has no more bytes
    std::vector<char> out;      // decompressed bytes for character reads
    std::unique_ptr<Decompressor> state;

    InputFile();
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    void clearCharacters() { setg(nullptr, nullptr, nullptr); }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* to, std::streamsize n) override;
};

// Opens path and looks at its first bytes. False, with the system's reason
// ("No such file or directory"), when it cannot be opened; file is then
// closed.
bool openInputFile(InputFile& file, const std::string& path, std::string& reason);
void closeInputFile(InputFile& file);

// "gzip", "zstd" or "" (plain), for messages.
const char* compressionName(Compression c);
