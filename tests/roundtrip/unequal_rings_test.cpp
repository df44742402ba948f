// Rings of different sizes, taken from the mol column (--rings mol) or from
// the bonds of a data file (--topology): every pair's answer agrees with the
// crossing count of the same two rings, ring m moved to the image nearest
// ring n, in every column layout, with the fast, literal and threaded scans.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "crossing_count.h"
#include "frames.h"
#include "run_program.h"
#include "trajectory.h"

namespace {

const double lo = -10, hi = 10, box = hi - lo;

// Seven rings of 8 to 45 beads: A-B and A-C linked,
// F-G linked across the face x = -10, D and E (across a corner) alone.
std::vector<Ring> unequalRings() {
    return {circleXY(30, 3, {0, 0, 0}),           // A
            circleXZ(17, 2, {3, 0, 0.2}),         // B
            reversed(circleXZ(45, 2.5, {-3, 0.3, 0})),  // C
            circleXY(12, 1, {6, 6, 6}),           // D
            circleXY(8, 1, {9.6, -9.6, -4}),      // E
            circleXY(20, 1.5, {-9.5, 5, 3}),      // F
            circleXZ(9, 1.5, {-8, 5, 3})};        // G
}

// Atom ids interleave the rings (bead j of ring r is id 7j + r + 1), so
// that ids rise along each ring but no ring's ids are consecutive.
long atomId(size_t r, size_t j) { return static_cast<long>(7 * j + r + 1); }

std::string number(double v) {
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", v);
    return s;
}

enum class Columns { molUnwrapped, wrapped, molImages };

std::string dumpFrame(const std::vector<Ring>& rings, Columns columns) {
    std::vector<std::string> records;
    // Solvent first, in molecule 8.
    for (int s = 0; s < 5; ++s) {
        const std::string at = number(-9 + 4 * s);
        records.push_back(std::to_string(1000 + s) + (columns == Columns::wrapped ? "" : " 8") + " 2 " + at + " " + at +
                          " " + at + (columns == Columns::molImages ? " 0 0 0" : ""));
    }
    for (size_t r = rings.size(); r-- > 0;)
        for (size_t j = 0; j < rings[r].size(); ++j) {
            std::string rec = std::to_string(atomId(r, j));
            if (columns != Columns::wrapped) rec += " " + std::to_string(r + 1);
            rec += " 1";
            long image[3];
            for (int c = 0; c < 3; ++c) {
                const double u = rings[r][j][c];
                image[c] = static_cast<long>(std::floor((u - lo) / box));
                rec += " " + number(columns == Columns::molUnwrapped ? u : u - image[c] * box);
            }
            if (columns == Columns::molImages)
                for (long i : image) rec += " " + std::to_string(i);
            records.push_back(rec);
        }
    const char* names[] = {"id mol type xu yu zu", "id type x y z", "id mol type x y z ix iy iz"};
    std::string s = "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n" + std::to_string(records.size()) +
                    "\nITEM: BOX BOUNDS pp pp pp\n-10 10\n-10 10\n-10 10\nITEM: ATOMS " +
                    names[static_cast<int>(columns)] + "\n";
    for (const std::string& r : records) s += r + "\n";
    return s;
}

// The data file of the rings: molecule r + 1, a bond along each ring, and
// a linear chain of molecule 9 that is no ring.
std::string dataFile(const std::vector<Ring>& rings) {
    size_t atoms = 3, bonds = 2;
    for (const Ring& r : rings) atoms += r.size(), bonds += r.size();
    std::string s = "rings of different sizes\n\n" + std::to_string(atoms) + " atoms\n" + std::to_string(bonds) +
                    " bonds\n\n-10 10 xlo xhi\n-10 10 ylo yhi\n-10 10 zlo zhi\n\nAtoms # bond\n\n";
    for (size_t r = 0; r < rings.size(); ++r)
        for (size_t j = 0; j < rings[r].size(); ++j)
            s += std::to_string(atomId(r, j)) + " " + std::to_string(r + 1) + " 1 0 0 0\n";
    s += "2000 9 1 0 0 0\n2001 9 1 0 0 0\n2002 9 1 0 0 0\n\nBonds\n\n";
    long id = 1;
    for (size_t r = 0; r < rings.size(); ++r)
        for (size_t j = 0; j < rings[r].size(); ++j)
            s += std::to_string(id++) + " 1 " + std::to_string(atomId(r, j)) + " " +
                 std::to_string(atomId(r, (j + 1) % rings[r].size())) + "\n";
    s += std::to_string(id) + " 1 2000 2001\n" + std::to_string(id + 1) + " 1 2001 2002\n";
    return s;
}

TEST(UnequalRings, EveryPairAgreesWithItsCrossingCount) {
    const std::vector<Ring> rings = unequalRings();
    const int n = static_cast<int>(rings.size());
    // The crossing count of every pair, ring m moved next to ring n.
    std::map<std::pair<int, int>, int> linking;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            Point ca{}, cb{};
            for (const Point& p : rings[a])
                for (int c = 0; c < 3; ++c) ca[c] += p[c] / rings[a].size();
            for (const Point& p : rings[b])
                for (int c = 0; c < 3; ++c) cb[c] += p[c] / rings[b].size();
            Ring moved = rings[b];
            for (int c = 0; c < 3; ++c) {
                const double shift = std::round((cb[c] - ca[c]) / box) * box;
                for (Point& p : moved) p[c] -= shift;
            }
            const CrossingCount cc = countCrossings(rings[a], moved, genericDirection());
            ASSERT_EQ(cc.ambiguous, 0);
            linking[{a, b}] = cc.signedSum / 2;
        }
    const int ab = linking[{0, 1}], ac = linking[{0, 2}], fg = linking[{5, 6}];
    EXPECT_EQ(std::abs(ab), 1);
    EXPECT_EQ(std::abs(ac), 1);
    EXPECT_EQ(std::abs(fg), 1) << "linked across the face";

    const std::string source = makeScratchDir();
    writeFile(source + "/mol.lammpstrj", dumpFrame(rings, Columns::molUnwrapped));
    writeFile(source + "/wrapped.lammpstrj", dumpFrame(rings, Columns::wrapped));
    writeFile(source + "/images.lammpstrj", dumpFrame(rings, Columns::molImages));
    writeFile(source + "/rings.data", dataFile(rings));
    const std::vector<std::vector<std::string>> runs = {
        {"mol.lammpstrj", "--rings", "mol"},        {"images.lammpstrj", "--rings", "mol"},
        {"wrapped.lammpstrj", "--topology", "rings.data"}, {"images.lammpstrj", "--topology", "rings.data"},
        {"mol.lammpstrj", "--rings", "mol", "--literal"},  {"wrapped.lammpstrj", "--topology", "rings.data", "--threads", "3"}};
    std::string firstMatrix, firstSnapshot;
    for (const auto& run : runs) {
        std::vector<std::string> args = {source + "/" + run[0], "u", "1", "7", "45", "0", "0"};
        for (size_t i = 1; i < run.size(); ++i) args.push_back(i == 2 && run[1] == "--topology" ? source + "/" + run[i] : run[i]);
        const std::string dir = makeRunDir();
        const RunResult r = runIn(dir, CATENSCAN_BIN, args);
        const std::string name = run[0] + " " + run[1];
        ASSERT_EQ(r.status, 0) << name << "\n" << r.out;
        const std::string matrix = readFile(dir + "/LinkingMatrix_u");
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                const std::vector<int> expected(1, linking[std::make_pair(a, b)] != 0 ? 1 : 0);
                EXPECT_EQ(matrixFlags(matrix, n, a, b), expected) << name << ": rings " << a << " and " << b;
            }
        // The snapshot of a pair holds each ring's own beads.
        const std::string snapshot = readFile(dir + "/TLink/LinkedConfigs_u-k0_0-1.xyz");
        EXPECT_EQ(snapshot.substr(0, 3), "47\n") << name;
        EXPECT_EQ(std::count(snapshot.begin(), snapshot.end(), '\n'), 49) << name;
        if (firstMatrix.empty()) firstMatrix = matrix, firstSnapshot = readFile(dir + "/TLink/LinkedConfigs_u-k0_5-6.xyz");
        EXPECT_EQ(matrix, firstMatrix) << name;
        removeTree(dir);
    }
    EXPECT_EQ(firstSnapshot.substr(0, 3), "29\n");
    removeTree(source);
}

}  // namespace
