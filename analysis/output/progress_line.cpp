#include "output/progress_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Tmax this large is a bound ("every frame there is"), not a count.
constexpr int64_t boundingTmax = 1000000;

void put(const std::string& text) {
    const int saved = errno;  // the console reports a failed write by it
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    errno = saved;
}

std::string duration(double seconds) {
    char text[48];
    const long s = static_cast<long>(seconds + 0.5);
    if (s < 60) std::snprintf(text, sizeof text, "%ld s", s);
    else if (s < 3600) std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace

ProgressLine startProgress(int64_t frames, bool quiet) {
    ProgressLine line;
    line.on = !quiet && frames > 0 && ::isatty(STDERR_FILENO) == 1;
    line.sharesTerminal = line.on && ::isatty(STDOUT_FILENO) == 1;
    line.total = frames < boundingTmax ? frames : 0;
    line.start = line.drawn = std::chrono::steady_clock::now();
    return line;
}

void clearProgress(ProgressLine& line) {
    if (!line.shown || !line.sharesTerminal) return;
    put("\r\033[K");
    line.shown = false;
}

void showProgress(ProgressLine& line, int64_t done) {
    if (!line.on) return;
    const auto now = std::chrono::steady_clock::now();
    if (line.shown && now - line.drawn < std::chrono::milliseconds(250)) return;
    line.drawn = now;
    const double seconds = std::chrono::duration<double>(now - line.start).count();
    std::string text = "\r\033[Kcatenscan: frame " + std::to_string(done);
    if (line.total > 0) text += " of " + std::to_string(line.total);
    if (seconds > 0) {
        char rate[32];
        const double perSecond = static_cast<double>(done) / seconds;
        std::snprintf(rate, sizeof rate, "%.3g", perSecond);
        text += std::string(", ") + rate + " frames/s";
        if (line.total > 0 && done < line.total)
            text += ", " + duration(static_cast<double>(line.total - done) / perSecond) + " left";
    }
    put(text);
    line.shown = true;
}

void endProgress(ProgressLine& line) {
    if (!line.shown) return;
    put("\r\033[K");
    line.shown = false;
}
