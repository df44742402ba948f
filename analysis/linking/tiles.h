// Constants and index arithmetic shared by the stages of the certified
// decision and their kernels: unit roundoffs, the decision threshold, the
// limits under which the bounds hold, and the tiles that split the nA x nB
// terms of a pair into blocks of segments of A (rows) by segments of B
// (columns).
#pragma once

#include <cstdint>
#include <vector>

#include "linking/linking_number.h"

constexpr double u = 0x1p-53;   // double precision
constexpr double uf = 0x1p-24;  // single precision
// The rounded linking number is 0 exactly when |S| / (4 pi) < 1/2.
constexpr double halfThreshold = 0.5 * fourPi;
// Every bound assumes coordinates of at most 2^300 and rings of at most
// 2^20 beads; other pairs go to the straightforward sum.
constexpr double coordinateLimit = 0x1p300;
constexpr int largestRing = 1 << 20;

constexpr int floatRows = 64, floatColumns = 512;
// Single-precision sums are flushed into double precision every floatFlush
// vectors of eight terms, which bounds the length of every single-precision
// summation (K = 16 terms per lane in the error analysis).
constexpr int floatFlush = 16;
constexpr int doubleRows = 64, doubleColumns = 512;

inline double gammaOf(double k, double unit) { return k * unit / (1 - k * unit); }

inline int tilesAlong(int n, int block) { return (n + block - 1) / block; }

// Rows [i0, i1) of A and columns [j0, j1) of B of one tile.
struct TileRange {
    int i0, i1, j0, j1;
};

inline TileRange tileRange(int tile, int nA, int nB, int rows, int columns) {
    const int across = tilesAlong(nB, columns);
    const int i0 = (tile / across) * rows, j0 = (tile % across) * columns;
    return TileRange{i0, i0 + rows < nA ? i0 + rows : nA, j0, j0 + columns < nB ? j0 + columns : nB};
}

inline int tileCount(int nA, int nB, int rows, int columns) {
    return tilesAlong(nA, rows) * tilesAlong(nB, columns);
}

// The first 32-byte boundary in v (the vectors are sized with room for it).
template <class T>
T* aligned(std::vector<T>& v) {
    auto p = reinterpret_cast<uintptr_t>(v.data());
    return reinterpret_cast<T*>((p + 31) & ~static_cast<uintptr_t>(31));
}

template <class T>
const T* aligned(const std::vector<T>& v) {
    auto p = reinterpret_cast<uintptr_t>(v.data());
    return reinterpret_cast<const T*>((p + 31) & ~static_cast<uintptr_t>(31));
}
