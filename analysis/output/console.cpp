#include "console.h"

#include <cerrno>
#include <cstring>
#include <iostream>

void writeConsole(const std::string& lines) {
    std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    std::cout.flush();
}

bool consoleWritten() {
    std::cout.flush();
    if (std::cout) return true;
    const int e = errno;
    std::cerr << "catenscan: cannot write standard output: " << std::strerror(e ? e : EIO) << std::endl;
    return false;
}
