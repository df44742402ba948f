// Outputs that would overwrite inputs or each other are refused before any
// file is touched; the files of a run are all opened before any is emptied;
// a dump or snapshot is whole under its name or not there, whatever signal
// stops the run, and SIGTERM, SIGINT and SIGHUP still leave the lifetimes
// known so far; a console that cannot be written is reported with the
// reason of the write itself.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "frames.h"
#include "run_program.h"

namespace {

const std::string squares0 = frameFromRecords(0, 8, 0, 13, linkedSquares());
const std::string squares1000 = frameFromRecords(1000, 8, 0, 13, linkedSquares());

// Every name in dir with what it is: a file's bytes, a link's target.
std::map<std::string, std::string> entriesOf(const std::string& dir) {
    std::map<std::string, std::string> entries;
    DIR* d = opendir(dir.c_str());
    if (!d) return entries;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name, path = dir + "/" + name;
        if (name == "." || name == "..") continue;
        struct stat s;
        if (lstat(path.c_str(), &s) != 0) continue;
        if (S_ISLNK(s.st_mode)) {
            char target[4096];
            const ssize_t got = readlink(path.c_str(), target, sizeof target);
            entries[name] = "-> " + std::string(target, got > 0 ? static_cast<size_t>(got) : 0);
        } else if (S_ISDIR(s.st_mode)) {
            for (const auto& [inner, what] : entriesOf(path)) entries[name + "/" + inner] = what;
            entries[name + "/"] = "directory";
        } else {
            entries[name] = readFile(path);
        }
    }
    closedir(d);
    return entries;
}

struct Collision {
    const char* name;
    std::function<void(const std::string&)> setUp;  // more files in the run's directory
    std::vector<std::string> args;
    std::string refusal;  // the one line of the refusal, status 2; "" for a run that is accepted
};

void link(const std::string& dir, const char* target, const char* name) {
    ASSERT_EQ(symlink(target, (dir + "/" + name).c_str()), 0);
}

void hardLink(const std::string& dir, const char* target, const char* name) {
    ASSERT_EQ(::link((dir + "/" + target).c_str(), (dir + "/" + name).c_str()), 0);
}

const auto nothing = [](const std::string&) {};

// Stem dump. at steps 0 and 1000, the trajectory traj0, the pattern part.*,
// a data file of the two rings, and TLink.
void baseFiles(const std::string& dir) {
    writeFile(dir + "/dump.0", squares0);
    writeFile(dir + "/dump.1000", squares1000);
    writeFile(dir + "/traj0", squares0 + squares1000);
    writeFile(dir + "/part.1", squares0);
    writeFile(dir + "/part.2", squares1000);
    writeFile(dir + "/topo.data", fixture("generator/ringpair_4.data"));
    ASSERT_EQ(mkdir((dir + "/TLink").c_str(), 0755), 0);
}

std::vector<std::string> stemRun(std::vector<std::string> options, const std::string& dataout = "x") {
    std::vector<std::string> args = {"dump.", dataout, "2", "2", "4", "0", "1000"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

std::vector<std::string> trajectoryRun(std::vector<std::string> options) {
    std::vector<std::string> args = {"traj0", "x", "2", "2", "4", "0", "1000"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

class OutputCollision : public ::testing::TestWithParam<Collision> {};

TEST_P(OutputCollision, IsRefusedBeforeAnyFileIsTouched) {
    const Collision& c = GetParam();
    const std::string dir = makeScratchDir();
    baseFiles(dir);
    c.setUp(dir);
    const auto before = entriesOf(dir);
    const RunResult r = runIn(dir, CATENSCAN_BIN, c.args);
    if (c.refusal.empty()) {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Nlinking = 1"), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(lastLine(r.out), c.refusal) << r.out;
        EXPECT_EQ(entriesOf(dir), before) << "a refused run changed the directory";
    }
    EXPECT_EQ(r.err, "");
    removeTree(dir);
}

const Collision collisions[] = {
    {"DumpStemIsTheFrameStem", nothing, stemRun({"--clusters", "dump."}),
     "option --clusters can overwrite frame files of the stem \"dump.\""},
    {"DumpStemSpelledOtherwise", nothing, stemRun({"--clusters", "./dump."}),
     "option --clusters can overwrite frame files of the stem \"dump.\""},
    {"DumpStemThroughALinkedDirectory", [](const std::string& d) { link(d, ".", "here"); },
     stemRun({"--clusters", "here/dump."}), "option --clusters can overwrite frame files of the stem \"dump.\""},
    {"PairsFileIsFrameZero", nothing, stemRun({"--pairs", "dump.0"}),
     "option --pairs would overwrite \"dump.0\", a frame file of the stem \"dump.\""},
    {"PairsFileIsAFrameStillToCome", nothing, stemRun({"--pairs", "./dump.5000"}),
     "option --pairs would overwrite \"./dump.5000\", a frame file of the stem \"dump.\""},
    {"SymbolicLinkToAFrame", [](const std::string& d) { link(d, "dump.1000", "lnk"); }, stemRun({"--pairs", "lnk"}),
     "option --pairs would overwrite \"dump.1000\", a frame file of the stem \"dump.\""},
    {"HardLinkToAFrame", [](const std::string& d) { hardLink(d, "dump.0", "hard"); }, stemRun({"--network", "hard"}),
     "option --network would overwrite \"dump.0\", a frame file of the stem \"dump.\""},
    {"DanglingLinkToAFrameStillToCome", [](const std::string& d) { link(d, "dump.4000", "later"); },
     stemRun({"--valence", "later"}), "option --valence would overwrite \"later\", a frame file of the stem \"dump.\""},
    {"NetworkFileIsTheTrajectory", nothing, trajectoryRun({"--network", "traj0"}),
     "option --network would overwrite the trajectory file \"traj0\""},
    {"DumpIsTheTrajectory", nothing, trajectoryRun({"--clusters", "traj"}),
     "option --clusters can overwrite the trajectory file \"traj0\""},
    {"DumpStemOverThePattern", nothing, {"part.*", "x", "2", "2", "4", "0", "1000", "--clusters", "part."},
     "option --clusters can overwrite \"part.1\", a file of the pattern \"part.*\""},
    {"EventsFileIsAFileOfThePattern", nothing, {"part.*", "x", "2", "2", "4", "0", "1000", "--events", "part.2"},
     "option --events would overwrite \"part.2\", a file of the pattern \"part.*\""},
    {"LifetimesFileIsTheTopology", nothing, stemRun({"--topology", "topo.data", "--lifetimes", "topo.data"}),
     "option --lifetimes would overwrite the --topology file \"topo.data\""},
    {"PairsFileIsADumpOfStepZero", nothing, stemRun({"--pairs", "c0", "--clusters", "c"}),
     "options --pairs and --clusters can name the same file \"c0\""},
    {"PairsFileIsTheTemporaryNameOfADump", nothing, stemRun({"--pairs", "c7-frame2.part", "--clusters", "c"}),
     "options --pairs and --clusters can name the same file \"c7-frame2.part\""},
    {"DumpsOverTheMatrixFile", nothing, stemRun({"--clusters", "LinkingMatrix_"}, "0"),
     "option --clusters can name the matrix file \"LinkingMatrix_0\""},
    {"LinkBetweenTwoOutputs", [](const std::string& d) { writeFile(d + "/p", "old\n"), link(d, "p", "q"); },
     stemRun({"--pairs", "p", "--events", "q"}), "options --pairs and --events name the same file \"q\""},
    {"HardLinkToTheMatrixFile",
     [](const std::string& d) { writeFile(d + "/LinkingMatrix_x", "old\n"), hardLink(d, "LinkingMatrix_x", "m2"); },
     stemRun({"--lifetimes", "m2"}), "option --lifetimes names the matrix file \"LinkingMatrix_x\""},
    {"PairsFileIsASnapshot", nothing, stemRun({"--pairs", "TLink/LinkedConfigs_x-k0_0-1.xyz"}),
     "option --pairs names a snapshot file \"TLink/LinkedConfigs_x-k0_0-1.xyz\""},
    {"StarOfTheDumpStemInADirectory", nothing, stemRun({"--clusters", "d*/x"}),
     "option --clusters needs a file-name stem whose * stands in the file name, not \"d*/x\""},
    // Names that cannot meet are accepted.
    {"NoMatrixFileToOverwrite", nothing, stemRun({"--matrix", "none", "--clusters", "LinkingMatrix_"}, "0"), ""},
    {"NotAFrameNameOfTheStep", nothing, stemRun({"--pairs", "dump.5", "--clusters", "dump_"}), ""},
    {"DumpsBesideTheSnapshots", nothing, stemRun({"--clusters", "TLink/LinkedConfigs_x-k0_"}), ""},
};

INSTANTIATE_TEST_SUITE_P(Outputs, OutputCollision, ::testing::ValuesIn(collisions),
                         [](const ::testing::TestParamInfo<Collision>& info) { return std::string(info.param.name); });

// An option's file in a directory that takes no new files: the run fails
// before the matrix file that is there is emptied, and the file it had
// created for another option is gone again.
TEST(OutputOpening, EveryFileOpenedBeforeAnyIsEmptied) {
    if (!canDropPrivileges()) GTEST_SKIP() << "running as root without setpriv: cannot test permissions";
    const std::string dir = makeScratchDir();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const std::string program = copyInto(dir, CATENSCAN_BIN);
    writeFile(dir + "/dump.0", squares0);
    writeFile(dir + "/LinkingMatrix_x", "#time n m lk\n0 0 1 1\n");
    ASSERT_EQ(chmod((dir + "/LinkingMatrix_x").c_str(), 0666), 0);
    ASSERT_EQ(mkdir((dir + "/closed").c_str(), 0555), 0);
    const RunResult r = runUnprivileged(dir, program, stemRun({"--pairs", "p", "--events", "closed/e"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.out), "cannot create closed/e: Permission denied") << r.out;
    EXPECT_EQ(readFile(dir + "/LinkingMatrix_x"), "#time n m lk\n0 0 1 1\n");
    EXPECT_FALSE(fileExists(dir + "/p"));
    chmod((dir + "/closed").c_str(), 0755);
    removeTree(dir);
}

// A frame of 200 rings of 400 beads, pairs (2i, 2i + 1) linked: its dump
// (80,000 atoms, some 3.5 MB) takes several block writes.
std::string bigFrame() {
    std::vector<Ring> rings;
    for (int i = 0; i < 100; ++i) {
        const Bead c = {10.0 * (i % 10) + 5, 10.0 * (i / 10) + 5, 5};
        rings.push_back(circleXY(400, 3, c));
        rings.push_back(circleXZ(400, 3, {c[0] + 3, c[1], c[2]}));
    }
    return frameText(0, 0, 100, rings);
}

struct Dumps {
    int whole = 0, partial = 0;
    std::vector<std::string> torn;
};

// The names in dir, "." and ".." among them.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* e = readdir(listing)) names.push_back(e->d_name);
        closedir(listing);
    }
    return names;
}

Dumps dumpsIn(const std::string& dir) {
    Dumps d;
    for (const std::string& name : namesIn(dir)) {
        if (name.rfind("c0", 0) != 0) continue;
        const std::string text = readFile(dir + "/" + name);
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) {
            ++d.partial;
            continue;
        }
        if (std::count(text.begin(), text.end(), '\n') == 80009 && text.back() == '\n') ++d.whole;
        else d.torn.push_back(name);
    }
    return d;
}

// Dumps under their own names and temporary files, by name alone (a dump
// is renamed into place when whole).
std::pair<int, bool> dumpNames(const std::string& dir) {
    std::pair<int, bool> found{0, false};
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind("c0", 0) != 0) continue;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) found.second = true;
        else ++found.first;
    }
    closedir(d);
    return found;
}

class StoppedDumping : public ::testing::TestWithParam<int> {};

// Stopped while a dump is being written (its temporary file is there): the
// dumps under their names are whole, and with SIGTERM, SIGINT or SIGHUP the
// temporary file is gone and the lifetimes of the frames done are written,
// the links still there censored at the last of them.
TEST_P(StoppedDumping, LeavesWholeDumpsAndTheLifetimes) {
    const int signal = GetParam();
    const std::string dir = makeScratchDir();
    writeFile(dir + "/d0", bigFrame());
    const int frames = 400;
    for (int f = 1; f < frames; ++f) link(dir, "d0", ("d" + std::to_string(f * 100)).c_str());
    for (const int wait : {0, 2, 4}) {
        for (const std::string& name : namesIn(dir))
            if (name.rfind("c0", 0) == 0 || name == "L" || name == "LinkingMatrix_x") unlink((dir + "/" + name).c_str());
        const pid_t pid = startQuietly(dir, {CATENSCAN_BIN, "d", "x", std::to_string(frames), "200", "400", "0", "100",
                                             "--matrix", "linked", "--clusters", "c", "--lifetimes", "L"});
        ASSERT_GE(pid, 0);
        // Into the dump of frame `wait`, or later.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool ended = false;
        for (;;) {
            const auto [whole, partial] = dumpNames(dir);
            if (ended || (partial && whole >= wait)) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no dump begun";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
        ASSERT_FALSE(ended) << "the run ended before it could be stopped";
        kill(pid, signal);
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);

        const Dumps d = dumpsIn(dir);
        EXPECT_TRUE(d.torn.empty()) << d.torn.size() << " torn dumps, the first " << d.torn.front();
        EXPECT_GE(d.whole, wait);
        if (signal == SIGKILL) {
            EXPECT_LE(d.partial, 1);
            continue;
        }
        EXPECT_EQ(d.partial, 0) << "the temporary file of the dump under way is left";
        // The lifetimes: one stretch per linked pair, seen in every frame
        // done, which is at least every frame dumped.
        std::istringstream lines(readFile(dir + "/L"));
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "#n m lk tx ty tz first_frame first_step last_frame last_step frames at_start at_end");
        int count = 0;
        long last = -1;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            long n, m, lk, tx, ty, tz, first, firstStep, lastFrame, lastStep, seen, atStart, atEnd;
            fields >> n >> m >> lk >> tx >> ty >> tz >> first >> firstStep >> lastFrame >> lastStep >> seen >> atStart >>
                atEnd;
            ASSERT_TRUE(fields) << line;
            EXPECT_EQ(n, 2 * count);
            EXPECT_EQ(m, 2 * count + 1);
            EXPECT_EQ(std::abs(lk), 1);
            EXPECT_EQ(first, 0);
            EXPECT_EQ(seen, lastFrame + 1);
            EXPECT_EQ(atStart, 1);
            EXPECT_EQ(atEnd, 1);
            if (count == 0) last = lastFrame;
            EXPECT_EQ(lastFrame, last);
            ++count;
        }
        EXPECT_EQ(count, 100);
        EXPECT_GE(last + 1, d.whole);
        EXPECT_LT(last, frames - 1);
    }
    removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedDumping, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) { return signalName(info.param); });

// The reason a console write failed is that write's own, whatever the run
// looked at after it (the option's file name is looked up after the first
// line fails).
TEST(ConsoleFailure, GivesTheReasonOfTheWrite) {
    const std::string dir = makeScratchDir();
    writeFile(dir + "/dump.0", squares0);
    RunLimits full;
    full.standardOutput = "/dev/full";
    RunResult r = runIn(dir, CATENSCAN_BIN, stemRun({"--pairs", "p"}), full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "catenscan: cannot write standard output: No space left on device\n");
    std::string command = "exec '" + std::string(CATENSCAN_BIN) + "'";
    for (const std::string& a : stemRun({"--pairs", "p"})) command += " '" + a + "'";
    r = runIn(dir, "/bin/sh", {"-c", command + " >&-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "catenscan: cannot write standard output: Bad file descriptor\n");
    EXPECT_FALSE(fileExists(dir + "/p"));
    removeTree(dir);
}

// Buffers for the threads that run, not for those asked for: 4096 threads
// asked for a frame of one ring fit in 100 MB of address space (they took
// some 300 MB).
TEST(ThreadBuffers, SizedByTheThreadsThatRun) {
    if (!addressLimitsApply) GTEST_SKIP() << "address space limits do not apply under the sanitizer";
    const std::string dir = makeScratchDir();
    writeFile(dir + "/f0", frameText(0, -10, 10, {circleXY(4, 1, {0, 0, 0})}));
    RunLimits limits;
    limits.addressSpace = 100L << 20;
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "t", "1", "1", "4", "0", "100", "--threads", "4096"}, limits);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lastLine(r.out), "time t= 0 -> Nlinking = 0");
    removeTree(dir);
}

}  // namespace
