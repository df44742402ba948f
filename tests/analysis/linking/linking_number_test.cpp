#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frames.h"
#include "linking/linking_number.h"
#include "run_state.h"

namespace {

double lk(const Ring& a, const Ring& b) {
    Nbeads = static_cast<int32_t>(a.size());
    return gaussLnkNumb(rows(a), rows(b));
}

// Unit circle in the xy plane and its partner through (1, 0, 0) in the xz
// plane: a Hopf link of 40 beads each.
const Ring A40 = circleXY(40, 1.0, {0, 0, 0});
const Ring B40 = circleXZ(40, 1.0, {1, 0, 0});

TEST(GaussLinkingNumber, HopfLinkOfFortyBeadCircles) {
    EXPECT_EQ(lk(A40, B40), 1.0);
    EXPECT_EQ(lk(B40, A40), 1.0);  // exchanging the chains keeps the value
    EXPECT_EQ(lk(A40, reversed(B40)), -1.0);
    EXPECT_EQ(lk(A40, shifted(B40, {10, 0, 0})), 0.0);
}

TEST(GaussLinkingNumber, UnlinkedResultIsZeroOfEitherSign) {
    // Far apart and unlinked: the rounded value is +0 or -0; either is "not linked".
    const double v = lk(A40, shifted(B40, {0, 0, 25}));
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(std::isnan(v));
}

TEST(GaussLinkingNumber, CoincidentBeadsGiveNaN) {
    EXPECT_TRUE(std::isnan(lk(A40, A40)));
    Ring b = B40;
    b[7] = A40[3];  // one shared bead is enough
    EXPECT_TRUE(std::isnan(lk(A40, b)));
}

TEST(GaussLinkingNumber, EmptyOrNegativeBeadCountIsZeroWithoutReading) {
    for (int32_t n : {0, -1, -5}) {
        Nbeads = n;
        EXPECT_EQ(gaussLnkNumb(nullptr, nullptr), 0.0) << "Nbeads " << n;
    }
}

TEST(GaussLinkingNumber, CoarseRingsRoundToNearest) {
    // The discrete sum of 4-bead squares is about 0.52 and of 8-bead
    // octagons about 0.82: both still round to one.
    EXPECT_EQ(lk(circleXY(4, 2, {0, 0, 0}), circleXZ(4, 2, {2, 0, 0})), 1.0);
    EXPECT_EQ(lk(circleXY(8, 2, {0, 0, 0}), circleXZ(8, 2, {2, 0, 0})), 1.0);
}

TEST(VectorFunctions, Values) {
    const double a[3] = {1, 2, 3};
    const double b[3] = {4, -5, 6};
    EXPECT_EQ(dot(a, b), 12.0);
    EXPECT_EQ(norm(a), std::sqrt(14.0));
    EXPECT_EQ(distance(a, b), std::sqrt(67.0));
    EXPECT_EQ(Compdist(1, 2, 3, 4, -5, 6), std::sqrt(67.0));
    const double pair[6] = {9, 9, 9, 1, 2, 3};
    EXPECT_EQ(Dist(a, pair), 0.0);
    const double pair2[6] = {0, 0, 0, 4, -5, 6};
    EXPECT_EQ(Dist(a, pair2), std::sqrt(67.0));
}

TEST(VectorFunctions, WedgeSharesOneBuffer) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    double* first = wedge(x, y);
    EXPECT_EQ(first[2], 1.0);
    double* second = wedge(y, z);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 1.0);  // the first result now reads as y x z
    EXPECT_EQ(first[2], 0.0);
    const double* again = wedge(second, y);  // an argument may be the buffer itself
    EXPECT_EQ(again[2], 1.0);
}

TEST(VectorFunctions, MinAndReduceInt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(min(1, nan)));
    EXPECT_EQ(min(nan, 1), 1.0);
    EXPECT_EQ(min(2, 3), 2.0);
    EXPECT_EQ(min(3, 2), 2.0);
    const int values[4] = {1, -2, 30, 4};
    EXPECT_EQ(reduceInt(values, 4), 33.0);
    EXPECT_EQ(reduceInt(values, 2), -1.0);
    EXPECT_EQ(reduceInt(nullptr, 0), 0.0);
    EXPECT_EQ(reduceInt(nullptr, -3), 0.0);
}

}  // namespace
