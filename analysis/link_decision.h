// Certified decision whether two rings are linked. It gives exactly the
// answer of gaussLnkNumb(first, second) != 0 (not-a-number counting as
// linked) for every input, but usually without evaluating the terms one by
// one in extended precision: a bound from the rings' extents, then a
// single-precision and a double-precision vector sum, each with a rigorous
// bound on its distance from the straightforward sum, and gaussLnkNumb
// itself whenever no bound settles the question.
//
// A pair is decided in stages, each split into tiles that may run on
// different threads: startPair, then runTile for every tile of the stage,
// then finishStage, which either decides or sets up the tiles of the next
// stage. linkedPair does all of it in one call.
#pragma once

#include <atomic>
#include <vector>

#include "link_kernels.h"

// What the extent bound needs of one ring (upper bounds throughout).
struct RingExtent {
    double centre[3];
    double radius;     // every bead lies within this distance of the centre
    double length;     // sum of the segment lengths
    double moment;     // sum of |segment i| |bead i - centre|
    double low[3], high[3];  // bounding box
    double magnitude;  // largest |coordinate|
    bool usable;       // all coordinates finite and of moderate size
};

void measureRing(const double (*ring)[3], int n, RingExtent& extent);

// The extent of the ring moved by -shift, each coordinate rounded as
// image = ring - shift rounds it, from the ring's own extent.
void shiftExtent(const RingExtent& extent, const double* shift, int n, RingExtent& moved);

// True when the extents alone prove that the rounded linking number is 0.
bool extentsProveUnlinked(const RingExtent& a, const RingExtent& b, int n);

enum class LinkStage { singleTiles, doubleTiles, reference, decided };

// Result of one tile: partial sum, an upper bound on the sum of the term
// magnitude bounds |dA||dB|/d^2 it covered, and a bound on its own error.
struct TileOutcome {
    double sum, weight, error;
    bool ok;
};

// Everything one pair needs while it is decided; buffers are sized once.
struct PairWork {
    const double (*a)[3] = nullptr;
    const double (*b)[3] = nullptr;
    int n = 0;
    LinkStage stage = LinkStage::decided;
    int tiles = 0;
    int decision = 0;
    double scale = 1;               // power of two for the single-precision stage
    std::vector<double> segmentsA;  // per bead: dx, dy, dz, |d|^2
    std::vector<double> columns;    // double-precision stage: 7 arrays of `stride`
    int stride = 0;
    double referenceValue = 0;
    std::vector<TileOutcome> outcome;
};

// Scratch space of one thread.
struct TileScratch {
    std::vector<float> columns;
    std::vector<FloatRow> floatRows;
    std::vector<FloatRowSums> floatSums;
    std::vector<double> rowOffsets;
    std::vector<DoubleRow> doubleRows;
    std::vector<DoubleRowSums> doubleSums;
};

// Starts on the pair (first, second) of Nbeads beads each. The extents, if
// given, hold for first and second (measureRing or shiftExtent); missing
// ones are measured. Returns true when the pair is decided at once
// (work.decision), false when the tiles of work.stage are to be run.
bool startPair(PairWork& work, const double (*first)[3], const double (*second)[3],
               const RingExtent* extentFirst, const RingExtent* extentSecond, bool literal);
void runTile(PairWork& work, int tile, TileScratch& scratch);
// After every tile of the stage has run: true when decided, false when the
// tiles of the next stage are to be run.
bool finishStage(PairWork& work);

// Sizes the buffers of work for rings of n beads and those of scratch, so
// that deciding pairs of that size allocates nothing.
void preparePairWork(PairWork& work, int n);
void prepareScratch(TileScratch& scratch);
// The most tiles a stage of a pair of rings of n beads has.
int stageTiles(int n);

// The whole decision in one call, on this thread.
bool linkedPair(const double (*first)[3], const double (*second)[3], PairWork& work, TileScratch& scratch,
                const RingExtent* extentFirst = nullptr, const RingExtent* extentSecond = nullptr,
                bool literal = false);

// How pairs were decided, for tests and benchmarks.
struct LinkCounters {
    std::atomic<long> byExtent{0}, bySingle{0}, byDouble{0}, byReference{0};
};
extern LinkCounters linkCounters;

// Kernels in use: the processor's best (default); the double-precision
// stage alone; or the portable kernel alone (the last two for tests on
// machines that have the vector kernels).
enum class KernelChoice { best, doubleOnly, portable };
void chooseKernels(KernelChoice choice);

// For tests: after the tiles of a single- or double-precision stage have
// run, its sum, the bound on |sum - exact sum| and the weight bound W*;
// false when a tile failed its conditions.
bool stageEstimate(const PairWork& work, double& sum, double& error, double& weight);

// Bound on the distance of the straightforward sum (gaussLnkNumb before its
// division) from the exact sum of the terms, given the weight bound W*.
double referenceRounding(double weight, int n);

// The bound arithmetic, exposed for tests: given a stage's sum, its error
// bound and the weight bound, 1 = linked, 0 = not linked, -1 = undecided.
int certify(double sum, double error, double weight, int n);
