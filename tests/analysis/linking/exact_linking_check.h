// An independent exact linking number for the tests: every coordinate
// turned into an integer (the doubles times a common power of two), decimal
// big integers, the crossings of A over B in a projection along one of a
// list of integer directions (the next one taken when the view has a vertex
// over a segment or overlapping parallel images), heights compared at the
// crossing, the sign of a crossing from the projected directions, and
// touching from the parametric intersection of the segments in space.
// Slow, but nothing in common with the program's perturbed projection.
#pragma once

#include <cstdint>
#include <vector>

#include "frames.h"

struct CheckedLinking {
    long lk = 0;
    bool touching = false;
    long bOverA = 0;  // the same count from the crossings of B over A
    int views = 0;    // directions tried
};

// A and B as the polygons (B already moved); movedBy gives b - s.
CheckedLinking checkedLinking(const Ring& A, const Ring& B);
Ring movedBy(const Ring& B, const double* shift);

// The same arithmetic on single determinants: the signs of
// (b_i - a_i)(c_j - a_j) - (b_j - a_j)(c_i - a_i) and det[b - a, c - a, d - a]
// for any finite doubles.
int checkedOrient2d(const Bead& a, const Bead& b, const Bead& c, int i, int j);
int checkedOrient3d(const Bead& a, const Bead& b, const Bead& c, const Bead& d);
