#include "output/snapshot_writer.h"

#include <string>

#include "output/console.h"
#include "output/line_file.h"
#include "geometry/periodic_image.h"

namespace ringtools {

std::string snapshotPrefix(const std::string& dataout) { return "TLink/LinkedConfigs_" + dataout + "-k0_"; }

bool writeLinkedConfig(const FrameView& frame, const FrameStamp& stamp, const LinkedPair& pair,
                       SnapshotWriter& writer, std::string& why) {
    const int n = pair.n, m = pair.m;
    const std::string name = "TLink/LinkedConfigs_" + writer.dataout + "-k" + std::to_string(stamp.index) + "_" +
                             std::to_string(n) + "-" + std::to_string(m) + ".xyz";
    LineFile file;
    if (!startWholeFile(file, name, writer.guard)) {  // no TLink directory: no snapshots
        why = name + " cannot be created: " + file.error;
        return false;
    }
    const int sizes[2] = {frame.ringSize[n], frame.ringSize[m]};
    // Ring m where the scan moved it next to ring n: the snapshot shows the
    // pair as it was found linked.
    writer.moved.resize(3 * static_cast<size_t>(sizes[1]));
    double (*moved)[3] = reinterpret_cast<double (*)[3]>(writer.moved.data());
    shiftRing(ringBeads(frame, m), sizes[1], pair.shift, moved);
    std::string& text = file.pending;
    text.reserve((static_cast<size_t>(sizes[0]) + static_cast<size_t>(sizes[1])) * 40 + 32);
    appendInteger(text, static_cast<int64_t>(sizes[0]) + sizes[1]);
    text += "\nAtoms. Timestep : 0\n";
    for (int ring = 0; ring < 2; ++ring) {
        const double (*beads)[3] = ring == 0 ? ringBeads(frame, n) : moved;
        for (int i = 0; i < sizes[ring]; ++i) {
            text += ring == 0 ? "C " : "O ";
            for (int c = 0; c < 3; ++c) {
                appendReal(text, beads[i][c]);
                text += c < 2 ? ' ' : '\n';
            }
        }
    }
    const bool written = writeLines(file);
    if (written && finishWholeFile(file)) return true;
    // A snapshot cut short would pass for a whole one: it goes.
    if (!written) dropWholeFile(file);
    writeConsole("cannot write " + name + ": " + file.error + "; the snapshot is removed\n");
    return true;
}

}  // namespace ringtools
