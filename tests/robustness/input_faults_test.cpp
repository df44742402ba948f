// Trajectories as runs really leave them: frames cut short with the next
// frame written right after, restarts that write a frame again, rings the
// dump does not hold, records given twice, molecules larger than a ring may
// be, compressed data padded with zeros, headers that name a column twice.
// Each case is rebuilt small here and run through catenscan; what is checked
// is which frames were analysed (by their steps and results), the status,
// the first message and the files left.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "compressed.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

// Two square rings in the box 0..20, no image flags: ring 0 in the xy
// plane about (10, 10, 10), ring 1 in the xz plane about (12, y, 10). With
// y = 10 ring 1 passes once through ring 0's square at its centre (linked),
// with y = 16 it is far from it (not linked).
std::vector<std::string> squareRecords(bool linked) {
    const std::string y = linked ? "10" : "16";
    return {"1 1 12 10 10 0 0 0",          "2 1 10 12 10 0 0 0",          "3 1 8 10 10 0 0 0",
            "4 1 10 8 10 0 0 0",           "5 2 14 " + y + " 10 0 0 0",   "6 2 12 " + y + " 12 0 0 0",
            "7 2 10 " + y + " 10 0 0 0",   "8 2 12 " + y + " 8 0 0 0"};
}

const std::string atomsLine = "ITEM: ATOMS id type x y z ix iy iz\n";

std::string header(long step, long count, const std::string& atoms = atomsLine) {
    return "ITEM: TIMESTEP\n" + std::to_string(step) + "\nITEM: NUMBER OF ATOMS\n" + std::to_string(count) +
           "\nITEM: BOX BOUNDS pp pp pp\n0 20\n0 20\n0 20\n" + atoms;
}

std::string frameOf(long step, const std::vector<std::string>& records, long count = -1) {
    std::string s = header(step, count < 0 ? static_cast<long>(records.size()) : count);
    for (const std::string& r : records) s += r + "\n";
    return s;
}

std::string frame(long step, bool linked = true) { return frameOf(step, squareRecords(linked)); }

// The frame at step with only its first kept records (its count still 8).
std::string cutFrame(long step, size_t kept) {
    std::vector<std::string> r = squareRecords(true);
    r.resize(kept);
    return frameOf(step, r, 8);
}

// The first bytes of a whole frame, up to and including the text `upTo`.
std::string frameUpTo(long step, const std::string& upTo) {
    const std::string f = frame(step);
    return f.substr(0, f.find(upTo) + upTo.size());
}

// The console's account of the frames analysed: for each per-frame line,
// k, the step of the frame (from the line naming it: "FILE step S"; in the
// stem mode the file's name) and the number of linked pairs.
std::string analysed(const std::string& out) {
    std::istringstream in(out);
    std::string line, named, all;
    while (std::getline(in, line)) {
        const size_t step = line.rfind(" step ");
        if (step != std::string::npos && line.find(" is ") == std::string::npos) named = line.substr(step + 6);
        else if (line.rfind("f0", 0) == 0 || line.rfind("f1", 0) == 0) named = line;
        if (line.rfind("time t= ", 0) == 0) {
            const size_t arrow = line.find(" -> Nlinking = ");
            all += (all.empty() ? "" : " ") + line.substr(8, arrow - 8) + "@" + named + ":" + line.substr(arrow + 15);
        }
    }
    return all;
}

// The first console line after the start-up lines that neither names a frame
// nor gives a result.
std::string firstMessage(const std::string& out) {
    std::istringstream in(out);
    std::string line;
    int skip = 6;
    while (std::getline(in, line)) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const bool names = (line.find(" step ") != std::string::npos && line.find(" is ") == std::string::npos) ||
                           line == "f0" || line == "f1000";
        if (names || line.rfind("Ring ", 0) == 0 || line.rfind("time t= ", 0) == 0) continue;
        return line;
    }
    return "";
}

// The frame numbers that the matrix file holds lines of, each once.
std::string matrixFrames(const std::string& matrix) {
    std::istringstream in(matrix);
    std::string line, frames, last;
    std::getline(in, line);  // #time n m lk
    while (std::getline(in, line)) {
        const std::string f = line.substr(0, line.find(' '));
        if (f != last) frames += (frames.empty() ? "" : " ") + f;
        last = f;
    }
    return frames;
}

std::string filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

// A data file of two four-atom rings, molecules 1 (atoms 1 to 4) and 2
// (atoms 21 to 24), each closed by its bonds.
std::string topologyWithAtoms21To24() {
    std::string s = "rings\n\n8 atoms\n8 bonds\n1 atom types\n1 bond types\n\n0 20 xlo xhi\n0 20 ylo yhi\n"
                    "0 20 zlo zhi\n\nMasses\n\n1 1\n\nAtoms # molecular\n\n";
    const int ids[8] = {1, 2, 3, 4, 21, 22, 23, 24};
    for (int i = 0; i < 8; ++i) s += std::to_string(ids[i]) + " " + (i < 4 ? "1" : "2") + " 1 10 10 10\n";
    s += "\nBonds\n\n";
    for (int i = 0; i < 8; ++i) {
        const int ring = i / 4, next = ring * 4 + (i + 1) % 4;
        s += std::to_string(i + 1) + " 1 " + std::to_string(ids[i]) + " " + std::to_string(ids[next]) + "\n";
    }
    return s;
}

// Records by name with a mol column (id mol type xu yu zu): molecule 1 the
// four atoms of ring 0, molecule 2 those of ring 1, each written copies
// times.
std::string moleculeFrame(long copiesOfFirst, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> r;
    const std::vector<std::string> squares = squareRecords(true);
    for (size_t i = 0; i < squares.size(); ++i) {
        std::istringstream w(squares[i]);
        std::string id, type, x, y, z;
        w >> id >> type >> x >> y >> z;
        r.push_back(id + " " + type + " 1 " + x + " " + y + " " + z);
    }
    std::string body;
    for (long c = 1; c < copiesOfFirst; ++c) body += r[0] + "\n";
    for (const std::string& e : extra) r.push_back(e);
    for (const std::string& l : r) body += l + "\n";
    const long count = static_cast<long>(r.size()) + copiesOfFirst - 1;
    return header(0, count, "ITEM: ATOMS id mol type xu yu zu\n") + body;
}

struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string frames;   // analysed(): "k@step:Nlinking ..."
    std::string message;  // firstMessage()
    std::string err;      // standard error
    std::string matrix;   // frame numbers in the matrix file
    int status = 0;
};

std::vector<Case> cases() {
    // A centre pulled away by repeated records may put a ring at the wrong
    // image, which the scan then says.
    const std::string wrongImage =
        "catenscan: 1 pair in 1 frame may link through a periodic image other than the nearest, which alone was "
        "tested; --images all tests them\n";
    // A run whose one frame is malformed has analysed nothing.
    const std::string noFrameAnalysed =
        "catenscan: no frame was analysed: the one frame found was malformed (the reasons are on standard output)\n";
    const std::string zeros(4096, '\0');
    // Atom 6's record a thousand times.
    std::vector<std::string> sixRepeated = squareRecords(true);
    sixRepeated.insert(sixRepeated.end(), 999, sixRepeated[5]);
    std::string typeTwice = frame(0);
    typeTwice.replace(typeTwice.find(atomsLine), atomsLine.size(), "ITEM: ATOMS id type type x y z ix iy iz\n");
    const std::vector<std::string> traj = {"traj", "t", "3", "2", "4", "0", "1000"};
    const std::vector<std::string> traj0 = {"traj", "t", "3", "2", "4", "0", "0"};
    const std::vector<std::string> stem = {"f", "t", "2", "2", "4", "0", "1000"};
    return {
        // A frame cut short, the next written right after it: the next one
        // is read from its own first line, and with DeltaT 0 nothing is
        // dropped or renumbered.
        {"CutInRecords", {{"traj", cutFrame(0, 5) + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0", "file traj is malformed: record 6 of 8, field id: \"ITEM:\" is not an integer", "", "1 2"},
        {"CutInRecordsDeltaT0", {{"traj", cutFrame(0, 5) + frame(1000) + frame(2000, false)}}, traj0,
         "1@1000:1 2@2000:0", "file traj is malformed: record 6 of 8, field id: \"ITEM:\" is not an integer", "", "1 2"},
        {"CutMidRecord", {{"traj", frameUpTo(0, "5 2 14 10") + "\n" + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0", "file traj is malformed: record 5 of 8, field z: \"ITEM:\" is not a number", "", "1 2"},
        {"CutMidLineNextGlued", {{"traj", frameUpTo(0, "5 2 14 10") + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0", "file traj is malformed: record 5 of 8, field y: \"10ITEM:\" is not a number", "",
         "1 2"},
        {"CutAfterFieldsNextGlued", {{"traj", frameUpTo(0, "5 2 ") + frame(1000) + frame(2000, false)}}, traj0,
         "1@1000:1 2@2000:0", "file traj is malformed: record 5 of 8, field x: \"ITEM:\" is not a number", "", "1 2"},
        {"CutInItemLineNextGlued", {{"traj", frameUpTo(0, "ITEM: BOX BO") + frame(1000) + frame(2000, false)}}, traj0,
         "1@1000:1 2@2000:0",
         "file traj is malformed: box bounds: the frame is cut short (ITEM: TIMESTEP of the next frame comes first)",
         "", "1 2"},
        {"CutAfterTimestep", {{"traj", frameUpTo(0, "TIMESTEP\n0\n") + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0",
         "file traj is malformed: atom count: the frame is cut short (ITEM: TIMESTEP of the next frame comes first)",
         "", "1 2"},
        {"CutInHeader", {{"traj", frameUpTo(0, "ATOMS\n8\n") + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0",
         "file traj is malformed: box bounds: the frame is cut short (ITEM: TIMESTEP of the next frame comes first)",
         "", "1 2"},
        {"CutInBounds", {{"traj", frameUpTo(0, "pp pp pp\n0 20\n") + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0", "file traj is malformed: y bounds: \"ITEM:\" is not a number", "", "1 2"},
        {"CutAfterAtomsLine", {{"traj", cutFrame(0, 0) + frame(1000) + frame(2000, false)}}, traj,
         "1@1000:1 2@2000:0", "file traj is malformed: record 1 of 8, field id: \"ITEM:\" is not an integer", "",
         "1 2"},
        // A frame passed over (every 500 steps read with DeltaT 1000) that is
        // cut short: skipped line by line, it does not take the next with it.
        {"PassedOverFrameCut", {{"traj", frame(0) + cutFrame(500, 3) + frame(1000, false) + frame(1500) + frame(2000)}},
         traj, "0@0:1 1@1000:0 2@2000:1", "", "", "0 1 2"},
        {"PassedOverFrameCutNextGlued",
         {{"traj", frame(0) + frameUpTo(500, "5 2 ") + frame(1000, false) + frame(1500) + frame(2000)}}, traj,
         "0@0:1 1@1000:0 2@2000:1", "", "", "0 1 2"},
        {"PassedOverHeaderCut",
         {{"traj", frame(0) + frameUpTo(500, "ATOMS\n8\n") + frame(1000, false) + frame(1500) + frame(2000)}}, traj,
         "0@0:1 1@1000:0 2@2000:1", "", "", "0 1 2"},
        // A run killed while writing step 2000, restarted from step 1000:
        // the whole second copy of step 2000 is taken.
        {"RestartInOneFile",
         {{"traj", frame(0) + frame(1000) + cutFrame(2000, 6) + frame(1000) + frame(2000, false) + frame(3000)}},
         {"traj", "t", "4", "2", "4", "0", "1000"}, "0@0:1 1@1000:1 2@2000:0 3@3000:1",
         "file traj is malformed: record 7 of 8, field id: \"ITEM:\" is not an integer", "", "0 1 2 3"},
        {"RestartInOneFileDeltaT0",
         {{"traj", frame(0) + frame(1000) + cutFrame(2000, 6) + frame(1000) + frame(2000, false) + frame(3000)}},
         {"traj", "t", "4", "2", "4", "0", "0"}, "0@0:1 1@1000:1 2@2000:0 3@3000:1",
         "file traj is malformed: record 7 of 8, field id: \"ITEM:\" is not an integer", "", "0 1 2 3"},
        {"RestartThroughPattern",
         {{"traj-1", frame(0) + frame(1000) + cutFrame(2000, 6)}, {"traj-2", frame(1000) + frame(2000, false) + frame(3000)}},
         {"traj-*", "t", "4", "2", "4", "0", "1000"}, "0@0:1 1@1000:1 2@2000:0 3@3000:1",
         "file traj-1 is malformed: record 7 of 8, field id: the file ends", "", "0 1 2 3"},
        // Rings the frames never give: refused, not left at the origin.
        {"MoreRingsThanTheFrameHolds", {{"f0", frame(0)}}, {"f", "t", "1", "3", "4", "0", "1000"}, "",
         "file f0 is malformed: ring 2, bead 0 (atom id 9) is in no frame read so far (nor are 3 other beads)", noFrameAnalysed, "", 1},
        {"BeadMissingFromTheFirstFrame", {{"f0", frameOf(0, {"1 1 12 10 10 0 0 0", "2 1 10 12 10 0 0 0", "3 1 8 10 10 0 0 0", "5 2 14 10 10 0 0 0", "6 2 12 10 12 0 0 0", "7 2 10 10 10 0 0 0", "8 2 12 10 8 0 0 0"})}, {"f1000", frame(1000)}}, stem,
         "1@f1000:1", "file f0 is malformed: ring 0, bead 3 (atom id 4) is in no frame read so far", "", "1"},
        // A bead missing from a later frame keeps its earlier coordinates.
        {"BeadMissingFromALaterFrame", {{"f0", frame(0)}, {"f1000", frameOf(1000, {"1 1 12 10 10 0 0 0", "2 1 10 12 10 0 0 0", "3 1 8 10 10 0 0 0", "4 1 10 8 10 0 0 0", "5 2 14 10 10 0 0 0", "7 2 10 10 10 0 0 0", "8 2 12 10 8 0 0 0"})}}, stem,
         "0@f0:1 1@f1000:1", "", "", "0 1"},
        {"TopologyIdsNotInTheDump", {{"f0", frame(0)}, {"rings.data", topologyWithAtoms21To24()}},
         {"f", "t", "1", "2", "4", "0", "1000", "--topology", "rings.data"}, "",
         "file f0 is malformed: ring 1, bead 0 (atom id 21) is in no frame read so far (nor are 3 other beads)", noFrameAnalysed, "", 1},
        // A record given a thousand times: read as any record is (ring 1's centre
        // holds a thousand shares of atom 6, so ring 1 is tested at another
        // image and found unlinked), with a warning that says so.
        {"RecordRepeated", {{"f0", gzipText(frameOf(0, sixRepeated), 9)}}, {"f", "t", "1", "2", "4", "0", "1000"}, "0@f0:0", "",
         "catenscan: warning: frame 0 (f0): 1 ring atom id occurs more than once: id 6 (1000 records); every record "
         "is read, the last giving the position\n" + wrongImage,
         "0"},
        {"RecordRepeatedInATrajectory", {{"traj", gzipText(frame(0) + frameOf(1000, sixRepeated), 9)}},
         {"traj", "t", "2", "2", "4", "0", "1000"}, "0@0:1 1@1000:0", "",
         "catenscan: warning: frame 1 (traj step 1000): 1 ring atom id occurs more than once: id 6 (1000 records); "
         "every record is read, the last giving the position\n" + wrongImage,
         "0 1"},
        // --rings mol: a molecule with more atoms than Nbeads is refused at
        // its first atom too many; copies of one record hold one atom.
        {"MoleculeLargerThanNbeads", {{"f0", moleculeFrame(1, {"9 1 1 10 10 11", "10 1 1 10 10 12"})}},
         {"f", "t", "1", "2", "4", "0", "1000", "--rings", "mol"}, "",
         "file f0 is malformed: ring 0 (molecule 1) has more than Nbeads = 4 beads: record 9 of 10 (atom id 9) is "
         "its atom 5",
         noFrameAnalysed, "", 1},
        // (Ring 0's centre then holds 200000 shares of a quarter of atom 1's
        // position, far outside the box: ring 1 is tested at another image
        // and found unlinked, which is what the warning is for.)
        {"MoleculeRecordCopies", {{"f0.gz", gzipText(moleculeFrame(200000), 9)}},
         {"f0.gz", "t", "1", "2", "4", "0", "0", "--rings", "mol"}, "0@0:0", "",
         "catenscan: warning: frame 0 (f0.gz step 0): 1 ring atom id occurs more than once: id 1 (200000 records); "
         "every record is read, the last giving the position\n" + wrongImage,
         "0"},
        // Zero padding after the last gzip member, as gzip -d takes it.
        {"GzipZeroPadding", {{"traj", gzipText(frame(0) + frame(1000, false)) + zeros}}, traj, "0@0:1 1@1000:0",
         "frame 2 (step 2000) is not there: no frame after step 1000", "", "0 1"},
        {"GzipZeroPaddingStem", {{"f0", gzipText(frame(0)) + zeros}}, {"f", "t", "1", "2", "4", "0", "1000"}, "0@f0:1",
         "", "", "0"},
        {"GzipZerosThenGarbage", {{"f0", gzipText(frame(0)) + zeros + "x"}}, {"f", "t", "1", "2", "4", "0", "1000"},
         "", "file f0 is malformed: the gzip data is corrupt (zero bytes followed by other data after a member)", noFrameAnalysed, "", 1},
        // The last line of a plain text trajectory without its line break: a
        // writer stopped there, its last number perhaps cut; one that ends
        // with its line break is whole.
        {"LastLineCut", {{"traj", frame(0) + frame(1000).substr(0, frame(1000).size() - 1)}}, traj, "0@0:1",
         "file traj is malformed: the file ends inside the line of the last record (no line break after it): the "
         "frame is cut short",
         "", "0"},
        {"LastLineCutPattern", {{"traj-1", frame(0)}, {"traj-2", frame(1000).substr(0, frame(1000).size() - 1)}},
         {"traj-*", "t", "3", "2", "4", "0", "1000"}, "0@0:1",
         "file traj-2 is malformed: the file ends inside the line of the last record (no line break after it): the "
         "frame is cut short",
         "", "0"},
        // A column named twice, even one that is otherwise ignored.
        {"IgnoredColumnTwice", {{"f0", typeTwice}}, {"f", "t", "1", "2", "4", "0", "1000"}, "",
         "file f0 is malformed: atoms header: the column type twice", noFrameAnalysed, "", 1},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InputFaults : public ::testing::TestWithParam<Case> {};

TEST_P(InputFaults, FramesAnalysedStatusMessageAndFilesLeft) {
    const Case& c = GetParam();
    const std::string dir = makeScratchDir();
    for (const auto& f : c.files) {
        writeFile(dir + "/" + f.first, f.second);
        ASSERT_LT(f.second.size(), 16384u) << f.first << ": a fixture of a few KB";
    }
    const RunResult r = runIn(dir, CATENSCAN_BIN, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(analysed(r.out), c.frames) << r.out;
    EXPECT_EQ(firstMessage(r.out), c.message) << r.out;
    EXPECT_EQ(besidesSnapshotNotice(r.err), c.err);
    EXPECT_EQ(matrixFrames(readFile(dir + "/LinkingMatrix_t")), c.matrix);
    // Every input is still there, as it was, and the matrix file beside it.
    std::vector<std::string> names = {"LinkingMatrix_t"};
    for (const auto& f : c.files) {
        names.push_back(f.first);
        EXPECT_EQ(readFile(dir + "/" + f.first), f.second) << f.first;
    }
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& n : names) listed += (listed.empty() ? "" : " ") + n;
    EXPECT_EQ(filesIn(dir), listed);
    removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Trajectories, InputFaults, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
