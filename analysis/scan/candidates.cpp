#include "candidates.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "exact_linking.h"
#include "periodic_image.h"
#include "ring_grid.h"
#include "run_state.h"
#include "tree_stage.h"

// Why the translates taken with every image are all that can link.
//
// The grid keeps, for every ring, a reach such that two rings whose extent
// centres lie more than R = (reach_n + reach_m)(1 + 2^-29) + slack apart, as
// computed, with ring m moved by any shift up to S (ring_grid.cpp), are
// proved unlinked by the extent bound. A translate T is left out only when
// its extent centre lies farther than R from ring n's: along some axis
// |d + T L| > R (the ranges below, widened by far more than their rounding,
// hold every T within R along each axis), or all of them are within but the
// distance is not. Every T within R has a shift of at most S (S allows for
// it). A translate beyond R with a larger shift is farther still: its
// distance grows with the shift s as s less the extent centres' difference,
// while the rounding that the bound allows for grows as 2^-49 s, so the
// proof holds for it all the more. A pair that the grid leaves out has its
// nearest translate, and so every translate, beyond R. Hence every
// translate with a non-zero linking number is among those taken.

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

std::vector<double> translates;  // of the pair under way, three per translate

bool known(int n) {
    const double r = ringGrid.reach[n];
    return ringGrid.measured && r >= 0 && r < std::numeric_limits<double>::infinity();
}

PairCandidate nearestCandidate(int n, int m) {
    const double box[3] = {Lx, Ly, Lz};
    PairCandidate p{n, m, {0, 0, 0}, {0, 0, 0}};
    nearestImage(COMRing[n], COMRing[m], box, p.counts, p.shift);
    return p;
}

// The candidate of translate t (three whole numbers) of ring m; the nearest
// image's own counts where t is the nearest image, so that its numbers are
// those of the scan at the nearest image, bit for bit.
PairCandidate translateCandidate(int n, int m, const double* t, const PairCandidate& nearest) {
    const double box[3] = {Lx, Ly, Lz};
    if (n != m && t[0] == -nearest.counts[0] && t[1] == -nearest.counts[1] && t[2] == -nearest.counts[2])
        return nearest;
    PairCandidate p{n, m, {0, 0, 0}, {0, 0, 0}};
    for (int a = 0; a < 3; ++a) {
        p.counts[a] = 0.0 - t[a];
        p.shift[a] = p.counts[a] * box[a];
    }
    return p;
}

// Whether the translates within reach are other than the nearest image
// alone (for n == m: any translate at all).
bool otherImages(int n, int m, const std::vector<double>& list, const PairCandidate& nearest) {
    if (n == m) return !list.empty();
    for (size_t i = 0; i < list.size(); i += 3)
        for (int a = 0; a < 3; ++a)
            if (list[i + a] != -nearest.counts[a]) return true;
    return false;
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
    prepareRingGrid();
    translates.reserve(3 * 64);
}

bool translatesWithinReach(int n, int m, std::vector<double>& out, size_t most) {
    out.clear();
    const RingGrid& g = ringGrid;
    const double box[3] = {Lx, Ly, Lz};
    const double R = (g.reach[n] + g.reach[m]) * (1 + 0x1p-29) + g.slack;
    const double wide = R * (1 + 0x1p-20);  // for the ranges: more than their rounding
    double d[3], lo[3], hi[3], count = 1;
    for (int a = 0; a < 3; ++a) {
        d[a] = ringExtents[m].centre[a] - ringExtents[n].centre[a];
        lo[a] = hi[a] = 0;
        if (box[a] == 0) continue;
        const double L = std::fabs(box[a]);
        const double first = std::ceil((-wide - d[a]) / L - 0x1p-20), last = std::floor((wide - d[a]) / L + 0x1p-20);
        // Along a length given high to low, T runs the other way.
        lo[a] = box[a] > 0 ? first : -last;
        hi[a] = box[a] > 0 ? last : -first;
        count *= hi[a] - lo[a] + 1;
    }
    if (!(count <= translateLimit)) return false;
    if (count <= 0) return true;
    double t[3];
    for (t[0] = lo[0]; t[0] <= hi[0]; ++t[0])
        for (t[1] = lo[1]; t[1] <= hi[1]; ++t[1])
            for (t[2] = lo[2]; t[2] <= hi[2]; ++t[2]) {
                if (n == m) {
                    // After 0: the first non-zero count positive.
                    const int lead = t[0] != 0 ? 0 : (t[1] != 0 ? 1 : 2);
                    if (!(t[lead] > 0)) continue;
                }
                double d2 = 0;
                for (int a = 0; a < 3; ++a) {
                    const double x = d[a] + t[a] * box[a];
                    d2 += x * x;
                }
                if (std::sqrt(d2) > R) continue;
                for (int a = 0; a < 3; ++a) out.push_back(t[a] == 0 ? 0.0 : t[a]);
                if (out.size() >= 3 * most) return true;
            }
    return true;
}

bool nextCandidates(CandidateCursor& cursor, std::vector<PairCandidate>& block, size_t most, bool everyImage,
                    CandidateTally& tally) {
    block.clear();
    for (; cursor.n < N; ++cursor.n, cursor.selfTaken = false) {
        const int n = cursor.n;
        // Ring n with its own translates (a ring longer than the box is
        // wide may thread its own image), before its partners.
        if (!cursor.selfTaken) {
            if (!cursor.listed) {
                translates.clear();
                cursor.translate = 0;
                if (known(n)) {
                    const bool listed = translatesWithinReach(n, n, translates, everyImage ? SIZE_MAX : 1);
                    if (!listed) ++tally.crowdedPairs;
                    const PairCandidate none{n, n, {0, 0, 0}, {0, 0, 0}};
                    if (!listed || otherImages(n, n, translates, none)) ++tally.imagePairs;
                    if (!everyImage || !listed) translates.clear();
                }
                cursor.listed = true;
            }
            const PairCandidate none{n, n, {0, 0, 0}, {0, 0, 0}};
            for (; cursor.translate < translates.size(); cursor.translate += 3) {
                if (block.size() == most) return true;
                block.push_back(translateCandidate(n, n, &translates[cursor.translate], none));
            }
            cursor.listed = false;
            cursor.selfTaken = true;
        }
        if (cursor.next < partnerStart[n]) cursor.next = partnerStart[n];
        for (; cursor.next < partnerStart[n + 1]; ++cursor.next) {
            const int m = partners[cursor.next];
            const PairCandidate nearest = nearestCandidate(n, m);
            if (!cursor.listed) {
                translates.clear();
                cursor.translate = 0;
                bool listed = false;
                if (known(n) && known(m)) {
                    listed = translatesWithinReach(n, m, translates, everyImage ? SIZE_MAX : 2);
                    if (!listed) ++tally.crowdedPairs;
                    if (!listed || otherImages(n, m, translates, nearest)) ++tally.imagePairs;
                }
                // The nearest image alone: by default, and for rings whose
                // reach is not known or whose translates are too many.
                if (!everyImage || !listed) translates.assign({-nearest.counts[0], -nearest.counts[1], -nearest.counts[2]});
                cursor.listed = true;
            }
            for (; cursor.translate < translates.size(); cursor.translate += 3) {
                if (block.size() == most) return true;
                block.push_back(translateCandidate(n, m, &translates[cursor.translate], nearest));
            }
            cursor.listed = false;
        }
    }
    return !block.empty();
}

void measureRings(int first, int last) {
    for (int n = first; n < last; ++n) {
        measureRing(ringBeads(n), ringSize[n], ringExtents[n]);
        if (!ringSlabs.empty()) measureSlabs(ringBeads(n), ringSize[n], ringSlabs[n]);
        treeBuilt[n].store(false, std::memory_order_relaxed);  // the scan's threads start after this
    }
}

void movedExtent(const PairCandidate& p, RingExtent& moved) {
    shiftExtent(ringExtents[p.m], p.shift, ringSize[p.m], moved);
}

PairTrees pairTrees(const PairCandidate& p) {
    return PairTrees{frameTree, p.n, p.m, {p.shift[0], p.shift[1], p.shift[2]}};
}

ExactLinking candidateLinking(const PairCandidate& p, ExactLinkingScratch& scratch) {
    RingExtent moved;
    movedExtent(p, moved);
    // Apart: linking number 0, not touching (extentsProveApart,
    // slabsProveApart).
    if (extentsProveApart(ringExtents[p.n], moved)) return ExactLinking();
    if (!ringSlabs.empty() && slabsProveApart(ringSlabs[p.n], ringSlabs[p.m], p.shift)) return ExactLinking();
    return exactLinkingNumber(&ringBeads(p.n)[0][0], ringSize[p.n], &ringBeads(p.m)[0][0], ringSize[p.m], p.shift,
                              scratch);
}
