// The walk over the frames of a run: for each frame number, its frame is
// chosen and read (input), its pairs decided (scan), and the result goes to
// the console, the matrix file, the snapshots and the physics outputs of the
// options (output), frame by frame.
#pragma once

#include "line_file.h"
#include "pair_scan.h"

// Runs frames Kstart, Kstart + 1, ... (Kmax of them at most) from the frame
// source opened by the driver (frame_source.h); returns the exit status.
int runFrames(LineFile& matrix, const ScanSettings& settings);
