// Reading the next frame while the current one is scanned (more than one
// thread) changes nothing that a run writes: the console transcript, the
// matrix file, the snapshots and every physics output are those of one
// thread, byte for byte, through malformed frames, frames that lack beads
// (which keep the coordinates of the last frame read in full) and a frame
// that is not there, from every form of frame source.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "faulty_trajectory.h"
#include "run_program.h"

namespace {

using Outcome = ProgramRun;

Outcome runWith(const std::vector<std::string>& arguments, const std::vector<std::string>& options) {
    std::vector<std::string> args = arguments;
    args.insert(args.end(), options.begin(), options.end());
    return runInScratch(CATENSCAN_BIN, args);
}

class ReadAhead : public ::testing::TestWithParam<TrajectoryForm> {};

TEST_P(ReadAhead, EveryThreadCountWritesTheBytesOfOne) {
    const std::string source = makeScratchDir();
    const std::vector<std::string> args = writeFaultyTrajectory(source, GetParam());
    const Outcome one = runWith(args, everyPhysicsOutput());
    ASSERT_EQ(one.run.status, 0) << one.run.out;
    // The faults are there and the run went through them.
    EXPECT_NE(one.run.out.find("is malformed"), std::string::npos) << one.run.out;
    EXPECT_NE(one.run.out.find("is not there"), std::string::npos) << one.run.out;
    EXPECT_NE(one.run.out.find("time t= 9 -> "), std::string::npos) << one.run.out;
    EXPECT_EQ(one.run.out.find("time t= 3 -> "), std::string::npos) << one.run.out;
    EXPECT_GT(one.files.size(), 8u);
    for (const char* threads : {"2", "3"}) {
        std::vector<std::string> options = everyPhysicsOutput();
        options.insert(options.end(), {"--threads", threads});
        const Outcome many = runWith(args, options);
        EXPECT_EQ(many.run.status, 0);
        EXPECT_EQ(many.run.out, one.run.out) << threads << " threads";
        EXPECT_EQ(many.run.err, one.run.err);
        EXPECT_EQ(many.files, one.files) << threads << " threads";
    }
    removeTree(source);
}

// Rings by molecule, one of them shorter: the ring sizes set by the first
// frame hold for the frames read ahead.
TEST(ReadAhead, RingsByMolecule) {
    const std::string source = makeScratchDir();
    const std::vector<std::string> args = writeFaultyTrajectory(source, TrajectoryForm::trajectory, true);
    std::vector<std::string> options = everyPhysicsOutput();
    options.insert(options.end(), {"--rings", "mol"});
    const Outcome one = runWith(args, options);
    ASSERT_EQ(one.run.status, 0) << one.run.out;
    EXPECT_NE(one.run.out.find("time t= 9 -> "), std::string::npos) << one.run.out;
    options.insert(options.end(), {"--threads", "2"});
    const Outcome two = runWith(args, options);
    EXPECT_EQ(two.run.out, one.run.out);
    EXPECT_EQ(two.files, one.files);
    removeTree(source);
}

INSTANTIATE_TEST_SUITE_P(Sources, ReadAhead,
                         ::testing::Values(TrajectoryForm::stem, TrajectoryForm::trajectory, TrajectoryForm::pattern));

// The beads missing from frame 5 keep frame 4's coordinates, not those of the
// malformed frame 3 nor zeros: ring 1, whose own frame-5 coordinates would lie
// wholly above ring 0's plane, is still found linked with ring 0 there, as
// in frame 4.
TEST(ReadAhead, MissingBeadsKeepTheLastFrameReadInFull) {
    const std::string source = makeScratchDir();
    const std::vector<std::string> args = writeFaultyTrajectory(source, TrajectoryForm::stem);
    for (const char* threads : {"1", "2"}) {
        const Outcome o = runWith(args, {"--threads", threads});
        const std::string& m = o.files.at("LinkingMatrix_fault");
        EXPECT_NE(m.find("\n4 0 1 1\n"), std::string::npos) << threads;
        EXPECT_NE(m.find("\n5 0 1 1\n"), std::string::npos) << threads;
        EXPECT_EQ(m.find("\n3 0 1 "), std::string::npos) << threads;
        EXPECT_NE(m.find("\n6 0 1 0\n"), std::string::npos) << threads;  // ring 1 as read: apart
    }
    removeTree(source);
}

}  // namespace
