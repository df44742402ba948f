#include "linking/exact_linking.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exact_linking_check.h"
#include "frames.h"
#include "linking/linking_number.h"
#include "random_rings.h"

namespace {

ExactLinking exact(const Ring& a, const Ring& b, const double* shift = nullptr) {
    return exactLinkingNumber(a.empty() ? nullptr : &a[0][0], static_cast<int>(a.size()),
                              b.empty() ? nullptr : &b[0][0], static_cast<int>(b.size()), shift);
}

double roundedGauss(const Ring& a, const Ring& b) {
    return linkingFromSum(gaussSum(rows(a), static_cast<int>(a.size()), rows(b), static_cast<int>(b.size())));
}

// The program's answer against the independent check, both ways round.
void expectChecked(const Ring& a, const Ring& b, const std::string& what) {
    const CheckedLinking c = checkedLinking(a, b);
    const ExactLinking e = exact(a, b);
    EXPECT_EQ(e.touching, c.touching) << what;
    if (!c.touching) {
        EXPECT_EQ(c.lk, c.bOverA) << what;
        EXPECT_EQ(e.lk, c.lk) << what;
    }
    const ExactLinking swapped = exact(b, a);
    EXPECT_EQ(swapped.touching, e.touching) << what;
    if (!e.touching) {
        EXPECT_EQ(swapped.lk, e.lk) << what;
    }
}

Ring mirrored(Ring r) {
    for (Bead& b : r) b[2] = -b[2];
    return r;
}

// Strand k of the torus link T(2, 2q): once round the core circle of radius
// 3, q times round the tube of radius 1, the two strands half a turn apart.
Ring torusStrand(int n, int q, int k) {
    Ring r(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n, phi = q * t + k * M_PI;
        r[i] = {(3 + std::cos(phi)) * std::cos(t), (3 + std::cos(phi)) * std::sin(t), std::sin(phi)};
    }
    return r;
}

TEST(ExactLinking, TorusLinksOfEveryWindingAndSize) {
    struct Case {
        int q, n;
    };
    const Case cases[] = {{1, 8},   {1, 100},   {1, 8000}, {2, 16},   {3, 24},    {5, 40},   {5, 1000},
                          {10, 80}, {10, 2000}, {13, 104}, {20, 160}, {20, 1000}, {20, 8000}};
    for (const Case& c : cases) {
        const Ring a = torusStrand(c.n, c.q, 0), b = torusStrand(c.n, c.q, 1);
        const std::string what = "T(2," + std::to_string(2 * c.q) + ") of " + std::to_string(c.n) + " beads";
        const CheckedLinking check = checkedLinking(a, b);
        ASSERT_FALSE(check.touching) << what;
        EXPECT_EQ(check.lk, c.q) << what;
        EXPECT_EQ(check.bOverA, c.q) << what;
        const ExactLinking e = exact(a, b);
        EXPECT_FALSE(e.touching) << what;
        EXPECT_EQ(e.lk, c.q) << what;
        EXPECT_EQ(exact(b, a).lk, c.q) << what;
        EXPECT_EQ(exact(a, reversed(b)).lk, -c.q) << what;  // reversing one ring flips the sign
        EXPECT_EQ(exact(reversed(a), b).lk, -c.q) << what;
        EXPECT_EQ(exact(mirrored(a), mirrored(b)).lk, -c.q) << what;  // so does the mirror
        if (c.n <= 1000) {
            EXPECT_EQ(checkedLinking(mirrored(a), mirrored(b)).lk, -c.q) << what;
        }
    }
}

// The check's sign convention is the Gauss sum's: where the beads are far
// apart against their bonds, the rounded sum is right, and the two agree.
TEST(ExactLinking, IndependentCheckHasTheSignOfTheGaussSum) {
    const Ring a = circleXY(40, 1.0, {0, 0, 0}), b = circleXZ(40, 1.0, {1, 0, 0});
    EXPECT_EQ(roundedGauss(a, b), 1.0);
    EXPECT_EQ(checkedLinking(a, b).lk, 1);
    EXPECT_EQ(checkedLinking(a, reversed(b)).lk, -1);
    for (int q : {1, 3, 7}) {
        const Ring s = torusStrand(100 * q, q, 0), t = torusStrand(100 * q, q, 1);
        EXPECT_EQ(roundedGauss(s, t), q);
        EXPECT_EQ(checkedLinking(s, t).lk, q);
    }
}

// Two soft rings of 40 beads passing through each other as in a melt of
// rings that cross freely: at the seeds below their beads come within 0.3
// of each other and the rounded bead-based Gauss sum is off by one.
TEST(ExactLinking, SoftRingsWhereTheRoundedGaussSumIsWrong) {
    struct Case {
        uint64_t seed;
        double gauss;
        long lk;
    };
    const Case cases[] = {{7, -1, 0}, {43, 1, 0}, {44, -2, -1}, {24, 2, 1}};
    for (const Case& c : cases) {
        Random random(c.seed);
        const Ring a = randomWalk(random, 40, 1.0, {0, 0, 0});
        const Ring b =
            randomWalk(random, 40, 1.0, {random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)});
        const std::string what = "seed " + std::to_string(c.seed);
        double closest = 1e9;
        for (const Bead& x : a)
            for (const Bead& y : b) closest = std::min(closest, std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]));
        EXPECT_LT(closest, 0.3) << what;
        EXPECT_EQ(roundedGauss(a, b), c.gauss) << what;
        const CheckedLinking check = checkedLinking(a, b);
        ASSERT_FALSE(check.touching) << what;
        EXPECT_EQ(check.lk, c.lk) << what;
        const ExactLinking e = exact(a, b);
        EXPECT_FALSE(e.touching) << what;
        EXPECT_EQ(e.lk, c.lk) << what;
    }
}

// A square of side 2s in the plane of axes u and v, corner at c, every
// edge cut into s unit steps (collinear beads); axes permuted by p.
Ring latticeSquare(int s, Bead c, int u, int v) {
    Ring r;
    const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k)
        for (int t = 0; t < 2 * s; ++t) {
            const int* p = corners[k];
            const int* q = corners[(k + 1) % 4];
            Bead b = c;
            b[u] += 2 * s * p[0] + t * (q[0] - p[0]);
            b[v] += 2 * s * p[1] + t * (q[1] - p[1]);
            r.push_back(b);
        }
    return r;
}

Ring permuted(const Ring& r, int x, int y, int z) {
    Ring out = r;
    for (size_t i = 0; i < r.size(); ++i) out[i] = {r[i][x], r[i][y], r[i][z]};
    return out;
}

TEST(ExactLinking, LatticeRingsInAxisAlignedPlanes) {
    // A in the xy plane; B in the xz plane through A's interior, with beads
    // exactly above and below A's edges, edges over edges in the view along
    // z, and beads on lines through A's edges.
    const Ring a = latticeSquare(1, {0, 0, 0}, 0, 1);
    int linked = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dz = -3; dz <= 1; ++dz)
            for (int y : {1, 2, 3}) {
                const Ring b = latticeSquare(1, {double(dx), double(y) - 1, double(dz)}, 0, 2);
                for (const std::array<int, 3>& p : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{1, 2, 0},
                                                    std::array<int, 3>{2, 0, 1}, std::array<int, 3>{1, 0, 2}}) {
                    const Ring pa = permuted(a, p[0], p[1], p[2]), pb = permuted(b, p[0], p[1], p[2]);
                    expectChecked(pa, pb, "dx " + std::to_string(dx) + " dz " + std::to_string(dz));
                    expectChecked(pa, reversed(pb), "reversed");
                    const ExactLinking e = exact(pa, pb);
                    if (!e.touching && e.lk != 0) ++linked;
                }
            }
    EXPECT_GT(linked, 0);
    // The Hopf link of two unit-step squares.
    const Ring b = latticeSquare(1, {1, 1, -1}, 0, 2);
    EXPECT_EQ(std::labs(exact(a, shifted(b, {0, -0.5, 0})).lk), 1);
}

// Closed random walks on the lattice, B's lattice offset by half a step
// along every axis: no two segments meet, but the views along the axes are
// as degenerate as can be (parallel images on one line, beads over beads).
Ring latticeWalk(Random& random, int half, Bead start) {
    std::vector<Bead> steps;
    for (int k = 0; k < half; ++k) {
        Bead s{0, 0, 0};
        s[random.integer(0, 2)] = random.integer(0, 1) ? 1 : -1;
        steps.push_back(s);
        steps.push_back({-s[0], -s[1], -s[2]});
    }
    for (size_t k = steps.size(); k > 1; --k) std::swap(steps[k - 1], steps[random.integer(0, int(k) - 1)]);
    Ring r;
    Bead p = start;
    for (const Bead& s : steps) {
        r.push_back(p);
        for (int c = 0; c < 3; ++c) p[c] += s[c];
    }
    return r;
}

TEST(ExactLinking, RandomLatticeWalks) {
    Random random(2024);
    int linked = 0, touching = 0;
    for (int k = 0; k < 60; ++k) {
        const int half = random.integer(4, 40);
        const Ring a = latticeWalk(random, half, {0, 0, 0});
        const Ring b = latticeWalk(random, random.integer(4, 40), {0.5, 0.5, 0.5});
        expectChecked(a, b, "walk " + std::to_string(k));
        EXPECT_FALSE(exact(a, b).touching);
        linked += exact(a, b).lk != 0;
        // Offset in two axes only: segments may meet.
        const Ring c = latticeWalk(random, half, {0.5, 0.5, 0});
        expectChecked(a, c, "walk in a shared plane " + std::to_string(k));
        touching += exact(a, c).touching;
    }
    EXPECT_GT(linked, 0);
    EXPECT_GT(touching, 0);
}

TEST(ExactLinking, TouchingPolygons) {
    const Ring a = circleXY(12, 1.0, {0, 0, 0});
    struct Case {
        const char* what;
        Ring b;
        bool touching;
    };
    // A triangle through the point x of segment 0 of a, standing up in z.
    const auto through = [&](Bead x, Bead d) {
        return Ring{{x[0] - d[0], x[1] - d[1], x[2] - d[2]},
                    {x[0] + d[0], x[1] + d[1], x[2] + d[2]},
                    {x[0] + 3, x[1] + 3, x[2] + 5}};
    };
    const Bead mid = {(a[0][0] + a[1][0]) / 2, (a[0][1] + a[1][1]) / 2, 0};
    const Bead next = {std::nextafter(mid[0], 2.0), mid[1], mid[2]};
    const std::vector<Case> cases = {
        // mid is rounded: it may lie off the segment by a hair; the check says
        {"segment through a rounded midpoint", through(mid, {0.3, -0.2, 0.7}),
         checkedLinking(a, through(mid, {0.3, -0.2, 0.7})).touching},
        {"shared bead", Ring{a[3], {5, 5, 1}, {5, -5, 1}}, true},
        {"coincident beads", Ring{{3, 3, 3}, a[7], {-3, 3, 3}}, true},
        {"bead on a segment", Ring{{0, 0, 2}, {0.5, 0, 0}, {0, 0.5, 0}, a[2]}, true},
        {"segments along one line", Ring{a[0], {2 * a[0][0], 0, 0}, {2, 2, 2}}, true},
        {"past the end on the line", Ring{{1.5, 0, 0}, {2, 0, 0}, {2, 2, 2}}, false},
        {"past the midpoint by one ulp", through(next, {0, 0, 1}),
         checkedLinking(a, through(next, {0, 0, 1})).touching},
        {"a ring of one bead on a segment", Ring{a[5]}, true},
        {"a ring of one bead off the ring", Ring{{0, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exact(a, c.b).touching, c.touching) << c.what;
        EXPECT_EQ(exact(c.b, a).touching, c.touching) << c.what;
        EXPECT_EQ(checkedLinking(a, c.b).touching, c.touching) << c.what;
    }
    // Through the middle of an edge of a lattice square, upright and
    // oblique, and a hair beside it.
    const Ring s = latticeSquare(1, {0, 0, 0}, 0, 1);
    EXPECT_TRUE(exact(s, through({0.5, 0, 0}, {0, 0, 1})).touching);
    EXPECT_TRUE(exact(s, through({0.5, 0, 0}, {0.25, -0.5, 0.75})).touching);
    EXPECT_TRUE(checkedLinking(s, through({0.5, 0, 0}, {0.25, -0.5, 0.75})).touching);
    EXPECT_FALSE(exact(s, through({0.5, 0x1p-40, 0}, {0.25, -0.5, 0.75})).touching);
    EXPECT_FALSE(checkedLinking(s, through({0.5, 0x1p-40, 0}, {0.25, -0.5, 0.75})).touching);
    EXPECT_FALSE(exact(s, through({0.5, 0, 0x1p-60}, {0.25, -0.5, 0})).touching);
    // Lattice squares sharing an edge, and meeting at a corner.
    EXPECT_TRUE(exact(s, latticeSquare(1, {0, 0, 0}, 0, 2)).touching);
    EXPECT_TRUE(exact(s, latticeSquare(1, {2, 2, 0}, 1, 2)).touching);
    EXPECT_FALSE(exact(s, latticeSquare(1, {2.5, 2, 0}, 1, 2)).touching);
}

TEST(ExactLinking, ShiftMovesRingBAsTheScanDoes) {
    // Coordinates and box lengths that are not sums of a few powers of two:
    // b - shift rounds, and the polygon is the rounded one.
    Random random(77);
    for (int k = 0; k < 40; ++k) {
        const double box = random.uniform(5, 40);
        const double counts[3] = {double(random.integer(-3, 3)), double(random.integer(-3, 3)),
                                  double(random.integer(-3, 3))};
        const double shift[3] = {counts[0] * box, counts[1] * box, counts[2] * box};
        const Ring a = randomWalk(random, random.integer(3, 200), 1.0, {0.1, 0.2, 0.3});
        const Ring atHome = randomWalk(random, random.integer(3, 200), 1.0,
                                       {random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)});
        Ring stored = atHome;
        for (Bead& b : stored)
            for (int c = 0; c < 3; ++c) b[c] += shift[c];
        const Ring moved = movedBy(stored, shift);  // what the scan holds
        const ExactLinking e = exact(a, stored, shift);
        const ExactLinking direct = exact(a, moved);
        EXPECT_EQ(e.touching, direct.touching);
        EXPECT_EQ(e.lk, direct.lk);
        const CheckedLinking c = checkedLinking(a, moved);
        EXPECT_EQ(e.touching, c.touching);
        if (!c.touching) {
            EXPECT_EQ(e.lk, c.lk);
        }
    }
    // Far apart after the move: nothing, not even a look at the segments.
    const Ring a = circleXY(40, 1.0, {0, 0, 0});
    const double shift[3] = {-10, 0, 0};
    EXPECT_EQ(exact(a, circleXZ(40, 1.0, {1, 0, 0}), shift).lk, 0);
    const double home[3] = {10, 0, 0};
    EXPECT_EQ(exact(a, circleXZ(40, 1.0, {11, 0, 0}), home).lk, 1);
}

TEST(ExactLinking, RandomFramesOfEverySizeClass) {
    Random random(9001);
    int linked = 0;
    for (int k = 0; k < 120; ++k) {
        int n = random.beads(), m = random.beads();
        if (k % 20 == 0) n = 1000;
        if (k % 30 == 0) m = 2000;
        const double spread = std::sqrt(double(std::max(n, m))) / 2;
        const Ring a = randomWalk(random, n, 1.0, {0, 0, 0});
        const Ring b = randomWalk(
            random, m, 1.0,
            {random.uniform(-spread, spread), random.uniform(-spread, spread), random.uniform(-spread, spread)});
        expectChecked(a, b, "pair " + std::to_string(k));
        const ExactLinking e = exact(a, b);
        linked += e.lk != 0;
        // Turned axes keep Lk, a mirror (two axes exchanged) flips it, each
        // with another axis of view.
        if (!e.touching) {
            EXPECT_EQ(exact(permuted(a, 1, 2, 0), permuted(b, 1, 2, 0)).lk, e.lk) << k;
            EXPECT_EQ(exact(permuted(a, 2, 0, 1), permuted(b, 2, 0, 1)).lk, e.lk) << k;
            EXPECT_EQ(exact(permuted(a, 1, 0, 2), permuted(b, 1, 0, 2)).lk, -e.lk) << k;
            EXPECT_EQ(exact(permuted(a, 0, 2, 1), permuted(b, 0, 2, 1)).lk, -e.lk) << k;
        }
    }
    EXPECT_GT(linked, 10);
}

// Star polygons: every segment a chord across the whole region, with short
// segments among them, so that one cell per segment would not do.
TEST(ExactLinking, LongSegmentsAcrossTheRegion) {
    Random random(404);
    for (int k = 0; k < 6; ++k) {
        const int n = 60 + 40 * k;
        Ring star;
        for (int i = 0; i < n; ++i) {
            const double t = i * (M_PI - 0.01 * (k + 1)), r = 10 + random.uniform(-1, 1);
            star.push_back({r * std::cos(t), r * std::sin(t), random.uniform(-3, 3)});
            if (i % 3 == 0) star.push_back({star.back()[0] + 0.3, star.back()[1], star.back()[2] + 0.1});
        }
        const Ring walk = randomWalk(random, 300, 1.0, {random.uniform(-3, 3), random.uniform(-3, 3), 0});
        expectChecked(star, walk, "star " + std::to_string(n));
        expectChecked(star, shifted(circleXZ(50, 4.0, {8, 0, 0}), {0, 0.01, 0}),
                      "star and circle " + std::to_string(n));
    }
}

TEST(ExactLinking, CoordinatesOfAnyMagnitude) {
    Random random(31);
    for (int k = 0; k < 12; ++k) {
        const Ring a = randomWalk(random, 30, 1.0, {0, 0, 0});
        const Ring b = randomWalk(random, 30, 1.0, {random.uniform(-1, 1), random.uniform(-1, 1), 0.5});
        const ExactLinking plain = exact(a, b);
        const CheckedLinking c = checkedLinking(a, b);
        EXPECT_EQ(plain.touching, c.touching);
        EXPECT_EQ(plain.lk, c.lk);
        for (int e : {-1000, -700, -400, 400, 900}) {
            Ring sa = a, sb = b;
            for (Ring* r : {&sa, &sb})
                for (Bead& p : *r)
                    for (double& x : p) x = std::ldexp(x, e);
            // Scaled down far, the smallest coordinates round into the
            // subnormals: the polygons differ a little, the check tells.
            const ExactLinking scaled = exact(sa, sb);
            const CheckedLinking cs = checkedLinking(sa, sb);
            EXPECT_EQ(scaled.touching, cs.touching) << e;
            EXPECT_EQ(scaled.lk, cs.lk) << e;
            if (e > -1000) {
                EXPECT_EQ(scaled.lk, plain.lk) << e;
            }
        }
    }
    // A coordinate of 1e-300 beside ones of order 1 (no power of two brings
    // both into the expansions' range), and one of 1e300.
    const Ring a = circleXY(24, 1.0, {0, 0, 0});
    Ring b = circleXZ(24, 1.0, {1, 0, 0});
    b[5][1] = 1e-300;
    EXPECT_EQ(exact(a, b).lk, checkedLinking(a, b).lk);
    EXPECT_EQ(std::labs(exact(a, b).lk), 1);
    b[9][1] = 1e300;
    const CheckedLinking far = checkedLinking(a, b);
    EXPECT_EQ(exact(a, b).touching, far.touching);
    EXPECT_EQ(exact(a, b).lk, far.lk);
}

TEST(ExactLinking, RingsOfFewBeadsAndRepeatedBeads) {
    const Ring a = circleXY(10, 1.0, {0, 0, 0});
    EXPECT_EQ(exact(a, Ring{}).lk, 0);
    EXPECT_FALSE(exact(Ring{}, a).touching);
    EXPECT_EQ(exact(a, Ring{{0, 0, 0}}).lk, 0);
    const Ring stick = {{0, 0, -1}, {0, 0, 1}};  // there and back: linked with nothing
    EXPECT_EQ(exact(a, stick).lk, 0);
    EXPECT_FALSE(exact(a, stick).touching);
    Ring b = circleXZ(10, 1.0, {1, 0, 0});
    Ring doubled;
    for (const Bead& x : b) {
        doubled.push_back(x);
        doubled.push_back(x);  // a segment of no length after every bead
    }
    EXPECT_EQ(exact(a, doubled).lk, exact(a, b).lk);
    expectChecked(a, doubled, "repeated beads");
}

TEST(ExactLinking, ScratchCarriesNothingFromPairToPair) {
    Random random(5);
    ExactLinkingScratch scratch;
    for (int k = 0; k < 30; ++k) {
        const Ring a = randomWalk(random, random.beads(), 1.0, {0, 0, 0});
        const Ring b = randomWalk(random, random.beads(), 1.0, {random.uniform(-2, 2), 0, 0});
        const double shift[3] = {0.5, -0.25, 1};
        const ExactLinking fresh = exact(a, b, shift);
        const ExactLinking reused =
            exactLinkingNumber(&a[0][0], int(a.size()), &b[0][0], int(b.size()), shift, scratch);
        EXPECT_EQ(reused.lk, fresh.lk);
        EXPECT_EQ(reused.touching, fresh.touching);
    }
}

TEST(ExactLinking, CoordinatesNotFiniteAreNoPolygon) {
    const Ring a = circleXY(10, 1.0, {0, 0, 0});
    Ring b = circleXZ(10, 1.0, {1, 0, 0});
    b[3][2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(exact(a, b).touching);
    b[3][2] = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(exact(a, b).touching);
    const double shift[3] = {0, -std::numeric_limits<double>::max(), 0};
    EXPECT_TRUE(exact(a, circleXZ(10, 1.0, {0, 1e308, 0}), shift).touching);  // the move overflows
}

}  // namespace
