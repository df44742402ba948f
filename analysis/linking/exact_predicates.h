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

// Sign (-1, 0, 1) of (b_i - a_i)(c_j - a_j) - (b_j - a_j)(c_i - a_i): the
// orientation of the points a, b, c (3 coordinates each) in the plane of
// coordinates i and j.
int orient2dSign(const double* a, const double* b, const double* c, int i, int j);

// Sign of det[b - a, c - a, d - a].
int orient3dSign(const double* a, const double* b, const double* c, const double* d);

// The same signs for any finite coordinates, in integer arithmetic: every
// coordinate is taken as the integer x / 2^q, exact when q is at or below
// the last mantissa bit of every non-zero coordinate. Slow; for coordinates
// outside exactPredicateDomain even after scaling by a power of two.
int orient2dSignWide(const double* a, const double* b, const double* c, int i, int j, int q);
int orient3dSignWide(const double* a, const double* b, const double* c, const double* d, int q);
