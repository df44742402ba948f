// Whole-program runs on every source of frames: stems, patterns and
// trajectory files, plain and compressed, columns by position and by name.
// The same frames give the same results, byte for byte, in every form; the
// console names each frame's file (and step); repeats, steps going back and
// broken frames are reported; malformed values are refused before any file
// is created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "compressed.h"
#include "frames.h"
#include "random_rings.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

using Outcome = ProgramRun;

// Runs catenscan in a fresh directory (with TLink) beside the source
// directory, whose files are reached as src/NAME.
Outcome runOn(const std::string& source, const std::vector<std::string>& args) {
    // The link gives every source the same short path, so names in the transcript do not depend on
    // where the scratch directories lie. Results land in the fresh run directory, and one source
    // directory can serve many runs.
    return runInScratch(CATENSCAN_BIN, args, RunLimits(), [&](const std::string& dir) {
        std::filesystem::create_directory_symlink(source, dir + "/src");
    });
}

// The console lines that carry results ("Ring ..", "time t= ..").
std::string resultLines(const std::string& out) {
    // The start-up lines, file names and remarks on passed-over frames differ between the forms of
    // source; these two kinds of line must not. rfind(..., 0) == 0 tests for a beginning.
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("Ring ", 0) == 0 || line.rfind("time t= ", 0) == 0) kept += line + "\n";
    return kept;
}

// Frame f of six rings of 24 beads in the box -12 to 12: two Hopf pairs
// (one across the boundary), walks that may tangle, a distant ring.
std::vector<Ring> trajectoryRings(int f) {
    // The seed depends on f alone, so each call with the same f builds the same frame: the tests
    // write a frame in several places and count on equal data. Both walks draw from this one
    // generator in the order of the list below, which the language fixes for a braced list.
    Random random(500 + f);
    const double drift = 0.6 * f;
    // Rings 0 and 1 drift together, their centres 2.5 apart. Ring 2 reaches x = 13, past the box
    // edge at 12, while ring 3 moves from 13 towards its centre. At f = 4 ring 3 is centred at
    // 10.6 and crosses the plane of ring 2 at x = 8.1, inside it, and at 13.1, outside, so the
    // pair is still linked.
    return {circleXY(24, 2.5, {-6 + drift, -6, 0}), circleXZ(24, 2.5, {-3.5 + drift, -6, 0}),
            circleXY(24, 2.5, {10.5, 4, 4}),         reversed(circleXZ(24, 2.5, {13 - drift, 4, 4})),
            randomWalk(random, 24, 1, {3, 3 - drift, -6}), randomWalk(random, 24, 1, {3.5, 3, -5.5})};
}

std::string trajectoryFrame(int f, long step) { return frameText(step, -12, 12, trajectoryRings(f)); }

// The frame with the columns by name: id x y z ix iy iz type vx.
std::string namedFrame(int f, long step) {
    std::istringstream in(trajectoryFrame(f, step));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("ITEM: ATOMS", 0) == 0) {
            out += "ITEM: ATOMS id x y z ix iy iz type vx\n";
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word) w.push_back(word);
        // Eight words make an atom record, id type x y z ix iy iz; type moves behind the image
        // counts and a further column is added: "1 1 5 6 7 0 0 0" becomes "1 5 6 7 0 0 0 1 0.5".
        // Read by position, y would be taken for x. Lines of another length, such as the box
        // bounds, are copied.
        if (w.size() == 8) out += w[0] + " " + w[2] + " " + w[3] + " " + w[4] + " " + w[5] + " " + w[6] + " " + w[7] + " " + w[1] + " 0.5\n";
        else out += line + "\n";
    }
    return out;
}

// Holds the directory of frame files, apart from the directories in which the program runs. A test
// fills it with put(); where the program must see it, it is linked in as src.
class Sources : public ::testing::Test {
protected:
    void SetUp() override { source = makeScratchDir(); }
    void TearDown() override { removeTree(source); }
    void put(const std::string& name, const std::string& bytes) { writeFile(source + "/" + name, bytes); }
    std::string source;
};

// The stem run is the reference: the files and result lines of every other form are compared with
// its own. The reference itself is first checked for linked pairs, snapshots and physics lines,
// since equal but empty results would prove nothing.
TEST_F(Sources, TheSameFramesGiveTheSameResultsInEveryForm) {
    const int frames = 5;
    std::string all, allNamed, everyHalf, first, rest;
    for (int f = 0; f < frames; ++f) {
        const std::string text = trajectoryFrame(f, 1000L * f);
        put("d" + std::to_string(1000 * f), text);
        all += text;
        allNamed += namedFrame(f, 1000L * f);
        // A dump every 500 steps: frames between the wanted ones.
        everyHalf += text + trajectoryFrame(f + 7, 1000L * f + 500);
        (f < 3 ? first : rest) += text;
    }
    for (const char* sub : {"/gz", "/pad", "/restart"}) mkdir((source + sub).c_str(), 0755);
    for (int f = 0; f < frames; ++f) {
        const std::string text = trajectoryFrame(f, 1000L * f);
        put("gz/d" + std::to_string(1000 * f), gzipText(text));
        char padded[32];
        std::snprintf(padded, sizeof padded, "pad/rings.%08d", 1000 * f);
        put(padded, text);
        // Odd frames are gzip data and even ones zstd, all under names ending in .gz. The run over
        // rings.*.gz must still read them, so the bytes and not the name have to tell the format.
        put(std::string(padded) + ".gz", f % 2 ? gzipText(text) : zstdText(text));
    }
    put("traj.lammpstrj", all);
    put("traj.zst", zstdText(all));
    put("traj.gz", gzipText(first) + gzipText(rest));  // appended: two members
    put("named.lammpstrj", allNamed);
    put("half.lammpstrj", everyHalf);
    // Restarts: the second file repeats frames 2 and 3.
    put("restart/traj.lammpstrj", first + trajectoryFrame(3, 3000));
    put("restart/traj-1.lammpstrj", trajectoryFrame(2, 2000) + trajectoryFrame(3, 3000) + trajectoryFrame(4, 4000));

    // Tmax, N, Nbeads and Kstart. Tmax 6 is one more than the frames wanted from each source, so
    // every run also meets the end of its source.
    const std::vector<std::string> tail = {"6", "6", "24", "0"};
    // The physics files too: their frame numbers and steps come from each
    // frame's own header, whatever the source.
    const std::vector<std::string> physics = {"--pairs", "p", "--network", "n", "--events", "e", "--lifetimes", "l"};
    // Options go before the physics files, so a[6] is DeltaT and a[7] the first option, or --pairs
    // where a form adds none.
    auto args = [&](const std::string& datain, const std::string& deltaT, std::vector<std::string> options = {}) {
        std::vector<std::string> a = {datain, "s"};
        a.insert(a.end(), tail.begin(), tail.end());
        a.push_back(deltaT);
        a.insert(a.end(), options.begin(), options.end());
        a.insert(a.end(), physics.begin(), physics.end());
        return a;
    };
    const Outcome stem = runOn(source, args("src/d", "1000"));
    ASSERT_EQ(stem.run.status, 0) << stem.run.out;
    EXPECT_NE(stem.run.out.find("time t= 4 -> Nlinking = "), std::string::npos) << stem.run.out;
    EXPECT_EQ(stem.run.out.find("Nlinking = 0\n"), std::string::npos) << "linked pairs in every frame";
    EXPECT_TRUE(stem.files.count("TLink/LinkedConfigs_s-k0_0-1.xyz"));
    EXPECT_TRUE(stem.files.count("TLink/LinkedConfigs_s-k0_2-3.xyz"));
    ASSERT_TRUE(stem.files.count("p"));
    EXPECT_NE(stem.files.at("p").find("\n4 4000 "), std::string::npos) << stem.files.at("p");

    // Compressed files under the stem: every byte the same, names included.
    const Outcome gz = runOn(source, args("src/gz/d", "1000"));
    std::string expected = stem.run.out;
    // The loop ends because the new text does not contain the old: src/gz/d has no src/d in it.
    // The compressed files have no .gz in their names, so only the directory differs from the
    // lines of the stem run.
    for (size_t at; (at = expected.find("src/d")) != std::string::npos;) expected.replace(at, 5, "src/gz/d");
    EXPECT_EQ(gz.run.out, expected);
    EXPECT_EQ(gz.files, stem.files);

    // DeltaT 0 takes the frames as they come, which is the same selection for files that hold just
    // the steps 0, 1000 to 4000. The file with half steps appears only with DeltaT 1000: taken as
    // they come, its second frame would be step 500.
    const std::vector<std::vector<std::string>> forms = {
        args("src/traj.lammpstrj", "1000"), args("src/traj.zst", "1000"), args("src/traj.gz", "1000"),
        args("src/traj.lammpstrj", "0"),    args("src/named.lammpstrj", "1000"), args("src/half.lammpstrj", "1000"),
        args("src/pad/rings.*", "1000"),     args("src/pad/rings.*.gz", "1000"),  args("src/restart/traj*.lammpstrj", "1000"),
        args("src/traj.lammpstrj", "1000", {"--threads", "3"}), args("src/named.lammpstrj", "0", {"--literal"})};
    for (const auto& a : forms) {
        const Outcome o = runOn(source, a);
        const std::string name = a[0] + " DeltaT " + a[6] + (a.size() > 7 ? " " + a[7] : "");
        EXPECT_EQ(o.run.status, 0) << name;
        // Only the end line where the two linking quantities part (the
        // walks come close), the same in every form.
        EXPECT_EQ(o.run.err, stem.run.err) << name;
        EXPECT_EQ(resultLines(o.run.out), resultLines(stem.run.out)) << name << "\n" << o.run.out;
        EXPECT_EQ(o.files, stem.files) << name;
    }
}

// A frame of one 3-bead ring at the given step.
std::string smallFrame(long step, const std::string& atoms = "ITEM: ATOMS id type x y z ix iy iz") {
    // The header carries the true step here, because the frames of a trajectory file are picked by
    // the step in their header.
    return "ITEM: TIMESTEP\n" + std::to_string(step) + "\nITEM: NUMBER OF ATOMS\n3\nITEM: BOX BOUNDS pp pp pp\n"
           "0 10\n0 10\n0 10\n" + atoms + "\n1 1 1 1 1 0 0 0\n2 1 2 1 1 0 0 0\n3 1 1 2 1 0 0 0\n";
}

std::string frames(std::initializer_list<long> steps) {
    std::string s;
    for (long step : steps) s += smallFrame(step);
    return s;
}

// The console of a frame read: its name, its ring, its count.
std::string shown(const std::string& name, int k) {
    // k counts from the start of the run, not from frame 0: with start 1 and DeltaT 1000, step
    // 1000 is t= 0, though its matrix line says 1.
    return name + "\nRing 0 .. \ntime t= " + std::to_string(k) + " -> Nlinking = 0\n";
}

// Each case gives the complete console after the start-up lines, so a remark too many or in the
// wrong place fails as well as a missing one. frames is passed as Tmax; where it is 9, more than
// the files can supply, the run goes on to its closing remark.
TEST_F(Sources, TranscriptsOfPatternsAndTrajectoryFiles) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string datain;
        int frames, start, deltaT;
        std::string console;  // after the start-up lines
        std::string matrix;   // first column of each matrix line
    };
    std::string cut = smallFrame(1000);
    // The record keeps its number of fields and only its x cannot be read, so the message can name
    // the field and the frame after it can still be found.
    cut.replace(cut.find("2 1 2 1"), 7, "2 1 x 1");
    // StepsGoingBackAndRepeated shows how frames are sorted out: after 0, 1000 and 2000, step 1500
    // is new but lower than the last, so it goes back; the second 0 and 1000 have been seen and
    // repeat; 3000 goes on. In the padded case the numbers order the names, 9 before 500 before
    // 2000; by characters 000000500 would come first and 9 last. With DeltaT 0, start counts
    // frames, so start 1 begins at step 10 in EveryFrameAsItComes.
    const std::vector<Case> cases = {
        {"PaddedNamesInTheOrderOfTheirNumbers",
         {{"r.000010000", frames({10000})}, {"r.9", frames({9})}, {"r.000000500", frames({500})}, {"r.2000", frames({2000})}},
         "r.*", 9, 0, 0,
         shown("r.9 step 9", 0) + shown("r.000000500 step 500", 1) + shown("r.2000 step 2000", 2) +
             shown("r.000010000 step 10000", 3) + "frame 4 is not there: no frame after step 10000\n",
         "0123"},
        {"RestartFilesOverlap",
         {{"t.lammpstrj", frames({0, 1000, 2000, 3000})}, {"t-1.lammpstrj", frames({2000, 3000, 4000})},
          {"t-10.lammpstrj", frames({5000})}},
         "t*.lammpstrj", 9, 0, 1000,
         shown("t.lammpstrj step 0", 0) + shown("t.lammpstrj step 1000", 1) + shown("t.lammpstrj step 2000", 2) +
             shown("t.lammpstrj step 3000", 3) + shown("t-1.lammpstrj step 4000", 4) +
             "file t-1.lammpstrj: 2 frames repeat earlier steps; passed over\n" + shown("t-10.lammpstrj step 5000", 5) +
             "frame 6 (step 6000) is not there: no frame after step 5000\n",
         "012345"},
        {"StepsBetweenArePassedOver", {{"t", frames({0, 500, 1000, 1500, 2000, 2500})}}, "t", 9, 1, 1000,
         shown("t step 1000", 0) + shown("t step 2000", 1) + "frame 3 (step 3000) is not there: no frame after step 2500\n",
         "12"},
        {"StepsGoingBackAndRepeated", {{"t", frames({0, 1000, 2000, 1500, 0, 1000, 3000})}}, "t", 9, 0, 1000,
         shown("t step 0", 0) + shown("t step 1000", 1) + shown("t step 2000", 2) + shown("t step 3000", 3) +
             "file t: 2 frames repeat earlier steps and 1 frame goes back in step; passed over\n"
             "frame 4 (step 4000) is not there: no frame after step 3000\n",
         "0123"},
        {"AMissingStepEndsTheRun", {{"t", frames({0, 1000, 3000})}}, "t", 9, 0, 1000,
         shown("t step 0", 0) + shown("t step 1000", 1) +
             "frame 2 (step 2000) is not there: the next frame is at step 3000 in t\n",
         "01"},
        {"EveryFrameAsItComes", {{"t", frames({0, 10, 100, 1000, 10000})}}, "t", 2, 1, 0,
         shown("t step 10", 0) + shown("t step 100", 1), "12"},
        {"BrokenFramesAreReportedAndPassed",
         {{"t", smallFrame(0) + "stray text\n" + cut + smallFrame(2000) + "ITEM: TIMESTEP\n3000.5\n" + smallFrame(4000)}},
         "t", 9, 0, 1000,
         shown("t step 0", 0) + "file t is malformed: the frame starts with \"stray text\", not ITEM: TIMESTEP\n" +
             "t step 1000\nfile t is malformed: record 2 of 3, field x: \"x\" is not a number\n" + shown("t step 2000", 2) +
             "file t is malformed: timestep: \"3000.5\" is not an integer\n" +
             "frame 3 (step 3000) is not there: the next frame is at step 4000 in t\n",
         "02"},
        {"UnitsAndTimeItemsAndBlankLines",
         {{"t", "ITEM: UNITS\nlj\nITEM: TIME\n0\n" + smallFrame(0) + "\n  \nITEM: TIME\n0.5\n" + smallFrame(1000) + "\n"}},
         "t", 9, 0, 1000, shown("t step 0", 0) + shown("t step 1000", 1) + "frame 2 (step 2000) is not there: no frame after step 1000\n",
         "01"},
        {"FilesWithoutFramesOrUnreadable", {{"t.0", frames({0})}, {"t.1", ""}, {"t.2", "nothing here\n"}, {"t.3", frames({1})}},
         "t.*", 9, 0, 0,
         shown("t.0 step 0", 0) + "file t.1 holds no frame\n" +
             "file t.2 is malformed: the frame starts with \"nothing here\", not ITEM: TIMESTEP\n" + shown("t.3 step 1", 1) +
             "frame 2 is not there: no frame after step 1\n",
         "01"},
        // The stem rule's file for the first frame exists: a stem, as always.
        {"StemWhenItsFileExists", {{"run", frames({7, 8})}, {"run0", frames({5})}}, "run", 1, 0, 1000, shown("run0", 0), "0"},
        {"TrajectoryWhenItDoesNot", {{"run", frames({7, 8})}}, "run", 1, 0, 0, shown("run step 7", 0), "0"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, since a pattern such as t* would also match files left by another.
        const std::string dir = makeScratchDir();
        for (const auto& f : c.files) writeFile(dir + "/" + f.first, f.second);
        const RunResult r = runIn(dir, CATENSCAN_BIN,
                                  {c.datain, "x", std::to_string(c.frames), "1", "3", std::to_string(c.start), std::to_string(c.deltaT)});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, startLines(c.frames, 1, 3, c.start, c.deltaT) + c.console) << c.name;
        std::string matrix = "#time n m lk\n";
        for (char f : c.matrix) matrix += std::string(1, f) + " 0 0 0\n";
        EXPECT_EQ(readFile(dir + "/LinkingMatrix_x"), matrix) << c.name;
        removeTree(dir);
    }
}

TEST_F(Sources, CompressedDataCutOrCorruptIsAMalformedFrame) {
    const std::vector<Ring> rings = {circleXY(60, 2.5, {0, 0, 0}), circleXZ(60, 2.5, {2.5, 0, 0})};
    std::string text[3];
    for (int f = 0; f < 3; ++f) text[f] = frameText(100 * f, -12, 12, rings);
    const std::string gz = gzipText(text[1]), zst = zstdText(text[1]);
    std::string corrupt = gz;
    // A gzip member ends in four bytes of CRC and four of length, so size - 6 is the third CRC
    // byte. Flipping one bit there leaves the packed data whole: all of it unpacks, and only the
    // check at the end fails.
    corrupt[gz.size() - 6] = static_cast<char>(corrupt[gz.size() - 6] ^ 0x10);  // in the stored CRC-32
    struct Case {
        const char* name;
        std::string bytes, reason;
    };
    // GzipCutInItsTrailer drops three of the four length bytes and leaves the packed text
    // complete, yet the frame must be refused as surely as one cut in half. ZstdCut lacks just its
    // last byte.
    const std::vector<Case> cases = {
        {"GzipCut", gz.substr(0, gz.size() / 2), "the gzip data is cut short"},
        {"GzipCutInItsTrailer", gz.substr(0, gz.size() - 3), "the gzip data is cut short"},
        {"GzipCorrupt", corrupt, "the gzip data is corrupt (incorrect data check)"},
        {"ZstdCut", zst.substr(0, zst.size() - 1), "the zstd data is cut short"},
    };
    for (const Case& c : cases) {
        for (bool stem : {true, false}) {
            const std::string dir = makeScratchDir();
            writeFile(dir + "/f0", text[0]);
            writeFile(dir + "/f100", c.bytes);
            writeFile(dir + "/f200", text[2]);
            const RunResult r = runIn(dir, CATENSCAN_BIN, {stem ? "f" : "f*", "c", "3", "2", "60", "0", "100"});
            const std::string name = std::string(c.name) + (stem ? " in a stem" : " in a pattern");
            EXPECT_EQ(r.status, 0) << name;
            EXPECT_NE(r.out.find("file f100 is malformed: "), std::string::npos) << name << "\n" << r.out;
            EXPECT_NE(r.out.find(c.reason + "\n"), std::string::npos) << name << "\n" << r.out;
            // Its frame gives no result; the next frame is read.
            EXPECT_EQ(readFile(dir + "/LinkingMatrix_c").find("\n1 0 1 "), std::string::npos) << name;
            // Only a stem shows the bare name on its line; in a pattern the step follows it, so
            // this text would not match.
            if (stem) {
                EXPECT_NE(r.out.find("f200\nRing 0 .. \nRing 1 .. \ntime t= 2 -> Nlinking = 1\n"), std::string::npos) << r.out;
            }
            removeTree(dir);
        }
    }
}

TEST_F(Sources, MalformedValuesAreRefusedBeforeAnyFile) {
    put("t", frames({0}));
    put("bad.data", "title\n\n3 atoms\n\nAtoms # atomic\n\n1 1 0 0 0\n");
    put("one.data", fixture("generator/ringpair_3.data"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // N 2 and Nbeads 3 fit the two rings in one.data. The cases for too few rings and too many
    // beads write their arguments out, because they change just these: N = 3, then Nbeads = 2.
    auto with = [](const std::string& datain, const std::string& deltaT, std::vector<std::string> options) {
        std::vector<std::string> a = {datain, "keep", "1", "2", "3", "0", deltaT};
        a.insert(a.end(), options.begin(), options.end());
        return a;
    };
    const std::string rings = "option --rings needs mol (rings are the molecules of the mol column) or id (bead j of "
                              "ring i is atom i x Nbeads + j + 1)";
    const std::vector<Case> cases = {
        {with("src/none*", "0", {}), "no file matches src/none*"},
        {with("src/a*b*", "0", {}), "the file pattern src/a*b* holds more than one *"},
        {with("s*/t", "0", {}), "the * of the file pattern s*/t stands in a directory name; only a file name may hold it"},
        {with("src/t", "-1", {}),
         "argument DeltaT = -1 is out of range for a trajectory file: allowed 0 (every frame as it comes) to 2147483647"},
        {with("src/t*", "-5", {}),
         "argument DeltaT = -5 is out of range for a file pattern: allowed 0 (every frame as it comes) to 2147483647"},
        {with("src/t", "0", {"--rings", "molecule"}), rings + ", not \"molecule\""},
        {with("src/t", "0", {"--rings"}), rings},
        {with("src/t", "0", {"--topology"}), "option --topology needs a LAMMPS data file"},
        {with("src/t", "0", {"--topology", "src/none.data"}),
         "option --topology: cannot read src/none.data: No such file or directory"},
        {with("src/t", "0", {"--topology", "src/bad.data"}),
         "option --topology: src/bad.data, line 5: the Atoms section of style atomic has no molecule ids (styles angle, "
         "bond, molecular and full have them)"},
        {with("src/t", "0", {"--topology", "src/one.data", "--rings", "mol"}),
         "options --rings mol and --topology cannot be used together: each says what the rings are"},
        {{"src/t", "keep", "1", "3", "3", "0", "0", "--topology", "src/one.data"},
         "option --topology: src/one.data: holds 2 rings (molecules whose bonds form one closed cycle), fewer than N = 3"},
        {{"src/t", "keep", "1", "2", "2", "0", "0", "--topology", "src/one.data"},
         "option --topology: src/one.data: ring 0 (atoms 1 ...) has 3 beads, more than Nbeads = 2"},
    };
    for (const Case& c : cases) {
        const std::string dir = makeScratchDir();
        std::filesystem::create_directory_symlink(source, dir + "/src");
        writeFile(dir + "/LinkingMatrix_keep", "earlier\n");
        const RunResult r = runIn(dir, CATENSCAN_BIN, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        // All seven arguments are echoed before these checks speak. c.args[3], [4] and [6] are N,
        // Nbeads and DeltaT, which the cases vary.
        EXPECT_EQ(r.out, startLines(1, std::stoi(c.args[3]), std::stoi(c.args[4]), 0, std::stoi(c.args[6])) + c.message + "\n");
        EXPECT_EQ(readFile(dir + "/LinkingMatrix_keep"), "earlier\n");
        EXPECT_FALSE(fileExists(dir + "/TLink"));
        removeTree(dir);
    }
}

TEST(Usage, HelpAndVersionAsTheOnlyArgument) {
    const std::string dir = makeScratchDir();
    for (const char* help : {"--help", "-h"}) {
        const RunResult r = runIn(dir, CATENSCAN_BIN, {help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("catenscan: which pairs of ring polymers are linked", 0), 0u) << r.out;
        for (const char* word : {"datain", "dataout", "Tmax", "Nbeads", "Kstart", "DeltaT", "a stem", "a pattern",
                                 "a trajectory file", "gzip", "zstd", "--threads", "--literal", "--rings mol",
                                 "--topology FILE", "--version",
                                 // the pages that say more
                                 "(docs/catenscan.md)", "(docs/measurements.md)"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    RunResult r = runIn(dir, CATENSCAN_BIN, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "catenscan (ringtools) " RINGTOOLS_VERSION "\n");
    // Anywhere else it is an ordinary argument: here the stem.
    r = runIn(dir, CATENSCAN_BIN, {"--help", "h", "1", "1", "3", "0", "100"});
    EXPECT_EQ(r.status, 0);
    // With seven arguments --help is taken as the stem, and frame 0 is sought as --help0.
    EXPECT_EQ(r.out, startLines(1, 1, 3, 0, 100) + "--help0\nfile --help0 is not there\n");
    // Two arguments are neither the lone --version nor the seven of a run, so the answer is the
    // usage text and status 2.
    r = runIn(dir, CATENSCAN_BIN, {"--version", "--help"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.rfind(catenscanUsage, 0), 0u);
    // Left by the run above with dataout h, which shows that it went on as an ordinary run.
    EXPECT_TRUE(fileExists(dir + "/LinkingMatrix_h"));
    removeTree(dir);
}

}  // namespace
