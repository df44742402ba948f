#include "output/frame_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "output/console.h"
#include "output/line_file.h"

namespace ringtools {

namespace {

// Why the snapshots of a frame were not written, in one line.
std::string snapshotsMissing(int64_t missing, const std::string& why) {
    std::string line = "catenscan: the snapshots of " + std::to_string(missing) + " linked pair" +
                       (missing == 1 ? "" : "s") + " of the first frame are not written: ";
    struct stat s;
    if (::stat("TLink", &s) != 0) return line + "the directory TLink does not exist here (mkdir TLink, then run again)\n";
    return line + why + "\n";
}

}  // namespace

double reportFrame(const FrameView& frame, const FrameStamp& stamp, const FrameResult& result,
                   SnapshotWriter& snapshots) {
    double count = 0;
    for (const LinkedPair& p : result.linked)
        if (p.counted) count += 1;
    std::string lines;
    size_t next = 0;
    int64_t missing = 0;
    std::string why;
    const bool first = stamp.index == 0;
    for (int n = 0; n < frame.ringCount; ++n) {
        lines += "Ring ";
        appendInteger(lines, n);
        lines += " .. \n";
        for (; next < result.linked.size() && result.linked[next].n == n; ++next) {
            const LinkedPair& p = result.linked[next];
            if (!first || !p.counted) continue;
            writeConsole(lines);  // a snapshot may add a line of its own
            lines.clear();
            if (!writeLinkedConfig(frame, stamp, p, snapshots, why)) ++missing;
        }
    }
    if (missing > 0 && !snapshots.quiet) {
        const int saved = errno;  // the console reports a failed write by it
        std::cerr << snapshotsMissing(missing, why) << std::flush;
        errno = saved;
    }
    std::ostringstream line;
    line << "time t= " << stamp.index << " -> Nlinking = " << count << '\n';
    writeConsole(lines + line.str());
    return count;
}

}  // namespace ringtools
