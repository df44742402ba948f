#include "random_rings.h"

#include <cmath>
#include <vector>

double Random::uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

int Random::integer(int lo, int hi) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return lo + static_cast<int>(next() % span);
}

Bead Random::direction() {
    for (;;) {
        Bead v{2 * uniform() - 1, 2 * uniform() - 1, 2 * uniform() - 1};
        const double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        if (s > 1e-6 && s <= 1) {
            const double l = std::sqrt(s);
            return {v[0] / l, v[1] / l, v[2] / l};
        }
    }
}

int Random::beads() {
    const double x = uniform();
    return 3 + static_cast<int>(397 * x * x);
}

void randomPlane(Random& random, Bead& e1, Bead& e2) {
    e1 = random.direction();
    e2 = random.direction();
    const double d = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
    for (int k = 0; k < 3; ++k) e2[k] -= d * e1[k];
    const double l = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    for (double& x : e2) x /= l;
}

Ring randomWalk(Random& random, int n, double bond, Bead c) {
    std::vector<Bead> steps(n);
    for (Bead& s : steps) {
        s = random.direction();
        for (double& x : s) x *= bond;
    }
    return closedWalk(steps, c);
}

Ring noisyCircle(Random& random, int n, double r, Bead c, Bead e1, Bead e2, double noise) {
    Ring ring(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        for (int k = 0; k < 3; ++k)
            ring[i][k] = c[k] + r * (std::cos(t) * e1[k] + std::sin(t) * e2[k]) + noise * random.uniform(-1, 1);
    }
    return ring;
}

// A ring round the first segment of `previous`, in the plane across it:
// linked with it unless another strand passes through its small disc.
Ring threading(Random& random, const Ring& previous, int beads, double radius) {
    Bead t, at;
    for (int k = 0; k < 3; ++k) {
        t[k] = previous[1][k] - previous[0][k];
        at[k] = 0.5 * (previous[1][k] + previous[0][k]);
    }
    const double lt = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    for (double& x : t) x /= lt;
    // Two unit vectors across the segment.
    const Bead helper = std::fabs(t[0]) < 0.6 ? Bead{1, 0, 0} : Bead{0, 1, 0};
    Bead e1{t[1] * helper[2] - t[2] * helper[1], t[2] * helper[0] - t[0] * helper[2], t[0] * helper[1] - t[1] * helper[0]};
    const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (double& x : e1) x /= l1;
    const Bead e2{t[1] * e1[2] - t[2] * e1[1], t[2] * e1[0] - t[0] * e1[2], t[0] * e1[1] - t[1] * e1[0]};
    return noisyCircle(random, beads, radius, at, e1, e2, 0.05 * radius);
}
