// Whole-program runs of catenscan in scratch directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frames.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

// Gives each test a scratch directory of its own. The program runs inside it, so arguments such as
// "frames/dump." are relative to it and the transcript shows them exactly as given.
class Catenscan : public ::testing::Test {
protected:
    void SetUp() override { dir = makeScratchDir(); }
    void TearDown() override { removeTree(dir); }

    // err: what is to go to standard error (warnings, explanations).
    RunResult run(const std::vector<std::string>& args, const std::string& err = "") {
        // Standard error is compared on every run, and the default is the empty string: a test
        // that says nothing about err also demands that the program stay silent there.
        RunResult r = runIn(dir, CATENSCAN_BIN, args);
        EXPECT_EQ(r.err, err);
        return r;
    }
    std::string file(const std::string& name) { return readFile(dir + "/" + name); }
    bool exists(const std::string& name) { return fileExists(dir + "/" + name); }
    void put(const std::string& name, const std::string& text) { writeFile(dir + "/" + name, text); }
    // The member hides the library function of the same name, hence the leading ::. An ASSERT that
    // fails leaves only this helper, not the test that called it.
    void mkdir(const std::string& name) { ASSERT_EQ(::mkdir((dir + "/" + name).c_str(), 0755), 0); }

    // A frame of one 3-bead ring (enough for the driver's walk).
    void putSmallFrame(const std::string& name) {
        // The ring is the triangle (1,1,1), (2,1,1), (1,2,1); a record is id, type, x, y, z and
        // three image counts. The header is the same whatever the file is called, so the frame
        // numbers that the tests expect come from the file name.
        put(name, frameFromRecords(0, 3, 0, 10, {"1 1 1 1 1 0 0 0", "2 1 2 1 1 0 0 0", "3 1 1 2 1 0 0 0"}));
    }

    std::string dir;
};

TEST_F(Catenscan, ExampleTrajectoryTranscriptAndMatrix) {
    mkdir("frames");
    // This has to be there before the run: the program does not make it, and its absence would put
    // a warning on standard error, which run() would report.
    mkdir("TLink");
    for (const char* f : {"dump.0", "dump.1000", "dump.2000"})
        put(std::string("frames/") + f, readFile(std::string(EXAMPLES_DIR) + "/synthetic/" + f));
    const RunResult r = run({"frames/dump.", "synth", "3", "4", "40", "0", "1000"});
    EXPECT_EQ(r.status, 0);
    // Two linked pairs, then one, then none, as the trajectory was built.
    EXPECT_EQ(r.out, fixture("analysis/synthetic.stdout"));
    EXPECT_EQ(file("LinkingMatrix_synth"), fixture("analysis/synthetic.matrix"));
    // First frame only: both of its linked pairs, nothing from later frames.
    EXPECT_TRUE(exists("TLink/LinkedConfigs_synth-k0_0-1.xyz"));
    EXPECT_TRUE(exists("TLink/LinkedConfigs_synth-k0_2-3.xyz"));
    EXPECT_FALSE(exists("TLink/LinkedConfigs_synth-k1_0-1.xyz"));
    // 25 characters hold the count, the heading and the start of the first atom; 80 atoms are two
    // rings of 40 beads.
    EXPECT_EQ(file("TLink/LinkedConfigs_synth-k0_2-3.xyz").substr(0, 25), "80\nAtoms. Timestep : 0\nC ");
}

// Ring 0 is a square round (10,10,10) in the plane z = 10, ring 1 one round (12,10,10) in the
// plane y = 10. Ring 1 meets the plane of ring 0 at x = 10, inside ring 0, and at x = 14, outside
// it: one crossing, so the pair is linked once.
const std::string squares = frameFromRecords(0, 8, 0, 13, linkedSquares());

const std::string squaresSnapshot =
    "8\nAtoms. Timestep : 0\n"
    "C 12 10 10\nC 10 12 10\nC 8 10 10\nC 10 8 10\n"
    "O 14 10 10\nO 12 10 12\nO 10 10 10\nO 12 10 8\n";

TEST_F(Catenscan, SnapshotOfLinkedPairInFirstFrame) {
    mkdir("TLink");
    put("sq.300", squares);
    put("sq.400", squares);
    // The old file is longer than the new snapshot, so bytes left over from it would show in the
    // comparison.
    put("TLink/LinkedConfigs_tag-k0_0-1.xyz", std::string(5000, 'x'));  // replaced completely
    // Frame 3 times DeltaT 100 names sq.300. Two counts run side by side: the console and the
    // snapshot names count from 0 within the run, while the matrix file uses the frame numbers 3
    // and 4.
    const RunResult r = run({"sq.", "tag", "2", "2", "4", "3", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startLines(2, 2, 4, 3, 100) +
                         "sq.300\nRing 0 .. \nRing 1 .. \ntime t= 0 -> Nlinking = 1\n"
                         "sq.400\nRing 0 .. \nRing 1 .. \ntime t= 1 -> Nlinking = 1\n");
    // Every ordered pair has a line, but the linking shows only where n < m: 0 1 holds 1, while 1
    // 0 and the diagonal hold 0.
    EXPECT_EQ(file("LinkingMatrix_tag"),
              "#time n m lk\n3 0 0 0\n3 0 1 1\n3 1 0 0\n3 1 1 0\n4 0 0 0\n4 0 1 1\n4 1 0 0\n4 1 1 0\n");
    EXPECT_EQ(file("TLink/LinkedConfigs_tag-k0_0-1.xyz"), squaresSnapshot);
    EXPECT_FALSE(exists("TLink/LinkedConfigs_tag-k1_0-1.xyz"));
}

TEST_F(Catenscan, NoSnapshotDirectoryChangesNothingElse) {
    put("sq.0", squares);
    // Said on standard error only.
    const RunResult without = run({"sq.", "", "1", "2", "4", "0", "100"}, noSnapshotDirectory(1));
    const std::string matrixWithout = file("LinkingMatrix_");
    mkdir("TLink");
    const RunResult with = run({"sq.", "", "1", "2", "4", "0", "100"});
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(file("LinkingMatrix_"), matrixWithout);
    EXPECT_EQ(file("TLink/LinkedConfigs_-k0_0-1.xyz"), squaresSnapshot);  // empty tag
}

TEST_F(Catenscan, WalksFrameNumbersFromKstart) {
    mkdir("run");
    for (const char* f : {"run/dump.2000", "run/dump.3000", "run/dump.4000"}) putSmallFrame(f);
    const RunResult r = run({"run/dump.", "walk", "3", "1", "3", "2", "1000", "extra", "args"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startLines(3, 1, 3, 2, 1000) +
                         "run/dump.2000\nRing 0 .. \ntime t= 0 -> Nlinking = 0\n"
                         "run/dump.3000\nRing 0 .. \ntime t= 1 -> Nlinking = 0\n"
                         "run/dump.4000\nRing 0 .. \ntime t= 2 -> Nlinking = 0\n");
    EXPECT_EQ(file("LinkingMatrix_walk"), "#time n m lk\n2 0 0 0\n3 0 0 0\n4 0 0 0\n");
}

TEST_F(Catenscan, StopsAtFirstMissingFrame) {
    // d500 is the gap and d600 stands beyond it: a run that stepped over the gap would show d600
    // in the transcript.
    for (const char* f : {"d0", "d100", "d200", "d300", "d400", "d600"}) putSmallFrame(f);
    const RunResult r = run({"d", "miss", "10", "1", "3", "0", "100"});
    EXPECT_EQ(r.status, 0);
    std::string expected = startLines(10, 1, 3, 0, 100);
    for (int f = 0; f < 5; ++f)
        expected += "d" + std::to_string(f * 100) + "\nRing 0 .. \ntime t= " + std::to_string(f) + " -> Nlinking = 0\n";
    expected += "d500\nfile d500 is not there\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(file("LinkingMatrix_miss"), "#time n m lk\n0 0 0 0\n1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n");
}

TEST_F(Catenscan, EmptyFrameNamesEndTheRun) {
    putSmallFrame("d0");
    struct Case { std::string start, deltaT, why; };
    const std::string any = "; a pattern with * (as \"d*\") or a trajectory file takes any DeltaT\n";
    for (const Case& c : {Case{"1", "500",
                               "catenscan: frame 1 has no file name: the stem rule (datain followed by the step f x "
                               "DeltaT) names frames after 0 only for DeltaT 100, 1000 or 10000, not 500" + any},
                          Case{"-1", "1000",
                               "catenscan: frame -1 has no file name: the stem rule names frames 0 and later only" +
                                   any}}) {
        // The console's lines are those of a missing file; standard error says why.
        const RunResult r = run({"d", "e", "3", "1", "3", c.start, c.deltaT}, c.why);
        EXPECT_EQ(r.status, 0);
        // The name is empty, so its line is blank and two spaces stand between "file" and "is".
        EXPECT_EQ(r.out, startLines(3, 1, 3, std::stoi(c.start), std::stoi(c.deltaT)) + "\nfile  is not there\n");
        EXPECT_EQ(file("LinkingMatrix_e"), "#time n m lk\n");
    }
}

TEST_F(Catenscan, NoFramesOrNoRings) {
    // With Tmax 0 no frame is looked for: the missing file is not mentioned, and the matrix file
    // is still made with its heading.
    RunResult r = run({"nothing", "z", "0", "2", "3", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startLines(0, 2, 3, 0, 100));
    EXPECT_EQ(file("LinkingMatrix_z"), "#time n m lk\n");

    r = run({"nothing", "z", "-4", "2", "3", "0", "100"});
    EXPECT_EQ(r.out, startLines(-4, 2, 3, 0, 100));

    putSmallFrame("f0");
    putSmallFrame("f100");
    r = run({"f", "z", "2", "0", "3", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startLines(2, 0, 3, 0, 100) + "f0\ntime t= 0 -> Nlinking = 0\nf100\ntime t= 1 -> Nlinking = 0\n");
    EXPECT_EQ(file("LinkingMatrix_z"), "#time n m lk\n");
}

TEST_F(Catenscan, FrameNumberBeyondThirtyTwoBitsEndsTheLoop) {
    putSmallFrame("d214748364700");
    // 2147483647 x 100 = 214748364700, so the step in the name needs more than 32 bits while the
    // frame number just fits. Tmax would allow more frames; the next number, 2147483648, is what
    // ends the run.
    const RunResult r = run({"d", "big", "2147483647", "1", "3", "2147483647", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startLines(2147483647, 1, 3, 2147483647, 100) +
                         "d214748364700\nRing 0 .. \ntime t= 0 -> Nlinking = 0\n"
                         "frame number 2147483648 does not fit a signed 32-bit integer: no further frames\n");
    EXPECT_EQ(file("LinkingMatrix_big"), "#time n m lk\n2147483647 0 0 0\n");
}

TEST_F(Catenscan, MalformedFrameIsReportedAndSkipped) {
    putSmallFrame("m0");
    put("m100", frameFromRecords(0, 3, 0, 10, {"1 1 1 1 1 0 0 0", "2 1 2 1"}));  // cut mid-record
    putSmallFrame("m200");
    // The lost frame keeps its place in the count: the next one is t= 2, and the matrix goes from
    // 0 to 2.
    const RunResult r = run({"m", "bad", "3", "1", "3", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, startLines(3, 1, 3, 0, 100) + "m0\nRing 0 .. \ntime t= 0 -> Nlinking = 0\n" +
                         "m100\nfile m100 is malformed: record 2 of 3, field z: the file ends\n" +
                         "m200\nRing 0 .. \ntime t= 2 -> Nlinking = 0\n");
    EXPECT_EQ(file("LinkingMatrix_bad"), "#time n m lk\n0 0 0 0\n2 0 0 0\n");
}

TEST_F(Catenscan, RefusesBadArgumentsBeforeTouchingFiles) {
    struct Case {
        std::vector<std::string> args;
        std::string tail;  // what follows the usage line
    };
    const std::string all =
        " (catenscan needs datain dataout Tmax N Nbeads Kstart DeltaT)\n"
        "options after the seven arguments: --threads N (the pair scan on N threads, 0: every processor), "
        "--literal (every pair through the straightforward Gauss sum), "
        "--matrix full|linked|none (every line of the matrix file, those of linked pairs, or no file), "
        "--images nearest|all (ring m at the image nearest ring n, or at every translate within reach)\n"
        "physics outputs: --pairs FILE, --network FILE, --valence FILE, --events FILE, --lifetimes FILE, "
        "--clusters STEM\n";
    // The place where each transcript stops shows the order of the checks. Values are read in turn
    // and echoed, so a bad Tmax leaves no echo and a bad Kstart comes after three lines. Ranges
    // and sizes are checked once all seven are echoed: startLines() starts with the usage text,
    // which substr() drops because the loop puts it back. The GB are decimal: 4800005200000 bytes
    // print as 4800.0.
    const std::vector<Case> cases = {
        {{}, "missing arguments: datain dataout Tmax N Nbeads Kstart DeltaT" + all},
        {{"d", "keep", "1", "2", "3", "0"}, "missing arguments: DeltaT" + all},
        {{"d", "keep", "99999999999", "2", "3", "0", "100"},
         "argument Tmax \"99999999999\" does not fit a signed 32-bit integer (-2147483648 to 2147483647)\n"},
        {{"d", "keep", "1", "2", "3", "-2147483649", "100"},
         "Num of files to convert:1\nNumber of Polymers:2\nNumber of Beads in each polymer:3\n"
         "argument Kstart \"-2147483649\" does not fit a signed 32-bit integer (-2147483648 to 2147483647)\n"},
        {{"d", "keep", "1", "-1", "3", "0", "100"},
         startLines(1, -1, 3, 0, 100).substr(catenscanUsage.size()) + "argument N = -1 is out of range: allowed 0 to 2147483647\n"},
        {{"d", "keep", "1", "2", "0", "0", "100"},
         startLines(1, 2, 0, 0, 100).substr(catenscanUsage.size()) +
             "argument Nbeads = 0 is out of range: allowed 1 to 2147483647\n"},
        // Sizes whose tables cannot be had.
        {{"d", "keep", "1", "100000", "1000000", "0", "100"},
         startLines(1, 100000, 1000000, 0, 100).substr(catenscanUsage.size()) +
             "the tables of 100000 rings of 1000000 beads need 4800005200000 bytes (4800.0 GB), which cannot be "
             "allocated\n"},
        {{"d", "keep", "1", "2147483647", "2147483647", "0", "100"},
         startLines(1, 2147483647, 2147483647, 0, 100).substr(catenscanUsage.size()) +
             "the tables of 2147483647 rings of 2147483647 beads need more memory than can be addressed, which cannot "
             "be allocated\n"},
    };
    // Written once and checked after every case: this is the matrix file for dataout "keep", which
    // a run that got further would have overwritten.
    put("LinkingMatrix_keep", "earlier results\n");
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, catenscanUsage + c.tail);
        EXPECT_EQ(file("LinkingMatrix_keep"), "earlier results\n");
    }
}

TEST_F(Catenscan, MatrixFileThatCannotBeCreatedOrWritten) {
    // The slash makes LinkingMatrix_nodir a directory, which is not there. The transcript ends
    // without a frame name, so the file is created before the first frame is looked for. Status 1
    // tells this from refused arguments, which give 2.
    RunResult r = run({"d", "nodir/x", "1", "1", "3", "0", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, startLines(1, 1, 3, 0, 100) + "cannot create LinkingMatrix_nodir/x: No such file or directory\n");

    // On Linux /dev/full opens normally and fails every write for lack of space. The failure ends
    // the run before d0 is even named.
    ASSERT_EQ(symlink("/dev/full", (dir + "/LinkingMatrix_full").c_str()), 0);
    putSmallFrame("d0");
    r = run({"d", "full", "1", "1", "3", "0", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, startLines(1, 1, 3, 0, 100) + "cannot write LinkingMatrix_full: No space left on device\n");
}

}  // namespace
