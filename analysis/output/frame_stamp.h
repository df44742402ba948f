// What the outputs take of a frame besides its beads and its result: where
// it stands in the run and what its header said.
#pragma once

#include <cstdint>

namespace ringtools {

// index: 0-based position among the frames of the run (the console's "time
// t=" and the snapshots, which are of index 0); frame: its frame number
// (the matrix's and the physics files' first column); step: the TIMESTEP
// it carries; low, high: its box bounds exactly as read (the cluster dumps
// write them back).
struct FrameStamp {
    int64_t index = 0, frame = 0, step = 0;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
};

}  // namespace ringtools
