// The lines catenscan prints before its first frame: the usage line and the
// arguments as read, in the program's own words.
#pragma once

#include <string>

inline const std::string catenscanUsage =
    "Write argv[1]: datain; argv[2] = dataout; argv[3]=Tmax; argv[4]=N; argv[5]=Nbeads; argv[6]=Kstart "
    "argv[7]=DeltaT\n";

inline std::string startLines(long frames, int rings, int beads, int start, int deltaT) {
    return catenscanUsage + "Num of files to convert:" + std::to_string(frames) + "\nNumber of Polymers:" +
           std::to_string(rings) + "\nNumber of Beads in each polymer:" + std::to_string(beads) +
           "\nStart frame:" + std::to_string(start) + "\nDeltaT:" + std::to_string(deltaT) + "\n";
}

// The line on standard error of a run whose first frame has linked pairs
// when the working directory has no TLink directory for their snapshots.
inline std::string noSnapshotDirectory(long pairs) {
    return "catenscan: the snapshots of " + std::to_string(pairs) + " linked pair" + (pairs == 1 ? "" : "s") +
           " of the first frame are not written: the directory TLink does not exist here (mkdir TLink, then run "
           "again)\n";
}

// Standard error without that line (of any count), for tests about other
// things that run without a TLink directory.
inline std::string besidesSnapshotNotice(const std::string& err) {
    const std::string head = "catenscan: the snapshots of ", tail = "(mkdir TLink, then run again)\n";
    const size_t at = err.find(head);
    if (at == std::string::npos) return err;
    const size_t end = err.find(tail, at);
    if (end == std::string::npos) return err;
    return err.substr(0, at) + err.substr(end + tail.size());
}

// Standard error without the snapshot notice and without the ring-model
// warnings of the first frame (hand-made fixtures often have bonds of very
// unequal length), for tests about other lines.
inline std::string besidesNotices(const std::string& err) {
    std::string kept;
    const std::string text = besidesSnapshotNotice(err);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size() - 1;
        const std::string line = text.substr(at, end + 1 - at);
        if (line.rfind("catenscan: warning: in the first frame read", 0) != 0) kept += line;
        at = end + 1;
    }
    return kept;
}
