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
