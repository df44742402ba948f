#include "output/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext/stdio_sync_filebuf.h>
#include <iostream>

namespace {

// Standard output as a stream that remembers why its first write failed:
// the reason must be that of the write itself, not whatever a later call
// (a file looked at, a frame opened) left in errno.
struct ConsoleSink {
    int error = 0;
};

ssize_t sinkWrite(void* cookie, const char* data, size_t size) {
    ConsoleSink& sink = *static_cast<ConsoleSink*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::write(STDOUT_FILENO, data + done, size - done);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (sink.error == 0) sink.error = got < 0 ? errno : ENOSPC;
        return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    return static_cast<ssize_t>(done);
}

// Set up once, by takeConsole, and kept to the end of the process (the
// stream is flushed at exit, after every static object is gone). State of
// the process on purpose: standard output is one per process, and the
// reason of its first failed write belongs with it, not with any run.
ConsoleSink* sink = nullptr;

}  // namespace

void takeConsole() {
    if (sink) return;
    std::cout.flush();
    ConsoleSink* s = new ConsoleSink;
    cookie_io_functions_t functions{nullptr, sinkWrite, nullptr, nullptr};
    FILE* file = fopencookie(s, "w", functions);
    if (!file) {
        delete s;
        return;  // the stream as it was
    }
    std::cout.rdbuf(new __gnu_cxx::stdio_sync_filebuf<char>(file));
    sink = s;
}

void writeConsole(const std::string& lines) {
    std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    std::cout.flush();
}

bool consoleWritten() {
    const int before = errno;
    std::cout.flush();
    if (std::cout) return true;
    const int e = sink && sink->error ? sink->error : before;
    std::cerr << "catenscan: cannot write standard output: " << std::strerror(e ? e : EIO) << std::endl;
    return false;
}
