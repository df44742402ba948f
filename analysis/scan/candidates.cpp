#include "candidates.h"

#include "periodic_image.h"
#include "run_state.h"
#include "tree_stage.h"

std::vector<RingExtent> ringExtents;
std::vector<RingTree> ringTrees;

void prepareCandidates() {
    const size_t rings = N > 0 ? static_cast<size_t>(N) : 0;
    ringExtents.resize(rings);
    ringTrees.resize(rings);
    if (treeWanted(Nbeads))
        for (RingTree& t : ringTrees) prepareRingTree(t, Nbeads);
}

bool nextCandidates(CandidateCursor& cursor, std::vector<PairCandidate>& block, size_t most) {
    block.clear();
    const double box[3] = {Lx, Ly, Lz};
    for (; cursor.n < N; ++cursor.n, cursor.m = cursor.n + 1) {
        for (; cursor.m < N; ++cursor.m) {
            if (block.size() == most) return true;
            PairCandidate p{cursor.n, cursor.m, {0, 0, 0}, {0, 0, 0}};
            nearestImage(COMRing[p.n], COMRing[p.m], box, p.counts, p.shift);
            block.push_back(p);
        }
    }
    return !block.empty();
}

void measureRings(int first, int last) {
    for (int n = first; n < last; ++n) {
        measureRing(ringBeads(n), ringSize[n], ringExtents[n]);
        if (treeWanted(ringSize[n])) buildRingTree(ringBeads(n), ringSize[n], ringTrees[n]);
        else ringTrees[n].usable = false;
    }
}

void movedExtent(const PairCandidate& p, RingExtent& moved) {
    shiftExtent(ringExtents[p.m], p.shift, ringSize[p.m], moved);
}

PairTrees pairTrees(const PairCandidate& p) {
    const RingTree& a = ringTrees[p.n];
    const RingTree& b = ringTrees[p.m];
    return PairTrees{a.usable ? &a : nullptr, b.usable ? &b : nullptr, {p.shift[0], p.shift[1], p.shift[2]}};
}
