// Frames as users really meet them: cut short, hand-edited, full of solvent,
// written with other columns. Each one either gives the result its content
// defines or is reported as malformed; the run always goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frames.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

// The linked squares; a frame that lost ring 1's image flags would give a
// different answer.
const std::vector<std::string>& squares = linkedSquares();

std::string squaresFrame(const std::string& count = "8", const std::vector<std::string>& records = squares,
                         const std::string& bounds = "0 13\n0 13\n0 13\n") {
    std::string s = "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n" + count + "\nITEM: BOX BOUNDS pp pp pp\n" + bounds +
                    "ITEM: ATOMS id type x y z ix iy iz\n";
    for (const auto& r : records) s += r + "\n";
    return s;
}

std::vector<std::string> withRecord(size_t index, const std::string& record) {
    std::vector<std::string> r = squares;
    r[index] = record;
    return r;
}

const std::string fullText = squaresFrame();
const std::string header = "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n8\nITEM: BOX BOUNDS pp pp pp\n";

struct Hostile {
    const char* name;
    std::string text;
    std::string outcome;  // "malformed: REASON", or the frame's count of linked pairs
    std::string err = "";  // standard error
};

std::vector<Hostile> hostileFrames() {
    std::vector<std::string> solventAfter = squares;
    solventAfter.push_back("4294967297 3 0.5 0.5 0.5 0 0 0");  // id beyond 32 bits, ring index fits
    // The same squares, unwrapped by hand: no image flags needed.
    const std::vector<std::string> plain = {
        "1 1 12 10 10 0 0 0", "2 1 10 12 10 0 0 0", "3 1 8 10 10 0 0 0", "4 1 10 8 10 0 0 0",
        "5 2 14 10 10 0 0 0", "6 2 12 10 12 0 0 0", "7 2 10 10 10 0 0 0", "8 2 12 10 8 0 0 0"};
    return {
        {"CutMidRecord", fullText.substr(0, fullText.find("5 2 1 10 10") + 9), "malformed: record 5 of 8, field z: the file ends"},
        {"CutBeforeLastField", fullText.substr(0, fullText.size() - 2), "malformed: record 8 of 8, field iz: the file ends"},
        {"CutMidNumber", fullText.substr(0, fullText.find("8 2 12 10 8") + 5), "malformed: record 8 of 8, field y: the file ends"},
        // A number that runs into the end of the file is whole, as a formatted
        // read takes it: "10" cut to "1" is an image flag of 1.
        // The last bead's iz cut from 10 to 1: ring 1 stretched across the
        // box, where its own images and ring 0's may thread it.
        {"CutInLastNumber", squaresFrame("8", withRecord(7, "8 2 12 10 8 1 0 10")).substr(0, fullText.size() - 1), "1",
         "catenscan: 2 pairs in 1 frame may link through a periodic image other than the nearest, which alone was "
         "tested; --images all tests them\n"},
        {"CountFarAboveRecords", squaresFrame("1000000"), "malformed: record 9 of 1000000, field id: the file ends"},
        {"CountNegative", squaresFrame("-8"), "malformed: atom count -8 is negative"},
        {"CountRunsIntoFraction", squaresFrame("8.0"), "malformed: atom count: \"8.0\" is not an integer"},
        {"CountRunsIntoExponent", squaresFrame("0.8e1"), "malformed: atom count: \"0.8e1\" is not an integer"},
        {"CountHexPrefix", squaresFrame("0x8"), "malformed: atom count: \"0x8\" is not an integer"},
        {"CountWithTextGlued", squaresFrame("8atoms"), "1"},
        {"CountHuge", squaresFrame("9223372036854775807"), "malformed: record 9 of 9223372036854775807, field id: the file ends"},
        {"CountBeyond64Bits", squaresFrame("18446744073709551616"),
         "malformed: atom count: \"18446744073709551616\" is out of range"},
        {"IdZero", squaresFrame("8", withRecord(2, "0 1 8 10 10 0 0 0")), "malformed: record 3 of 8: atom id 0 is below 1"},
        {"IdNegative", squaresFrame("8", withRecord(2, "-3 1 8 10 10 0 0 0")), "malformed: record 3 of 8: atom id -3 is below 1"},
        {"IdBeyond32BitsIsSolvent", squaresFrame("9", solventAfter), "1"},
        {"IdRingIndexBeyond32Bits", squaresFrame("8", withRecord(0, "8589934593 1 12 10 10 0 0 0")),
         "malformed: record 1 of 8: atom id 8589934593 gives a ring index beyond the 32-bit range"},
        {"IdBeyond64Bits", squaresFrame("8", withRecord(0, "9223372036854775808 1 12 10 10 0 0 0")),
         "malformed: record 1 of 8, field id: \"9223372036854775808\" is out of range"},
        {"IdFloat", squaresFrame("8", withRecord(0, "1.0 1 12 10 10 0 0 0")),
         "malformed: record 1 of 8, field id: \"1.0\" is not an integer"},
        {"TypeFloat", squaresFrame("8", withRecord(0, "1 1.5 12 10 10 0 0 0")),
         "malformed: record 1 of 8, field type: \"1.5\" is not an integer"},
        {"TextInCoordinate", squaresFrame("8", withRecord(3, "4 1 10 eight 10 0 0 0")),
         "malformed: record 4 of 8, field y: \"eight\" is not a number"},
        {"CoordinateOverflow", squaresFrame("8", withRecord(3, "4 1 1e400 8 10 0 0 0")),
         "malformed: record 4 of 8, field x: \"1e400\" is out of range"},
        {"CoordinateNegativeOverflow", squaresFrame("8", withRecord(3, "4 1 10 8 -1e400 0 0 0")),
         "malformed: record 4 of 8, field z: \"-1e400\" is out of range"},
        {"CoordinateNaN", squaresFrame("8", withRecord(3, "4 1 nan 8 10 0 0 0")),
         "malformed: record 4 of 8, field x: \"nan\" is not a number"},
        {"CoordinateInf", squaresFrame("8", withRecord(3, "4 1 10 inf 10 0 0 0")),
         "malformed: record 4 of 8, field y: \"inf\" is not a number"},
        {"ImageFlagOverflow", squaresFrame("8", withRecord(4, "5 2 1 10 10 1e400 0 0")),
         "malformed: record 5 of 8, field ix: \"1e400\" is out of range"},
        {"ImageFlagNaN", squaresFrame("8", withRecord(4, "5 2 1 10 10 2 NaN 0")),
         "malformed: record 5 of 8, field iy: \"NaN\" is not a number"},
        {"ImageFlagInfinite", squaresFrame("8", withRecord(4, "5 2 1 10 10 2 0 -inf")),
         "malformed: record 5 of 8, field iz: \"-inf\" is not a number"},
        {"UnwrappedOverflow", squaresFrame("8", withRecord(4, "5 2 1e308 10 10 1e307 0 0")),
         "malformed: record 5 of 8: the unwrapped x is not finite"},
        {"TimestepItemMissing", fullText.substr(fullText.find('\n') + 1), "malformed: timestep: \"ITEM:\" is not an integer"},
        {"ExtraLineOnTop", "# written by hand\n" + fullText, "malformed: timestep: \"ITEM:\" is not an integer"},
        {"ExtraLineAfterCount", header.substr(0, header.rfind("ITEM:")) + "extra\n" + fullText.substr(header.rfind("ITEM:")),
         "malformed: x bounds: \"ITEM:\" is not a number"},
        {"BoxItemMissing", header.substr(0, header.rfind("ITEM:")) + fullText.substr(header.size()),
         "malformed: z bounds: \"ITEM:\" is not a number"},
        {"ExtraItemBeforeAtoms", header + "0 13\n0 13\n0 13\nITEM: extra\n" + fullText.substr(fullText.find("ITEM: ATOMS")),
         "malformed: record 1 of 8, field id: \"ITEM:\" is not an integer"},
        // Six columns named: read by name, two records of the eight.
        {"OtherColumns", header + "0 13\n0 13\n0 13\nITEM: ATOMS id mol type x y z\n1 1 1 12 10 10\n2 1 1 10 12 10\n",
         "malformed: record 3 of 8, field id: the file ends"},
        // Six columns that are not attribute names: read as eight, the
        // second record runs out of numbers.
        {"OtherColumnsUnnamed", header + "0 13\n0 13\n0 13\nITEM: ATOMS a b c d e f\n1 1 1 12 10 10\n2 1 1 10 12 10\n",
         "malformed: record 2 of 8, field z: the file ends"},
        {"TriclinicBounds", squaresFrame("8", squares, "0 13 0.5\n0 13 0\n0 13 0\n"), "1"},
        {"ZeroLengthBox", squaresFrame("8", plain, "5 5\n5 5\n5 5\n"), "1"},
        {"ReversedBox", squaresFrame("8", plain, "13 0\n13 0\n13 0\n"), "1"},
        {"Empty", "", "malformed: timestep: the file ends"},
        {"BinaryGarbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\xff\xfe\0\x01 2", 17),
         "malformed: timestep: \"????\" is not an integer"},
    };
}

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileInput : public ::testing::TestWithParam<Hostile> {};

// Frame 100 is the hostile one, between two good frames of the same rings.
TEST_P(HostileInput, GivesItsResultOrIsReportedAndTheRunGoesOn) {
    const Hostile& h = GetParam();
    const std::string dir = makeScratchDir();
    writeFile(dir + "/f0", fullText);
    writeFile(dir + "/f100", h.text);
    writeFile(dir + "/f200", fullText);
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "h", "3", "2", "4", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, noSnapshotDirectory(1) + h.err);
    const std::string good0 = "f0\nRing 0 .. \nRing 1 .. \ntime t= 0 -> Nlinking = 1\n";
    const std::string good2 = "f200\nRing 0 .. \nRing 1 .. \ntime t= 2 -> Nlinking = 1\n";
    const size_t start = r.out.find("f0\n");
    ASSERT_NE(start, std::string::npos) << r.out;
    const std::string frames = r.out.substr(start);
    const bool malformed = h.outcome.rfind("malformed: ", 0) == 0;
    const std::string middle = malformed ? "f100\nfile f100 is " + h.outcome + "\n"
                                         : "f100\nRing 0 .. \nRing 1 .. \ntime t= 1 -> Nlinking = " + h.outcome + "\n";
    EXPECT_EQ(frames, good0 + middle + good2);
    // A frame that was not read in full leaves no line in the matrix file.
    const std::string middleLines = malformed ? "" : "1 0 0 0\n1 0 1 " + h.outcome + "\n1 1 0 0\n1 1 1 0\n";
    EXPECT_EQ(readFile(dir + "/LinkingMatrix_h"), "#time n m lk\n0 0 0 0\n0 0 1 1\n0 1 0 0\n0 1 1 0\n" + middleLines +
                                                      "2 0 0 0\n2 0 1 1\n2 1 0 0\n2 1 1 0\n");
    removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Frames, HostileInput, ::testing::ValuesIn(hostileFrames()),
                         [](const ::testing::TestParamInfo<Hostile>& i) { return std::string(i.param.name); });

TEST(HostileFiles, DirectoryInPlaceOfFrame) {
    const std::string dir = makeScratchDir();
    writeFile(dir + "/f0", fullText);
    ASSERT_EQ(mkdir((dir + "/f100").c_str(), 0755), 0);
    writeFile(dir + "/f200", fullText);
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "h", "3", "2", "4", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("f100\nfile f100 is malformed: timestep: read error\nf200\n"), std::string::npos) << r.out;
    removeTree(dir);
}

TEST(HostileFiles, MillionsOfSolventAtomsAfterTheRings) {
    const std::string dir = makeScratchDir();
    std::string text = squaresFrame("2000008");
    text.reserve(text.size() + 2000000 * 32);
    for (long id = 9; id <= 2000008; ++id) text += std::to_string(id) + " 3 6.5 6.5 6.5 0 0 0\n";
    writeFile(dir + "/f0", text);
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "s", "1", "2", "4", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("time t= 0 -> Nlinking = 1\n"), std::string::npos) << r.out;
    removeTree(dir);
}

}  // namespace

namespace {

// Files that a formatted read takes as their clean twin give the twin's
// output byte for byte: console, matrix file and snapshot.
TEST(FormattedReads, EachFileGivesTheOutputOfItsCleanTwin) {
    auto with = [](const std::string& from, const std::string& to) { return replacedOnce(fullText, from, to); };
    struct Case {
        const char* name;
        std::string text, twin;
    };
    const std::vector<Case> cases = {
        {"NoFinalLineFeed", fullText.substr(0, fullText.size() - 1), fullText},
        {"StepWithText", with("TIMESTEP\n0\n", "TIMESTEP\n0steps\n"), fullText},
        {"StepFraction", with("TIMESTEP\n0\n", "TIMESTEP\n1500.0\n"), with("TIMESTEP\n0\n", "TIMESTEP\n1500\n")},
        {"CountWithText", with("ATOMS\n8\n", "ATOMS\n8atoms\n"), fullText},
        {"BoundsWithText", with("pp pp pp\n0 13\n", "pp pp pp\n0 13xlo xhi\n"), fullText},
        {"BoundsJoined", with("pp pp pp\n0 13\n", "pp pp pp\n0+13\n"), fullText},
    };
    for (const Case& c : cases) {
        std::string outputs[2], matrices[2], snapshots[2];
        for (int t = 0; t < 2; ++t) {
            const std::string dir = makeRunDir();
            writeFile(dir + "/f0", t == 0 ? c.text : c.twin);
            const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "g", "1", "2", "4", "0", "100"});
            EXPECT_EQ(r.status, 0) << c.name;
            EXPECT_EQ(r.err, "");
            outputs[t] = r.out;
            matrices[t] = readFile(dir + "/LinkingMatrix_g");
            snapshots[t] = readFile(dir + "/TLink/LinkedConfigs_g-k0_0-1.xyz");
            removeTree(dir);
        }
        EXPECT_NE(outputs[1].find("Nlinking = 1\n"), std::string::npos) << c.name;
        EXPECT_EQ(outputs[0], outputs[1]) << c.name;
        EXPECT_EQ(matrices[0], matrices[1]) << c.name;
        EXPECT_EQ(snapshots[0], snapshots[1]) << c.name;
    }
}

// A frame refused part-way leaves no coordinates behind: bead 0 of ring 1,
// missing from a later frame, comes from the last frame read in full
// (linked), not from the refused frame, which had moved it into ring 0's
// disc (unlinked) before it broke off.
TEST(HostileFiles, RefusedFrameLeavesNoTrace) {
    const std::string dir = makeScratchDir();
    writeFile(dir + "/f0", fullText);
    std::vector<std::string> moved = squares;
    moved[4] = "5 2 10.5 10 10 1 0 0";
    moved[7] = "8 2 12 10 8 1 0";  // cut before its last field
    writeFile(dir + "/f100", squaresFrame("8", moved));
    std::vector<std::string> without = squares;
    without.erase(without.begin() + 4);
    writeFile(dir + "/f200", squaresFrame("7", without));
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "h", "3", "2", "4", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("file f100 is malformed: record 8 of 8, field iz: the file ends\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("time t= 2 -> Nlinking = 1\n"), std::string::npos) << r.out;
    // With the moved bead taken over, the pair is not linked.
    moved[7] = squares[7];
    writeFile(dir + "/f100", squaresFrame("8", moved));
    const RunResult whole = runIn(dir, CATENSCAN_BIN, {"f", "h", "3", "2", "4", "0", "100"});
    EXPECT_NE(whole.out.find("time t= 2 -> Nlinking = 0\n"), std::string::npos) << whole.out;
    removeTree(dir);
}

// A file that never ends is refused within a bounded read.
TEST(HostileFiles, EndlessFile) {
    const std::string dir = makeScratchDir();
    ASSERT_EQ(symlink("/dev/zero", (dir + "/f0").c_str()), 0);
    RunLimits limits;
    limits.timeoutSeconds = 60;
    limits.addressSpace = 1L << 30;
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "z", "1", "2", "4", "0", "100"}, limits);
    // Its one frame malformed, the run analysed nothing.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "catenscan: no frame was analysed: the one frame found was malformed (the reasons are on "
                     "standard output)\n");
    EXPECT_NE(r.out.find("file f0 is malformed: timestep: a line of more than 1048576 bytes\n"), std::string::npos)
        << r.out;
    removeTree(dir);
}

}  // namespace
