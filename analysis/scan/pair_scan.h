// The pair scan of one frame: every pair of rings of the current frame is
// decided (ring m moved to the image nearest ring n), and the linked ones
// are handed on as a FrameResult. Only the pairs found within reach through
// the cell grid (ring_grid.h) are taken one by one; the others are proved
// unlinked by their extents. Nothing is printed or written here.
#pragma once

#include <string>

#include "frame_result.h"

struct ScanSettings {
    int threads = 1;       // 1: on the calling thread alone
    bool literal = false;  // every pair through the straightforward Gauss sum
    // Every translate of ring m within reach of ring n, and every translate
    // of a ring within reach of itself, instead of the nearest image alone.
    bool everyImage = false;
    // For tests and the benchmark: every pair n < m taken one by one, without
    // the grid (the results are the same).
    bool allPairs = false;
    // No warnings on standard error (--quiet): results that may be wrong
    // are then the caller's to check.
    bool quiet = false;
    // The physics outputs: the exact linking number of the polygons of
    // every translate taken (LinkedPair::lk, touching).
    bool exact = false;
    // For tests and the benchmark: the rounded Gauss number of every linked
    // translate settled in full, not only whether it is zero.
    bool gaussNumbers = false;
};

// Sizes the buffers of the scan for the run's N and Nbeads, once; throws
// std::bad_alloc when they cannot be had.
void prepareScan(const ScanSettings& settings);

// Decides every pair of the current frame (position, COMRing, Lx, Ly, Lz)
// and lists the linked ones in result, in scan order; the same result for
// every number of threads.
void scanFrame(const ScanSettings& settings, FrameResult& result);

// Why a frame with every image was not answered (FrameResult::refused), for
// the line that reports it malformed.
std::string refusalReason(const ReachProblem& problem);
