#include "link_decision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "linking_number.h"
#include "run_state.h"

// ---------------------------------------------------------------------------
// Error analysis
//
// Notation. The beads a_i (ring A, first argument) and b_j (ring B) are the
// given doubles. Exact reals: alpha_i = a_{i+1} - a_i, beta_j = b_{j+1} - b_j
// (indices cyclic), rho_ij = b_j - a_i, and the exact term
//     T_ij = rho . (alpha x beta) / |rho|^3,      S* = sum T_ij,
// with the magnitude bound  |T_ij| <= b_ij := |alpha_i| |beta_j| / |rho_ij|^2
// and W* = sum b_ij. u = 2^-53, uf = 2^-24, u_e = 2^-64 (extended),
// gamma_k = k u / (1 - k u). Every floating-point operation is taken as
// fl(x op y) = (x op y)(1 + delta), |delta| <= unit roundoff; underflow adds
// an absolute error, handled at the end. "Fused" means one rounding.
//
// 1. The straightforward evaluation (gaussLnkNumb).
//    dA, dB and r are rounded once per component: alpha (1 + delta) etc.
//    c_x = fl(fl(dAy dBz) - fl(dAz dBy)), t = fl(fl(fl(rx cx) + fl(ry cy))
//    + fl(rz cz)): each of the six triple products r_p dA_q dB_s carries at
//    most eight factors (1 + delta), so
//        |t^ - t*| <= gamma_8 sum_6 |rho_p alpha_q beta_s|
//                  <= sqrt(2) gamma_8 |rho| |alpha| |beta|,
//    because the vector (|alpha_{p+1}||beta_{p+2}| + |alpha_{p+2}||beta_{p+1}|)_p
//    has norm at most sqrt(2) |alpha| |beta|.
//    The squared distance carries gamma_5, the square root one more rounding:
//    d^ = |rho| (1 + theta)^(1/2) (1 + delta). The cube and the quotient are
//    formed in extended precision, so q^ = t^ / d^^3 (1 + psi') with
//    |psi'| <= 3 u_e, and 1 / d^^3 = |rho|^-3 (1 + psi''), |psi''| <= 10.6 u.
//    Hence |q^_k - T_k| <= (sqrt(2) gamma_8 + 10.6 u) b_k (1 + O(u))
//                        <= 23 u b_k.
//    The running sum is added in extended precision and rounded to double:
//    S_k = (S_{k-1} + q^_k)(1 + eps_k), |eps_k| <= u + u_e (1 + u) =: u~,
//    so, for M = n^2 terms (the classical bound for recursive summation),
//        |S_ref - sum q^_k| <= gamma~_M sum |q^_k|,   gamma~_M = M u~ / (1 - M u~),
//    and altogether
//        |S_ref - S*| <= E_ref := (1.001 M + 24) u W*.
//    This assumes what every stage below checks first: coordinates of at
//    most 2^300 and distances of at least 2^-200. Then nothing overflows,
//    d^ > 0 (no not-a-number), and underflow adds at most 2^-1074 per
//    operation to t^ and to the squares, which against |rho|^3 >= 2^-600
//    and M < 2^41 terms stays below 2^-100 in all; that much is added to
//    every bound.
//    The reference then returns round(fl(S_ref / c)), c = 12.566370614359172,
//    halves away from zero; the result is 0 exactly when |fl(S_ref / c)| < 1/2.
//
// 2. The decision (certify). Given F and E with |F - S*| <= E, S_ref lies in
//    [F - E - E_ref, F + E + E_ref] =: [lo, hi]. If max(|lo|, |hi|) <
//    (c/2)(1 - 2^-40), then |S_ref / c| < (1/2)(1 - 2^-40) and the rounded
//    quotient stays below 1/2: not linked. If lo > (c/2)(1 + 2^-40) (or
//    hi < -(c/2)(1 + 2^-40)), the quotient exceeds 1/2 after rounding and the
//    result is at least 1 in magnitude: linked. The few roundings in forming
//    lo and hi are covered by an explicit slack of 2^-30 (|F| + E). Anything
//    else, and any non-finite value, is undecided.
//
// 3. The extent bound (extentsProveUnlinked). If every bead of A lies within
//    R_A of c_A, every bead of B within R_B of c_B, and
//    D = |c_A - c_B| - R_A - R_B > 0, then every segment of the straight
//    line between a point of one ball and a point of the other has length at
//    least D, and with L = sum of segment lengths, M_A = sum |alpha_i||a_i - c_A|
//    (likewise M_B):
//      (0) |S*| <= W* <= L_A L_B / D^2;
//      (1) sum_j beta_j = 0, so sum_j T_ij = sum_j beta_j . ((f(rho_ij) -
//          f(c_B - a_i)) x alpha_i), f(x) = x / |x|^3, whose Jacobian
//          (I - 3 x^ x^T) / |x|^3 has norm 2 / |x|^3; the segment from rho_ij
//          to c_B - a_i stays in (ball B) - a_i, so |S*| <= 2 L_A M_B / D^3,
//          and symmetrically 2 L_B M_A / D^3;
//      (2) with both closures, subtracting f(c + q_j), f(c - p_i) and f(c)
//          (c = c_B - c_A, p_i = a_i - c_A, q_j = b_j - c_B), each of which
//          sums to zero, leaves the mixed second difference, an integral of
//          n . D^2 f [q, p] = -D^3(1/r)[n, q, p]; the symmetric trilinear form
//          D^3(1/r) has norm 6 / r^4 (its value on a unit vector w is
//          (9 s - 15 s^3) / r^4, s = x^.w), so |S*| <= 6 M_A M_B / D^4.
//    The same holds with D the distance between the rings' bounding boxes
//    (each box holds its ring and its centre, hence every segment between
//    them); the larger of the two distances is used. The smallest of these
//    bounds plus E_ref(W* <= L_A L_B / D^2) below (c/2)(1 - 2^-30) proves the
//    pair unlinked (for D >= 2^-190). R, L and M are computed in double and inflated
//    by (1 + (n + 16) 2^-50), which covers their O(n u) rounding.
//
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
//
// 5. Double-precision stage, in the given coordinates scaled by the same
//    power of two (exact, up to underflow of at most 2^-1074 against distances
//    of at least 2^-200): r, dA, dB rounded
//    once per component as in the reference; c = dA x dB with one fused and
//    one plain product per component, t = fused dot product: again at most
//    eight roundings per triple product, |t^ - t*| <= sqrt(2) gamma_8 |rho||alpha||beta|.
//    d2 = |rho|^2 (1 + theta'), |theta'| <= gamma_5. y0 is the single-precision
//    estimate of d2^(-1/2); with e := 1 - d2 y0^2, the computed e^ differs by
//    at most 1.02 u, and d2^(-3/2) = y0^3 (1 + 1.5 e + 15/8 e^2 + R2),
//    |R2| <= (35/16) |e|^3 / (1 - 9|e|/8). q = fl(1 + e^ (3/2 + 15/8 e^)) is
//    within 2.75 u of 1 + 1.5 e + 15/8 e^2, y3 = fl(fl(z y0) q), so
//        y3 = |rho|^-3 (1 + xi),  |xi| <= 13.25 u + 1.02 |R2|,
//    and the fused s += t^ y3 adds the exact product:
//        |t^ y3 - T| <= (26 u + 1.05 |R2|) b   (for |e| <= 0.01).
//    (The portable kernel uses a correctly rounded square root and division,
//    xi <= 11.51 u including the product, within the same constant.)
//    Sums: paths of h = floatColumns/4 + 8 + rows + tiles additions.
//    Weights: 1/|rho|^2 <= z (1 + u)(1 + gamma_5)/(1 - |e|) <= 1.0102 z, so
//    W* <= 1.011 sum |dA_i| w_row. Conditions: max |e^| <= 0.01 (which also
//    catches a squared distance outside the single-precision range of the
//    estimate) and min d2 >= 2^-400 in the given units; with
//    |coordinates| <= 2^300 this keeps every
//    quantity of this stage and of the reference far from overflow and
//    makes the absolute underflow errors (at most 2^-1074 per operation,
//    times at most 2^600 for 1/d^3) sum to less than 2^-100.
// ---------------------------------------------------------------------------

LinkCounters linkCounters;

namespace {

constexpr double u = 0x1p-53;
constexpr double uf = 0x1p-24;
constexpr double fourPi = 12.566370614359172;  // the divisor of gaussLnkNumb
constexpr double halfThreshold = 0.5 * fourPi;
constexpr double coordinateLimit = 0x1p300;
constexpr int floatRows = 64, floatColumns = 512, floatFlush = 16;
constexpr int doubleRows = 64, doubleColumns = 512;
constexpr int largestRing = 1 << 20;

KernelChoice kernelChoice = KernelChoice::best;

bool vectorKernels() { return kernelChoice != KernelChoice::portable && cpuHasAvx2Fma(); }
bool singleStage() { return kernelChoice == KernelChoice::best && cpuHasAvx2Fma(); }

double gammaOf(double k, double unit) { return k * unit / (1 - k * unit); }

double referenceError(double weight, int n) {
    const double m = static_cast<double>(n) * static_cast<double>(n);
    return (1.001 * m + 24) * u * weight;
}

int tilesAlong(int n, int block) { return (n + block - 1) / block; }

// Per bead: the segment to the next bead and its squared length.
void segments(const double (*ring)[3], int n, std::vector<double>& out) {
    for (int i = 0; i < n; ++i) {
        const int ip = (i + 1 == n) ? 0 : i + 1;
        double* s = &out[4 * static_cast<size_t>(i)];
        s[0] = ring[ip][0] - ring[i][0];
        s[1] = ring[ip][1] - ring[i][1];
        s[2] = ring[ip][2] - ring[i][2];
        s[3] = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    }
}

void cross(const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

void ensure(PairWork& w, int n) {
    const size_t beads = static_cast<size_t>(n);
    if (w.segmentsA.size() < 4 * beads) w.segmentsA.resize(4 * beads);
    const int stride = ((n + 3) / 4) * 4 + 4;
    if (w.columns.size() < 7 * static_cast<size_t>(stride) + 4) w.columns.resize(7 * static_cast<size_t>(stride) + 4);
    w.stride = stride;
    const size_t most = static_cast<size_t>(tilesAlong(n, floatRows)) * static_cast<size_t>(tilesAlong(n, floatColumns));
    if (w.outcome.size() < most) w.outcome.resize(most);
}

void ensure(TileScratch& s) {
    const size_t stride = floatColumns + 8;
    if (s.columns.size() < 9 * stride) {
        s.columns.resize(9 * stride + 8);
        s.floatRows.resize(floatRows);
        s.floatSums.resize(floatRows);
        s.rowOffsets.resize(2 * floatRows);
        s.doubleRows.resize(doubleRows);
        s.doubleSums.resize(doubleRows);
    }
}

// The first 32-byte boundary in v (the vectors are sized with room for it).
template <class T>
T* aligned(std::vector<T>& v) {
    auto p = reinterpret_cast<uintptr_t>(v.data());
    return reinterpret_cast<T*>((p + 31) & ~static_cast<uintptr_t>(31));
}

// --- single-precision stage -------------------------------------------------

// Largest extent of the two rings along any axis (from their bounding
// boxes, which may only be wider than the true ones).
double jointExtent(const RingExtent& a, const RingExtent& b) {
    double extent = 0;
    for (int c = 0; c < 3; ++c) extent = std::max(extent, std::max(a.high[c], b.high[c]) - std::min(a.low[c], b.low[c]));
    return extent;
}

void beginSingle(PairWork& w) {
    w.stage = LinkStage::singleTiles;
    w.tiles = tilesAlong(w.n, floatRows) * tilesAlong(w.n, floatColumns);
}

void singleTile(PairWork& w, int tile, TileScratch& s) {
    TileOutcome& out = w.outcome[tile];
    out = TileOutcome{0, 0, 0, false};
    const int n = w.n;
    const int across = tilesAlong(n, floatColumns);
    const int i0 = (tile / across) * floatRows, i1 = std::min(n, i0 + floatRows);
    const int j0 = (tile % across) * floatColumns, j1 = std::min(n, j0 + floatColumns);
    const double sc = w.scale;

    // Tile origin: centre of the bounding box of the rows (scaled coordinates).
    double lo[3], hi[3], origin[3];
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = sc * w.a[i0][c];
    for (int i = i0; i < i1; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], sc * w.a[i][c]);
            hi[c] = std::max(hi[c], sc * w.a[i][c]);
        }
    for (int c = 0; c < 3; ++c) origin[c] = 0.5 * (lo[c] + hi[c]);

    const int stride = floatColumns + 8;
    float* cols = aligned(s.columns);
    const int count = j1 - j0, padded = ((count + 7) / 8) * 8;
    // Padding columns repeat the last bead with a zero segment: their terms
    // are exactly zero and their weights only enlarge the bound.
    const double longestB = std::sqrt(floatColumnsAvx2(aligned(w.columns) + j0, w.stride, count, origin, cols, stride));

    const int rows = i1 - i0;
    double* offset = s.rowOffsets.data();  // |s x_a| per row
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

    float mMin = 0, mMax = 0;
    floatTileAvx2(s.floatRows.data(), rows, cols, stride, padded, s.floatSums.data(), &mMin, &mMax);

    const double deviation = std::max(std::fabs(static_cast<double>(mMax) - 2.0 / 3.0),
                                      std::fabs(static_cast<double>(mMin) - 2.0 / 3.0));
    const double eHat = (deviation + 3.4 * uf) * (1 + 1e-6);
    if (!(eHat <= 1e-3)) return;
    const double r1 = 1.875 * eHat * eHat / (1 - 7 * eHat / 6);
    const double r1p = r1 / (1 - 1.5 * eHat - r1);
    const double epsC = uf * (1 + 0x1p-25) * (1 + uf);
    const double gamma3f = gammaOf(3, uf);
    const double lengthB = longestB * (1 + 0x1p-40);  // already scaled
    const double k = (1 - eHat) * (1 - uf) * (1 - 1e-12);
    const double c1 = 1.004 * (25.58 * uf + r1p) + 1.011 * floatFlush * uf;

    // (f): the least s|rho| given the largest single z and the row offset.
    auto rhoLowFor = [&](double wMax, double rowOffset) {
        const double rHat = std::sqrt(k / wMax / (1 + gamma3f)) * (1 - 1e-15);
        return (rHat - 2 * epsC * rowOffset) / (1 + epsC + uf) * (1 - 1e-15);
    };
    // The conditions of (d) and (f); the second bound keeps every distance of
    // the reference above 2^-200.
    auto admissible = [&](double rhoLow, double rowOffset) {
        return rhoLow >= 0x1p-40 && rhoLow >= 0x1p-200 * sc && epsC * (1 + 2 * rowOffset / rhoLow) <= 1e-3;
    };

    // First for the tile as a whole, with the largest z, offset and segment
    // of its rows; when the offset part of that bound is not small, row by row.
    double sum = 0, zSum = 0, offsetZ = 0, wMax = 0, offsetMax = 0, longestA = 0;
    for (int r = 0; r < rows; ++r) {
        const FloatRowSums& q = s.floatSums[r];
        if (!std::isfinite(q.s) || !std::isfinite(q.w) || !(q.wMax > 0 && q.wMax <= 0x1p100)) return;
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
    const double tileRho = rhoLowFor(wMax, offsetMax);
    const bool whole = admissible(tileRho, offsetMax);
    if (whole) offsetWeight = 1.006 * lengths * offsetZ / tileRho;
    if (!whole || 22.1 * uf * offsetWeight > c1 * weight) {
        weight = offsetWeight = 0;
        for (int r = 0; r < rows; ++r) {
            const FloatRowSums& q = s.floatSums[r];
            const double rhoLow = rhoLowFor(q.wMax, offset[r]);
            if (!admissible(rhoLow, offset[r])) return;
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
}

// --- double-precision stage -------------------------------------------------

// Scaled double-precision columns of ring B, shared by both vector stages;
// the last array holds squared segment lengths until the double-precision
// stage needs the lengths themselves.
void fillColumns(PairWork& w) {
    const int n = w.n;
    const int stride = w.stride;
    double* cols = aligned(w.columns);
    const double sc = w.scale;  // a power of two: scaling is exact
    for (int j = 0; j < stride; ++j) {
        const int src = j < n ? j : n - 1, next = (src + 1 == n) ? 0 : src + 1;
        double d[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = j < n ? w.b[next][c] - w.b[src][c] : 0;
            cols[c * stride + j] = sc * w.b[src][c];
            cols[(3 + c) * stride + j] = sc * d[c];
        }
        cols[6 * stride + j] = sc * sc * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
}

void beginDouble(PairWork& w) {
    double* lengths = aligned(w.columns) + 6 * w.stride;
    for (int j = 0; j < w.stride; ++j) lengths[j] = std::sqrt(lengths[j]);
    w.stage = LinkStage::doubleTiles;
    w.tiles = tilesAlong(w.n, doubleRows) * tilesAlong(w.n, doubleColumns);
}

void doubleTile(PairWork& w, int tile, TileScratch& s) {
    TileOutcome& out = w.outcome[tile];
    out = TileOutcome{0, 0, 0, false};
    const int n = w.n;
    const int across = tilesAlong(n, doubleColumns);
    const int i0 = (tile / across) * doubleRows, i1 = std::min(n, i0 + doubleRows);
    const int j0 = (tile % across) * doubleColumns, j1 = std::min(n, j0 + doubleColumns);
    const int rows = i1 - i0;
    for (int r = 0; r < rows; ++r) {
        const double* seg = &w.segmentsA[4 * static_cast<size_t>(i0 + r)];
        for (int c = 0; c < 3; ++c) {
            s.doubleRows[r].a[c] = w.scale * w.a[i0 + r][c];
            s.doubleRows[r].da[c] = w.scale * seg[c];
        }
    }
    const int count = ((j1 - j0 + 3) / 4) * 4;
    const double* cols = aligned(w.columns) + j0;
    double eMax = 0, d2Min = 0;
    if (vectorKernels())
        doubleTileAvx2(s.doubleRows.data(), rows, cols, w.stride, count, s.doubleSums.data(), &eMax, &d2Min);
    else
        doubleTilePortable(s.doubleRows.data(), rows, cols, w.stride, count, s.doubleSums.data(), &eMax, &d2Min);
    // Distances of at least 2^-200 in the given coordinates.
    if (!(eMax <= 0.01) || !(d2Min >= 0x1p-400 * w.scale * w.scale)) return;
    const double e = eMax + 1.1 * u;
    const double r2 = (35.0 / 16.0) * e * e * e / (1 - 9 * e / 8);
    double sum = 0, weight = 0;
    for (int r = 0; r < rows; ++r) {
        const DoubleRowSums& q = s.doubleSums[r];
        if (!std::isfinite(q.s) || !std::isfinite(q.w)) return;
        sum += q.s;
        weight += w.scale * std::sqrt(w.segmentsA[4 * static_cast<size_t>(i0 + r) + 3]) * q.w;
    }
    weight *= 1.011;
    out.sum = sum;
    out.weight = weight;
    out.error = (26 * u + 1.05 * r2) * weight;
    out.ok = std::isfinite(out.sum) && std::isfinite(out.error);
}

int stagePath(const PairWork& w) {
    return w.stage == LinkStage::singleTiles ? 100 : doubleColumns / 4 + 8 + doubleRows;
}

// Combines the tiles of a stage; -1 when a tile failed or the bound does not
// decide.
int combine(const PairWork& w) {
    double sum = 0, error = 0, weight = 0;
    if (!stageEstimate(w, sum, error, weight)) return -1;
    return certify(sum, error, weight, w.n);
}

void toReference(PairWork& w) {
    w.stage = LinkStage::reference;
    w.tiles = 1;
}

}  // namespace

void chooseKernels(KernelChoice choice) { kernelChoice = choice; }

void preparePairWork(PairWork& w, int n) {
    if (n >= 1 && n <= largestRing) ensure(w, n);
}

void prepareScratch(TileScratch& s) { ensure(s); }

int stageTiles(int n) {
    return std::max(tilesAlong(n, floatRows) * tilesAlong(n, floatColumns),
                    tilesAlong(n, doubleRows) * tilesAlong(n, doubleColumns));
}

double referenceRounding(double weight, int n) { return referenceError(weight, n); }

bool stageEstimate(const PairWork& w, double& sum, double& error, double& weight) {
    sum = error = weight = 0;
    if (w.stage != LinkStage::singleTiles && w.stage != LinkStage::doubleTiles) return false;
    for (int t = 0; t < w.tiles; ++t) {
        const TileOutcome& o = w.outcome[t];
        if (!o.ok) return false;
        sum += o.sum;
        weight += o.weight;
        error += o.error;
    }
    error = (error + gammaOf(stagePath(w) + w.tiles, u) * 1.01 * weight + 0x1p-100) * 1.02;
    return true;
}

int certify(double sum, double error, double weight, int n) {
    const double total = error + referenceError(weight, n);
    if (!std::isfinite(sum) || !std::isfinite(total) || !(total >= 0)) return -1;
    const double lo = sum - total, hi = sum + total;
    const double slack = 0x1p-30 * (std::fabs(sum) + total);
    if (std::max(std::fabs(lo), std::fabs(hi)) + slack < halfThreshold * (1 - 0x1p-40)) return 0;
    if (lo - slack > halfThreshold * (1 + 0x1p-40) || hi + slack < -halfThreshold * (1 + 0x1p-40)) return 1;
    return -1;
}

void measureRing(const double (*ring)[3], int n, RingExtent& e) {
    e = RingExtent{{0, 0, 0}, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 0, n >= 1 && n <= largestRing};
    if (!e.usable) return;
    double* lo = e.low;
    double* hi = e.high;
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = ring[0][c];
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const double x = ring[i][c];
            if (!(std::fabs(x) <= coordinateLimit)) {
                e.usable = false;
                return;
            }
            lo[c] = std::min(lo[c], x);
            hi[c] = std::max(hi[c], x);
        }
    for (int c = 0; c < 3; ++c) {
        e.centre[c] = 0.5 * (lo[c] + hi[c]);
        e.magnitude = std::max(e.magnitude, std::max(std::fabs(lo[c]), std::fabs(hi[c])));
    }
    double radius = 0, length = 0, moment = 0;
    for (int i = 0; i < n; ++i) {
        const int ip = (i + 1 == n) ? 0 : i + 1;
        double d[3], s[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = ring[i][c] - e.centre[c];
            s[c] = ring[ip][c] - ring[i][c];
        }
        const double r = norm(d), l = norm(s);
        radius = std::max(radius, r);
        length += l;
        moment += l * r;
    }
    const double inflate = 1 + (n + 16) * 0x1p-50;
    e.radius = radius * inflate;
    e.length = length * inflate;
    e.moment = moment * inflate * inflate;
}

// Each image coordinate is fl(x - s) = (x - s)(1 + delta): it lies within
// eta = u (magnitude + |s|) of x - s, so every bead moves by at most
// sqrt(3) eta from where the exact shift puts it. The moved centre is
// computed the same way; radius, lengths and moments grow accordingly
// (eta is taken four times over to cover the roundings of these sums).
void shiftExtent(const RingExtent& e, const double* shift, int n, RingExtent& m) {
    m = e;
    if (!e.usable) return;
    const double s = std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])});
    const double eta = 4 * u * (e.magnitude + s) + 0x1p-1070;
    const double grow = 2 * std::sqrt(3.0) * eta;
    for (int c = 0; c < 3; ++c) {
        m.centre[c] = e.centre[c] - shift[c];
        m.low[c] = e.low[c] - shift[c] - eta;
        m.high[c] = e.high[c] - shift[c] + eta;
    }
    const double inflate = 1 + 0x1p-50;
    m.radius = (e.radius + grow) * inflate;
    m.length = (e.length + n * grow) * inflate;
    m.moment = (e.moment + grow * (e.length + n * e.radius) + n * grow * grow) * inflate;
    m.magnitude = (e.magnitude + s + eta) * inflate;
    m.usable = m.magnitude <= coordinateLimit;
}

bool extentsProveUnlinked(const RingExtent& a, const RingExtent& b, int n) {
    if (!a.usable || !b.usable) return false;
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = b.centre[c] - a.centre[c];
    const double apart = norm(d) * (1 - 0x1p-48);
    const double ballGap = (apart - (a.radius + b.radius) * (1 + 0x1p-50)) * (1 - 0x1p-50);
    // The distance between the bounding boxes bounds it as well: each box
    // holds its ring, its centre and so every segment between them.
    double boxGap2 = 0;
    for (int c = 0; c < 3; ++c) {
        const double g = std::max({0.0, b.low[c] - a.high[c], a.low[c] - b.high[c]});
        boxGap2 += g * g;
    }
    const double gap = std::max(ballGap, std::sqrt(boxGap2) * (1 - 0x1p-48));
    if (!(gap >= 0x1p-190)) return false;
    const double g2 = gap * gap, g3 = g2 * gap, g4 = g2 * g2;
    const double plain = a.length * b.length / g2;
    double bound = plain;
    bound = std::min(bound, 2 * a.length * b.moment / g3);
    bound = std::min(bound, 2 * b.length * a.moment / g3);
    bound = std::min(bound, 6 * a.moment * b.moment / g4);
    bound *= 1 + 0x1p-48;
    const double total = bound + referenceError(plain * (1 + 0x1p-48), n);
    return total < halfThreshold * (1 - 0x1p-30);
}

bool startPair(PairWork& w, const double (*first)[3], const double (*second)[3], const RingExtent* extentFirst,
               const RingExtent* extentSecond, bool literal) {
    const int n = Nbeads;
    w.a = first;
    w.b = second;
    w.n = n;
    w.tiles = 0;
    if (n <= 0) {  // the reference sums nothing and returns 0
        w.stage = LinkStage::decided;
        w.decision = 0;
        return true;
    }
    if (literal || n > largestRing) {
        toReference(w);
        return false;
    }
    RingExtent ea, eb;
    if (extentFirst) ea = *extentFirst;
    else measureRing(first, n, ea);
    if (extentSecond) eb = *extentSecond;
    else measureRing(second, n, eb);
    if (!ea.usable || !eb.usable) {
        toReference(w);
        return false;
    }
    if (extentsProveUnlinked(ea, eb, n)) {
        ++linkCounters.byExtent;
        w.stage = LinkStage::decided;
        w.decision = 0;
        return true;
    }
    // Both vector stages work in coordinates scaled by a power of two (exact)
    // to an extent below one; rings of all but vanishing extent qualify.
    const double extent = jointExtent(ea, eb);
    if (!(extent >= 0x1p-800)) {
        toReference(w);
        return false;
    }
    int exponent = 0;
    std::frexp(2 * extent, &exponent);  // 2 extent < 2^exponent
    w.scale = std::ldexp(1.0, -exponent);
    ensure(w, n);
    segments(first, n, w.segmentsA);
    fillColumns(w);
    if (singleStage()) beginSingle(w);
    else beginDouble(w);
    return false;
}

void runTile(PairWork& w, int tile, TileScratch& s) {
    ensure(s);
    switch (w.stage) {
        case LinkStage::singleTiles: singleTile(w, tile, s); break;
        case LinkStage::doubleTiles: doubleTile(w, tile, s); break;
        case LinkStage::reference: w.referenceValue = gaussLnkNumb(w.a, w.b); break;
        case LinkStage::decided: break;
    }
}

bool finishStage(PairWork& w) {
    switch (w.stage) {
        case LinkStage::singleTiles: {
            const int d = combine(w);
            if (d >= 0) {
                ++linkCounters.bySingle;
                w.decision = d;
                w.stage = LinkStage::decided;
                return true;
            }
            beginDouble(w);
            return false;
        }
        case LinkStage::doubleTiles: {
            const int d = combine(w);
            if (d >= 0) {
                ++linkCounters.byDouble;
                w.decision = d;
                w.stage = LinkStage::decided;
                return true;
            }
            toReference(w);
            return false;
        }
        case LinkStage::reference:
            ++linkCounters.byReference;
            // Not-a-number compares unequal to zero: linked.
            w.decision = (w.referenceValue != 0) ? 1 : 0;
            w.stage = LinkStage::decided;
            return true;
        case LinkStage::decided: return true;
    }
    return true;
}

bool linkedPair(const double (*first)[3], const double (*second)[3], PairWork& work, TileScratch& scratch,
                const RingExtent* extentFirst, const RingExtent* extentSecond, bool literal) {
    if (!startPair(work, first, second, extentFirst, extentSecond, literal)) {
        do {
            for (int t = 0; t < work.tiles; ++t) runTile(work, t, scratch);
        } while (!finishStage(work));
    }
    return work.decision != 0;
}
