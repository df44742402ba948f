// Double-precision stage of the certified decision: tiles in the frame's
// coordinates (scaled by a power of two), taken when the single-precision
// bound does not decide a pair.
#pragma once

#include "linking/pair_work.h"
#include "linking/tiles.h"

// Fills work.columns from ring B, scaled by work.scale; both vector stages
// read them.
void fillColumns(PairWork& work);

// The segments of ring A and the columns of ring B, once per pair, when a
// stage first sums terms one by one (a pair that the hierarchical stage
// decides through far node pairs alone needs neither).
void prepareTerms(PairWork& work);

// Turns the squared segment lengths of work.columns into lengths, once.
void takeLengths(PairWork& work);

// Sets up the tiles of the stage for work.
void beginDouble(PairWork& work);

// Runs one tile into work.outcome[tile].
void doubleTile(PairWork& work, int tile, TileScratch& scratch);

// The terms of rows [i0, i1) and columns [j0, j1) of work (at most
// doubleRows by doubleColumns; j0 a multiple of 4, j1 one too or nB), once
// takeLengths has run.
TileOutcome doubleRangeTile(const PairWork& work, const TileRange& range, TileScratch& scratch);

// Length of the longest path of double-precision additions of the stage's
// combination (section 5).
constexpr int doublePath = doubleColumns / 4 + 8 + doubleRows;
