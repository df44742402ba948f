// The walk over the frames of a run: for each frame number, its frame is
// chosen and read (input), its pairs decided (scan), and the result goes to
// the console, the matrix file, the snapshots and the physics outputs of the
// options (output), frame by frame.
#pragma once

#include "frame_intake.h"
#include "line_file.h"
#include "pair_scan.h"

// Runs frames Kstart, Kstart + 1, ... (Kmax of them at most) from the frame
// source opened by the driver (frame_source.h); returns the exit status.
int runFrames(LineFile& matrix, const ScanSettings& settings);

// Everything that one processed frame writes, from its result and the
// current frame of the run state (k, position, Lx, Ly, Lz, ringSize): its
// console lines, matrix lines and physics outputs. False when one of them
// could not be written (the run then ends with status 1).
bool writeFrameOutputs(LineFile& matrix, const FrameIn& frame, const FrameResult& result);

// After the last frame: the frame source's closing lines, the lifetimes,
// the files closed, and with every image the console's end line; the exit
// status.
int finishRun(const ScanSettings& settings);

// A run spread over several processes puts its own walk here (null: the
// walk above, in this process).
extern int (*distributedFrames)(LineFile& matrix, const ScanSettings& settings);
