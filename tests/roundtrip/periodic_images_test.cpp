// Every periodic image (--images all) against the nearest image alone, each
// link held against the crossing count of ring n with ring m moved by the
// link's translate, which shares nothing with the Gauss sum or the extents:
// a pair linked only through an image that is not the nearest, a ring
// linked to two images of another at once, a ring threading its own image
// in a box narrower than the ring, and small rings in a big box, where both
// rules give the same bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "crossing_count.h"
#include "frames.h"
#include "run_program.h"

namespace {

const double pi = 3.141592653589793;

Ring moved(const Ring& ring, double dx) {
    Ring out = ring;
    for (Point& p : out) p[0] += dx;
    return out;
}

// Lk of ring a with ring b by the crossing count (the pairs file's sign).
int crossingLinking(const Ring& a, const Ring& b) {
    const CrossingCount c = countCrossings(a, b, genericDirection());
    EXPECT_EQ(c.ambiguous, 0);
    EXPECT_EQ(c.aOverB, c.bOverA);
    return c.aOverB;
}

struct Outcome {
    RunResult run;
    std::string pairs, network, matrix;
};

class PeriodicImages : public ::testing::Test {
protected:
    void TearDown() override { removeTree(dir); }

    void frame(const std::vector<Ring>& rings, const double* lo, const double* hi) {
        writeFile(dir + "/f0", frameTextInBox(0, lo, hi, rings));
        count = static_cast<int>(rings.size());
        beads = static_cast<int>(rings[0].size());
    }
    Outcome run(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"f", "t", "1", std::to_string(count), std::to_string(beads), "0", "100",
                                         "--pairs", "pairs", "--network", "net"};
        args.insert(args.end(), options.begin(), options.end());
        Outcome o;
        o.run = runIn(dir, CATENSCAN_BIN, args);
        EXPECT_EQ(o.run.status, 0) << o.run.out;
        o.pairs = readFile(dir + "/pairs");
        o.network = readFile(dir + "/net");
        o.matrix = readFile(dir + "/LinkingMatrix_t");
        return o;
    }
    std::string dir = makeScratchDir();
    int count = 0, beads = 0;
};

const std::string pairsHeader = "#frame step n m lk tx ty tz touching\n";


// Column `back` of a line counted from its end (0: the last).
std::string column(const std::string& line, int back) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words.size() > static_cast<size_t>(back) ? words[words.size() - 1 - back] : "";
}

// The image_pairs column (the tenth) of a network file's last line.
std::string imagePairsOf(const std::string& network) {
    std::istringstream fields(lastLine(network));
    std::string field;
    for (int k = 0; k < 10; ++k) fields >> field;
    return field;
}

// The console without its last line.
std::string allButLastLine(const std::string& text) {
    const size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(0, start + 1);
}

// Ring n: a circle of radius 3.75 about (-0.25, 0, 0) in the xy plane with
// 40 of its 48 beads on the left third, so that its centre of mass lies at
// x = -2.58, while its disc spans x from -4 to 3.5. Ring m: a circle of
// radius 1 in the xz plane, stored about (-6, 0, 0) in the box of 10. Its
// centre is 3.42 from ring n's: the nearest image is where it is stored,
// crossing the plane of ring n at x = -7 and -5, outside: unlinked. One box
// along x it crosses at 3 (inside) and 5 (outside): linked, at the translate
// (1, 0, 0), across the boundary, which the nearest image never tests.
TEST_F(PeriodicImages, LinkedOnlyThroughAnImageThatIsNotTheNearest) {
    Ring n;
    for (int k = 0; k < 40; ++k) {
        const double t = (120 + 3 * k) * pi / 180;
        n.push_back({-0.25 + 3.75 * std::cos(t), 3.75 * std::sin(t), 0});
    }
    for (int k = 0; k < 8; ++k) {
        const double t = (240 + 30 * k) * pi / 180;
        n.push_back({-0.25 + 3.75 * std::cos(t), 3.75 * std::sin(t), 0});
    }
    const Ring m = circleXZ(48, 1, {-6, 0, 0});
    const int lk = crossingLinking(n, moved(m, 10));
    ASSERT_NE(lk, 0);
    EXPECT_EQ(crossingLinking(n, m), 0);
    const double lo[3] = {-5, -5, -5}, hi[3] = {5, 5, 5};
    frame({n, m}, lo, hi);

    const Outcome nearest = run({});
    EXPECT_NE(nearest.run.out.find("time t= 0 -> Nlinking = 0\n"), std::string::npos) << nearest.run.out;
    EXPECT_EQ(nearest.pairs, pairsHeader);
    for (const char* threads : {"1", "3"}) {
        const Outcome all = run({"--images", "all", "--threads", threads});
        EXPECT_NE(all.run.out.find("time t= 0 -> Nlinking = 1\n"), std::string::npos) << all.run.out;
        EXPECT_EQ(all.pairs, pairsHeader + "0 0 0 1 " + std::to_string(lk) + " 1 0 0 0\n");
        EXPECT_EQ(all.matrix, "#time n m lk\n0 0 0 0\n0 0 1 1\n0 1 0 0\n0 1 1 0\n");
        // The end line gives what the network's last column gives.
        const std::string images = imagePairsOf(all.network);
        EXPECT_EQ(lastLine(all.run.out), "--images all: " + images + " pairs in 1 frames had a translate within reach "
                                          "other than the nearest image");
        EXPECT_NE(images, "0");
        EXPECT_EQ(imagePairsOf(nearest.network), images)
            << "the diagnostic is the same with either rule";
        // Every image tests them all: nothing left unchecked.
        EXPECT_EQ(column(lastLine(all.network), 1), "0");
        EXPECT_EQ(all.run.err.find("may link through a periodic image"), std::string::npos) << all.run.err;
    }
}

// Ring 0 in the xy plane about the origin, ring 1 in the xz plane about
// (1.4, 0, 0), box of 3: ring 1 passes through ring 0 at x = 0.4 and through
// ring 0's image one box along x at 2.4, its other side, so it is linked to
// two images of ring 0 with opposite signs. Every image: two lines in the
// pairs file (ring 1 moved by -1 and by 0 box lengths), one flag in the
// matrix, one linked pair on the console, one snapshot with ring 1 at the
// first linking translate; the two links close a loop one box long.
TEST_F(PeriodicImages, LinkedToTwoImagesOfOneRing) {
    const Ring a = circleXY(24, 1, {0, 0, 0}), b = circleXZ(24, 1, {1.4, 0, 0});
    const int back = crossingLinking(a, moved(b, -3)), here = crossingLinking(a, b);
    ASSERT_NE(back, 0);
    ASSERT_EQ(here, -back);
    const double lo[3] = {-1.5, -1.5, -1.5}, hi[3] = {1.5, 1.5, 1.5};
    frame({a, b}, lo, hi);
    ASSERT_EQ(mkdir((dir + "/TLink").c_str(), 0755), 0);

    const Outcome nearest = run({});
    EXPECT_EQ(nearest.pairs, pairsHeader + "0 0 0 1 " + std::to_string(here) + " 0 0 0 0\n");
    EXPECT_EQ(lastLine(nearest.network), "0 0 1 2 1 1 1 2 0 3 1 0");
    const std::string snapshot = dir + "/TLink/LinkedConfigs_t-k0_0-1.xyz";
    const std::string atNearest = readFile(snapshot);

    const Outcome all = run({"--images", "all"});
    EXPECT_NE(all.run.out.find("time t= 0 -> Nlinking = 1\n"), std::string::npos) << all.run.out;
    EXPECT_EQ(all.pairs, pairsHeader + "0 0 0 1 " + std::to_string(back) + " -1 0 0 0\n" + "0 0 0 1 " +
                             std::to_string(here) + " 0 0 0 0\n");
    EXPECT_EQ(all.matrix, nearest.matrix);
    EXPECT_EQ(std::count(all.matrix.begin(), all.matrix.end(), '\n'), 5);
    // Two links, two rings of valence 1 each, one cluster that wraps along x.
    EXPECT_EQ(lastLine(all.network), "0 0 2 2 1 1 1 2 1 3 0 0");
    // The snapshot shows ring 1 one box back (x - 3), ring 0 as it is.
    std::istringstream lines(readFile(snapshot));
    std::string line;
    for (int skip = 0; skip < 2 + 24; ++skip) std::getline(lines, line);
    std::getline(lines, line);
    std::istringstream first(line);
    std::string element;
    double x = 0, y = 0, z = 0;
    first >> element >> x >> y >> z;
    EXPECT_EQ(element, "O");
    EXPECT_NEAR(x, b[0][0] - 3, 1e-5);
    EXPECT_NE(readFile(snapshot), atNearest);
}

// Links to two images, then to one: the events file has a line per
// translate, and the break of one of them leaves the other link alone.
TEST_F(PeriodicImages, EventsOfOneTranslateOfTwo) {
    const Ring a = circleXY(24, 1, {0, 0, 0});
    const Ring both = circleXZ(24, 1, {1.4, 0, 0}), one = circleXZ(24, 1, {0.8, 0, 0});
    ASSERT_EQ(crossingLinking(a, moved(one, -3)), 0);
    const int back = crossingLinking(a, moved(both, -3)), here = crossingLinking(a, one);
    ASSERT_NE(back, 0);
    ASSERT_EQ(here, crossingLinking(a, both));
    const double lo[3] = {-1.5, -1.5, -1.5}, hi[3] = {1.5, 1.5, 1.5};
    frame({a, both}, lo, hi);
    writeFile(dir + "/f100", frameTextInBox(100, lo, hi, {a, one}));
    const RunResult r = runIn(dir, CATENSCAN_BIN,
                              {"f", "t", "2", "2", "24", "0", "100", "--events", "ev", "--images", "all"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("time t= 1 -> Nlinking = 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir + "/ev"),
              "#frame step n m lk tx ty tz event\n1 100 0 1 " + std::to_string(back) + " -1 0 0 broken\n");
}

// One ring longer than the box is wide along x (L = 2.5; the ring spans 6):
// a loop in the xy plane at the origin, two strands above it to a loop in
// the xz plane about (L + 1.5, 0, 0), which passes through the first loop's
// image two boxes along x. The ring is linked with its own translate
// (2, 0, 0): a self-link, in the pairs file and the network (it wraps the
// box), not on the console or in the matrix. The nearest image alone never
// tests a ring with itself.
TEST_F(PeriodicImages, RingThreadingItsOwnImageInANarrowBox) {
    const double L = 2.5, y = -std::sin(10 * pi / 180);
    Ring c;
    for (int k = 0; k < 40; ++k) {
        const double t = (10 + 340.0 * k / 39) * pi / 180;
        c.push_back({std::cos(t), std::sin(t), 0});
    }
    c.push_back({1.2, y, 0.5});
    for (int k = 0; k < 12; ++k) c.push_back({1.6 + (L + 0.3 - 1.6) * k / 11, y, 0.5});
    for (int k = 0; k < 40; ++k) {
        const double t = (140 + 330.0 * k / 39) * pi / 180;
        c.push_back({L + 1.5 + std::cos(t), 0, std::sin(t)});
    }
    for (int k = 0; k < 12; ++k) c.push_back({L + 0.3 - (L + 0.3 - 1.6) * k / 11, -y, 0.5});
    c.push_back({1.2, -y, 0.5});

    std::string expected = pairsHeader;
    for (int t = 1; t <= 6; ++t) {
        const int lk = crossingLinking(c, moved(c, t * L));
        if (t == 2) {
            ASSERT_NE(lk, 0) << "the loop about L + 1.5 threads the image two boxes on";
        }
        if (lk != 0) expected += "0 0 0 0 " + std::to_string(lk) + " " + std::to_string(t) + " 0 0 0\n";
    }
    const double lo[3] = {-L / 2, -10, -10}, hi[3] = {L / 2, 10, 10};
    frame({c}, lo, hi);

    const Outcome nearest = run({});
    EXPECT_EQ(nearest.pairs, pairsHeader);
    EXPECT_EQ(lastLine(nearest.network), "0 0 0 0 0 0 0 0 0 1 1 0");
    for (const char* threads : {"1", "2"}) {
        const Outcome all = run({"--images", "all", "--threads", threads});
        EXPECT_NE(all.run.out.find("time t= 0 -> Nlinking = 0\n"), std::string::npos) << all.run.out;
        EXPECT_EQ(all.pairs, expected);
        EXPECT_EQ(all.matrix, "#time n m lk\n0 0 0 0\n");
        EXPECT_EQ(lastLine(all.network), "0 0 1 1 0 0 1 1 1 1 0 0");
        EXPECT_EQ(lastLine(all.run.out),
                  "--images all: 1 pairs in 1 frames had a translate within reach other than the nearest image");
    }
}

// Rings of radius 1 to 2 scattered in a box of 60, pairs of them linked:
// with every image, every file and console line is the same as with the
// nearest image (the last console line aside), on one thread and three.
TEST_F(PeriodicImages, SmallRingsInABigBoxGiveTheNearestImageResults) {
    std::vector<Ring> rings;
    for (int k = 0; k < 20; ++k) {
        const Bead c{-27.0 + 5.5 * (k % 10), -20.0 + 11 * (k / 10), 3.0 * (k % 3)};
        const double r = 1 + 0.1 * (k % 7);
        rings.push_back(circleXY(30, r, c));
        rings.push_back(k % 2 ? circleXZ(30, r, {c[0] + 1.5 * r, c[1], c[2]})
                              : circleYZ(30, r, {c[0], c[1] + 1.5 * r, c[2]}));
    }
    // The last pair across the boundary: ring 39 stored a box away from ring
    // 38, and linked with it one box back.
    rings[38] = circleXY(30, 1, {29.5, 25, 0});
    rings[39] = circleXZ(30, 1, {-29, 25, 0});
    const double lo[3] = {-30, -30, -30}, hi[3] = {30, 30, 30};
    frame(rings, lo, hi);
    ASSERT_EQ(mkdir((dir + "/TLink").c_str(), 0755), 0);
    const Outcome nearest = run({});
    EXPECT_NE(nearest.run.out.find("Nlinking = 20\n"), std::string::npos) << nearest.run.out;
    const std::string snapshots = readFile(dir + "/TLink/LinkedConfigs_t-k0_38-39.xyz");
    for (const char* threads : {"1", "3"}) {
        const Outcome all = run({"--images", "all", "--threads", threads});
        EXPECT_EQ(allButLastLine(all.run.out), nearest.run.out);
        EXPECT_EQ(lastLine(all.run.out),
                  "--images all: 0 pairs in 1 frames had a translate within reach other than the nearest image");
        EXPECT_EQ(all.pairs, nearest.pairs);
        EXPECT_EQ(all.network, nearest.network);
        EXPECT_EQ(all.matrix, nearest.matrix);
        EXPECT_EQ(readFile(dir + "/TLink/LinkedConfigs_t-k0_38-39.xyz"), snapshots);
    }
}

}  // namespace
