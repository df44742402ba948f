#include "candidates.h"

#include "periodic_image.h"
#include "ring_grid.h"
#include "run_state.h"

std::vector<RingExtent> ringExtents;

void prepareCandidates() {
    ringExtents.resize(N > 0 ? static_cast<size_t>(N) : 0);
    prepareRingGrid();
}

bool nextCandidates(CandidateCursor& cursor, std::vector<PairCandidate>& block, size_t most) {
    block.clear();
    const double box[3] = {Lx, Ly, Lz};
    for (; cursor.n < N; ++cursor.n) {
        if (cursor.next < partnerStart[cursor.n]) cursor.next = partnerStart[cursor.n];
        for (; cursor.next < partnerStart[cursor.n + 1]; ++cursor.next) {
            if (block.size() == most) return true;
            PairCandidate p{cursor.n, partners[cursor.next], {0, 0, 0}, {0, 0, 0}};
            nearestImage(COMRing[p.n], COMRing[p.m], box, p.counts, p.shift);
            block.push_back(p);
        }
    }
    return !block.empty();
}

void measureRings(int first, int last) {
    for (int n = first; n < last; ++n) measureRing(ringBeads(n), ringSize[n], ringExtents[n]);
}

void movedExtent(const PairCandidate& p, RingExtent& moved) {
    shiftExtent(ringExtents[p.m], p.shift, ringSize[p.m], moved);
}
