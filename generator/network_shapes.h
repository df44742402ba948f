// Ring shapes of ringnet: the circle of beads a bond apart, and the closed
// walk through a block of lattice points that makes the compact rings of a
// melt.
#pragma once

#include <array>
#include <vector>

using Vec3 = std::array<double, 3>;
using LatticePoint = std::array<int, 3>;

// Radius of the circle on which n beads sit a bond length apart.
double circleRadius(int n, double bond);

// The n beads of the circle of radius r about c in the plane of the unit
// vectors e1 and e2 (bead j at angle 2 pi j / n from e1 towards e2).
void circleRing(int n, double r, const Vec3& c, const Vec3& e1, const Vec3& e2, Vec3* out);

// A closed walk through every point of the block of p x q x r lattice
// points, from each point to a neighbour: p q r must be even, and at least
// two of p, q, r at least 2.
std::vector<LatticePoint> blockCycle(int p, int q, int r);

// n beads spaced evenly by arc length along the closed polygon through
// `corners` (lattice points times spacing h), the first at arc length
// start, into out[0 .. n).
void beadsAlong(const std::vector<LatticePoint>& corners, double h, int n, double start, Vec3* out);
