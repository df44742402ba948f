// One LAMMPS run of two linked rings, dumped seven ways at once (per-step
// files with image flags, one file of id mol type xu yu zu, custom/gz and
// custom/zstd per-step files, scaled xs ys zs with image flags, wrapped
// x y z without them, and a second dump every 500 steps): catenscan must
// give the same linking results frame for frame from every one of them,
// with --rings mol and --topology too, in agreement with the crossing
// count. MDAnalysis, reading the same dumps, gives the coordinates that
// catenscan unwraps.
//
// Skips where lmp (or, for the coordinates, python3 with MDAnalysis) is
// missing, and fails there instead when CI is "true".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <sstream>

#include "crossing_count.h"
#include "run_program.h"
#include "tools_on_path.h"
#include "trajectory.h"

namespace {

const std::string examples = EXAMPLES_DIR;
constexpr int beads = 100, frames = 5, every = 2000;

const char* const extraDumps =
    "dump            steps all custom 2000 steps.* id type x y z ix iy iz\n"
    "dump_modify     steps sort id\n"
    "dump            traj all custom 2000 traj.lammpstrj id mol type xu yu zu\n"
    "dump            gz all custom/gz 2000 gz.*.gz id type x y z ix iy iz\n"
    "dump_modify     gz pad 8\n"
    "dump            zst all custom/zstd 2000 zst.*.zst id type x y z ix iy iz\n"
    "dump            scaled all custom 2000 scaled.lammpstrj id type xs ys zs ix iy iz\n"
    "dump            wrapped all custom 2000 wrapped.lammpstrj id type x y z\n"
    "dump            often all custom 500 often.lammpstrj id type x y z ix iy iz\n";

// The run, made once for the tests of this file.
std::string runDir;

class DumpForms : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string lmp = findOnPath("lmp");
        if (lmp.empty()) {
            if (inCI()) FAIL() << "lmp (LAMMPS) is not on PATH and CI is true: the dump forms must be tested here";
            GTEST_SKIP() << "lmp (LAMMPS) is not on PATH: dump forms not tested (Debian package lammps, or "
                            "tools/setup.sh --tests)";
        }
        if (!runDir.empty()) return;
        setenv("OMP_NUM_THREADS", "1", 1);
        const std::string dir = makeScratchDir();
        ASSERT_EQ(runIn(dir, RINGPAIR_BIN, {"ring.data", std::to_string(beads)}).status, 0);
        writeFile(dir + "/dumps.in", extraDumps);
        const RunResult r = runIn(dir, lmp,
                                  {"-in", examples + "/hopf/in.hopf", "-log", "log.lammps", "-screen", "none", "-var",
                                   "data", "ring.data", "-var", "pushoff", "1000", "-var", "steps",
                                   std::to_string(every * (frames - 1)), "-var", "every", std::to_string(every), "-var",
                                   "dumps", "dumps.in"});
        const std::string log = readFile(dir + "/log.lammps");
        ASSERT_EQ(r.status, 0) << r.out << r.err << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        ASSERT_EQ(problemLines(log), "");
        runDir = dir;
    }
    static void TearDownTestSuite() {
        if (!runDir.empty()) removeTree(runDir);
        runDir.clear();
    }

    struct Run {
        RunResult result;
        std::string matrix, snapshot;
    };
    // catenscan on datain (relative to the run) from frame start, in a
    // fresh directory.
    Run catenscan(const std::string& datain, int start, int count, const std::vector<std::string>& options = {}) {
        const std::string dir = makeRunDir();
        std::vector<std::string> args = {runDir + "/" + datain, "f", std::to_string(count), "2",
                                         std::to_string(beads), std::to_string(start), std::to_string(every)};
        for (const std::string& o : options) args.push_back(o == "ring.data" ? runDir + "/" + o : o);
        Run run{runIn(dir, CATENSCAN_BIN, args), readFile(dir + "/LinkingMatrix_f"), ""};
        if (fileExists(dir + "/TLink/LinkedConfigs_f-k0_0-1.xyz")) run.snapshot = readFile(dir + "/TLink/LinkedConfigs_f-k0_0-1.xyz");
        removeTree(dir);
        return run;
    }
};

struct Form {
    const char* datain;
    std::vector<std::string> options;
};
const Form forms[] = {
    {"steps.*", {}},           {"traj.lammpstrj", {}},         {"gz.*.gz", {}},
    {"zst.*.zst", {}},         {"scaled.lammpstrj", {}},       {"wrapped.lammpstrj", {}},
    {"often.lammpstrj", {}},   {"traj.lammpstrj", {"--rings", "mol"}}, {"wrapped.lammpstrj", {"--topology", "ring.data"}},
};

std::string nameOf(const Form& f) {
    std::string s = f.datain;
    for (const std::string& o : f.options) s += " " + o;
    return s;
}

TEST_F(DumpForms, EveryFormGivesTheSameLinkingFrameForFrame) {
    const Run reference = catenscan("steps.*", 0, 100);
    ASSERT_EQ(reference.result.status, 0) << reference.result.out;
    const std::vector<int> counts = linkedPairCounts(reference.result.out);
    ASSERT_EQ(counts.size(), static_cast<size_t>(frames)) << reference.result.out;
    EXPECT_NE(reference.result.out.find("frame 5 (step 10000) is not there"), std::string::npos);
    // The crossing count of each frame, from the per-step files.
    const std::vector<int> flags = matrixFlags(reference.matrix, 2, 0, 1);
    for (int f = 0; f < frames; ++f) {
        const std::array<Ring, 2> pair =
            nearestImagePair(readDumpFrame(runDir + "/steps." + std::to_string(f * every)), beads, 0, 1);
        const CrossingCount c = countCrossings(pair[0], pair[1], genericDirection());
        ASSERT_EQ(c.ambiguous, 0);
        EXPECT_EQ(c.signedSum != 0 ? 1 : 0, flags[static_cast<size_t>(f)]) << "frame " << f;
        EXPECT_EQ(counts[static_cast<size_t>(f)], 1) << "the rings stay linked";
    }
    for (const Form& form : forms) {
        const Run r = catenscan(form.datain, 0, 100, form.options);
        EXPECT_EQ(r.result.status, 0) << nameOf(form) << "\n" << r.result.out;
        EXPECT_EQ(r.result.err, "");
        EXPECT_EQ(linkedPairCounts(r.result.out), counts) << nameOf(form) << "\n" << r.result.out;
        EXPECT_EQ(r.matrix, reference.matrix) << nameOf(form);
        EXPECT_EQ(r.result.out.find("malformed"), std::string::npos) << nameOf(form) << "\n" << r.result.out;
    }
}

// MDAnalysis's frames: file -> step -> positions by atom id (from 1).
using Frames = std::map<std::string, std::map<long, std::vector<Point>>>;

// Files as CONVENTION:FILE (mdanalysis_positions.py).
Frames mdanalysisFrames(const std::string& python, const std::vector<std::string>& files) {
    std::vector<std::string> args = {std::string(ROUNDTRIP_DIR) + "/mdanalysis_positions.py"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult r = runIn(runDir, python, args);
    EXPECT_EQ(r.status, 0) << r.err;
    Frames out;
    std::istringstream in(r.out);
    std::string line, file;
    long step = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "frame") {
            words >> file >> step;
            continue;
        }
        Point p;
        words >> p[0] >> p[1] >> p[2];
        out[file][step].push_back(p);
    }
    return out;
}

// The beads of a snapshot: ring 0 (C) then ring 1 (O).
std::array<std::vector<Point>, 2> snapshotRings(const std::string& text) {
    std::array<std::vector<Point>, 2> rings;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string element;
        Point p;
        words >> element >> p[0] >> p[1] >> p[2];
        rings[element == "C" ? 0 : 1].push_back(p);
    }
    return rings;
}

TEST_F(DumpForms, MDAnalysisReadsTheCoordinatesThatCatenscanUnwraps) {
    const std::string python = pythonWithMDAnalysis();
    if (python.empty()) {
        if (inCI()) FAIL() << "python3 with MDAnalysis is missing and CI is true (Debian package python3-mdanalysis)";
        GTEST_SKIP() << "no python3 that imports MDAnalysis: coordinates not cross-checked (Debian package "
                        "python3-mdanalysis, or tools/setup.sh --tests)";
    }
    std::vector<std::string> files = {"unwrapped:traj.lammpstrj", "unscaled:often.lammpstrj"};
    char name[64];
    for (int f = 0; f < frames; ++f) {
        std::snprintf(name, sizeof name, "unscaled:gz.%08d.gz", f * every);
        files.insert(files.end(), {"unscaled:steps." + std::to_string(f * every), name});
    }
    Frames mda = mdanalysisFrames(python, files);

    // Each form against the MDAnalysis frames of the same data; the per-step
    // files stand in for the forms MDAnalysis does not read (zstd; wrapped
    // without image flags, which catenscan unwraps along the bonds) or
    // misplaces (MDAnalysis 2.4 moves scaled positions by the box origin
    // twice).
    struct Check {
        Form form;
        std::string reference;  // MDAnalysis file: "" for the step's per-step file, "gz" for its .gz
        bool wholeBoxes;        // ring 0 may lie whole boxes away (unwrapped along its bonds)
    };
    const std::vector<Check> checks = {
        {{"steps.*", {}}, "", false},           {{"gz.*.gz", {}}, "gz", false},
        {{"traj.lammpstrj", {}}, "traj.lammpstrj", false}, {{"often.lammpstrj", {}}, "often.lammpstrj", false},
        {{"scaled.lammpstrj", {}}, "", false},  {{"zst.*.zst", {}}, "", false},
        {{"wrapped.lammpstrj", {}}, "", true},  {{"wrapped.lammpstrj", {"--topology", "ring.data"}}, "", true},
        {{"traj.lammpstrj", {"--rings", "mol"}}, "traj.lammpstrj", false}};
    const double box = 100, tolerance = 1e-3;  // six printed digits, single-precision storage
    // MDAnalysis moves the box to the origin: one shift for every file,
    // taken from the first check's first frame.
    double offset[3] = {0, 0, 0};
    bool offsetKnown = false;
    for (const Check& check : checks) {
        for (int f = 0; f < frames; ++f) {
            const long step = static_cast<long>(f) * every;
            std::snprintf(name, sizeof name, "gz.%08d.gz", f * every);
            const std::string file = check.reference.empty() ? "steps." + std::to_string(step)
                                     : check.reference == "gz" ? std::string(name) : check.reference;
            ASSERT_TRUE(mda.count(file) && mda[file].count(step)) << file << " step " << step;
            const std::vector<Point>& atoms = mda[file][step];
            ASSERT_EQ(atoms.size(), static_cast<size_t>(2 * beads));
            const Run r = catenscan(check.form.datain, f, 1, check.form.options);
            ASSERT_FALSE(r.snapshot.empty()) << nameOf(check.form) << " frame " << f << "\n" << r.result.out;
            const auto rings = snapshotRings(r.snapshot);
            ASSERT_EQ(rings[0].size(), static_cast<size_t>(beads));
            ASSERT_EQ(rings[1].size(), static_cast<size_t>(beads));
            for (int ring = 0; ring < 2; ++ring) {
                // One shift for the whole ring; for ring 1 (moved next to
                // ring 0), and after unwrapping along bonds, by whole boxes.
                double shift[3];
                for (int c = 0; c < 3; ++c) shift[c] = rings[ring][0][c] - atoms[static_cast<size_t>(ring * beads)][c];
                if (!offsetKnown) std::copy(shift, shift + 3, offset);
                offsetKnown = true;
                for (int c = 0; c < 3; ++c) {
                    const double boxes = (shift[c] - offset[c]) / box;
                    EXPECT_NEAR(boxes, std::round(boxes), tolerance) << nameOf(check.form) << " frame " << f;
                    if (ring == 0 && !check.wholeBoxes) {
                        EXPECT_NEAR(shift[c], offset[c], tolerance) << nameOf(check.form);
                    }
                }
                double worst = 0;
                for (int j = 0; j < beads; ++j)
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::fabs(rings[ring][static_cast<size_t>(j)][c] -
                                                          atoms[static_cast<size_t>(ring * beads + j)][c] - shift[c]));
                EXPECT_LT(worst, tolerance) << nameOf(check.form) << " frame " << f << " ring " << ring;
            }
        }
    }
}

}  // namespace
