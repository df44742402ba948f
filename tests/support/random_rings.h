// Reproducible random rings for tests and benchmarks: ringnet's generator
// (splitmix64) and distributions written out here, so that the same seed
// gives the same rings with every standard library.
#pragma once

#include <cstdint>

#include "frames.h"
#include "network_random.h"

struct Random {
    NetworkRandom source;
    explicit Random(uint64_t seed) : source(seed) {}
    uint64_t next() { return source.next(); }
    double uniform() { return source.uniform(); }  // [0, 1)
    double uniform(double lo, double hi);    // [lo, hi)
    int integer(int lo, int hi);             // lo to hi, both included
    Bead direction();                        // a unit vector, uniform on the sphere
    int beads();                             // ring sizes 3 to 400, small ones more often
};

// Two orthonormal vectors e1, e2 of a plane through the origin at random.
void randomPlane(Random& random, Bead& e1, Bead& e2);

// A closed random walk of n steps of length `bond` (each less the mean step,
// so that the walk closes), with its centre of mass at c.
Ring randomWalk(Random& random, int n, double bond, Bead c);

// A circle of n beads, radius r, centre c, in the plane spanned by the unit
// vectors e1 and e2, with noise of up to `noise` on every coordinate.
Ring noisyCircle(Random& random, int n, double r, Bead c, Bead e1, Bead e2, double noise);

// A ring round the first segment of `previous`, in the plane across it:
// linked with it unless another strand passes through its small disc.
Ring threading(Random& random, const Ring& previous, int beads, double radius);
