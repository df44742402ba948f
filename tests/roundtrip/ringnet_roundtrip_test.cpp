// ringnet's systems as the analysis sees them: every kind's file turned
// into a dump frame as written and read by catenscan, whose linked pairs
// (with their signed numbers) must be the intended ones and those of the
// crossing count, pair by pair; and the same files read by LAMMPS without a
// warning, run for a short while, with every intended link still there in
// every frame (the bead-spring model keeps strands from passing through
// each other).
//
// The LAMMPS runs skip where lmp is not on PATH, and fail there instead when
// CI is "true".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "crossing_count.h"
#include "run_program.h"
#include "tools_on_path.h"
#include "trajectory.h"

namespace {

const std::string examples = EXAMPLES_DIR;

struct System {
    const char* name;
    std::vector<std::string> args;  // after the kind and the output name
    const char* kind;
};

const System systems[] = {
    {"Chain", {"--rings", "6", "--beads", "24"}, "chain"},
    {"Lattice2D", {"--cells", "3x3", "--beads", "24", "--missing", "0.25", "--seed", "4"}, "lattice"},
    {"Lattice3D", {"--cells", "2x3x2", "--beads", "30", "--missing", "0.1"}, "lattice"},
    {"Melt", {"--rings", "12", "--beads", "40", "--seed", "9"}, "melt"},
};

void PrintTo(const System& s, std::ostream* out) { *out << s.name; }

// What ringnet says it wrote: rings, beads per ring, linked pairs.
struct Written {
    int rings = 0, beads = 0;
    long long links = -1;
    double low[3], high[3];
};

Written generate(const std::string& dir, const System& s) {
    std::vector<std::string> args = {s.kind, "net.data"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    const RunResult r = runIn(dir, RINGNET_BIN, args);
    Written w;
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t at = r.out.find("written to net.data: ");
    if (at == std::string::npos) return w;
    // "... A atoms, L linked pairs, box ...; for catenscan N R, Nbeads B"
    const std::string text = r.out.substr(at);
    w.links = std::stoll(text.substr(text.find("atoms, ") + 7));
    w.rings = std::stoi(text.substr(text.find("catenscan N ") + 12));
    w.beads = std::stoi(text.substr(text.find("Nbeads ") + 7));
    std::ifstream data(dir + "/net.data");
    std::string row;
    int axis = 0;
    while (axis < 3 && std::getline(data, row))
        if (row.find(" xlo xhi") != std::string::npos || row.find(" ylo yhi") != std::string::npos ||
            row.find(" zlo zhi") != std::string::npos) {
            std::istringstream(row) >> w.low[axis] >> w.high[axis];
            ++axis;
        }
    EXPECT_EQ(axis, 3);
    return w;
}

// The data file's beads as one dump frame, each bead wrapped into the box
// with its image flags.
void writeFrame(const std::string& path, const Written& w, const std::vector<Point>& beads) {
    std::ofstream out(path);
    out.precision(17);
    out << "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n" << beads.size() << "\nITEM: BOX BOUNDS pp pp pp\n";
    for (int a = 0; a < 3; ++a) out << w.low[a] << " " << w.high[a] << "\n";
    out << "ITEM: ATOMS id type x y z ix iy iz\n";
    for (size_t i = 0; i < beads.size(); ++i) {
        out << i + 1 << " 1";
        long flag[3];
        for (int a = 0; a < 3; ++a) {
            const double L = w.high[a] - w.low[a];
            flag[a] = static_cast<long>(std::floor((beads[i][a] - w.low[a]) / L));
            out << " " << beads[i][a] - flag[a] * L;
        }
        out << " " << flag[0] << " " << flag[1] << " " << flag[2] << "\n";
    }
}

// Linked pairs "n m" -> signed Lk, by the crossing count of every pair (ring
// m at the image nearest ring n, as catenscan takes it).
std::map<std::string, int> crossingLinks(const DumpFrame& frame, int rings, int beads) {
    std::map<std::string, int> out;
    for (int n = 0; n < rings; ++n)
        for (int m = n + 1; m < rings; ++m) {
            const std::array<Ring, 2> pair = nearestImagePair(frame, beads, n, m);
            const CrossingCount c = countCrossings(pair[0], pair[1], genericDirection());
            EXPECT_EQ(c.ambiguous, 0) << n << " " << m;
            EXPECT_EQ(c.aOverB, c.bOverA) << n << " " << m;
            if (c.aOverB != 0) out[std::to_string(n) + " " + std::to_string(m)] = c.aOverB;
        }
    return out;
}

// The pairs file of frame `frame` as "n m" -> lk.
std::map<std::string, int> catenscanLinks(const std::string& pairsText, int frame) {
    std::map<std::string, int> out;
    std::istringstream in(pairsText);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int k = 0, n = 0, m = 0;
        long long step = 0;
        std::string lk;
        f >> k >> step >> n >> m >> lk;
        if (k == frame) out[std::to_string(n) + " " + std::to_string(m)] = std::stoi(lk);
    }
    return out;
}

class RingnetSystem : public ::testing::TestWithParam<System> {
protected:
    void TearDown() override { removeTree(dir); }
    std::string dir = makeScratchDir();
};

TEST_P(RingnetSystem, IntendedLinksThroughCatenscanAndTheCrossingCount) {
    const Written w = generate(dir, GetParam());
    ASSERT_GT(w.rings, 0);
    writeFrame(dir + "/f.0", w, readDataFileAtoms(dir + "/net.data"));
    const RunResult r = runIn(dir, CATENSCAN_BIN,
                              {"f.", "net", "1", std::to_string(w.rings), std::to_string(w.beads), "0", "100",
                               "--pairs", "pairs", "--matrix", "none"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linkedPairCounts(r.out), std::vector<int>{static_cast<int>(w.links)});
    const std::map<std::string, int> found = catenscanLinks(readFile(dir + "/pairs"), 0);
    EXPECT_EQ(static_cast<long long>(found.size()), w.links);
    EXPECT_EQ(found, crossingLinks(readDumpFrame(dir + "/f.0"), w.rings, w.beads));
}

TEST_P(RingnetSystem, LammpsReadsItAndAShortRunKeepsEveryLink) {
    const std::string lmp = findOnPath("lmp");
    if (lmp.empty()) {
        if (inCI()) FAIL() << "lmp (LAMMPS) is not on PATH and CI is true: the run must happen here";
        GTEST_SKIP() << "lmp (LAMMPS) is not on PATH (Debian package lammps, or tools/setup.sh --tests)";
    }
    setenv("OMP_NUM_THREADS", "1", 1);
    const Written w = generate(dir, GetParam());
    ASSERT_GT(w.rings, 0);
    const RunResult run = runIn(dir, lmp,
                                {"-in", examples + "/hopf/in.hopf", "-log", "log.lammps", "-screen", "none", "-var",
                                 "data", "net.data", "-var", "pushoff", "300", "-var", "steps", "2000"});
    const std::string log = readFile(dir + "/log.lammps");
    ASSERT_EQ(run.status, 0) << run.out << run.err << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    const std::string atoms = std::to_string(static_cast<long long>(w.rings) * w.beads);
    for (const char* item : {" atoms\n", " bonds\n", " angles\n"})
        EXPECT_NE(log.find("\n  " + atoms + item), std::string::npos) << "read " << atoms << item;
    EXPECT_EQ(problemLines(log), "");

    const RunResult r = runIn(dir, CATENSCAN_BIN,
                              {"dump.", "net", "3", std::to_string(w.rings), std::to_string(w.beads), "0", "1000",
                               "--pairs", "pairs", "--matrix", "none"});
    ASSERT_EQ(r.status, 0) << r.out;
    const int links = static_cast<int>(w.links);
    EXPECT_EQ(linkedPairCounts(r.out), (std::vector<int>{links, links, links}));
    const std::string pairs = readFile(dir + "/pairs");
    EXPECT_EQ(catenscanLinks(pairs, 2), crossingLinks(readDumpFrame(dir + "/dump.2000"), w.rings, w.beads))
        << "the last frame, pair by pair";
    EXPECT_EQ(catenscanLinks(pairs, 2), catenscanLinks(pairs, 0)) << "the same links, with the same signs";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RingnetSystem, ::testing::ValuesIn(systems),
                         [](const ::testing::TestParamInfo<System>& info) { return std::string(info.param.name); });

}  // namespace
