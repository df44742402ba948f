// The pairs that the scan decides in the current frame, a block at a time,
// and what it knows of every ring before it sums a term: its extent.
#pragma once

#include <cstddef>
#include <vector>

#include "ring_extent.h"
#include "ring_tree.h"

// A pair n < m with ring m moved to the image nearest ring n.
struct PairCandidate {
    int n, m;
    double counts[3], shift[3];
};

// Where the walk over the frame's pairs stands.
struct CandidateCursor {
    int n = 0, m = 1;
};

// The next candidates in scan order (n ascending, then m), at most `most`
// of them, into block; false when none are left. Nothing is kept for the
// pairs of the whole frame.
bool nextCandidates(CandidateCursor& cursor, std::vector<PairCandidate>& block, size_t most);

// The extent of every ring of the frame (measureRings fills rings [first,
// last), and forgets their trees of the last frame); the extent of ring m as
// a candidate moves it, and the trees of a pair (built when first used).
extern std::vector<RingExtent> ringExtents;
void measureRings(int first, int last);
void movedExtent(const PairCandidate& pair, RingExtent& moved);
PairTrees pairTrees(const PairCandidate& pair);

// Candidates decided at a time: the memory of a block stays small whatever N.
constexpr size_t candidateBlock = size_t(1) << 16;

// Sizes the extents and trees for the run's N and Nbeads, once.
void prepareCandidates();
