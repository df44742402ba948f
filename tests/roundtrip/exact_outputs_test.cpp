// The physics outputs take the linking number of the two closed polygons,
// not the rounded discrete Gauss sum, which is wrong where beads come close:
// pairs whose beads come within 0.3 of each other where the sum rounds to a
// link that is not there, to |Lk| 2 where the polygons have 1, or to 0 where
// they are linked; polygons that touch. Every expected number comes from the
// crossing count (which shares nothing with either), every translate of
// --images all from a brute force over the translates; the matrix and the
// console keep the criterion on the Gauss sum, computed here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "crossing_count.h"
#include "frames.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

// The discrete Gauss sum over bead pairs (r from a bead of a to a bead of
// b, the segments' vectors), in long double, divided by 4 pi and rounded:
// the criterion as the matrix takes it, in gaussLnkNumb's sign.
long double gaussRounded(const Ring& a, const Ring& b) {
    long double s = 0;
    const size_t na = a.size(), nb = b.size();
    for (size_t i = 0; i < na; ++i)
        for (size_t j = 0; j < nb; ++j) {
            long double da[3], db[3], r[3];
            for (int c = 0; c < 3; ++c) {
                da[c] = static_cast<long double>(a[(i + 1) % na][c]) - a[i][c];
                db[c] = static_cast<long double>(b[(j + 1) % nb][c]) - b[j][c];
                r[c] = static_cast<long double>(b[j][c]) - a[i][c];
            }
            const long double x = da[1] * db[2] - da[2] * db[1], y = da[2] * db[0] - da[0] * db[2],
                              z = da[0] * db[1] - da[1] * db[0];
            const long double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            s += (r[0] * x + r[1] * y + r[2] * z) / (d * d * d);
        }
    return std::round(s / (4 * 3.14159265358979323846264338327950288L));
}

// The linking number in the physics convention, from the crossing count;
// the pair must be unambiguous (polygons apart).
int crossingLinking(const Ring& a, const Ring& b) {
    const CrossingCount c = countCrossings(a, b, genericDirection());
    EXPECT_EQ(c.ambiguous, 0);
    EXPECT_EQ(c.aOverB, c.bOverA);
    return c.aOverB;
}

double closest(const Ring& a, const Ring& b) {
    double best = 1e300;
    for (const Bead& p : a)
        for (const Bead& q : b)
            best = std::min(best, std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                            (p[2] - q[2]) * (p[2] - q[2])));
    return best;
}

Ring fromCoordinates(const std::vector<double>& xyz, Bead by) {
    Ring r;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        r.push_back({xyz[i] + by[0], xyz[i + 1] + by[1], xyz[i + 2] + by[2]});
    return r;
}

const std::vector<double> square = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
const std::vector<double> hexagon = {1, 0, 0, 0.5, 0.87, 0, -0.5, 0.87, 0, -1, 0, 0, -0.5, -0.87, 0, 0.5, -0.87, 0};

// A pair of rings of a case: ring n, ring m, what the Gauss sum rounds to
// and the polygons' linking number (both in the physics convention), the
// premises that the test checks first.
struct PairCase {
    const char* name;
    Ring n, m;
    long gauss;
    int exact;
};

std::vector<PairCase> closeCases() {
    const Bead origin{0, 0, 0};
    return {
        // Beads 0.29 apart: the sum says -1, the polygons are not linked.
        {"spurious link", fromCoordinates(square, origin),
         fromCoordinates({1.57,  -0.21, 0.54,  1.05,  -0.21, 0.36,  0.87,  -0.21, -0.15, 1.16, -0.21,
                          -0.62, 1.70,  -0.21, -0.68, 2.09,  -0.21, -0.30, 2.03,  -0.21, 0.24},
                         origin),
         -1, 0},
        // Beads 0.20 apart: the sum says -2, the polygons link once.
        {"two for one", fromCoordinates(square, origin),
         fromCoordinates(
             {1.21, -0.01, 0.58, 0.81, -0.01, -0.05, 1.28, -0.01, -0.62, 1.97, -0.01, -0.34, 1.92, -0.01, 0.39},
             origin),
         -2, -1},
        // Beads 0.25 apart: the sum says 0, the polygons link once.
        {"missed link", fromCoordinates(hexagon, origin),
         fromCoordinates(
             {-0.05, -0.15, 0.23, 0.33, -0.15, -0.37, 1.02, -0.15, -0.20, 1.06, -0.15, 0.51, 0.41, -0.15, 0.77},
             origin),
         0, -1},
        // A Hopf pair of smooth rings: both say the same.
        {"clean link", circleXY(24, 1, origin), circleXZ(24, 1, {1, 0, 0}), -1, -1},
    };
}

// Ring m's segment from (0.5, 0.5, -1) to (0.5, 0.5, 1) passes through the
// midpoint of ring n's segment from (1, 0, 0) to (0, 1, 0): the polygons
// meet, with no bead of one on the other.
const std::vector<double> throughSegment = {0.5, 0.5, -1, 0.5, 0.5, 1, 2, 2, 1, 2, 2, -1};
// Ring m shares a bead with ring n: coincident beads.
const std::vector<double> sharedBead = {1, 0, 0, 2, 0.5, 0, 2, -0.5, 0.3};

class ExactOutputs : public ::testing::Test {
protected:
    void TearDown() override { removeTree(dir); }

    // One frame of rings (molecule r + 1, atom ids in ring order) in the
    // box [lo, hi] (xu yu zu, every digit).
    void frame(long step, const std::vector<Ring>& rings, const double* lo, const double* hi) {
        std::string s = "ITEM: TIMESTEP\n" + std::to_string(step) + "\nITEM: NUMBER OF ATOMS\n";
        size_t atoms = 0, largest = 0;
        for (const Ring& r : rings) atoms += r.size(), largest = std::max(largest, r.size());
        s += std::to_string(atoms) + "\nITEM: BOX BOUNDS pp pp pp\n";
        char line[200];
        for (int a = 0; a < 3; ++a) {
            std::snprintf(line, sizeof line, "%.17g %.17g\n", lo[a], hi[a]);
            s += line;
        }
        s += "ITEM: ATOMS id mol type xu yu zu\n";
        long id = 1;
        for (size_t r = 0; r < rings.size(); ++r)
            for (const Bead& b : rings[r]) {
                std::snprintf(line, sizeof line, "%ld %zu 1 %.17g %.17g %.17g\n", id++, r + 1, b[0], b[1], b[2]);
                s += line;
            }
        writeFile(dir + "/f" + std::to_string(frames == 0 ? 0 : 100 * frames), s);
        ++frames;
        count = static_cast<int>(rings.size());
        beads = std::max(beads, static_cast<int>(largest));
    }

    RunResult run(const std::vector<std::string>& options) {
        std::vector<std::string> args = {
            "f",       "t",  std::to_string(frames), std::to_string(count), std::to_string(beads), "0", "100",
            "--rings", "mol"};
        args.insert(args.end(), options.begin(), options.end());
        return runIn(dir, CATENSCAN_BIN, args);
    }

    std::string file(const std::string& name) { return readFile(dir + "/" + name); }

    std::string dir = makeScratchDir();
    int frames = 0, count = 0, beads = 0;
};

const std::string pairsHeader = "#frame step n m lk tx ty tz touching\n";

// The cases side by side, 10 apart along x in a box of 100.
std::vector<Ring> closeRings() {
    std::vector<Ring> rings;
    for (const PairCase& k : closeCases()) {
        const Bead at{-40.0 + 5 * static_cast<double>(rings.size()), 0, 0};
        rings.push_back(shifted(k.n, at));
        rings.push_back(shifted(k.m, at));
    }
    return rings;
}

TEST_F(ExactOutputs, LinkingNumbersOfThePolygonsWhereTheSumIsWrong) {
    const std::vector<Ring> rings = closeRings();
    const std::vector<PairCase> cases = closeCases();
    std::string expectedPairs = pairsHeader, expectedMatrix = "#time n m lk\n";
    int disagree = 0, links = 0, flagged = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        const PairCase& k = cases[c];
        const Ring &a = rings[2 * c], &b = rings[2 * c + 1];
        SCOPED_TRACE(k.name);
        // The premises: close beads, the sum and the polygons as stated.
        if (k.gauss != k.exact) {
            EXPECT_LT(closest(a, b), 0.3);
        }
        ASSERT_EQ(-static_cast<long>(gaussRounded(a, b)), k.gauss);
        ASSERT_EQ(crossingLinking(a, b), k.exact);
        if (k.exact != 0) {
            expectedPairs += "0 0 " + std::to_string(2 * c) + " " + std::to_string(2 * c + 1) + " " +
                             std::to_string(k.exact) + " 0 0 0 0\n";
            ++links;
        }
        disagree += (k.gauss != 0) != (k.exact != 0);
        flagged += k.gauss != 0;
    }
    const double lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
    frame(0, rings, lo, hi);
    for (const char* threads : {"1", "3"}) {
        for (const bool literal : {false, true}) {
            SCOPED_TRACE(std::string(threads) + " threads" + (literal ? ", literal" : ""));
            std::vector<std::string> options = {"--pairs", "pairs", "--network", "net", "--threads", threads};
            if (literal) options.push_back("--literal");
            const RunResult r = run(options);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(file("pairs"), expectedPairs);
            // The criterion on the sum: the console count and the matrix.
            EXPECT_NE(r.out.find("time t= 0 -> Nlinking = " + std::to_string(flagged) + "\n"), std::string::npos)
                << r.out;
            const std::string matrix = file("LinkingMatrix_t");
            for (size_t c = 0; c < cases.size(); ++c) {
                const std::string line = "\n0 " + std::to_string(2 * c) + " " + std::to_string(2 * c + 1) + " " +
                                         (cases[c].gauss != 0 ? "1" : "0") + "\n";
                EXPECT_NE(matrix.find(line), std::string::npos) << line;
            }
            // Links 3 (rings 2-3, 4-5, 6-7), each ring of them valence 1,
            // three clusters of two; disagreements: the spurious and the
            // missed link.
            std::istringstream net(file("net"));
            std::string header, line;
            std::getline(net, header);
            std::getline(net, line);
            EXPECT_EQ(line, "0 0 " + std::to_string(links) + " " + std::to_string(2 * links) + " 0.75 1 " +
                                std::to_string(links) + " 2 0 0 0 " + std::to_string(disagree));
            EXPECT_EQ(besidesNotices(r.err), "catenscan: over 1 frames, " + std::to_string(disagree) +
                                 " pairs linked by the discrete Gauss sum's criterion (matrix, console, snapshots) "
                                 "and not by the exact linking number of the polygons (physics outputs), or the "
                                 "other way round; 0 pairs of touching polygons (linking number undefined: lk nan, "
                                 "no link)\n");
        }
    }
    // Without a physics option: no exact numbers, no end line, the same
    // console and matrix.
    const RunResult plain = run({});
    EXPECT_EQ(besidesNotices(plain.err), "");
    EXPECT_NE(plain.out.find("time t= 0 -> Nlinking = " + std::to_string(flagged) + "\n"), std::string::npos);
}

// Touching polygons: listed by --pairs with lk nan and touching 1, no link
// in the network or the events; a frame later they are apart and linked,
// which is a link formed.
TEST_F(ExactOutputs, TouchingPolygonsAreNoLink) {
    const Ring n0 = fromCoordinates(square, {0, 0, 0}), m0 = fromCoordinates(throughSegment, {0, 0, 0});
    const Ring n1 = fromCoordinates(square, {10, 0, 0}), m1 = fromCoordinates(sharedBead, {10, 0, 0});
    // Each touches: the crossing count cannot decide them.
    EXPECT_GT(countCrossings(n0, m0, genericDirection()).ambiguous, 0);
    EXPECT_GT(countCrossings(n1, m1, genericDirection()).ambiguous, 0);
    const double lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
    frame(0, {n0, m0, n1, m1}, lo, hi);
    // Next frame: ring 1 moved 0.1 along y, through ring 0's inside
    // (linked); ring 3 moved off, apart.
    const Ring m0moved = fromCoordinates(throughSegment, {0, -0.1, 0});
    const Ring m1moved = fromCoordinates(sharedBead, {10.5, 0, 3});
    const int lk = crossingLinking(n0, m0moved);
    ASSERT_NE(lk, 0);
    ASSERT_EQ(crossingLinking(n1, m1moved), 0);
    frame(100, {n0, m0moved, n1, m1moved}, lo, hi);
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const RunResult r = run({"--pairs", "pairs", "--network", "net", "--events", "ev", "--threads", threads});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(file("pairs"), pairsHeader + "0 0 0 1 nan 0 0 0 1\n0 0 2 3 nan 0 0 0 1\n1 100 0 1 " +
                                     std::to_string(lk) + " 0 0 0 0\n");
        std::istringstream net(file("net"));
        std::string header, first, second;
        std::getline(net, header);
        std::getline(net, first);
        std::getline(net, second);
        // No links in frame 0: no linked rings, no clusters.
        EXPECT_EQ(first.substr(0, first.rfind(' ')), "0 0 0 0 0 0 0 0 0 0 0") << first;
        EXPECT_EQ(second.substr(0, 24), "1 100 1 2 0.5 1 1 2 0 0 ") << second;
        EXPECT_EQ(file("ev"), "#frame step n m lk tx ty tz event\n1 100 0 1 " + std::to_string(lk) + " 0 0 0 formed\n");
        EXPECT_NE(r.err.find("; 2 pairs of touching polygons (linking number undefined: lk nan, no link)\n"),
                  std::string::npos)
            << r.err;
    }
}

// Every image: each translate of ring m within reach has its own exact
// linking number; the pairs file lists those that are not 0, as a brute
// force over the translates finds them with the crossing count, and the
// matrix takes the criterion on the sum per translate.
TEST_F(ExactOutputs, EveryTranslateHasItsOwnLinkingNumber) {
    // The spurious link and the two-for-one pair in a box 2.6 wide along x:
    // ring m's translates one box on either side come close to ring n too.
    const double L = 2.6;
    const double lo[3] = {-L / 2, -30, -30}, hi[3] = {L / 2, 30, 30};
    std::vector<Ring> rings;
    const std::vector<PairCase> cases = closeCases();
    for (int c = 0; c < 2; ++c) {
        const Bead at{0, -15.0 + 20 * c, 0};
        rings.push_back(shifted(cases[c].n, at));
        rings.push_back(shifted(cases[c].m, at));
    }
    frame(0, rings, lo, hi);
    std::string expected = pairsHeader;
    int links = 0;
    for (size_t a = 0; a < rings.size(); ++a)
        for (size_t b = a; b < rings.size(); ++b)
            for (int t = -3; t <= 3; ++t) {
                if (a == b && t <= 0) continue;  // T and -T are one pair of a ring with itself
                Ring moved = rings[b];
                for (Bead& p : moved) p[0] += t * L;
                if (closest(rings[a], moved) > 6) continue;
                const int lk = crossingLinking(rings[a], moved);
                if (lk == 0) continue;
                expected += "0 0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(lk) + " " +
                            std::to_string(t) + " 0 0 0\n";
                ++links;
            }
    EXPECT_GE(links, 1);
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const RunResult r = run({"--images", "all", "--pairs", "pairs", "--threads", threads});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(file("pairs"), expected);
        const RunResult literal = run({"--images", "all", "--pairs", "pairs", "--threads", threads, "--literal"});
        EXPECT_EQ(file("pairs"), expected) << "literal";
        EXPECT_EQ(literal.out, r.out);
    }
    // The console and the matrix are those of the run without the pairs.
    const RunResult with = run({"--images", "all", "--pairs", "pairs"});
    const std::string matrix = file("LinkingMatrix_t");
    const RunResult without = run({"--images", "all"});
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(file("LinkingMatrix_t"), matrix);
}

}  // namespace
