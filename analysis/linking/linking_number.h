// Discrete Gauss linking number of two closed bead chains, and the small
// vector helpers that come with it.
#pragma once

// The divisor 4 pi of the Gauss sum.
constexpr double fourPi = 12.566370614359172;

// The Gauss sum S over the nA segments of chain A and the nB segments of
// chain B (rows of x, y, z, each closed from its last bead to its first):
// sum over i, j of r . (dA_i x dB_j) / |r|^3 with r = B_j - A_i, the cube,
// quotient and running sum in extended precision, S rounded to double after
// every term. 0 when either chain has no beads.
double gaussSum(const double (*A)[3], int nA, const double (*B)[3], int nB);

// round(S / 4 pi), halves away from zero: the linking number of a Gauss sum.
double linkingFromSum(double S);

// Rounded linking number of chains first and second, each of Nbeads rows of
// (x, y, z). NaN when a bead of one chain coincides with a bead of the other.
double gaussLnkNumb(const double (*first)[3], const double (*second)[3]);

double dot(const double* a, const double* b);
double norm(const double* a);
// Cross product a x b into a static buffer (one per thread); every call
// overwrites it.
double* wedge(const double* a, const double* b);
double distance(const double* a, const double* b);
// Distance from a to the second point (b[3], b[4], b[5]) of b.
double Dist(const double* a, const double* b);
double Compdist(double x1, double y1, double z1, double x2, double y2, double z2);
double min(double a, double b);
double reduceInt(const int* values, int count);
