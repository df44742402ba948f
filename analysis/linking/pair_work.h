// The state of one pair while the certified decision works on it, and the
// scratch space of one thread; shared by the stages (single_stage,
// double_stage) and the stage machine (link_decision).
#pragma once

#include <vector>

#include "link_kernels.h"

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
    int nA = 0, nB = 0;
    LinkStage stage = LinkStage::decided;
    int tiles = 0;
    double linking = 0;             // once decided: the rounded linking number (NaN: coincident beads)
    double scale = 1;               // power of two for the vector stages
    std::vector<double> segmentsA;  // per bead of A: dx, dy, dz, |d|^2
    std::vector<double> columns;    // ring B for the vector stages: 7 arrays of `stride`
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
