// tools/plot_linking.py on the committed example outputs (links that form
// and break) and on the bundled Hopf trajectory (one link that never
// changes): a PNG of the size the script promises, with pictures in it,
// and the links it drew as counted here from the lifetimes file.
// Needs Debian's python3 with python3-matplotlib: the tests skip without
// it, and fail instead when CI is "true".
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// Stretches of links in a lifetimes file, counted here from its columns:
// those formed and broken within the run, the censored ones (at_start or
// at_end), and the longest in frames (last - first + 1).
struct Stretches {
    int complete = 0, censored = 0, longest = 0;
};

Stretches countStretches(const std::string& lifetimes) {
    Stretches s;
    std::istringstream in(lifetimes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        long v[13];
        for (long& x : v) words >> x;
        if (v[11] == 1 || v[12] == 1) ++s.censored;
        else ++s.complete;
        s.longest = std::max(s.longest, static_cast<int>(v[8] - v[6] + 1));
    }
    return s;
}

std::string summary(const std::string& png, int frames, bool poisson, const Stretches& s) {
    return "plot_linking.py: " + png + ": " + std::to_string(frames) + " frames; valence" +
           (poisson ? " with the Poisson law" : "") + "; lifetimes: " + std::to_string(s.complete) +
           " formed and broken, " + std::to_string(s.censored) + " censored, the longest " +
           std::to_string(s.longest) + " frames\n";
}

TEST_F(PlotLinking, ExampleOfLinksThatFormAndBreak) {
    const std::string out = std::string(EXAMPLES_DIR) + "/soft/output/";
    const RunResult r = runIn(dir, python,
                              {std::string(TOOLS_DIR) + "/plot_linking.py", "--network", out + "network.txt",
                               "--valence", out + "valence.txt", "--lifetimes", out + "lifetimes.txt", "-o", "p.png"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Stretches s = countStretches(readFile(out + "lifetimes.txt"));
    EXPECT_GT(s.complete, 0);
    EXPECT_GT(s.censored, 0);
    EXPECT_EQ(r.out, summary("p.png", 61, true, s));  // 32 rings: enough for the Poisson law
    EXPECT_EQ(r.err, "");
    expectPicture(dir + "/p.png");
}

// Two rings linked in every frame: the one link is there from the start to
// the end, censored at both ends; too few rings for the Poisson law.
TEST_F(PlotLinking, LinksThatNeverBreak) {
    const RunResult c = runIn(dir, CATENSCAN_BIN,
                              {std::string(EXAMPLES_DIR) + "/hopf/trajectory/dump.", "hopf", "6", "2", "300", "0",
                               "10000", "--network", "net", "--valence", "val", "--events", "ev", "--lifetimes",
                               "life"});
    ASSERT_EQ(c.status, 0) << c.out;
    const Stretches s = countStretches(readFile(dir + "/life"));
    EXPECT_EQ(s.complete, 0);
    EXPECT_EQ(s.censored, 1);
    EXPECT_EQ(s.longest, 6);
    const RunResult r = runIn(dir, python,
                              {std::string(TOOLS_DIR) + "/plot_linking.py", "--network", "net", "--valence", "val",
                               "--lifetimes", "life"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, summary("linking.png", 6, false, s));
    expectPicture(dir + "/linking.png");

    // From the events file, which has no line for it, the link is missing,
    // and standard error says so.
    const RunResult e = runIn(dir, python,
                              {std::string(TOOLS_DIR) + "/plot_linking.py", "--network", "net", "--valence", "val",
                               "--events", "ev", "-o", "e.png"});
    ASSERT_EQ(e.status, 0) << e.out << e.err;
    EXPECT_EQ(e.out, summary("e.png", 6, false, Stretches()));
    EXPECT_EQ(e.err, "plot_linking.py: links there from the first frame to the last are not in ev; --lifetimes FILE "
                     "has them\n");
    expectPicture(dir + "/e.png");
}

}  // namespace
