#include "frame_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "line_file.h"
#include "periodic_image.h"
#include "run_state.h"
#include "snapshot_writer.h"

// Why the snapshots of a frame were not written, in one line.
static std::string snapshotsMissing(int64_t missing, const std::string& why) {
    std::string line = "catenscan: the snapshots of " + std::to_string(missing) + " linked pair" +
                       (missing == 1 ? "" : "s") + " of the first frame are not written: ";
    struct stat s;
    if (::stat("TLink", &s) != 0) return line + "the directory TLink does not exist here (mkdir TLink, then run again)\n";
    return line + why + "\n";
}

void reportFrame(const FrameResult& result, bool quiet, EndingWatch* guard) {
    TotalLinking = 0;
    for (const LinkedPair& p : result.linked)
        if (p.counted) TotalLinking += 1;
    static std::vector<double> image;  // ring m as the scan moved it
    std::string lines;
    size_t next = 0;
    int64_t missing = 0;
    std::string why;
    for (int n = 0; n < N; ++n) {
        lines += "Ring ";
        appendInteger(lines, n);
        lines += " .. \n";
        for (; next < result.linked.size() && result.linked[next].n == n; ++next) {
            const LinkedPair& p = result.linked[next];
            if (k != 0 || !p.counted) continue;
            writeConsole(lines);  // a snapshot may add a line of its own
            lines.clear();
            image.resize(3 * static_cast<size_t>(Nbeads));
            double (*moved)[3] = reinterpret_cast<double (*)[3]>(image.data());
            shiftRing(ringBeads(p.m), ringSize[p.m], p.shift, moved);
            if (!writeLinkedConfig(p.n, p.m, ringBeads(p.n), moved, why, guard)) ++missing;
        }
    }
    if (missing > 0 && !quiet) {
        const int saved = errno;  // the console reports a failed write by it
        std::cerr << snapshotsMissing(missing, why) << std::flush;
        errno = saved;
    }
    std::ostringstream line;
    line << "time t= " << k << " -> Nlinking = " << TotalLinking << '\n';
    writeConsole(lines + line.str());
}
