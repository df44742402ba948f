// The pair scan's work spread over several threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "scan/candidates.h"
#include "linking/exact_linking.h"
#include "linking/pair_work.h"
#include "scan/scan_tables.h"

namespace ringtools {
struct Workspace;
}

// Measures the extent of every ring of the frame on `threads` threads.
void measureOnThreads(ringtools::Workspace& w, int threads);

// Decides the candidates of block on `threads` threads, this one included:
// linking[p] is the linking number of candidate p (0 for pairs the extents
// prove unlinked, unless literal; with flagOnly, 0 or a value of its sign). A pair's decision does not depend on
// which thread ran which of its tiles, so the results are those of one
// thread.
// With exactToo, exact[p] is the exact linking number of the polygons of
// candidate p (candidateLinking), found in the first pass.
void decideOnThreads(ringtools::Workspace& w, int threads, bool literal, bool flagOnly, bool exactToo,
                     const std::vector<PairCandidate>& block, std::vector<double>& linking,
                     std::vector<ExactLinking>& exact);

// Sizes every buffer of the threaded decisions of w for frames of `rings`
// rings of up to `beads` beads, before the first frame: for as many of
// `threads` threads as a block of pairs can keep busy and as can be
// started (they are started here); throws std::bad_alloc when the buffers
// cannot be had.
void prepareThreadedDecisions(ringtools::Workspace& w, int threads, bool everyImage, int rings, int beads);
