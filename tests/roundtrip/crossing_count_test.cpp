// The crossing count itself, on curves whose linking number is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "crossing_count.h"
#include "frames.h"

namespace {

const double twoPi = 6.283185307179586;

// Circle of radius r about c in the plane spanned by unit vectors e and f.
Ring circle(int beads, double r, Point c, Point e, Point f) {
    Ring ring;
    for (int j = 0; j < beads; ++j) {
        const double t = twoPi * j / beads;
        Point p;
        for (int k = 0; k < 3; ++k) p[k] = c[k] + r * (std::cos(t) * e[k] + std::sin(t) * f[k]);
        ring.push_back(p);
    }
    return ring;
}

// The generator's pair: a circle in z = 0 about the origin and one in x = 0
// about (0, -r, 0), each through the other's centre.
Ring ringZero(int beads, double r) { return circle(beads, r, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}); }
Ring ringOne(int beads, double r) { return circle(beads, r, {0, -r, 0}, {0, 1, 0}, {0, 0, 1}); }

// Component k (0 or 1) of the (2, 4) torus link: once round the torus axis
// and twice round the tube; the two components link twice.
Ring torusComponent(int beads, int k) { return ::torusComponent(beads, 2, k, 3, 1, {0, 0, 0}); }

void expectConsistent(const CrossingCount& c) {
    EXPECT_EQ(c.ambiguous, 0);
    EXPECT_EQ(c.signedSum % 2, 0);
    EXPECT_EQ(c.aOverB, c.bOverA) << "a over b and b over a give the linking number alike";
    EXPECT_EQ(c.aOverB * 2, c.signedSum);
}

TEST(CrossingCount, GeneratorPairLinksOnce) {
    for (int beads : {3, 4, 10, 100, 300}) {
        const CrossingCount c = countCrossings(ringZero(beads, beads / 10.0), ringOne(beads, beads / 10.0),
                                               genericDirection());
        expectConsistent(c);
        EXPECT_EQ(std::abs(c.signedSum / 2), 1) << beads << " beads";
    }
}

TEST(CrossingCount, ReversingOneRingFlipsTheSign) {
    const Ring a = ringZero(50, 5);
    Ring b = ringOne(50, 5);
    const CrossingCount forward = countCrossings(a, b, genericDirection());
    std::reverse(b.begin(), b.end());
    const CrossingCount backward = countCrossings(a, b, genericDirection());
    expectConsistent(forward);
    expectConsistent(backward);
    EXPECT_EQ(std::abs(forward.signedSum), 2);
    EXPECT_EQ(backward.signedSum, -forward.signedSum);
    // The swapped pair: the same linking number.
    EXPECT_EQ(countCrossings(b, a, genericDirection()).signedSum, backward.signedSum);
}

TEST(CrossingCount, SameAnswerFromOtherDirections) {
    const Ring a = ringZero(100, 10), b = ringOne(100, 10);
    const int lk = countCrossings(a, b, genericDirection()).signedSum / 2;
    for (Point d : {Point{0.3, -0.7, 0.2}, Point{-0.9, 0.1, 0.35}, Point{0.05, 0.6, -0.8}}) {
        const CrossingCount c = countCrossings(a, b, d);
        expectConsistent(c);
        EXPECT_EQ(c.signedSum / 2, lk);
    }
}

TEST(CrossingCount, TorusLinkLinksTwice) {
    const CrossingCount c = countCrossings(torusComponent(200, 0), torusComponent(200, 1), genericDirection());
    expectConsistent(c);
    EXPECT_EQ(std::abs(c.signedSum / 2), 2);
}

TEST(CrossingCount, OverlappingButApartInSpaceIsUnlinked) {
    // Ring b above ring a and shifted sideways: the projections cross twice,
    // b in front both times, with opposite signs.
    const Ring a = ringZero(60, 5);
    const Ring b = circle(60, 5, {5, 0, 4}, {1, 0, 0}, {0, 1, 0});
    const CrossingCount c = countCrossings(a, b, genericDirection());
    expectConsistent(c);
    EXPECT_EQ(c.crossings, 2);
    EXPECT_EQ(c.signedSum, 0);
}

TEST(CrossingCount, GeneratorPairMovedApartIsUnlinked) {
    Ring b = ringOne(100, 10);
    for (Point& p : b) p[2] += 40;
    const CrossingCount c = countCrossings(ringZero(100, 10), b, genericDirection());
    expectConsistent(c);
    EXPECT_EQ(c.signedSum, 0);
}

TEST(CrossingCount, EdgeOnViewIsAmbiguous) {
    // Seen along x, ring 0 (in the plane z = 0) collapses to a line, and
    // ring 1's first bead lands on two of its vertices.
    const CrossingCount c = countCrossings(ringZero(100, 10), ringOne(100, 10), {1, 0, 0});
    EXPECT_GT(c.ambiguous, 0);
}

TEST(CrossingCount, VertexOnTheOtherSegmentIsAmbiguous) {
    // A square whose corner lies exactly on an edge of the other square in
    // the view along z.
    const Ring a = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const Ring b = {{1, 0, 1}, {1, -2, 1}, {3, -2, 1}, {3, 0, 1}};
    EXPECT_GT(countCrossings(a, b, {0, 0, 1}).ambiguous, 0);
}

TEST(CrossingCount, RingsThatMeetAreAmbiguous) {
    // Two segments that cross in space, not just in the view.
    const Ring a = {{-1, 0, 0}, {1, 0, 0}, {0, 5, 3}};
    const Ring b = {{0, -1, 0}, {0, 1, 0}, {5, 0, -3}};
    EXPECT_GT(countCrossings(a, b, genericDirection()).ambiguous, 0);
}

}  // namespace
