// Signed linking numbers as catenscan writes them (--pairs), held against
// the crossing count, which shares nothing with the Gauss sum: torus links
// whose components link two and three times, their sign following the
// orientation of the rings; the certified decision, the straightforward sum
// and the threaded scan give the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "crossing_count.h"
#include "frames.h"
#include "run_program.h"

namespace {

const int beads = 240;

// Component c (0 or 1) of the torus link T(2, 2q) about centre, on the
// torus of radii 3 and 1.
Ring torusComponent(int q, int c, Bead centre) { return ::torusComponent(beads, q, c, 3, 1, centre); }

Ring mirrored(const Ring& ring, double z) {
    Ring out = ring;
    for (Bead& b : out) b[2] = 2 * z - b[2];
    return out;
}

// The lk column of a pairs file, by pair "n m".
std::map<std::string, std::string> linkingByPair(const std::string& pairs) {
    std::istringstream in(pairs);
    std::string line;
    std::map<std::string, std::string> out;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string frame, step, n, m, lk;
        f >> frame >> step >> n >> m >> lk;
        out[n + " " + m] = lk;
    }
    return out;
}

TEST(SignedLinking, TorusLinksAgainstTheCrossingCount) {
    struct Case {
        const char* name;
        int q;
        bool reverseFirst, reverseSecond, mirror;
        int magnitude;
    };
    const std::vector<Case> cases = {
        {"T(2,4)", 2, false, false, false, 2},      {"T(2,4), second ring reversed", 2, false, true, false, 2},
        {"T(2,4), both reversed", 2, true, true, false, 2}, {"T(2,6)", 3, false, false, false, 3},
        {"T(2,6), first ring reversed", 3, true, false, false, 3}, {"T(2,6) mirrored", 3, false, false, true, 3},
    };
    std::vector<Ring> rings;
    std::vector<int> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Bead centre{-30.0 + 12 * static_cast<double>(i), 10, 0};
        Ring a = torusComponent(c.q, 0, centre), b = torusComponent(c.q, 1, centre);
        if (c.mirror) {
            a = mirrored(a, 0);
            b = mirrored(b, 0);
        }
        if (c.reverseFirst) a = reversed(a);
        if (c.reverseSecond) b = reversed(b);
        const CrossingCount count = countCrossings(a, b, genericDirection());
        ASSERT_EQ(count.ambiguous, 0) << c.name;
        ASSERT_EQ(count.aOverB, count.bOverA) << c.name;
        EXPECT_EQ(std::abs(count.aOverB), c.magnitude) << c.name;
        expected.push_back(count.aOverB);
        rings.push_back(a);
        rings.push_back(b);
    }
    // The signs: reversing one ring flips it, reversing both or none keeps it,
    // the mirror image flips it.
    EXPECT_EQ(expected[1], -expected[0]);
    EXPECT_EQ(expected[2], expected[0]);
    EXPECT_EQ(expected[5], -expected[3]);

    const std::string dir = makeScratchDir();
    writeFile(dir + "/t0", frameText(0, -50, 50, rings));
    const std::string count = std::to_string(rings.size());
    std::string first;
    for (const std::vector<std::string>& scan : {std::vector<std::string>{}, {"--literal"}, {"--threads", "3"}}) {
        std::vector<std::string> args = {"t", "s", "1", count, std::to_string(beads), "0", "100", "--pairs", "pairs"};
        args.insert(args.end(), scan.begin(), scan.end());
        const RunResult r = runIn(dir, CATENSCAN_BIN, args);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string pairs = readFile(dir + "/pairs");
        if (first.empty()) first = pairs;
        EXPECT_EQ(pairs, first) << "the same numbers from every scan";
    }
    const std::map<std::string, std::string> lk = linkingByPair(first);
    EXPECT_EQ(lk.size(), cases.size()) << first;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string pair = std::to_string(2 * i) + " " + std::to_string(2 * i + 1);
        ASSERT_TRUE(lk.count(pair)) << cases[i].name;
        EXPECT_EQ(lk.at(pair), std::to_string(expected[i])) << cases[i].name;
    }
    removeTree(dir);
}

}  // namespace
