#include "pair_scan.h"

#include <vector>

#include "candidates.h"
#include "link_decision.h"
#include "parallel_scan.h"
#include "periodic_image.h"
#include "run_state.h"

namespace {

std::vector<double> linking;  // per candidate
std::vector<double> image;    // ring m moved, Nbeads rows of three
PairWork pairWork;
TileScratch tileScratch;
// The layout the buffers are sized for.
int preparedRings = -1, preparedBeads = -1, preparedThreads = -1;

void decideHere(bool literal) {
    if (!literal) measureRings(0, N);
    linking.assign(candidates.size(), 0);
    double (*moved)[3] = reinterpret_cast<double (*)[3]>(image.data());
    for (size_t p = 0; p < candidates.size(); ++p) {
        const PairCandidate& c = candidates[p];
        shiftRing(ringBeads(c.m), Nbeads, c.shift, moved);
        RingExtent extent;
        if (!literal) movedExtent(c, extent);
        // What gaussLnkNumb(ring n, ring m moved) gives, or at least whether
        // it is zero.
        linkedPair(ringBeads(c.n), Nbeads, moved, Nbeads, pairWork, tileScratch, literal ? nullptr : &ringExtents[c.n],
                   literal ? nullptr : &extent, literal);
        linking[p] = pairWork.linking;
    }
}

}  // namespace

void prepareScan(const ScanSettings& settings) {
    prepareCandidates();
    linking.reserve(candidates.capacity());
    if (settings.threads > 1) {
        prepareThreadedDecisions(settings.threads);
    } else {
        image.resize(3 * static_cast<size_t>(Nbeads > 0 ? Nbeads : 0));
        preparePairWork(pairWork, Nbeads);
        prepareScratch(tileScratch);
    }
    preparedRings = N;
    preparedBeads = Nbeads;
    preparedThreads = settings.threads;
}

void scanFrame(const ScanSettings& settings, FrameResult& result) {
    result.linked.clear();
    if (N < 1) return;
    if (N != preparedRings || Nbeads != preparedBeads || settings.threads != preparedThreads) prepareScan(settings);
    listCandidates();
    if (settings.threads > 1) decideOnThreads(settings.threads, settings.literal, linking);
    else decideHere(settings.literal);
    for (size_t p = 0; p < candidates.size(); ++p) {
        if (linking[p] == 0) continue;  // not-a-number is linked
        const PairCandidate& c = candidates[p];
        result.linked.push_back(LinkedPair{c.n, c.m, {c.counts[0], c.counts[1], c.counts[2]},
                                           {c.shift[0], c.shift[1], c.shift[2]}, linking[p]});
    }
}
