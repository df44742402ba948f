// The pair scan on frames loaded by hand: which pairs it finds linked, and
// by how many box lengths it moved ring m.
#include <gtest/gtest.h>

#include <cmath>

#include "frames.h"
#include "scan/pair_scan.h"
#include "geometry/periodic_image.h"
#include "run_state.h"
#include "run_state_loader.h"

namespace {

// The linked pairs of the frame loaded into the run state.
std::vector<std::pair<int, int>> scan(ScanSettings settings = ScanSettings()) {
    FrameResult result;
    scanFrame(settings, result);
    std::vector<std::pair<int, int>> pairs;
    for (const LinkedPair& p : result.linked) pairs.emplace_back(p.n, p.m);
    return pairs;
}

using Pairs = std::vector<std::pair<int, int>>;

const Ring A = circleXY(40, 2.0, {10, 10, 10});
const Ring B = circleXZ(40, 2.0, {12, 10, 10});

TEST(ImageCount, RoundsHalfAwayFromZero) {
    struct Case { double diff, box, count; };
    const Case cases[] = {
        {15, 30, 1},  {-15, 30, -1}, {14.99, 30, 0}, {-14.99, 30, 0}, {31, 30, 1},
        {45, 30, 2},  {-45, 30, -2}, {0, 30, 0},     {3, 0, 0},       {0, 0, 0},
        {-3, 0, 0},
    };
    for (const auto& c : cases) {
        const double got = imageCount(c.diff, c.box);
        EXPECT_EQ(got, c.count) << c.diff << " / " << c.box;
        EXPECT_FALSE(std::signbit(got) && got == 0) << "count of zero must be +0";
    }
}

TEST(PairScan, FindsLinkAcrossThePeriodicBox) {
    // Ring 1 unwrapped one box length further along x: moved back by Lx.
    loadRings({A, shifted(B, {30, 0, 0})}, 30);
    FrameResult result;
    scanFrame(ScanSettings(), result);
    ASSERT_EQ(result.linked.size(), 1u);
    EXPECT_EQ(result.linked[0].n, 0);
    EXPECT_EQ(result.linked[0].m, 1);
    EXPECT_EQ(result.linked[0].counts[0], 1.0);
    EXPECT_EQ(result.linked[0].shift[0], 30.0);
    EXPECT_EQ(result.linked[0].counts[1], 0.0);

    // Across several periods and along every axis.
    loadRings({shifted(A, {-60, 90, 0}), shifted(B, {0, 0, -120})}, 30);
    scanFrame(ScanSettings(), result);
    ASSERT_EQ(result.linked.size(), 1u);
    EXPECT_EQ(result.linked[0].counts[0], 2.0);
    EXPECT_EQ(result.linked[0].counts[1], -3.0);
    EXPECT_EQ(result.linked[0].counts[2], -4.0);
}

TEST(PairScan, HalfBoxCentreDifferenceMovesByAWholeBox) {
    // The centres are set by hand to exactly +-0.5 box lengths apart along x;
    // the pair is linked only at the image that the rounding picks.
    struct Case { double bShift, centreDiff; size_t linked; };
    const Case cases[] = {
        {0, 15, 0},     // +0.5 box: ring 1 moves by -30, away from ring 0
        {30, 15, 1},    // +0.5 box: moves by -30, back onto ring 0
        {-30, -15, 1},  // -0.5 box: moves by +30, back onto ring 0
        {0, -15, 0},
    };
    for (const auto& c : cases) {
        loadRings({A, shifted(B, {c.bShift, 0, 0})}, 30);
        COMRing[0][0] = 0;
        COMRing[1][0] = c.centreDiff;
        EXPECT_EQ(scan().size(), c.linked) << c.bShift << " " << c.centreDiff;
    }
}

TEST(PairScan, ListsLinkedPairsInScanOrder) {
    // Rings 0 and 2 linked (with linking number -1), ring 1 far away; rings
    // 1 and 3 linked.
    loadRings({A, shifted(A, {0, 40, 0}), reversed(B), shifted(B, {0, 40, 0})}, 100);
    EXPECT_EQ(scan(), (Pairs{{0, 2}, {1, 3}}));
    // The next frame has nothing linked: nothing of the last one survives.
    loadRings({A, shifted(A, {0, 40, 0}), shifted(B, {0, 0, 30}), shifted(B, {0, 40, 30})}, 100);
    EXPECT_EQ(scan(), Pairs{});
}

TEST(PairScan, CoincidentBeadsCountAsLinked) {
    Ring b = shifted(A, {0, 0, 5});
    b[3] = A[3];
    loadRings({A, b}, 100);
    EXPECT_EQ(scan(), (Pairs{{0, 1}}));
}

TEST(PairScan, ZeroBoxLengthGivesNoShift) {
    loadRings({A, B}, 0);
    EXPECT_EQ(scan(), (Pairs{{0, 1}}));
}

TEST(PairScan, FewRings) {
    loadRings({A}, 30);
    EXPECT_EQ(scan(), Pairs{});
    N = 0;
    EXPECT_EQ(scan(), Pairs{});
    N = -3;
    EXPECT_EQ(scan(), Pairs{});
}

}  // namespace
