// Multi-indices nu = (nx, ny, nz) of the Cartesian Taylor expansions of the
// tree stage, in graded order: all of degree 0, then 1, and so on, so that
// the indices of degree at most n form a prefix of length monomialCount(n).
#pragma once

#include <cstdint>

// Highest order of the far-field expansion of a pair of tree nodes.
constexpr int treeOrder = 8;

// Number of multi-indices of degree at most n.
constexpr int monomialCount(int n) { return (n + 1) * (n + 2) * (n + 3) / 6; }

constexpr int momentCount = monomialCount(treeOrder);          // moments of degree <= treeOrder
constexpr int derivativeCount = monomialCount(treeOrder + 1);  // derivatives of 1/r per node pair

// Folded multi-indices: those with nz <= 1, (n + 1)^2 of degree at most n,
// in graded order (degree s from index s^2: nz = 0 with nx = s .. 0, then
// nz = 1 with nx = s - 1 .. 0).
constexpr int foldedCount(int n) { return (n + 1) * (n + 1); }
constexpr int foldedMoments = foldedCount(treeOrder);

// Pairs kappa <= mu with |mu| <= treeOrder: binomial(treeOrder + 6, 6).
constexpr int translationCount() {
    long c = 1;
    for (int k = 1; k <= 6; ++k) c = c * (treeOrder + k) / k;
    return static_cast<int>(c);
}

constexpr int multiIndex(int x, int y, int z) {
    return monomialCount(x + y + z - 1) + (y + z) * (y + z + 1) / 2 + z;
}

struct MultiIndexTables {
    int8_t power[derivativeCount][3];
    int8_t degree[derivativeCount];
    double factorial[derivativeCount];  // nx! ny! nz!, exact
    // Index of nu - e_c and of nu - 2 e_c, or -1.
    int16_t less1[derivativeCount][3], less2[derivativeCount][3];
    // Monomials x^nu / nu! are built as (x^(nu - e_c) / (nu - e_c)!) (x_c / nu_c)
    // with c = firstAxis[nu].
    int8_t firstAxis[derivativeCount];
    // Index of nu + e_m, for nu of degree at most treeOrder.
    int16_t up[momentCount][3];
    // Index of mu + lambda for |mu| + |lambda| <= treeOrder, else -1.
    int16_t sum[momentCount][momentCount];
    // For every mu, the kappa <= mu (componentwise): translatePairs[k] for
    // k in [translateStart[mu], translateStart[mu + 1]) holds (kappa, mu - kappa).
    int16_t translateStart[momentCount + 1];
    int16_t translatePairs[translationCount()][2];
    // Folded indices: the full index and degree of each; the full index of
    // mu' + lambda' for |mu'| + |lambda'| <= treeOrder, else -1.
    int16_t foldedFull[foldedMoments];
    int8_t foldedDegree[foldedMoments];
    int16_t foldedSum[foldedMoments][foldedMoments];
    // Byte offsets 96 foldedSum (vectors of three lanes of four doubles), 0
    // where foldedSum is -1.
    int32_t foldedOffset[foldedMoments][foldedMoments];
    // The full indices of degree at most treeOrder + 1 with nz <= 3 (the
    // derivatives the folded contraction needs), in graded order.
    int liftedCount;
    int16_t lifted[derivativeCount];
    // The folded index of each full index with nz <= 1, else -1.
    int16_t folded[momentCount];
    // The fold: the full indices with nz >= 2 in decreasing nz, each moved
    // (subtracted) onto nu - 2 e_z + 2 e_x and nu - 2 e_z + 2 e_y.
    int foldSteps;
    int16_t foldFrom[momentCount], foldTo[momentCount][2];
};

// Built once, on first use (thread-safe).
const MultiIndexTables& multiIndexTables();
