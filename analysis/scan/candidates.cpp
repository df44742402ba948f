#include "candidates.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "periodic_image.h"
#include "run_state.h"
#include "tree_stage.h"

std::vector<RingExtent> ringExtents;

namespace {

// A ring tree costs about as much as two million terms of the tile kernel
// for a ring of 2000 beads (1 ms): a ring's is built by the first pair that
// asks for it in the frame (under the ring's lock), so frames whose pairs
// all overlap or lie far apart build none.
std::vector<RingTree> ringTrees;
std::unique_ptr<std::atomic<bool>[]> treeBuilt;
std::unique_ptr<std::mutex[]> treeLocks;
size_t treeSlots = 0;

const RingTree* frameTree(int n) {
    if (!treeBuilt[n].load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> held(treeLocks[n]);
        if (!treeBuilt[n].load(std::memory_order_relaxed)) {
            ringTrees[n].usable = false;
            // The tree's memory is taken on first use; without it the ring's
            // pairs go to the tiles.
            try {
                if (treeWanted(ringSize[n])) buildRingTree(ringBeads(n), ringSize[n], ringTrees[n]);
            } catch (const std::bad_alloc&) {
                ringTrees[n].usable = false;
            }
            treeBuilt[n].store(true, std::memory_order_release);
        }
    }
    return ringTrees[n].usable ? &ringTrees[n] : nullptr;
}

}  // namespace

void prepareCandidates() {
    const size_t rings = N > 0 ? static_cast<size_t>(N) : 0;
    ringExtents.resize(rings);
    ringTrees.resize(rings);
    if (treeSlots != rings) {
        treeBuilt.reset(new std::atomic<bool>[rings]);
        treeLocks.reset(new std::mutex[rings]);
        treeSlots = rings;
    }
    for (size_t n = 0; n < rings; ++n) treeBuilt[n] = false;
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
        treeBuilt[n].store(false, std::memory_order_relaxed);  // the scan's threads start after this
    }
}

void movedExtent(const PairCandidate& p, RingExtent& moved) {
    shiftExtent(ringExtents[p.m], p.shift, ringSize[p.m], moved);
}

PairTrees pairTrees(const PairCandidate& p) {
    return PairTrees{frameTree, p.n, p.m, {p.shift[0], p.shift[1], p.shift[2]}};
}
