// tools/plot_linking.py on the committed example outputs (links that form
// and break) and on the bundled Hopf trajectory (one link that never
// changes): a PNG of the size the script promises, with pictures in it.
// Needs Debian's python3 with python3-matplotlib: the tests skip without
// it, and fail instead when CI is "true".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "run_program.h"

namespace {

const std::string python = "/usr/bin/python3";

class PlotLinking : public ::testing::Test {
protected:
    void SetUp() override {
        const bool ready = access(python.c_str(), X_OK) == 0 &&
                           runIn("/", python, {"-c", "import matplotlib"}).status == 0;
        if (!ready) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << python << " with matplotlib is missing and CI is true";
            GTEST_SKIP() << python << " with matplotlib is missing (Debian python3-matplotlib): plot not tested";
        }
        dir = makeScratchDir();
    }
    void TearDown() override {
        if (!dir.empty()) removeTree(dir);
    }

    // Width, height and the share of pixels that are not the background.
    void expectPicture(const std::string& png) {
        const std::string bytes = readFile(png);
        ASSERT_GT(bytes.size(), 24u);
        ASSERT_EQ(bytes.substr(1, 3), "PNG");
        auto be32 = [&](size_t at) {
            unsigned long v = 0;
            for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        EXPECT_EQ(be32(16), 1500u) << "width";
        EXPECT_EQ(be32(20), 450u) << "height";
        // Pixels: the share that differ from the corner (white), and of
        // those, the coloured ones (the curves and bars).
        const RunResult r = runIn(dir, python,
                                  {"-c",
                                   "import sys, matplotlib.image as m\n"
                                   "a = m.imread(sys.argv[1])[:, :, :3]\n"
                                   "ink = (abs(a - a[0, 0]).sum(axis=2) > 0.1).mean()\n"
                                   "colour = ((a.max(axis=2) - a.min(axis=2)) > 0.3).mean()\n"
                                   "print(ink, colour)\n",
                                   png});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream in(r.out);
        double ink = 0, colour = 0;
        ASSERT_TRUE(in >> ink >> colour) << r.out;
        EXPECT_GT(ink, 0.03) << "not blank";
        EXPECT_GT(colour, 0.01) << "curves, bars and histogram drawn";
    }

    std::string dir;
};

TEST_F(PlotLinking, ExampleOfLinksThatFormAndBreak) {
    const std::string out = std::string(EXAMPLES_DIR) + "/soft/output/";
    const RunResult r = runIn(dir, python,
                              {std::string(TOOLS_DIR) + "/plot_linking.py", "--network", out + "network.txt",
                               "--valence", out + "valence.txt", "--events", out + "events.txt", "-o", "p.png"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expectPicture(dir + "/p.png");
}

TEST_F(PlotLinking, TrajectoryWithoutEvents) {
    const RunResult c = runIn(dir, CATENSCAN_BIN,
                              {std::string(EXAMPLES_DIR) + "/hopf/trajectory/dump.", "hopf", "6", "2", "300", "0",
                               "10000", "--network", "net", "--valence", "val", "--events", "ev"});
    ASSERT_EQ(c.status, 0) << c.out;
    const RunResult r = runIn(dir, python,
                              {std::string(TOOLS_DIR) + "/plot_linking.py", "--network", "net", "--valence", "val",
                               "--events", "ev"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expectPicture(dir + "/linking.png");
}

}  // namespace
