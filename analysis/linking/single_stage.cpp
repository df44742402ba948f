#include "linking/single_stage.h"

#include <algorithm>
#include <cmath>

#include "linking/double_stage.h"
#include "linking/linking_number.h"
#include "linking/tiles.h"

// From the bounding boxes, which may only be wider than the true ones.
double jointExtent(const RingExtent& a, const RingExtent& b) {
    double extent = 0;
    for (int c = 0; c < 3; ++c) extent = std::max(extent, std::max(a.high[c], b.high[c]) - std::min(a.low[c], b.low[c]));
    return extent;
}

namespace {

void cross(const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void beginSingle(PairWork& w) {
    prepareTerms(w);
    w.stage = LinkStage::singleTiles;
    w.tiles = tileCount(w.nA, w.nB, floatRows, floatColumns);
}

// 4. Single-precision stage. Tiles of up to floatRows rows (segments of A)
//    and floatColumns columns (segments of B). For each tile the origin O is
//    the centre of the bounding box of its rows, s = 2^k with s * (extent of
//    both rings about their joint centre) <= 1. In double precision:
//      x_a = a_i - O, x_b = b_j - O, w = dB_j x x_b, v = x_a x dA_i,
//    then scaled by s or s^2 (exact) and rounded to single precision, each
//    component with relative error eps_c = uf (1 + 2^-25) (the double-precision
//    part is below 6 u); for the cross products the error is at most
//    eps_c s^2 |beta| |x_b| in norm (likewise for v). The exact identity
//        t* = rho . (alpha x beta) = alpha . (beta x x_b) - beta . (x_a x alpha)
//    holds for any origin. With lambda := (|x_a| + |x_b|) / |rho| <=
//    lambda~ := 1 + 2 |x_a| / |rho| (x_b = rho + x_a):
//    (a) t^ = fl-chain of six products, six roundings:
//        |t^ - s^3 t*| <= (2 eps_c + gamma6(uf)) (1 + 3 eps_c) s^3 |alpha||beta|(|x_a| + |x_b|)
//                      <= 8.0001 uf lambda~ s^3 |alpha||beta||rho|.
//    (b) r^ = fl(x^_b - a^): |r^ - s rho| <= eps_c' s (2|x_a| + |rho|) + uf s|rho|
//        (eps_c' = eps_c (1 + uf)), so |r^| / (s|rho|) = 1 +- eta1 with
//        eta1 <= eps_c' lambda~ + uf, and d2^ = |r^|^2 (1 + theta), |theta| <=
//        gamma3(uf): d2^^(-3/2) = |s rho|^-3 (1 +- (3 eps_c' lambda~ + 7.5 uf)).
//    (c) With e := 1 - d2^ y0^2 (an exact real, whatever the hardware estimate
//        y0 is), d2^^(-3/2) = y0^3 (1 - e)^(-3/2) = y0^3 (1 + 1.5 e + R1),
//        |R1| <= (15/8) e^2 / (1 - 7|e|/6). The kernel forms z = fl(y0 y0),
//        c3 = fl(z y0), m = fl(5/3 - d2^ z) (fused; 5/3 rounded to single
//        precision), P = fl(t^ c3) and adds P m (fused) to s; the term is
//        1.5 P m. Since 5/3 - d2^ y0^2 = 2/3 + e exactly,
//        |m - (2/3 + e)| <= 2.71 uf, so 1.5 m = (1 + 1.5 e)(1 +- 4.07 uf) and
//        1.5 c3 m / (1 + 1.5 e) / y0^3 = 1 +- 6.07 uf; the observed range of m
//        gives |e| <= e^ := (max |m - 2/3| + 3.4 uf) (1 + 10^-6).
//        With R1' = R1 / (1 - 1.5 e^ - R1):
//            1.5 P m = t^ |s rho|^-3 (1 + xi),
//            |xi| <= 3 eps_c' lambda~ + 14.57 uf + R1'.
//    (d) Term error, with (a), b_ij scale free:
//            |1.5 P m - T| <= 1.004 [ (25.58 uf + R1') b + 22.01 uf b |x_a| / |rho| ],
//        provided eps_c lambda~ <= 10^-3 (checked below), which also keeps
//        every second-order term inside the factor 1.004.
//    (e) Each single-precision sum runs over at most K = 16 terms per lane
//        before it is added in double precision: error <= 1.011 K uf W*.
//        The double-precision additions (flushes, lanes, rows, tiles, the
//        factor 1.5) form paths of at most h = 100 + (number of tiles)
//        additions: error <= gamma_h 1.01 W*.
//    (f) Lower bound on |rho| for the condition in (d): every z of a row is
//        at most the largest lane sum Wmax of z (sums of non-negative numbers
//        never fall below a summand), z >= y0^2 (1 - uf) and y0^2 = (1 - e)/d2^,
//        so d2^ >= (1 - e^)(1 - uf) / Wmax; |r^| >= sqrt(d2^ / (1 + gamma3))
//        and by (b) s|rho| >= rho_low := (|r^| - 2 eps_c' s|x_a|) / (1 + eps_c' + uf).
//        If rho_low < 2^-40, or s^-1 rho_low < 2^-200 (a distance the reference
//        cannot be trusted with, section 5), or eps_c lambda~ > 10^-3, the
//        stage fails.
//    (g) Weights: 1/|s rho|^2 <= 1.005 z under (d)'s condition; with the lane
//        sums rounded downwards by at most a factor (1 - gamma_64(uf)), and
//        the lengths taken as upper bounds,
//          W*_row <= 1.006 |s alpha_i| max_j |s beta_j| w_row,
//          sum_j b |x_a| / |rho| <= |s x_a| W*_row / rho_low.
//        The same holds for a whole tile with the largest |s alpha_i|, |s x_a|
//        and Wmax of its rows in place of the row's own; the tile form is used
//        when its |x_a| part is the smaller part of the bound, else the rows'.
//    (h) Underflow: each single-precision product or conversion may add an
//        absolute 2^-150; t^ thus gains at most 2^-140, and the term at most
//        2^-140 1.5 c3 m <= 2^-139 c3, and sum c3 <= 1.01 sum z sqrt(Wmax).
//    Stage bound: E = c1 W* + 22.1 uf sum |s x_a| W*_row / rho_low
//    + 2^-139 sum c3 + gamma_h 1.01 W*, c1 = 1.004 (25.58 uf + R1') + 1.011 K uf.

void singleTile(PairWork& w, int tile, TileScratch& s) {
    w.outcome[tile] = floatRangeTile(w, tileRange(tile, w.nA, w.nB, floatRows, floatColumns), s);
}

namespace {

// Tile origin: centre of the bounding box of the rows i0 to i1 (scaled
// coordinates).
void rowsOrigin(const PairWork& w, int i0, int i1, double* origin) {
    const double sc = w.scale;
    double lo[3], hi[3];
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = sc * w.a[i0][c];
    for (int i = i0; i < i1; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], sc * w.a[i][c]);
            hi[c] = std::max(hi[c], sc * w.a[i][c]);
        }
    for (int c = 0; c < 3; ++c) origin[c] = 0.5 * (lo[c] + hi[c]);
}

// The rows from i0 in single precision about the origin: x_a, dA_i and
// v = x_a x dA_i, and |s x_a| per row into the row offsets.
void floatRowsAbout(const PairWork& w, int i0, int rows, const double* origin, TileScratch& s) {
    const double sc = w.scale;
    double* offset = s.rowOffsets.data();
    for (int r = 0; r < rows; ++r) {
        const int i = i0 + r;
        const double* seg = &w.segmentsA[4 * static_cast<size_t>(i)];
        double xa[3], da[3], v[3];
        for (int c = 0; c < 3; ++c) {
            xa[c] = sc * w.a[i][c] - origin[c];
            da[c] = sc * seg[c];
        }
        cross(xa, da, v);
        FloatRow& row = s.floatRows[r];
        for (int c = 0; c < 3; ++c) {
            row.a[c] = static_cast<float>(xa[c]);
            row.da[c] = static_cast<float>(da[c]);
            row.v[c] = static_cast<float>(v[c]);
        }
        offset[r] = norm(xa) * (1 + 0x1p-40);
    }
}

// The constants of (c), (d) and (f) for a tile whose m ranged over
// [mMin, mMax] (ok false when e^ is too large for them).
struct FloatBound {
    bool ok = false;
    double sc = 0, epsC = 0, gamma3f = 0, lengthB = 0, k = 0, c1 = 0;

    // (f): the least s|rho| given the largest single z and the row offset.
    double rhoLowFor(double wMax, double rowOffset) const {
        const double rHat = std::sqrt(k / wMax / (1 + gamma3f)) * (1 - 1e-15);
        return (rHat - 2 * epsC * rowOffset) / (1 + epsC + uf) * (1 - 1e-15);
    }
    // The conditions of (d) and (f); the second bound keeps every distance of
    // the reference above 2^-200.
    bool admissible(double rhoLow, double rowOffset) const {
        return rhoLow >= 0x1p-40 && rhoLow >= 0x1p-200 * sc && epsC * (1 + 2 * rowOffset / rhoLow) <= 1e-3;
    }
};

FloatBound floatBound(float mMin, float mMax, double longestB, double sc) {
    FloatBound b;
    const double deviation = std::max(std::fabs(static_cast<double>(mMax) - 2.0 / 3.0),
                                      std::fabs(static_cast<double>(mMin) - 2.0 / 3.0));
    const double eHat = (deviation + 3.4 * uf) * (1 + 1e-6);
    if (!(eHat <= 1e-3)) return b;
    const double r1 = 1.875 * eHat * eHat / (1 - 7 * eHat / 6);
    const double r1p = r1 / (1 - 1.5 * eHat - r1);
    b.sc = sc;
    b.epsC = uf * (1 + 0x1p-25) * (1 + uf);
    b.gamma3f = gammaOf(3, uf);
    b.lengthB = longestB * (1 + 0x1p-40);  // already scaled
    b.k = (1 - eHat) * (1 - uf) * (1 - 1e-12);
    b.c1 = 1.004 * (25.58 * uf + r1p) + 1.011 * floatFlush * uf;
    b.ok = true;
    return b;
}

// (g), (h) and the stage bound from the row sums: first for the tile as a
// whole, with the largest z, offset and segment of its rows; when the offset
// part of that bound is not small, row by row.
TileOutcome floatTileBound(const PairWork& w, int i0, int rows, const FloatBound& b, const TileScratch& s) {
    TileOutcome out{0, 0, 0, false};
    const double sc = b.sc, c1 = b.c1, lengthB = b.lengthB;
    const double* offset = s.rowOffsets.data();
    double sum = 0, zSum = 0, offsetZ = 0, wMax = 0, offsetMax = 0, longestA = 0;
    for (int r = 0; r < rows; ++r) {
        const FloatRowSums& q = s.floatSums[r];
        if (!std::isfinite(q.s) || !std::isfinite(q.w) || !(q.wMax > 0 && q.wMax <= 0x1p100)) return out;
        sum += q.s;
        zSum += q.w;
        offsetZ += offset[r] * q.w;
        wMax = std::max(wMax, q.wMax);
        offsetMax = std::max(offsetMax, offset[r]);
        longestA = std::max(longestA, w.segmentsA[4 * static_cast<size_t>(i0 + r) + 3]);
    }
    const double lengths = sc * std::sqrt(longestA) * (1 + 0x1p-40) * lengthB;
    const double cubes = 1.01 * zSum * std::sqrt(wMax);  // sum of c3 <= sum z * max y0
    double weight = 1.006 * lengths * zSum, offsetWeight = 0;
    const double tileRho = b.rhoLowFor(wMax, offsetMax);
    const bool whole = b.admissible(tileRho, offsetMax);
    if (whole) offsetWeight = 1.006 * lengths * offsetZ / tileRho;
    if (!whole || 22.1 * uf * offsetWeight > c1 * weight) {
        weight = offsetWeight = 0;
        for (int r = 0; r < rows; ++r) {
            const FloatRowSums& q = s.floatSums[r];
            const double rhoLow = b.rhoLowFor(q.wMax, offset[r]);
            if (!b.admissible(rhoLow, offset[r])) return out;
            const double lengthA = sc * std::sqrt(w.segmentsA[4 * static_cast<size_t>(i0 + r) + 3]) * (1 + 0x1p-40);
            const double rowWeight = 1.006 * lengthA * lengthB * q.w;
            weight += rowWeight;
            offsetWeight += offset[r] * rowWeight / rhoLow;
        }
    }
    out.sum = 1.5 * sum;
    out.weight = weight;
    out.error = c1 * weight + 22.1 * uf * offsetWeight + 0x1p-139 * 1.01 * cubes;
    out.ok = std::isfinite(out.sum) && std::isfinite(out.error);
    return out;
}

}  // namespace

TileOutcome floatRangeTile(const PairWork& w, const TileRange& range, TileScratch& s) {
    if (w.lengthsTaken) return TileOutcome{0, 0, 0, false};  // the columns must hold squared lengths
    const int i0 = range.i0, i1 = range.i1, j0 = range.j0, j1 = range.j1;
    double origin[3];
    rowsOrigin(w, i0, i1, origin);

    const int stride = floatColumns + 8;
    float* cols = aligned(s.columns);
    const int count = j1 - j0, padded = ((count + 7) / 8) * 8;
    // Padding columns repeat the last bead with a zero segment: their terms
    // are exactly zero and their weights only enlarge the bound.
    const double longestB = std::sqrt(floatColumnsAvx2(aligned(w.columns) + j0, w.stride, count, origin, cols, stride));

    const int rows = i1 - i0;
    floatRowsAbout(w, i0, rows, origin, s);
    float mMin = 0, mMax = 0;
    floatTileAvx2(s.floatRows.data(), rows, cols, stride, padded, s.floatSums.data(), &mMin, &mMax);

    const FloatBound bound = floatBound(mMin, mMax, longestB, w.scale);
    if (!bound.ok) return TileOutcome{0, 0, 0, false};
    return floatTileBound(w, i0, rows, bound, s);
}
