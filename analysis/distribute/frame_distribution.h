// A run spread over the processes of an MPI job: process 0 runs the driver,
// reads every frame in order (so the carried coordinates of missing beads
// are exactly those of one process), hands the frames read in full to the
// other processes and to itself, and writes every result in frame order as
// soon as all earlier frames are written; the others only scan, each with
// its own threads, and write nothing.
#pragma once

#include <mpi.h>

#include "pipeline/frame_intake.h"
#include "frame_loop.h"
#include "scan/pair_scan.h"

// Frames handed to one scanning process at a time, at most: one under scan,
// the next already there when it is done.
constexpr int framesPerProcess = 2;

// The walk over the frames in process 0 (runFrames hands over to it).
int distributeFrames(ringtools::FrameIntake& intake, RunOutputs& outputs, const ScanSettings& settings);

// Process 0: tells the scanning processes that no frame will come (a run
// refused or ended before its frames); nothing once they have been told.
void releaseScanners();

// The other processes: waits for the run's settings, then scans the frames
// that come until process 0 says there are no more; the exit status.
int serveFrames();
