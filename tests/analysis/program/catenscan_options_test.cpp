// Whole-program runs with the scan options: the fast decision, the literal
// scan and the threaded scans write the same console lines, matrix file and
// snapshots, byte for byte; malformed options are refused before any file
// is created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "frames.h"
#include "random_rings.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

// A closed random walk of n unit steps about c.
Ring walk(std::mt19937_64& rng, int n, Bead c) {
    std::normal_distribution<double> normal;
    std::vector<Bead> steps(n);
    for (auto& s : steps) {
        const double x = normal(rng), y = normal(rng), z = normal(rng), l = std::sqrt(x * x + y * y + z * z);
        s = {x / l, y / l, z / l};
    }
    return closedWalk(steps, c);
}

// Frame f of a trajectory of 14 rings of 48 beads in the box -20 to 20:
// Hopf pairs (one across the boundary), overlapping walks, distant rings,
// and, in frame 1, a bead of ring 13 on a bead of ring 12.
std::string trajectoryFrame(int f) {
    std::mt19937_64 rng(100 + f);
    const int n = 48;
    std::vector<Ring> rings;
    const double drift = 0.7 * f;
    rings.push_back(circleXY(n, 3, {-10 + drift, -10, 0}));
    rings.push_back(circleXZ(n, 3, {-7 + drift, -10, 0}));
    rings.push_back(circleXY(n, 3, {18.5, 5, 5}));  // its partner crosses x = 20
    rings.push_back(reversed(circleXZ(n, 3, {21.5 - drift, 5, 5})));
    for (int r = 0; r < 6; ++r) rings.push_back(walk(rng, n, {5.0 + r % 2, 0.5 * r - 12, 10 - drift}));
    rings.push_back(walk(rng, n, {-15, 15, -15}));
    rings.push_back(walk(rng, n, {0, 15, 15}));
    rings.push_back(walk(rng, n, {10, -15, -10}));
    rings.push_back(walk(rng, n, {10, -12, -10}));
    if (f == 1) rings[13][7] = rings[12][30];
    return frameText(1000 * f, -20, 20, rings);
}

class CatenscanOptions : public ::testing::Test {
protected:
    void SetUp() override {
        source = makeScratchDir();
        for (int f = 0; f < 4; ++f) writeFile(source + "/d" + (f ? std::to_string(f) + "000" : "0"), trajectoryFrame(f));
        // A frame cut short: reported, and the run goes on.
        const std::string whole = trajectoryFrame(4);
        writeFile(source + "/d4000", whole.substr(0, whole.size() / 2));
        writeFile(source + "/d5000", trajectoryFrame(5));
    }
    void TearDown() override { removeTree(source); }

    using Outcome = ProgramRun;

    Outcome run(const std::vector<std::string>& options) {
        std::vector<std::string> args = {source + "/d", "opt", "6", "14", "48", "0", "1000"};
        args.insert(args.end(), options.begin(), options.end());
        return runInScratch(CATENSCAN_BIN, args);
    }

    std::string source;
};

TEST_F(CatenscanOptions, EveryScanWritesTheSameBytes) {
    const Outcome plain = run({});
    ASSERT_EQ(plain.run.status, 0);
    EXPECT_EQ(plain.run.err, "");
    // The trajectory exercises what it should: linked pairs in every frame,
    // snapshots of the first, the coincident bead, the cut frame.
    EXPECT_NE(plain.run.out.find("time t= 0 -> Nlinking = "), std::string::npos);
    EXPECT_NE(plain.run.out.find("is malformed: "), std::string::npos);
    EXPECT_GE(plain.files.size(), 3u);
    EXPECT_TRUE(plain.files.count("TLink/LinkedConfigs_opt-k0_0-1.xyz"));
    EXPECT_TRUE(plain.files.count("TLink/LinkedConfigs_opt-k0_2-3.xyz"));
    EXPECT_EQ(plain.run.out.find("time t= 0 -> Nlinking = 0\n"), std::string::npos);

    const std::vector<std::vector<std::string>> variants = {
        {"--literal"}, {"--threads", "1"}, {"--threads", "2"}, {"--threads", "0"},
        {"--threads", "3", "--literal"}, {"ignored", "--threads", "5"}, {"--threads", "2", "--threads", "7"},
        {"--matrix", "full"}, {"--matrix", "none", "--matrix", "full", "--threads", "2"}, {"--images", "nearest"},
        {"--images", "all", "--images", "nearest", "--threads", "3"}};
    for (const auto& options : variants) {
        const Outcome o = run(options);
        std::string name;
        for (const auto& s : options) name += s + " ";
        EXPECT_EQ(o.run.status, 0) << name;
        EXPECT_EQ(o.run.out, plain.run.out) << name;
        EXPECT_EQ(o.files, plain.files) << name;
    }
}

// --matrix linked keeps the lines of the full file whose flag is 1, header
// included; --matrix none writes no matrix file. Console lines and
// snapshots stay as they are.
TEST_F(CatenscanOptions, MatrixOfLinkedPairsOnlyOrNone) {
    const Outcome plain = run({});
    ASSERT_EQ(plain.run.status, 0);
    std::string linkedLines;
    std::istringstream full(plain.files.at("LinkingMatrix_opt"));
    for (std::string line; std::getline(full, line);)
        if (line[0] == '#' || line.substr(line.size() - 2) == " 1") linkedLines += line + "\n";
    EXPECT_GT(std::count(linkedLines.begin(), linkedLines.end(), '\n'), 5);
    for (const char* threads : {"1", "3"}) {
        const Outcome linked = run({"--matrix", "linked", "--threads", threads});
        EXPECT_EQ(linked.run.status, 0);
        EXPECT_EQ(linked.run.out, plain.run.out);
        std::map<std::string, std::string> expected = plain.files;
        expected["LinkingMatrix_opt"] = linkedLines;
        EXPECT_EQ(linked.files, expected) << "--matrix linked, threads " << threads;

        const Outcome none = run({"--threads", threads, "--matrix", "none"});
        EXPECT_EQ(none.run.status, 0);
        EXPECT_EQ(none.run.out, plain.run.out);
        expected.erase("LinkingMatrix_opt");
        EXPECT_EQ(none.files, expected) << "--matrix none, threads " << threads;
    }
}

// Every physics output at once: the same bytes with every scan, and the
// console, matrix file and snapshots as without them.
TEST_F(CatenscanOptions, PhysicsOutputsAreTheSameWithEveryScan) {
    const std::vector<std::string> outputs = {"--pairs", "pairs", "--network", "net", "--valence", "val",
                                              "--events", "ev", "--lifetimes", "life", "--clusters", "c."};
    const Outcome plain = run({});
    const Outcome all = run(outputs);
    ASSERT_EQ(all.run.status, 0);
    EXPECT_EQ(all.run.out, plain.run.out);
    std::map<std::string, std::string> common;
    for (const auto& f : all.files)
        if (plain.files.count(f.first)) common.insert(f);
    EXPECT_EQ(common, plain.files) << "matrix file and snapshots unchanged";
    for (const char* name : {"pairs", "net", "val", "ev", "life", "c.0", "c.1000", "c.2000", "c.3000", "c.5000"})
        EXPECT_TRUE(all.files.count(name)) << name;
    EXPECT_FALSE(all.files.count("c.4000")) << "the frame cut short has no dump";
    EXPECT_NE(all.files.at("pairs").find(" nan "), std::string::npos) << "the coincident beads of frame 1";
    EXPECT_NE(all.files.at("ev").find(" formed\n"), std::string::npos);
    for (const std::vector<std::string>& scan :
         {std::vector<std::string>{"--literal"}, {"--threads", "2"}, {"--threads", "0"}, {"--threads", "3", "--literal"}}) {
        std::vector<std::string> options = scan;
        options.insert(options.end(), outputs.begin(), outputs.end());
        const Outcome o = run(options);
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.run.out, all.run.out) << scan[0];
        EXPECT_EQ(o.files, all.files) << scan[0];
    }
    // Every image: the same bytes with every scan too.
    std::vector<std::string> every = outputs;
    every.insert(every.end(), {"--images", "all"});
    const Outcome images = run(every);
    ASSERT_EQ(images.run.status, 0);
    EXPECT_NE(images.run.out.find("\n--images all: "), std::string::npos);
    for (const std::vector<std::string>& scan :
         {std::vector<std::string>{"--literal"}, {"--threads", "2"}, {"--threads", "3", "--literal"}}) {
        std::vector<std::string> options = scan;
        options.insert(options.end(), every.begin(), every.end());
        const Outcome o = run(options);
        EXPECT_EQ(o.run.out, images.run.out) << scan[0] << ", every image";
        EXPECT_EQ(o.files, images.files) << scan[0] << ", every image";
    }
}

TEST_F(CatenscanOptions, MalformedOptionsAreRefusedBeforeAnyFile) {
    const std::string start = startLines(6, 14, 48, 0, 1000);
    const std::string needs = "option --threads needs a whole number of threads from 0 to 4096 (0: every processor)";
    const std::string matrix = "option --matrix needs full, linked or none";
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--threads"}, needs},
        {{"--literal", "--threads"}, needs},
        {{"--threads", "x"}, needs + ", not \"x\""},
        {{"--threads", ""}, needs + ", not \"\""},
        {{"--threads", "-1"}, needs + ", not \"-1\""},
        {{"--threads", "+2"}, needs + ", not \"+2\""},
        {{"--threads", "1.5"}, needs + ", not \"1.5\""},
        {{"--threads", "4097"}, needs + ", not \"4097\""},
        {{"--threads", "99999999999999999999"}, needs + ", not \"99999999999999999999\""},
        {{"--threads", "2", "--threads", "two"}, needs + ", not \"two\""},
        {{"--threads", "1\n2"}, needs + ", not \"1?2\""},
        {{"--matrix"}, matrix},
        {{"--matrix", "Full"}, matrix + ", not \"Full\""},
        {{"--matrix", ""}, matrix + ", not \"\""},
        {{"--matrix", "linked,none"}, matrix + ", not \"linked,none\""},
        {{"--matrix", "none", "--matrix", "none "}, matrix + ", not \"none?\""},
        {{"--matrix", "--threads", "2"}, matrix + ", not \"--threads\""},
        {{"--images"}, "option --images needs nearest or all"},
        {{"--images", "every"}, "option --images needs nearest or all, not \"every\""},
        {{"--images", "all", "--images", "All"}, "option --images needs nearest or all, not \"All\""},
        // A misspelt option would pass for a run without it.
        {{"--thread", "2"}, "unknown option \"--thread\" (did you mean --threads?)"},
        {{"--threads", "2", "--literally"}, "unknown option \"--literally\" (did you mean --literal?)"},
        {{"--pair", "p"}, "unknown option \"--pair\" (did you mean --pairs?)"},
        {{"--lif", "p"}, "unknown option \"--lif\" (did you mean --lifetimes?)"},
        {{"--verbose"}, "unknown option \"--verbose\" (catenscan --help lists the options)"},
        {{"--"}, "unknown option \"--\" (catenscan --help lists the options)"},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.options);
        EXPECT_EQ(o.run.status, 2) << c.message;
        EXPECT_EQ(o.run.out, start + c.message + "\n");
        EXPECT_TRUE(o.files.empty()) << "no file is created";
    }
    // Other extra words are ignored.
    const Outcome o = run({"thread", "2", "-literally", "-"});
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.run.out, run({}).run.out);
}

}  // namespace

namespace {

// Any frame with fewer pairs than threads, none or one ring included, runs
// to its end with every thread count, in the same bytes.
TEST(ThreadCounts, FewerPairsThanThreads) {
    const std::string stem = std::string(EXAMPLES_DIR) + "/hopf/trajectory/dump.";
    for (const char* rings : {"0", "1", "2"}) {
        std::string expected;
        for (const char* threads : {"", "1", "2", "0", "4096"}) {
            const std::string dir = makeScratchDir();
            std::vector<std::string> args = {stem, "x", "6", rings, "300", "0", "10000"};
            if (*threads) args.insert(args.end(), {"--threads", threads});
            RunLimits limits;
            limits.timeoutSeconds = 60;
            limits.addressSpace = 1L << 30;  // no memory for threads that have nothing to do
            const RunResult r = runIn(dir, CATENSCAN_BIN, args, limits);
            EXPECT_EQ(r.status, 0) << rings << " rings, --threads " << threads;
            EXPECT_EQ(besidesSnapshotNotice(r.err), "");
            const std::string out = r.out.substr(r.out.find("DeltaT:")) + readFile(dir + "/LinkingMatrix_x");
            if (!*threads) expected = out;
            EXPECT_EQ(out, expected) << rings << " rings, --threads " << threads;
            removeTree(dir);
        }
        EXPECT_NE(expected.find("time t= 5 -> Nlinking = " + std::string(rings[0] == '2' ? "1" : "0")),
                  std::string::npos);
    }
}

// Working memory that cannot be had is one line and status 1, before any file.
TEST(ThreadCounts, MemoryThatCannotBeHadIsRefused) {
    if (!addressLimitsApply) GTEST_SKIP() << "no address space limit under the sanitizers";
    const std::string dir = makeScratchDir();
    RunLimits limits;
    limits.addressSpace = 600L << 20;
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"none", "m", "1", "160", "2000", "0", "100", "--threads", "4096"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("DeltaT:100\ncannot allocate the working memory of the pair scan on 4096 threads\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fileExists(dir + "/LinkingMatrix_m"));
    removeTree(dir);
}

}  // namespace

namespace {

// Sizes beyond 160 rings of 2000 beads: the fast, literal and threaded scans
// agree, and the matrix has every pair.
TEST(LargeSizes, ManyRingsAndLongRings) {
    struct Case {
        int rings, beads;
    };
    for (const Case c : {Case{300, 6}, Case{3, 5000}}) {
        const std::string source = makeScratchDir();
        Random random(31 + c.rings);
        std::vector<Ring> rings;
        for (int n = 0; n < c.rings; ++n) {
            const double spread = c.rings > 10 ? 30 : 3;
            rings.push_back(randomWalk(random, c.beads, 1, {random.uniform(-spread, spread), random.uniform(-spread, spread), 0}));
        }
        writeFile(source + "/f0", frameText(0, -40, 40, rings));
        std::string expected;
        for (const std::vector<std::string>& options : {std::vector<std::string>{"--literal"}, {}, {"--threads", "3"}}) {
            const std::string dir = makeScratchDir();
            std::vector<std::string> args = {source + "/f", "big", "1", std::to_string(c.rings), std::to_string(c.beads), "0", "100"};
            args.insert(args.end(), options.begin(), options.end());
            const RunResult r = runIn(dir, CATENSCAN_BIN, args);
            EXPECT_EQ(r.status, 0);
            // Random walks of 5000 steps (some 70 wide) in the box of 80:
            // every pair and every ring with itself may link through another
            // image.
            EXPECT_EQ(besidesSnapshotNotice(r.err), c.beads < 1000 ? ""
                                            : "catenscan: 6 pairs in 1 frame may link through a periodic image other "
                                              "than the nearest, which alone was tested; --images all tests them\n");
            const std::string out = r.out + readFile(dir + "/LinkingMatrix_big");
            if (expected.empty()) expected = out;
            EXPECT_EQ(out, expected) << c.rings << " rings, " << options.size();
            removeTree(dir);
        }
        EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'),
                  6 + 1 + c.rings + 1 + 1 + static_cast<long>(c.rings) * c.rings);
        EXPECT_EQ(expected.find("Nlinking = 0\n"), std::string::npos) << "some pairs are linked";
        removeTree(source);
    }
}

}  // namespace
