#include "pair_scan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "candidates.h"
#include "exact_linking.h"
#include "line_file.h"
#include "link_decision.h"
#include "parallel_scan.h"
#include "periodic_image.h"
#include "ring_grid.h"
#include "run_state.h"

namespace {

std::vector<PairCandidate> block;
std::vector<double> linking;  // per candidate of the block
std::vector<ExactLinking> exact;  // per candidate of the block, when asked for
ExactLinkingScratch exactScratch;
std::vector<double> image;    // ring m moved, Nbeads rows of three
PairWork pairWork;
TileScratch tileScratch;
// The layout the buffers are sized for.
int preparedRings = -1, preparedBeads = -1, preparedThreads = -1;
bool preparedImages = false, preparedExact = false;

void decideHere(bool literal, bool flagOnly, bool exactToo) {
    linking.assign(block.size(), 0);
    exact.assign(exactToo ? block.size() : 0, ExactLinking());
    double (*moved)[3] = reinterpret_cast<double (*)[3]>(image.data());
    for (size_t p = 0; p < block.size(); ++p) {
        const PairCandidate& c = block[p];
        shiftRing(ringBeads(c.m), ringSize[c.m], c.shift, moved);
        RingExtent extent;
        if (!literal) movedExtent(c, extent);
        const PairTrees trees = pairTrees(c);
        // What gaussLnkNumb(ring n, ring m moved) gives, or (flagOnly) only
        // whether it is zero.
        linkedPair(ringBeads(c.n), ringSize[c.n], moved, ringSize[c.m], pairWork, tileScratch,
                   literal ? nullptr : &ringExtents[c.n], literal ? nullptr : &extent, literal, &trees, flagOnly);
        linking[p] = pairWork.linking;
        if (exactToo) exact[p] = candidateLinking(c, exactScratch);
    }
}

}  // namespace

void prepareScan(const ScanSettings& settings) {
    prepareCandidates();
    const size_t rings = N > 1 ? static_cast<size_t>(N) : 0;
    const size_t most =
        settings.everyImage ? candidateBlock : std::min(candidateBlock, rings * (rings > 0 ? rings - 1 : 0) / 2);
    block.reserve(most);
    linking.reserve(most);
    if (settings.exact) exact.reserve(most);
    ringSlabs.assign(settings.exact ? static_cast<size_t>(N > 0 ? N : 0) : 0, RingSlabs());
    if (settings.threads > 1) {
        prepareThreadedDecisions(settings.threads, settings.everyImage);
    } else {
        image.resize(3 * static_cast<size_t>(Nbeads > 0 ? Nbeads : 0));
        preparePairWork(pairWork, Nbeads);
        prepareScratch(tileScratch);
    }
    preparedRings = N;
    preparedBeads = Nbeads;
    preparedThreads = settings.threads;
    preparedImages = settings.everyImage;
    preparedExact = settings.exact;
}

void scanFrame(const ScanSettings& settings, FrameResult& result) {
    result.linked.clear();
    result.imagePairs = result.crowdedPairs = result.uncheckedPairs = 0;
    result.refused = ReachProblem();
    if (N < 1) return;
    if (N != preparedRings || Nbeads != preparedBeads || settings.threads != preparedThreads ||
        settings.everyImage != preparedImages || settings.exact != preparedExact)
        prepareScan(settings);
    const bool threaded = settings.threads > 1;
    // The extents give the reaches, and so the translates within reach,
    // even where the decision does without them (literal).
    if (threaded) measureOnThreads(settings.threads);
    else measureRings(0, N);
    // Without the extents (literal) there is no grid: every pair.
    const ReachProblem problem = findNeighbourPairs(settings.literal || settings.allPairs);
    if (settings.everyImage && problem.trouble != ReachTrouble::none) {
        // Every image asks for the translates within reach of every ring:
        // without them there is no answer, rather than one at the nearest
        // image alone that would look complete.
        result.refused = problem;
        return;
    }
    CandidateCursor cursor;
    if (!settings.everyImage && threaded) precheckImages(cursor, settings.threads);
    CandidateTally tally;
    // The outputs that take the criterion need only whether the rounded
    // number is zero; the physics outputs take the exact linking number.
    const bool flagOnly = !settings.gaussNumbers;
    int lastN = -1, lastM = -1;  // the last pair counted
    while (nextCandidates(cursor, block, candidateBlock, settings.everyImage, tally)) {
        if (threaded)
            decideOnThreads(settings.threads, settings.literal, flagOnly, settings.exact, block, linking, exact);
        else decideHere(settings.literal, flagOnly, settings.exact);
        for (size_t p = 0; p < block.size(); ++p) {
            const bool linked = !(linking[p] == 0);  // not-a-number is linked
            const ExactLinking e = settings.exact ? exact[p] : ExactLinking();
            if (!linked && !e.touching && e.lk == 0) continue;
            const PairCandidate& c = block[p];
            // The first linking translate of a pair n < m stands for the pair.
            const bool first = linked && c.n != c.m && !(c.n == lastN && c.m == lastM);
            if (first) {
                lastN = c.n;
                lastM = c.m;
            }
            LinkedPair pair{c.n, c.m, {c.counts[0], c.counts[1], c.counts[2]}, {c.shift[0], c.shift[1], c.shift[2]},
                            linking[p], first};
            // The physics convention: the negative of gaussLnkNumb's.
            pair.lk = e.touching ? 0 : -static_cast<int64_t>(e.lk);
            pair.touching = e.touching;
            result.linked.push_back(pair);
        }
    }
    result.imagePairs = tally.imagePairs;
    result.crowdedPairs = tally.crowdedPairs;
    result.uncheckedPairs = tally.uncheckedPairs;
}

std::string refusalReason(const ReachProblem& p) {
    const char* axis = p.axis == 0 ? "x" : p.axis == 1 ? "y" : "z";
    auto number = [](double v) {
        std::string s;
        appendReal(s, v);
        return s;
    };
    const std::string ring = "ring " + std::to_string(p.ring);
    const std::string tail = ": its translates within reach cannot be searched (--images all)";
    switch (p.trouble) {
        case ReachTrouble::none: return "";
        case ReachTrouble::ringTooLong:
            return ring + " has " + number(p.value) + " beads, more than 2^20" + tail;
        case ReachTrouble::wildCoordinate:
            return ring + " has a coordinate of " + number(p.value) + ", beyond 2^300 or not finite" + tail;
        case ReachTrouble::farFromBox:
            return ring + " lies at " + std::string(axis) + " = " + number(p.value) +
                   ", more than 2^50 box lengths of " + number(std::fabs(p.box)) + " from the origin" + tail;
        case ReachTrouble::smallBox:
            return std::string("the box length along ") + axis + " is " + number(p.box) +
                   ", neither 0 nor at least 2^-20: the translates within reach cannot be searched (--images all)";
        case ReachTrouble::unbounded:
            return "coordinates of " + number(p.value) +
                   " are rounded too coarsely to bound the rings' reach: the translates within reach cannot be "
                   "searched (--images all)";
    }
    return "";
}
