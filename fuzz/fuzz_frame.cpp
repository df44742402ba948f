// Fuzz target: arbitrary bytes as a frame file, through a whole catenscan
// run (argument handling, frame reader, pair scan, snapshots, matrix file).
// The first byte picks the ring layout of the run; the rest is the frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    const Layout& layout = layouts[size ? data[0] % (sizeof layouts / sizeof layouts[0]) : 0];
    std::FILE* f = std::fopen("fz0", "wb");
    if (!f) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    std::string args[] = {"catenscan", "fz", "out", "1", layout.rings, layout.beads, "0", "100"};
    char* argv[9];
    for (int i = 0; i < 8; ++i) argv[i] = args[i].data();
    argv[8] = nullptr;
    runAnalysis(8, argv);
    return 0;
}
