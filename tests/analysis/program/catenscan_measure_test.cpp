// Whole-program runs with the physics outputs: the link network of
// hand-made frames (valences, components, percolation through the periodic
// box) against counts by hand, link events and lifetimes over a trajectory,
// the cluster dump, and the refusal of malformed file options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "frames.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

const int beads = 24;

// Rings of radius 1 about c: h in the xy plane, x in the xz plane, y in the
// yz plane. An h ring and an x ring whose centres are 1.5 apart along x are
// linked once (each passes through the other's disk once); likewise h and y
// rings 1.5 apart along y.
Ring h(Bead c) { return circleXY(beads, 1, c); }
Ring x(Bead c) { return circleXZ(beads, 1, c); }
Ring y(Bead c) { return circleYZ(beads, 1, c); }

class Measure : public ::testing::Test {
protected:
    void SetUp() override { dir = makeScratchDir(); }
    void TearDown() override { removeTree(dir); }

    RunResult run(int frames, int rings, const std::vector<std::string>& options, int ringBeads = beads) {
        std::vector<std::string> args = {"f", "t", std::to_string(frames), std::to_string(rings),
                                         std::to_string(ringBeads), "0", "100"};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = runIn(dir, CATENSCAN_BIN, args);
        EXPECT_EQ(besidesSnapshotNotice(r.err), expectedErr);
        return r;
    }
    std::string expectedErr;  // standard error of the next runs
    // Frame k (file f + 100 k) with the given TIMESTEP.
    void putFrame(int k, long step, double lo, double hi, const std::vector<Ring>& rings) {
        writeFile(dir + "/f" + (k ? std::to_string(100 * k) : "") + (k ? "" : "0"), frameText(step, lo, hi, rings));
    }
    std::string file(const std::string& name) { return readFile(dir + "/" + name); }

    std::string dir;
};

const std::string networkHeader =
    "#frame step linked_pairs linked_rings mean_valence max_valence clusters largest_cluster percolation "
    "image_pairs images_unchecked lk_disagree\n";
const std::string valenceHeader = "#frame step valence rings\n";
const std::string pairsHeader = "#frame step n m lk tx ty tz touching\n";

// The n m tx ty tz columns of a pairs file, and whether every |lk| is 1.
std::string placesOfPairs(const std::string& pairs, bool& unitLinks) {
    std::istringstream in(pairs);
    std::string line, out;
    std::getline(in, line);
    unitLinks = true;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string frame, step, n, m, lk, tx, ty, tz;
        f >> frame >> step >> n >> m >> lk >> tx >> ty >> tz;
        unitLinks = unitLinks && (lk == "1" || lk == "-1");
        out += n + " " + m + " " + tx + " " + ty + " " + tz + "\n";
    }
    return out;
}

// The last column of a network line, image_pairs: pairs (and rings with
// themselves) with a translate within reach besides the nearest image. The
// reach of these rings (radius 1, 24 beads) is 1 + 0.53 sqrt(M), M their
// first moment 24 (2 sin(pi/24)): 2.3266, so translates whose centres come
// within 4.6532 count: none in the boxes of 20; in the box of 3 the pair and
// each ring with its own image one box along x; in the box of 6, each pair
// of the loop (also at 4.5 or 3 along x), 50 of the sheet's 66 pairs
// (counted by hand from the centres), no ring with itself. Then
// images_unchecked: those of them whose other translates are not proved
// unlinked (and the end-of-run warning): only the pair that threads two
// images of one ring; every other translate within reach here lies apart.
struct NetworkCase {
    const char* name;
    double lo, hi;  // the cubic box
    std::vector<Ring> rings;
    std::string network;  // the line after "0 7 " up to image_pairs, then images_unchecked
    std::string valence;  // "valence rings" lines
    std::string places;   // "n m tx ty tz" of the linked pairs
};

std::vector<NetworkCase> networkCases() {
    std::vector<NetworkCase> cases;
    // An open chain of four rings and a lone ring: valences 1 2 2 1 0.
    cases.push_back({"chain", -10, 10,
                     {h({-2.25, 0, 0}), x({-0.75, 0, 0}), h({0.75, 0, 0}), x({2.25, 0, 0}), h({6, 6, 6})},
                     "3 4 1.2 2 1 4 0 0 0",
                     "0 1\n1 2\n2 2\n",
                     "0 1 0 0 0\n1 2 0 0 0\n2 3 0 0 0\n"});
    // Ring 1 threads ring 0 and ring 0's image one box along x: an infinite
    // chain in the periodic system. With the nearest image of each ring
    // only, the pair is tested once, so it is linked once and no loop is
    // seen: one link, percolation 0.
    cases.push_back({"twoImagesOfOneRing", -1.5, 1.5, {h({0, 0, 0}), x({1.4, 0, 0})},
                     "1 2 1 1 1 2 0 3 1", "0 0\n1 2\n", "0 1 0 0 0\n"});
    // Four rings in a box of 6 along x: ring 3 links ring 0 across the
    // boundary, closing a loop whose translations add up to one box length:
    // percolating, dimension 1.
    cases.push_back({"loopAcrossTheBoundary", -3, 3,
                     {h({-2.25, 0, 0}), x({-0.75, 0, 0}), h({0.75, 0, 0}), x({2.25, 0, 0})},
                     "4 4 2 2 1 4 1 6 0",
                     "0 0\n1 0\n2 4\n",
                     "0 1 0 0 0\n0 3 -1 0 0\n1 2 0 0 0\n2 3 0 0 0\n"});
    // Three rings linked in a triangle inside the box: a loop, but its
    // translations add up to nothing; not percolating.
    cases.push_back({"loopInsideTheBox", -10, 10,
                     {circleXY(32, 2, {0, 0, 0}), circleXZ(32, 2, {1, 0, 0}), circleYZ(32, 2, {0, 1, 0.5})},
                     "3 3 2 2 1 3 0 0 0",
                     "0 0\n1 0\n2 3\n",
                     "0 1 0 0 0\n0 2 0 0 0\n1 2 0 0 0\n"});
    // A square chain-mail sheet of 2 x 2 cells in a box of 6: h rings at the
    // lattice sites, x rings between neighbours along x, y rings between
    // neighbours along y. Each h ring has four partners, each x or y ring
    // two; loops wrap along x and along y: dimension 2.
    {
        NetworkCase sheet{"sheet", -3, 3, {}, "16 12 2.66667 4 1 12 2 50 0", "0 0\n1 0\n2 8\n3 0\n4 4\n", ""};
        const double o = -1.4;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) sheet.rings.push_back(h({o + 3 * i, o + 3 * j, 0}));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) sheet.rings.push_back(x({o + 3 * i + 1.5, o + 3 * j, 0}));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) sheet.rings.push_back(y({o + 3 * i, o + 3 * j + 1.5, 0}));
        // h ring (i, j) = 2 j + i; x ring (i, j) = 4 + 2 j + i; y ring = 8 + 2 j + i.
        sheet.places =
            "0 4 0 0 0\n0 5 -1 0 0\n0 8 0 0 0\n0 10 0 -1 0\n"
            "1 4 0 0 0\n1 5 0 0 0\n1 9 0 0 0\n1 11 0 -1 0\n"
            "2 6 0 0 0\n2 7 -1 0 0\n2 8 0 0 0\n2 10 0 0 0\n"
            "3 6 0 0 0\n3 7 0 0 0\n3 9 0 0 0\n3 11 0 0 0\n";
        cases.push_back(sheet);
    }
    return cases;
}

TEST_F(Measure, NetworkOfHandMadeFrames) {
    for (const NetworkCase& c : networkCases()) {
        SCOPED_TRACE(c.name);
        int ringBeads = static_cast<int>(c.rings[0].size());
        putFrame(0, 7, c.lo, c.hi, c.rings);
        const std::string unchecked = c.network.substr(c.network.rfind(' ') + 1);
        expectedErr = unchecked == "0" ? ""
                                       : "catenscan: " + unchecked + " pair in 1 frame may link through a periodic "
                                         "image other than the nearest, which alone was tested; --images all tests "
                                         "them\n";
        const RunResult r = run(1, static_cast<int>(c.rings.size()),
                                {"--network", "net", "--valence", "val", "--pairs", "pairs"}, ringBeads);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(file("net"), networkHeader + "0 7 " + c.network + " 0\n");
        std::string valence;
        std::istringstream lines(c.valence);
        for (std::string line; std::getline(lines, line);) valence += "0 7 " + line + "\n";
        EXPECT_EQ(file("val"), valenceHeader + valence);
        bool unitLinks = false;
        EXPECT_EQ(placesOfPairs(file("pairs"), unitLinks), c.places);
        EXPECT_TRUE(unitLinks) << file("pairs");
    }
}

// Rings n, m = n + 1 of a Hopf pair about c (Lk -1 in the physics
// convention), or ring m lifted 3 above it (unlinked), or with ring m
// reversed (Lk +1).
enum class Pair { linked, apart, reversed };
void addPair(std::vector<Ring>& rings, Bead c, Pair p) {
    rings.push_back(h(c));
    Ring m = x({c[0] + 1.5, c[1], c[2] + (p == Pair::apart ? 3 : 0)});
    rings.push_back(p == Pair::reversed ? reversed(m) : m);
}

TEST_F(Measure, LinksBreakAndFormAgain) {
    const Pair a = Pair::linked, o = Pair::apart;
    const Pair frames[5][3] = {{a, a, o}, {o, a, a}, {a, a, a}, {a, a, a}, {Pair::reversed, o, a}};
    for (int k = 0; k < 5; ++k) {
        std::vector<Ring> rings;
        addPair(rings, {-6, 0, 0}, frames[k][0]);
        addPair(rings, {0, -6, 0}, frames[k][1]);
        addPair(rings, {0, 6, 0}, frames[k][2]);
        putFrame(k, 500 * k + 3, -10, 10, rings);
    }
    // Frame 3 is cut short: no results, so frame 4 follows frame 2.
    const std::string whole = file("f300");
    writeFile(dir + "/f300", whole.substr(0, whole.size() / 2));
    const RunResult r = run(5, 6, {"--events", "ev", "--lifetimes", "life", "--network", "net"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("f300 is malformed"), std::string::npos);
    EXPECT_EQ(file("ev"),
              "#frame step n m lk tx ty tz event\n"
              "1 503 0 1 -1 0 0 0 broken\n"
              "1 503 4 5 -1 0 0 0 formed\n"
              "2 1003 0 1 -1 0 0 0 formed\n"
              "4 2003 0 1 -1 0 0 0 broken\n"  // Lk -1 becomes +1: a break and a new link
              "4 2003 0 1 1 0 0 0 formed\n"
              "4 2003 2 3 -1 0 0 0 broken\n");
    // Censored at the start (at_start 1), at the end (at_end 1), or both
    // ends seen.
    EXPECT_EQ(file("life"),
              "#n m lk tx ty tz first_frame first_step last_frame last_step frames at_start at_end\n"
              "0 1 -1 0 0 0 0 3 0 3 1 1 0\n"
              "2 3 -1 0 0 0 0 3 2 1003 3 1 0\n"
              "4 5 -1 0 0 0 1 503 4 2003 3 0 1\n"
              "0 1 -1 0 0 0 2 1003 2 1003 1 0 0\n"
              "0 1 1 0 0 0 4 2003 4 2003 1 0 1\n");
    EXPECT_EQ(file("net"), networkHeader +
                               "0 3 2 4 0.666667 1 2 2 0 0 0 0\n"
                               "1 503 2 4 0.666667 1 2 2 0 0 0 0\n"
                               "2 1003 3 6 1 1 3 2 0 0 0 0\n"
                               "4 2003 2 4 0.666667 1 2 2 0 0 0 0\n");
}

TEST_F(Measure, ClusterDumpDrawsEachComponentWhole) {
    // The loop across the boundary, and a lone ring.
    std::vector<Ring> rings = {h({-2.25, 0, 0}), x({-0.75, 0, 0}), h({0.75, 0, 0}), x({2.25, 0, 0}), h({0, 0, 2})};
    putFrame(0, 7, -3, 3, rings);
    putFrame(1, 7, -3, 3, rings);  // the same step again
    const RunResult r = run(2, 5, {"--clusters", "c.*.dump"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fileExists(dir + "/c.7.dump-frame1")) << "a repeated step does not overwrite";
    const std::string dump = file("c.7.dump");
    EXPECT_EQ(dump, file("c.7.dump-frame1"));
    std::istringstream in(dump);
    std::string line, expectedHead =
        "ITEM: TIMESTEP\n7\nITEM: NUMBER OF ATOMS\n120\nITEM: BOX BOUNDS pp pp pp\n-3 3\n-3 3\n-3 3\n"
        "ITEM: ATOMS id mol type xu yu zu c_cluster\n";
    ASSERT_EQ(dump.substr(0, expectedHead.size()), expectedHead);
    in.seekg(static_cast<std::streamoff>(expectedHead.size()));
    double centre[5][3] = {};
    for (int atom = 1; atom <= 5 * beads; ++atom) {
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream f(line);
        long id = 0, mol = 0, type = 0, cluster = -1;
        double u[3];
        ASSERT_TRUE(f >> id >> mol >> type >> u[0] >> u[1] >> u[2] >> cluster) << line;
        const int ring = (atom - 1) / beads;
        EXPECT_EQ(id, atom);
        EXPECT_EQ(mol, ring + 1);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(cluster, ring < 4 ? 1 : 0) << line;
        for (int c = 0; c < 3; ++c) centre[ring][c] += u[c] / beads;
    }
    EXPECT_FALSE(std::getline(in, line));
    // From ring 0 along the tree: rings 1 and 2 where they are, ring 3 one
    // box back, next to ring 0 (so the link 2-3 crosses the box).
    const double expectedX[5] = {-2.25, -0.75, 0.75, 2.25 - 6, 0};
    for (int ring = 0; ring < 5; ++ring) EXPECT_NEAR(centre[ring][0], expectedX[ring], 1e-9) << ring;
}

TEST_F(Measure, ClusterDumpKeepsTheAtomIdsOfRingsByMolecule) {
    // Molecule 1 (ring 0) holds atoms 101 to 124, molecule 2 atoms 1 to 24:
    // the dump names each bead by its own atom id, ring by ring.
    const std::vector<Ring> rings = {h({0, 0, 0}), x({1.5, 0, 0})};
    std::string text = "ITEM: TIMESTEP\n5\nITEM: NUMBER OF ATOMS\n48\nITEM: BOX BOUNDS pp pp pp\n"
                       "-10 10\n-10 10\n-10 10\nITEM: ATOMS id mol type xu yu zu\n";
    for (int ring = 1; ring >= 0; --ring)
        for (int j = 0; j < beads; ++j) {
            const Bead& b = rings[ring][j];
            text += std::to_string((ring ? 1 : 101) + j) + " " + std::to_string(ring + 1) + " 1 " +
                    std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + "\n";
        }
    writeFile(dir + "/f0", text);
    const RunResult r = run(1, 2, {"--rings", "mol", "--clusters", "c."});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Nlinking = 1"), std::string::npos) << r.out;
    std::istringstream in(file("c.5"));
    std::string line;
    for (int i = 0; i < 9; ++i) std::getline(in, line);
    for (int atom = 0; atom < 2 * beads; ++atom) {
        ASSERT_TRUE(std::getline(in, line));
        long id = 0, mol = 0;
        std::istringstream(line) >> id >> mol;
        EXPECT_EQ(id, atom < beads ? 101 + atom : 1 + atom - beads) << line;
        EXPECT_EQ(mol, atom < beads ? 1 : 2) << line;
    }
}

TEST_F(Measure, MalformedFileOptionsAreRefusedBeforeAnyFile) {
    ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0755), 0);
    putFrame(0, 0, -10, 10, {h({0, 0, 0}), x({1.5, 0, 0})});
    writeFile(dir + "/keep", "kept\n");
    const std::string start = startLines(1, 2, 24, 0, 100);
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--pairs"}, "option --pairs needs a file name"},
        {{"--network", ""}, "option --network needs a file name, not \"\""},
        {{"--valence", "--events", "ev"}, "option --valence needs a file name, not \"--events\""},
        {{"--events", "out"}, "option --events needs a file name, not the directory \"out\""},
        {{"--lifetimes", "out/"}, "option --lifetimes needs a file name, not the directory \"out/\""},
        {{"--lifetimes", "none/life"}, "option --lifetimes needs a file name in a directory that exists, not \"none/life\""},
        {{"--clusters"}, "option --clusters needs a file-name stem"},
        {{"--clusters", "none/c."}, "option --clusters needs a file-name stem in a directory that exists, not \"none/c.\""},
        {{"--pairs", "keep", "--events", "./keep"}, "options --pairs and --events name the same file \"./keep\""},
        {{"--network", "LinkingMatrix_t"}, "option --network names the matrix file \"LinkingMatrix_t\""},
        {{"--threads", "2", "--pairs", "p", "--pairs"}, "option --pairs needs a file name"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(1, 2, c.options);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, start + c.message + "\n");
        EXPECT_FALSE(fileExists(dir + "/LinkingMatrix_t"));
        EXPECT_FALSE(fileExists(dir + "/p"));
        EXPECT_FALSE(fileExists(dir + "/ev"));
        EXPECT_EQ(file("keep"), "kept\n");
    }
    // A stem may be a directory with a slash: the dumps go inside.
    const RunResult r = run(1, 2, {"--clusters", "out/"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fileExists(dir + "/out/0"));
}

TEST_F(Measure, FilesThatCannotBeWritten) {
    putFrame(0, 0, -10, 10, {h({0, 0, 0}), x({1.5, 0, 0})});
    // A full device: the header at start-up, or the lifetimes at the end.
    RunResult r = run(1, 2, {"--network", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DeltaT:100\ncannot write /dev/full: No space left on device\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Ring 0"), std::string::npos) << "before the first frame";
    r = run(1, 2, {"--lifetimes", "/dev/full", "--pairs", "p"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("time t= 0 -> Nlinking = 1\ncannot write /dev/full: No space left on device\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(file("p"), pairsHeader + "0 0 0 1 -1 0 0 0 0\n");
    // A dump that the disk cannot take whole is removed; the run stops.
    RunLimits limits;
    limits.fileSize = 1024;  // the matrix fits, the dump of 48 atoms does not
    r = runIn(dir, CATENSCAN_BIN, {"f", "t", "1", "2", "24", "0", "100", "--clusters", "c"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot write c0: File too large; the dump is removed\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fileExists(dir + "/c0"));
}

}  // namespace
