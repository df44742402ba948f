// A run stopped part-way by a signal leaves a matrix file of complete
// lines: the header, every finished frame in full, and at most part of the
// frame under way. SIGKILL cannot be held off while a block is written: it
// may cut the last line, but only where the kernel stops a write, at a page
// boundary of the file; every line before the cut is whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "frames.h"
#include "run_program.h"

namespace {

class InterruptedRun : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedRun, LeavesOnlyCompleteLines) {
    const int signal = GetParam();
    const int rings = 40, frames = 5000;
    const std::string dir = makeScratchDir();
    writeLongRun(dir, rings, frames);
    const pid_t pid = startQuietly(dir, {CATENSCAN_BIN, "d", "k", std::to_string(frames), std::to_string(rings), "10",
                                         "0", "100"});
    ASSERT_GE(pid, 0);
    // Wait until a few frames are on disk, then send the signal.
    const size_t frameLines = rings * rings;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool stillRunning = true;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string m = readFile(dir + "/LinkingMatrix_k");
        if (static_cast<size_t>(std::count(m.begin(), m.end(), '\n')) > 3 * frameLines) break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            stillRunning = false;
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no progress";
    }
    ASSERT_TRUE(stillRunning) << "the run ended before it could be interrupted";
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);

    std::string m = readFile(dir + "/LinkingMatrix_k");
    ASSERT_EQ(m.substr(0, 13), "#time n m lk\n");
    if (signal == SIGKILL && m.back() != '\n') {
        EXPECT_EQ(m.size() % 4096, 0u) << "a line cut elsewhere than where a write can stop";
        m.erase(m.rfind('\n') + 1);
    }
    ASSERT_EQ(m.back(), '\n') << "the last line is incomplete";
    std::istringstream lines(m.substr(13));
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line)) {
        const size_t frame = index / frameLines, n = index % frameLines / rings, m2 = index % rings;
        ASSERT_EQ(line, std::to_string(frame) + " " + std::to_string(n) + " " + std::to_string(m2) + " 0")
            << "line " << index + 2;
        ++index;
    }
    EXPECT_GE(index, 3 * frameLines);
    EXPECT_LT(index, frames * frameLines);
    removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) { return signalName(info.param); });

}  // namespace
