// Outputs that cannot be written, and inputs that cannot be read for lack
// of permission. As root, permissions are tested as the unprivileged user
// nobody (through setpriv), since root reads and writes everything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frames.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

const std::string squares = frameFromRecords(0, 8, 0, 13, linkedSquares());


TEST(OutputFaults, SnapshotDirectoryThatIsAFile) {
    const std::string withDir = makeRunDir(), withFile = makeScratchDir();
    for (const auto& d : {withDir, withFile}) writeFile(d + "/sq0", squares);
    writeFile(withFile + "/TLink", "not a directory\n");
    const RunResult a = runIn(withDir, CATENSCAN_BIN, {"sq", "t", "1", "2", "4", "0", "100"});
    const RunResult b = runIn(withFile, CATENSCAN_BIN, {"sq", "t", "1", "2", "4", "0", "100"});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(b.err, "catenscan: the snapshots of 1 linked pair of the first frame are not written: "
                     "TLink/LinkedConfigs_t-k0_0-1.xyz cannot be created: Not a directory\n");
    EXPECT_EQ(readFile(withFile + "/LinkingMatrix_t"), readFile(withDir + "/LinkingMatrix_t"));
    EXPECT_EQ(readFile(withFile + "/TLink"), "not a directory\n");
    EXPECT_TRUE(fileExists(withDir + "/TLink/LinkedConfigs_t-k0_0-1.xyz"));
    removeTree(withDir);
    removeTree(withFile);
}

TEST(OutputFaults, UnwritableWorkingDirectory) {
    if (!canDropPrivileges()) GTEST_SKIP() << "running as root without setpriv: cannot test permissions";
    const std::string dir = makeScratchDir();
    const std::string ringpair = copyInto(dir, RINGPAIR_BIN), catenscan = copyInto(dir, CATENSCAN_BIN);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);  // enter and read, but not write
    RunResult r = runUnprivileged(dir, ringpair, {"out.data", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "This program generates 2 rings of Nbeads length\nType 1. output name; 2. Nbeads\n"
                     "cannot create out.data: Permission denied\n");
    r = runUnprivileged(dir, catenscan, {"f", "x", "1", "2", "4", "0", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DeltaT:100\ncannot create LinkingMatrix_x: Permission denied\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    chmod(dir.c_str(), 0700);
    removeTree(dir);
}

TEST(OutputFaults, UnreadableFrameEndsTheRunAsAMissingOne) {
    if (!canDropPrivileges()) GTEST_SKIP() << "running as root without setpriv: cannot test permissions";
    const std::string dir = makeScratchDir();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    writeFile(dir + "/sq0", squares);
    writeFile(dir + "/sq100", squares);
    ASSERT_EQ(chmod((dir + "/sq0").c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir + "/sq100").c_str(), 0), 0);
    const RunResult r = runUnprivileged(dir, copyInto(dir, CATENSCAN_BIN), {"sq", "u", "2", "2", "4", "0", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("time t= 0 -> Nlinking = 1\nsq100\nfile sq100 is not there\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, noSnapshotDirectory(1));
    removeTree(dir);
}

}  // namespace

namespace {

// A disk that fills mid-block (a file size limit, as a full disk would):
// the matrix file is cut back to its last complete line, and the run ends
// with status 1.
TEST(OutputFaults, FullDiskLeavesOnlyCompleteMatrixLines) {
    const std::string dir = makeScratchDir();
    std::vector<Ring> rings;
    for (int n = 0; n < 30; ++n) rings.push_back(circleXY(4, 0.5, {3.0 * (n % 6), 3.0 * (n / 6), 0}));
    writeFile(dir + "/f0", frameText(0, -20, 20, rings));
    RunLimits limits;
    limits.fileSize = 5000;  // the frame's 900 lines are about 8,000 bytes
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "x", "1", "30", "4", "0", "100"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("cannot write LinkingMatrix_x: File too large\n"), std::string::npos) << r.out;
    const std::string m = readFile(dir + "/LinkingMatrix_x");
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), '\n');
    EXPECT_LE(m.size(), 5000u);
    EXPECT_GT(m.size(), 4900u);
    removeTree(dir);
}

// A snapshot that cannot be written whole is removed, said so in one line,
// and the run goes on.
TEST(OutputFaults, SnapshotCutShortIsRemoved) {
    const std::string dir = makeRunDir();
    writeFile(dir + "/f0", frameText(0, -50, 50, {circleXY(400, 8, {0, 0, 0}), circleXZ(400, 8, {8, 0, 0})}));
    RunLimits limits;
    limits.fileSize = 4096;  // the snapshot needs some 20,000 bytes
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"f", "s", "1", "2", "400", "0", "100"}, limits);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Ring 0 .. \ncannot write TLink/LinkedConfigs_s-k0_0-1.xyz: File too large; the snapshot is "
                         "removed\nRing 1 .. \ntime t= 0 -> Nlinking = 1\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fileExists(dir + "/TLink/LinkedConfigs_s-k0_0-1.xyz"));
    EXPECT_EQ(readFile(dir + "/LinkingMatrix_s"), "#time n m lk\n0 0 0 0\n0 0 1 1\n0 1 0 0\n0 1 1 0\n");
    removeTree(dir);
}

// A console that cannot be written stops the run with status 1, whatever
// the matrix file could still take.
TEST(OutputFaults, ConsoleThatCannotBeWritten) {
    const std::string dir = makeScratchDir();
    writeFile(dir + "/sq0", squares);
    writeFile(dir + "/sq100", squares);
    RunLimits limits;
    limits.standardOutput = "/dev/full";
    const RunResult r = runIn(dir, CATENSCAN_BIN, {"sq", "c", "2", "2", "4", "0", "100"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "catenscan: cannot write standard output: No space left on device\n");
    EXPECT_FALSE(fileExists(dir + "/LinkingMatrix_c"));
    removeTree(dir);
}

}  // namespace
