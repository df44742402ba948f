// Fuzz target: arbitrary bytes as a frame file, through a whole catenscan
// run (argument handling, frame reader, pair scan, snapshots, matrix file).
// The first byte picks the ring layout of the run; the rest is the frame,
// plain or compressed (gzip and zstd are told by their first bytes), with
// its columns by position or by name. First bytes from 0xf0 read the file
// as a trajectory, every frame as it comes, with --rings mol for odd ones.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"

namespace {

struct Layout {
    const char* rings;
    const char* beads;
};
// The full table of 160 rings writes 25,600 matrix lines a run: it gets
// one slot of sixteen so that the others run fast.
const Layout layouts[16] = {{"2", "4"},  {"4", "40"}, {"1", "1"}, {"3", "5"}, {"0", "3"},  {"160", "1"},
                            {"2", "200"}, {"2", "4"},  {"2", "1"}, {"5", "2"}, {"2", "4"},  {"3", "3"},
                            {"2", "8"},   {"6", "1"},  {"2", "4"}, {"1", "7"}};

char scratch[] = "/tmp/frame-fuzz-XXXXXX";

void cleanUp() {
    unlink("fz0");
    unlink("LinkingMatrix_out");
    rmdir(scratch);  // stays if it holds anything else
}

}  // namespace

// Works in a scratch directory of its own, without a TLink directory: runs
// where every pair counts as linked would otherwise write thousands of
// snapshot files each. Console lines are not looked at.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(scratch) || chdir(scratch) != 0) std::abort();
    std::atexit(cleanUp);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned first = size ? data[0] : 0;
    const bool trajectory = first >= 0xf0;
    const Layout& layout = layouts[trajectory ? (first >> 1) & 7 : first % (sizeof layouts / sizeof layouts[0])];
    std::FILE* f = std::fopen("fz0", "wb");
    if (!f) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    // A stem (fz: the file fz0), or fz0 itself as a trajectory file.
    std::vector<std::string> args = {"catenscan", "fz", "out", "1", layout.rings, layout.beads, "0", "100"};
    if (trajectory) {
        args[1] = "fz0";
        args[3] = "4";
        args[7] = "0";
        if (first & 1) args.insert(args.end(), {"--rings", "mol"});
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    runAnalysis(static_cast<int>(args.size()), argv.data());
    return 0;
}
