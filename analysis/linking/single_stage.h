// Single-precision stage of the certified decision: AVX2 tiles of the
// Gauss terms relative to a tile origin, each with a rigorous bound on its
// distance from the exact sum of its terms.
#pragma once

#include "linking/pair_work.h"
#include "linking/ring_extent.h"
#include "linking/tiles.h"

// Largest extent of the two rings along any axis.
double jointExtent(const RingExtent& a, const RingExtent& b);

// Sets up the tiles of the stage for work (its columns already filled).
void beginSingle(PairWork& work);

// Runs one tile into work.outcome[tile].
void singleTile(PairWork& work, int tile, TileScratch& scratch);

// The terms of rows [i0, i1) and columns [j0, j1) of work (at most
// floatRows by floatColumns; j0 a multiple of 8, j1 one too or nB), as one
// tile of the stage.
TileOutcome floatRangeTile(const PairWork& work, const TileRange& range, TileScratch& scratch);

// Length of the longest path of double-precision additions of the stage's
// combination (section 4 (e)).
constexpr int singlePath = 100;
