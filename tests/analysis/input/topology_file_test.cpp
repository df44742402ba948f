// Rings from the bonds of LAMMPS data files: ringpair's own files and files
// as write_data leaves them, molecules that are not cycles passed over, the
// orientation fixed by the lowest id, and the files that are refused.
#include <gtest/gtest.h>

#include "compressed.h"
#include "run_program.h"
#include "input/topology_file.h"

namespace {

using Rings = std::vector<std::vector<int64_t>>;

class Topology : public ::testing::Test {
protected:
    void SetUp() override { dir = makeScratchDir(); }
    void TearDown() override { removeTree(dir); }

    bool read(const std::string& text, int64_t wanted, int64_t largest, Rings& rings, std::string& reason) {
        writeFile(dir + "/t.data", text);
        return readTopologyRings(dir + "/t.data", wanted, largest, rings, reason);
    }
    std::string dir;
};

// A data file as write_data writes it, of the given atoms (id mol) and
// bonds (atom pairs).
std::string dataFile(const std::vector<std::pair<int, int>>& atoms, const std::vector<std::pair<int, int>>& bonds,
                     const std::string& style = "angle") {
    std::string s = "LAMMPS data file via write_data, version 29 Sep 2021, timestep = 0\n\n" +
                    std::to_string(atoms.size()) + " atoms\n2 atom types\n" + std::to_string(bonds.size()) +
                    " bonds\n1 bond types\n\n-50 50 xlo xhi\n-50 50 ylo yhi\n-50 50 zlo zhi\n\nMasses\n\n1 1\n2 1\n\n"
                    "Pair Coeffs # lj/cut\n\n1 1 1\n2 1 1\n\nAtoms # " + style + "\n\n";
    for (const auto& a : atoms)
        s += std::to_string(a.first) + " " + std::to_string(a.second) + " 1 0.5 0.25 0 0 0 0\n";
    s += "\nVelocities\n\n";
    for (const auto& a : atoms) s += std::to_string(a.first) + " 0 0 0\n";
    s += "\nBonds\n\n";
    int id = 1;
    for (const auto& b : bonds) s += std::to_string(id++) + " 1 " + std::to_string(b.first) + " " + std::to_string(b.second) + "\n";
    return s;
}

TEST_F(Topology, RingpairFilesGiveTheRingsOfTheIdRule) {
    Rings rings;
    std::string reason;
    ASSERT_TRUE(readTopologyRings(fixturePath("generator/ringpair_4.data"), 2, 4, rings, reason)) << reason;
    EXPECT_EQ(rings, (Rings{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    // Compressed, and only the first ring asked for.
    writeFile(dir + "/r.gz", gzipText(fixture("generator/ringpair_3.data")));
    ASSERT_TRUE(readTopologyRings(dir + "/r.gz", 1, 3, rings, reason)) << reason;
    EXPECT_EQ(rings, (Rings{{1, 2, 3}}));
}

TEST_F(Topology, CyclesOfMoleculesNumberedAndOrientedByTheirLowestIds) {
    // Molecule 5: a ring of ids 10 12 11 13 (bonded 10-12-11-13-10); molecule
    // 2: ring 3 4 6 in id order, of its bonds listed backwards; molecule 1: a
    // linear chain; molecule 7: a branched one; molecule 8: a lone atom;
    // molecule 9: a ring bonded to molecule 8; molecule 0: a ring of atoms in
    // no molecule; molecule 4: two rings under one molecule id.
    const std::vector<std::pair<int, int>> atoms = {
        {10, 5}, {11, 5}, {12, 5}, {13, 5}, {3, 2}, {4, 2}, {6, 2}, {1, 1}, {2, 1}, {5, 1},
        {20, 7}, {21, 7}, {22, 7}, {23, 7}, {30, 8}, {31, 9}, {32, 9}, {33, 9}, {40, 0}, {41, 0}, {42, 0},
        {50, 4}, {51, 4}, {52, 4}, {53, 4}, {54, 4}, {55, 4}};
    const std::vector<std::pair<int, int>> bonds = {
        {10, 12}, {12, 11}, {11, 13}, {13, 10}, {6, 3}, {4, 6}, {3, 4}, {1, 2}, {2, 5},
        {20, 21}, {21, 22}, {22, 20}, {20, 23}, {31, 32}, {32, 33}, {33, 31}, {31, 30},
        {40, 41}, {41, 42}, {42, 40}, {50, 51}, {51, 52}, {52, 50}, {53, 54}, {54, 55}, {55, 53}};
    Rings rings;
    std::string reason;
    ASSERT_TRUE(read(dataFile(atoms, bonds), 2, 4, rings, reason)) << reason;
    EXPECT_EQ(rings, (Rings{{3, 4, 6}, {10, 12, 11, 13}}));
    EXPECT_FALSE(read(dataFile(atoms, bonds), 3, 4, rings, reason));
    EXPECT_EQ(reason, dir + "/t.data: holds 2 rings (molecules whose bonds form one closed cycle), fewer than N = 3");
    EXPECT_FALSE(read(dataFile(atoms, bonds), 2, 3, rings, reason));
    EXPECT_EQ(reason, dir + "/t.data: ring 1 (atoms 10 ...) has 4 beads, more than Nbeads = 3");
    // The styles with a molecule id second.
    for (const char* style : {"bond", "molecular", "full"}) EXPECT_TRUE(read(dataFile(atoms, bonds, style), 2, 4, rings, reason));
}

TEST_F(Topology, FilesThatCannotBeUsedAreRefusedWithTheirReason) {
    const std::string good = dataFile({{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {2, 3}, {3, 1}});
    const std::string path = dir + "/t.data";
    auto with = [&](const std::string& from, const std::string& to) { return replacedOnce(good, from, to); };
    struct Case {
        const char* name;
        std::string text, reason;
    };
    const std::vector<Case> cases = {
        {"NotACycle", dataFile({{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {2, 3}}),
         path + ": holds 0 rings (molecules whose bonds form one closed cycle), fewer than N = 1"},
        {"AtomicStyle", with("# angle", "# atomic"),
         path + ", line 22: the Atoms section of style atomic has no molecule ids (styles angle, bond, molecular and full have them)"},
        {"NoAtoms", with("Atoms # angle", "Others"), path + ": no Atoms section"},
        {"AtomCount", with("3 atoms", "4 atoms"), path + ": the Atoms section holds 3 atoms, the header 4"},
        {"BondCount", with("3 bonds", "2 bonds"), path + ": the Bonds section holds 3 bonds, the header 2"},
        {"TextForId", with("\n2 1 1 0.5", "\nb 1 1 0.5"), path + ", line 25: an Atoms line without an atom id and a molecule id"},
        {"ShortBond", with("\n2 1 2 3\n", "\n2 1 2\n"), path + ", line 37: a Bonds line without a bond id, a type and two atom ids"},
        {"UnknownAtom", with("\n3 1 3 1\n", "\n3 1 3 9\n"), path + ": a bond names atom 9, which is not in the Atoms section"},
        {"IdTwice", with("\n3 1 1 0.5", "\n2 1 1 0.5"), path + ": atom id 2 twice"},
        {"LongLine", good + std::string(size_t(1) << 21, 'x'), path + ", line 39: a line of more than 1 MiB"},
        {"CutGzip", gzipText(good).substr(0, 60), path + ": the gzip data is cut short"},
    };
    for (const Case& c : cases) {
        Rings rings;
        std::string reason;
        EXPECT_FALSE(read(c.text, 1, 10, rings, reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    Rings rings;
    std::string reason;
    EXPECT_TRUE(read(good, 1, 10, rings, reason)) << reason;
    EXPECT_FALSE(readTopologyRings(dir + "/none", 1, 10, rings, reason));
    EXPECT_EQ(reason, "cannot read " + dir + "/none: No such file or directory");
    EXPECT_FALSE(readTopologyRings(dir, 1, 10, rings, reason));
    EXPECT_EQ(reason, dir + " is not a regular file");
}

}  // namespace
