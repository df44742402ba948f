// The pairs that the scan decides in the current frame, and what it knows of
// every ring before it sums a term: its extent.
#pragma once

#include <vector>

#include "ring_extent.h"

// A pair n < m with ring m moved to the image nearest ring n.
struct PairCandidate {
    int n, m;
    double counts[3], shift[3];
};

// Every pair of the frame in scan order (n ascending, then m), built by
// listCandidates from the ring centres and the box.
extern std::vector<PairCandidate> candidates;
void listCandidates();

// The extent of every ring of the frame (measureRings fills rings
// [first, last)), and that of ring m as a candidate moves it.
extern std::vector<RingExtent> ringExtents;
void measureRings(int first, int last);
void movedExtent(const PairCandidate& pair, RingExtent& moved);

// Sizes both tables for the run's N, once.
void prepareCandidates();
