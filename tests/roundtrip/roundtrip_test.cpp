// The real round trip: ringpair writes the starting file, LAMMPS runs the
// bundled input (examples/hopf/in.hopf), catenscan reads the frames. On
// every frame catenscan's answer is held against the crossing count of the
// two rings in a projection, which shares nothing with its Gauss sum.
//
// The tests that run LAMMPS skip where lmp is not on PATH, and fail there
// instead when CI is "true".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "crossing_count.h"
#include "run_program.h"
#include "tools_on_path.h"
#include "trajectory.h"

namespace {

const std::string examples = EXAMPLES_DIR;

std::vector<int> repeated(size_t n, int value) { return std::vector<int>(n, value); }

// Frame k of a trajectory is the file stem + (k * every). For each frame
// flagged by catenscan (flags[k] for rings 0 and 1), counts the crossings
// of the two rings, ring 1 moved next to ring 0, and compares.
void expectCrossingCountAgrees(const std::string& stem, int every, int beads,
                               const std::vector<int>& flags, int linking) {
    for (size_t k = 0; k < flags.size(); ++k) {
        const std::string path = stem + std::to_string(k * every);
        SCOPED_TRACE(path);
        const std::array<Ring, 2> pair = nearestImagePair(readDumpFrame(path), beads, 0, 1);
        const CrossingCount c = countCrossings(pair[0], pair[1], genericDirection());
        ASSERT_EQ(c.ambiguous, 0) << "every crossing must be decided";
        ASSERT_EQ(c.signedSum % 2, 0) << c.crossings << " crossings";
        EXPECT_EQ(c.aOverB, c.bOverA);
        const int lk = c.signedSum / 2;
        EXPECT_EQ(std::abs(lk), linking) << c.crossings << " crossings";
        EXPECT_EQ(lk != 0 ? 1 : 0, flags[k]) << "catenscan and the crossing count disagree";
    }
}

// Compares catenscan's first-frame snapshot of pair (0, 1) with the rings of
// that frame as they are tested: ring 0 as C, ring 1 (moved next to ring 0)
// as O, coordinates as printed to six digits.
void expectSnapshotOfPair(const std::string& snapshotPath, const std::string& framePath, int beads) {
    const std::array<Ring, 2> pair = nearestImagePair(readDumpFrame(framePath), beads, 0, 1);
    std::istringstream in(readFile(snapshotPath));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, std::to_string(2 * beads));
    ASSERT_TRUE(std::getline(in, line));  // title
    double worst = 0;
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < beads; ++j) {
            ASSERT_TRUE(std::getline(in, line)) << "snapshot ends at ring " << r << " bead " << j;
            std::istringstream fields(line);
            std::string element;
            Point p;
            ASSERT_TRUE(fields >> element >> p[0] >> p[1] >> p[2]) << line;
            EXPECT_EQ(element, r == 0 ? "C" : "O");
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(p[k] - pair[r][j][k]));
        }
    EXPECT_LT(worst, 1e-3) << "snapshot and frame differ";
    EXPECT_FALSE(std::getline(in, line));
}

class WithLammps : public ::testing::Test {
protected:
    void SetUp() override {
        lmp = findOnPath("lmp");
        if (lmp.empty()) {
            if (inCI())
                FAIL() << "lmp (LAMMPS) is not on PATH and CI is true: the round trip must run here";
            GTEST_SKIP() << "lmp (LAMMPS) is not on PATH: round trip not run "
                            "(Debian package lammps, or tools/setup.sh --tests)";
        }
        setenv("OMP_NUM_THREADS", "1", 1);  // serial runs, and no notice about it
        dir = makeScratchDir();
    }
    void TearDown() override {
        if (!dir.empty()) removeTree(dir);
    }

    void makeDataFile(int beads) {
        const RunResult r = runIn(dir, RINGPAIR_BIN, {"ring.data", std::to_string(beads)});
        ASSERT_EQ(r.status, 0) << r.out;
    }

    // Runs the example input on ring.data with the given variables (name,
    // value, ...); returns the log.
    std::string runLammps(const std::vector<std::string>& vars) {
        std::vector<std::string> args = {"-in", examples + "/hopf/in.hopf", "-log", "log.lammps",
                                         "-screen", "none", "-var", "data", "ring.data"};
        for (size_t i = 0; i + 1 < vars.size(); i += 2)
            args.insert(args.end(), {"-var", vars[i], vars[i + 1]});
        const RunResult r = runIn(dir, lmp, args);
        const std::string log = readFile(dir + "/log.lammps");
        EXPECT_EQ(r.status, 0) << r.out << r.err << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return log;
    }

    std::string lmp, dir;
};

// (a) Every size that ringpair writes is read, and set up for the run,
// without complaint.
class DataFile : public WithLammps, public ::testing::WithParamInterface<int> {};

TEST_P(DataFile, ReadWithoutWarningAndUnwrappedBackToTheGenerator) {
    const int beads = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeDataFile(beads));
    const std::string log = runLammps({"pushoff", "0", "steps", "0"});
    const std::string count = std::to_string(2 * beads);
    for (const char* item : {" atoms\n", " bonds\n", " angles\n"})
        EXPECT_NE(log.find("\n  " + count + item), std::string::npos) << "read " << count << item;
    EXPECT_EQ(problemLines(log), "");

    // The frame before any step: the wrapped positions and image flags that
    // LAMMPS writes give back the generator's coordinates.
    const DumpFrame frame = readDumpFrame(dir + "/dump.0");
    const std::vector<Point> generated = readDataFileAtoms(dir + "/ring.data");
    ASSERT_EQ(frame.unwrapped.size(), generated.size());
    double worst = 0;
    for (size_t i = 0; i < generated.size(); ++i)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(frame.unwrapped[i][k] - generated[i][k]));
    EXPECT_LT(worst, 1e-3);
    if (beads > 250) {
        EXPECT_GT(frame.wrappedAtoms, 0) << "ring 1 reaches below y = -50 and is wrapped";
    } else {
        EXPECT_EQ(frame.wrappedAtoms, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataFile, ::testing::Values(3, 10, 100, 300),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Beads" + std::to_string(info.param);
                         });

// (b), (c) Short runs: 1000 push-off steps, then 5000 steps with a frame
// every 1000.
struct ShortRunCase {
    const char* name;
    int beads;
    int away;    // z shift of ring 2 before the run
    int linked;  // linked pairs expected in every frame
};

void PrintTo(const ShortRunCase& c, std::ostream* os) { *os << c.name; }

const ShortRunCase shortRuns[] = {
    {"Linked100", 100, 0, 1},
    // Ring 1 starts partly outside the box: wrapped atoms, image flags.
    {"Linked300", 300, 0, 1},
    // Ring 2 one box length up: the same periodic system, but unwrapped it
    // lies a box away, and catenscan must bring it back to find the link.
    {"Linked300OneBoxUp", 300, 100, 1},
    {"Apart100", 100, 40, 0},
    // More than half a box up: brought back by one box, 40 below ring 0.
    {"Apart300", 300, 60, 0},
};

class ShortRun : public WithLammps, public ::testing::WithParamInterface<ShortRunCase> {};

TEST_P(ShortRun, CatenscanAndCrossingCountAgreeOnEveryFrame) {
    const ShortRunCase run = GetParam();
    const size_t frames = 6;
    const int every = 1000;
    ASSERT_NO_FATAL_FAILURE(makeDataFile(run.beads));
    const std::string log =
        runLammps({"pushoff", "1000", "steps", "5000", "every", "1000", "away", std::to_string(run.away)});
    EXPECT_EQ(problemLines(log), "");

    ASSERT_EQ(::mkdir((dir + "/TLink").c_str(), 0755), 0);
    const RunResult r =
        runIn(dir, CATENSCAN_BIN, {"dump.", "rt", std::to_string(frames), "2", std::to_string(run.beads), "0", "1000"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linkedPairCounts(r.out), repeated(frames, run.linked)) << r.out;
    const std::string matrix = readFile(dir + "/LinkingMatrix_rt");
    const std::vector<int> flags = matrixFlags(matrix, 2, 0, 1);
    EXPECT_EQ(flags, repeated(frames, run.linked));
    EXPECT_EQ(matrixFlags(matrix, 2, 0, 0), repeated(frames, 0));
    EXPECT_EQ(matrixFlags(matrix, 2, 1, 0), repeated(frames, 0));
    EXPECT_EQ(matrixFlags(matrix, 2, 1, 1), repeated(frames, 0));

    const std::string snapshot = dir + "/TLink/LinkedConfigs_rt-k0_0-1.xyz";
    if (run.linked) {
        ASSERT_TRUE(fileExists(snapshot));
        expectSnapshotOfPair(snapshot, dir + "/dump.0", run.beads);
    } else {
        EXPECT_FALSE(fileExists(snapshot));
    }
    if (run.away == 100) {
        EXPECT_GE(readDumpFrame(dir + "/dump.0").wrappedAtoms, run.beads) << "ring 2 carries image flag z = 1";
    }

    ASSERT_EQ(flags.size(), frames);
    expectCrossingCountAgrees(dir + "/dump.", every, run.beads, flags, run.linked);
}

INSTANTIATE_TEST_SUITE_P(Table, ShortRun, ::testing::ValuesIn(shortRuns),
                         [](const ::testing::TestParamInfo<ShortRunCase>& info) {
                             return std::string(info.param.name);
                         });

// The cluster dumps of the committed trajectory, read back by LAMMPS: one
// frame by read_dump, every frame by rerun, without a warning; the
// positions LAMMPS then holds, unwrapped, are those of the dump.
TEST_F(WithLammps, ClusterDumpsAreReadBack) {
    ASSERT_NO_FATAL_FAILURE(makeDataFile(300));
    const std::string stem = examples + "/hopf/trajectory/dump.";
    const RunResult r = runIn(dir, CATENSCAN_BIN, {stem, "hopf", "6", "2", "300", "0", "10000", "--clusters", "c."});
    ASSERT_EQ(r.status, 0) << r.out;
    writeFile(dir + "/in.read",
              "units lj\natom_style angle\nboundary p p p\nread_data ring.data\n"
              "pair_style zero 1.0\npair_coeff * *\nbond_style zero\nbond_coeff *\nangle_style zero\nangle_coeff *\n"
              "read_dump c.20000 20000 x y z wrapped no box yes\n"
              "fix still all nve\nrun 0\n"
              "write_dump all custom back.20000 id mol xu yu zu modify sort id format float %.10g\n"
              "rerun c.0 c.10000 c.20000 c.30000 c.40000 c.50000 dump x y z wrapped no box yes\n");
    const RunResult l = runIn(dir, lmp, {"-in", "in.read", "-log", "log.read", "-screen", "none"});
    const std::string log = readFile(dir + "/log.read");
    ASSERT_EQ(l.status, 0) << l.out << l.err << log;
    EXPECT_EQ(problemLines(log), "");
    EXPECT_NE(log.find("600 atoms replaced"), std::string::npos) << log;
    // Columns id mol xu yu zu of both files, past the 9 header lines.
    auto columns = [](const std::string& text, const std::vector<int>& keep) {
        std::istringstream in(text);
        std::string line, out;
        for (int i = 0; i < 9; ++i) std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::vector<std::string> fields;
            for (std::string w; f >> w;) fields.push_back(w);
            for (int k : keep) out += (k < static_cast<int>(fields.size()) ? fields[k] : "?") + " ";
            out += "\n";
        }
        return out;
    };
    const std::string ours = columns(readFile(dir + "/c.20000"), {0, 1, 3, 4, 5});
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 600);
    EXPECT_EQ(columns(readFile(dir + "/back.20000"), {0, 1, 2, 3, 4}), ours);
}

// The trajectory committed under examples/hopf (made by make_trajectory.sh):
// two linked rings of 300 beads, six frames 10000 steps apart. No LAMMPS
// needed.
class CommittedTrajectory : public ::testing::Test {
protected:
    void SetUp() override { dir = makeScratchDir(); }
    void TearDown() override { removeTree(dir); }
    std::string dir;
};

TEST_F(CommittedTrajectory, CatenscanAndCrossingCountAgreeOnEveryFrame) {
    const std::string frameDir = examples + "/hopf/trajectory";
    const size_t frames = 6;
    const int every = 10000, beads = 300;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(frameDir))
        if (entry.path().filename().string().rfind("dump.", 0) == 0) ++files;
    ASSERT_EQ(files, frames) << "frame files in " << frameDir;

    ASSERT_EQ(::mkdir((dir + "/TLink").c_str(), 0755), 0);
    const RunResult r = runIn(dir, CATENSCAN_BIN,
                              {frameDir + "/dump.", "hopf", std::to_string(frames), "2", "300", "0", "10000"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linkedPairCounts(r.out), repeated(frames, 1)) << r.out;
    const std::vector<int> flags = matrixFlags(readFile(dir + "/LinkingMatrix_hopf"), 2, 0, 1);
    EXPECT_EQ(flags, repeated(frames, 1));
    expectSnapshotOfPair(dir + "/TLink/LinkedConfigs_hopf-k0_0-1.xyz", frameDir + "/dump.0", beads);

    EXPECT_GT(readDumpFrame(frameDir + "/dump.0").wrappedAtoms, 0) << "the example exercises unwrapping";
    ASSERT_EQ(flags.size(), frames);
    expectCrossingCountAgrees(frameDir + "/dump.", every, beads, flags, 1);
}

}  // namespace
