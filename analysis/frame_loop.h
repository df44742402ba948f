// The walk over the frames of a run: for each frame number, its file is
// opened and read (input), its pairs decided (scan), and the result goes to
// the console, the matrix file, the snapshots and the physics outputs of the
// options (output), frame by frame.
#pragma once

#include <string>

#include "line_file.h"
#include "pair_scan.h"

// Runs frames Kstart, Kstart + 1, ... (Kmax of them at most) from the files
// of stem; returns the exit status.
int runFrames(const std::string& stem, LineFile& matrix, const ScanSettings& settings);
