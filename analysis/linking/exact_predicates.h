// Exact signs of the determinants the exact linking number is made of:
// 2x2 orientations in a coordinate plane and the 3x3 orientation in space,
// of points given as doubles. A floating-point filter decides where its
// error bound allows; elsewhere the determinant is formed exactly as an
// expansion (a sum of doubles that is the exact value). Exact as long as
// no product overflows or underflows: exactPredicateDomain says when.
#pragma once

// Whether every coordinate x of the points satisfies |x| < 2^337 and has
// its last mantissa bit at 2^-330 or above, given the largest magnitude and
// the smallest non-zero magnitude of the coordinates (0 if all are zero):
// then every product of up to three differences and every rounding error
// of one is a double, and the predicates below are exact.
bool exactPredicateDomain(double largest, double smallestNonZero);

#include <cmath>

// Sign (-1, 0, 1) of (b_i - a_i)(c_j - a_j) - (b_j - a_j)(c_i - a_i): the
// orientation of the points a, b, c (3 coordinates each) in the plane of
// coordinates i and j. The filter here, the exact evaluation where it
// cannot decide out of line.
int orient2dSignExact(const double* a, const double* b, const double* c, int i, int j);
inline int orient2dSign(const double* a, const double* b, const double* c, int i, int j) {
    constexpr double u = 0x1p-53, bound = (3.0 + 16.0 * u) * u;  // Shewchuk's ccwerrboundA
    const double left = (b[i] - a[i]) * (c[j] - a[j]), right = (b[j] - a[j]) * (c[i] - a[i]);
    const double det = left - right;
    const double e = bound * (std::fabs(left) + std::fabs(right));
    if (det > e) return 1;
    if (-det > e) return -1;
    // Both products zero: within the domain a difference of doubles is zero
    // only when exact, and a product of non-zero ones never rounds to zero.
    if (e == 0) return 0;
    return orient2dSignExact(a, b, c, i, j);
}

// Sign of det[b - a, c - a, d - a]: the filter, then the exact evaluation
// (orient3dSignExact, which alone gives the same sign).
int orient3dSign(const double* a, const double* b, const double* c, const double* d);
int orient3dSignExact(const double* a, const double* b, const double* c, const double* d);

// The same signs for any finite coordinates, in integer arithmetic: every
// coordinate is taken as the integer x / 2^q, exact when q is at or below
// the last mantissa bit of every non-zero coordinate. Slow; for coordinates
// outside exactPredicateDomain even after scaling by a power of two.
int orient2dSignWide(const double* a, const double* b, const double* c, int i, int j, int q);
int orient3dSignWide(const double* a, const double* b, const double* c, const double* d, int q);
