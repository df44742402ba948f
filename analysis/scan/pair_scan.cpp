#include "pair_scan.h"

#include <algorithm>
#include <vector>

#include "candidates.h"
#include "link_decision.h"
#include "parallel_scan.h"
#include "periodic_image.h"
#include "run_state.h"

namespace {

std::vector<PairCandidate> block;
std::vector<double> linking;  // per candidate of the block
std::vector<double> image;    // ring m moved, Nbeads rows of three
PairWork pairWork;
TileScratch tileScratch;
// The layout the buffers are sized for.
int preparedRings = -1, preparedBeads = -1, preparedThreads = -1;

void decideHere(bool literal) {
    linking.assign(block.size(), 0);
    double (*moved)[3] = reinterpret_cast<double (*)[3]>(image.data());
    for (size_t p = 0; p < block.size(); ++p) {
        const PairCandidate& c = block[p];
        shiftRing(ringBeads(c.m), ringSize[c.m], c.shift, moved);
        RingExtent extent;
        if (!literal) movedExtent(c, extent);
        const PairTrees trees = pairTrees(c);
        // What gaussLnkNumb(ring n, ring m moved) gives, or at least whether
        // it is zero.
        linkedPair(ringBeads(c.n), ringSize[c.n], moved, ringSize[c.m], pairWork, tileScratch,
                   literal ? nullptr : &ringExtents[c.n], literal ? nullptr : &extent, literal, &trees);
        linking[p] = pairWork.linking;
    }
}

}  // namespace

void prepareScan(const ScanSettings& settings) {
    prepareCandidates();
    const size_t rings = N > 1 ? static_cast<size_t>(N) : 0;
    const size_t most = std::min(candidateBlock, rings * (rings > 0 ? rings - 1 : 0) / 2);
    block.reserve(most);
    linking.reserve(most);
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
    const bool threaded = settings.threads > 1;
    if (!settings.literal) {
        if (threaded) measureOnThreads(settings.threads);
        else measureRings(0, N);
    }
    CandidateCursor cursor;
    while (nextCandidates(cursor, block, candidateBlock)) {
        if (threaded) decideOnThreads(settings.threads, settings.literal, block, linking);
        else decideHere(settings.literal);
        for (size_t p = 0; p < block.size(); ++p) {
            if (linking[p] == 0) continue;  // not-a-number is linked
            const PairCandidate& c = block[p];
            result.linked.push_back(LinkedPair{c.n, c.m, {c.counts[0], c.counts[1], c.counts[2]},
                                               {c.shift[0], c.shift[1], c.shift[2]}, linking[p]});
        }
    }
}
