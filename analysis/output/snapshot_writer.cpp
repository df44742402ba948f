#include "snapshot_writer.h"

#include <string>

#include "console.h"
#include "line_file.h"
#include "run_state.h"

std::string snapshotPrefix(const std::string& dataout) { return "TLink/LinkedConfigs_" + dataout + "-k0_"; }

bool writeLinkedConfig(int n, int m, const double (*first)[3], const double (*second)[3], std::string& why,
                       EndingWatch* guard) {
    const std::string name = "TLink/LinkedConfigs_" + filename + "-k" + std::to_string(k) + "_" +
                             std::to_string(n) + "-" + std::to_string(m) + ".xyz";
    LineFile file;
    if (!startWholeFile(file, name, guard)) {  // no TLink directory: no snapshots
        why = name + " cannot be created: " + file.error;
        return false;
    }
    std::string& text = file.pending;
    const int sizes[2] = {ringSize[n], ringSize[m]};
    text.reserve((static_cast<size_t>(sizes[0]) + static_cast<size_t>(sizes[1])) * 40 + 32);
    appendInteger(text, static_cast<int64_t>(sizes[0]) + sizes[1]);
    text += "\nAtoms. Timestep : 0\n";
    for (int ring = 0; ring < 2; ++ring) {
        const double (*beads)[3] = ring == 0 ? first : second;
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
