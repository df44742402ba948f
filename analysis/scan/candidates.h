// The pairs that the scan decides in the current frame, a block at a time,
// and what it knows of every ring before it sums a term: its extent. The
// pairs are those that ring_grid finds within reach of each other (or, for
// the scan over all pairs, every pair n < m).
#pragma once

#include <cstddef>
#include <vector>

#include "ring_extent.h"

// A pair n < m with ring m moved to the image nearest ring n.
struct PairCandidate {
    int n, m;
    double counts[3], shift[3];
};

// Where the walk over the frame's pairs (findNeighbourPairs) stands: ring n,
// and its next partner.
struct CandidateCursor {
    int n = 0;
    size_t next = 0;
};

// The next candidates in scan order (n ascending, then m), at most `most`
// of them, into block, each with ring m at the image nearest ring n; false
// when none are left.
bool nextCandidates(CandidateCursor& cursor, std::vector<PairCandidate>& block, size_t most);

// The extent of every ring of the frame (measureRings fills rings
// [first, last)), and that of ring m as a candidate moves it.
extern std::vector<RingExtent> ringExtents;
void measureRings(int first, int last);
void movedExtent(const PairCandidate& pair, RingExtent& moved);

// Candidates decided at a time: the memory of a block stays small whatever N.
constexpr size_t candidateBlock = size_t(1) << 16;

// Sizes the extents and the grid for the run's N, once.
void prepareCandidates();
