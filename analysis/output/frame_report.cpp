#include "frame_report.h"

#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "line_file.h"
#include "periodic_image.h"
#include "run_state.h"
#include "snapshot_writer.h"

void reportFrame(const FrameResult& result, EndingWatch* guard) {
    TotalLinking = 0;
    for (const LinkedPair& p : result.linked)
        if (p.counted) TotalLinking += 1;
    static std::vector<double> image;  // ring m as the scan moved it
    std::string lines;
    size_t next = 0;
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
            writeLinkedConfig(p.n, p.m, ringBeads(p.n), moved, guard);
        }
    }
    std::ostringstream line;
    line << "time t= " << k << " -> Nlinking = " << TotalLinking << '\n';
    writeConsole(lines + line.str());
}
