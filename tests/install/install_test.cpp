// cmake --install of this build into a scratch prefix, as a user installs
// it: the programs, the library, every header at its place, the man pages
// (rendered by groff without a warning, every option of the program's own
// usage in them), and the CMake package, through a small project of its
// own that finds it, links ringtools::core and decides two pairs of squares
// against a count of where one square pierces the other.
//
// The tests need cmake (the one that configured this build) and groff; they
// skip where one is missing, and fail instead when CI is "true".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "tools_on_path.h"

namespace {

namespace fs = std::filesystem;

const std::string cmake = CMAKE_BIN;
const std::string libDir = INSTALL_LIBDIR;

bool cmakeMissing() { return access(cmake.c_str(), X_OK) != 0; }

#define NEED_CMAKE()                                                                          \
    do {                                                                                      \
        if (cmakeMissing()) {                                                                 \
            if (inCI()) FAIL() << "cmake (" << cmake << ") is missing and CI is true: the install must be tested"; \
            GTEST_SKIP() << "cmake (" << cmake << ") is missing: the install is not tested"; \
        }                                                                                     \
    } while (0)

std::string show(const RunResult& r) {
    return "status " + std::to_string(r.status) + "\n--- stdout:\n" + r.out + "\n--- stderr:\n" + r.err;
}

// The build installed into dir/prefix; the prefix, or "" after a failure.
std::string installInto(const std::string& dir) {
    const std::string prefix = dir + "/prefix";
    const RunResult r = runIn(dir, cmake, {"--install", BUILD_DIR, "--prefix", prefix});
    EXPECT_EQ(r.status, 0) << show(r);
    return r.status == 0 ? prefix : "";
}

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Every header of the library's source tree, relative to analysis/, but
// the MPI program's own, which needs mpi.h and is not installed.
std::vector<std::string> sourceHeaders() {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(ANALYSIS_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const std::string rel = fs::relative(entry.path(), ANALYSIS_DIR).string();
        if (rel != "distribute/frame_distribution.h") out.push_back(rel);
    }
    return out;
}

struct Fixture {
    std::string dir;
    Fixture() : dir(makeScratchDir()) {}
    ~Fixture() { removeTree(dir); }
};

TEST(Install, PrefixHoldsProgramsLibraryHeadersManPagesAndPackage) {
    NEED_CMAKE();
    Fixture f;
    const std::string prefix = installInto(f.dir);
    ASSERT_FALSE(prefix.empty());

    for (const char* program : {"catenscan", "ringpair", "ringnet"})
        EXPECT_TRUE(isExecutableFile(prefix + "/bin/" + program)) << program;
    for (const std::string& file :
         {libDir + "/libringtools_core.a", libDir + "/cmake/ringtools/ringtoolsConfig.cmake",
          libDir + "/cmake/ringtools/ringtoolsConfigVersion.cmake", libDir + "/cmake/ringtools/ringtoolsTargets.cmake",
          libDir + "/cmake/ringtools/FindRingtoolsZstd.cmake", std::string("share/man/man1/catenscan.1"),
          std::string("share/man/man1/ringpair.1"), std::string("share/man/man1/ringnet.1")})
        EXPECT_TRUE(fileExists(prefix + "/" + file)) << file;

    // Each header at its folder's place, as written.
    const std::vector<std::string> headers = sourceHeaders();
    ASSERT_GT(headers.size(), 40u);
    for (const std::string& rel : headers) {
        const std::string installed = prefix + "/include/ringtools/" + rel;
        ASSERT_TRUE(fileExists(installed)) << rel;
        EXPECT_EQ(readFile(installed), readFile(std::string(ANALYSIS_DIR) + "/" + rel)) << rel;
    }
    EXPECT_FALSE(fileExists(prefix + "/include/ringtools/distribute/frame_distribution.h"));

    // The installed programs run from the prefix.
    const RunResult version = runIn(f.dir, prefix + "/bin/catenscan", {"--version"});
    EXPECT_EQ(version.status, 0) << show(version);
    EXPECT_EQ(version.out, std::string("catenscan (ringtools) ") + RINGTOOLS_VERSION_TEXT + "\n");
    const RunResult pair = runIn(f.dir, prefix + "/bin/ringpair", {"--version"});
    EXPECT_EQ(pair.out, std::string("ringpair (ringtools) ") + RINGTOOLS_VERSION_TEXT + "\n");
    const RunResult net = runIn(f.dir, prefix + "/bin/ringnet", {});
    EXPECT_EQ(net.status, 2) << show(net);
    EXPECT_NE(net.out.find("usage: ringnet"), std::string::npos) << show(net);
}

bool optionChar(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

// The --long-option names in a program's own usage text.
std::set<std::string> optionNames(const std::string& usage) {
    std::set<std::string> out;
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 1)) {
        if (at > 0 && optionChar(usage[at - 1])) continue;  // inside a longer word
        size_t end = at + 2;
        while (end < usage.size() && optionChar(usage[end])) ++end;
        if (end > at + 2 && usage[at + 2] != '-') out.insert(usage.substr(at, end - at));
        at = end - 1;
    }
    return out;
}

// Whether text holds option as a word of its own (not inside --optionx).
bool holdsOption(const std::string& text, const std::string& option) {
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const size_t end = at + option.size();
        if ((at == 0 || !optionChar(text[at - 1])) && (end == text.size() || !optionChar(text[end]))) return true;
    }
    return false;
}

TEST(Install, ManPagesRenderWithoutWarningsAndNameEveryOption) {
    NEED_CMAKE();
    const std::string groff = findOnPath("groff");
    if (groff.empty()) {
        if (inCI()) FAIL() << "groff (Debian groff-base) is missing and CI is true: the man pages must be checked here";
        GTEST_SKIP() << "groff (Debian groff-base) is missing: the man pages are not checked";
    }
    Fixture f;
    const std::string prefix = installInto(f.dir);
    ASSERT_FALSE(prefix.empty());

    struct Page {
        const char* program;
        std::vector<std::string> usageArgs;  // what prints the usage
    };
    const Page pages[] = {{"catenscan", {"--help"}}, {"ringpair", {"--help"}}, {"ringnet", {}}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.program);
        const std::string man = prefix + "/share/man/man1/" + page.program + ".1";
        // As man renders it on a UTF-8 terminal, every groff warning on,
        // without hyphenation and on wide lines, so that no option name is
        // broken across lines.
        const RunResult r = runIn(f.dir, groff, {"-man", "-Tutf8", "-ww", "-rHY=0", "-rLL=250n", "-P-cbou", man});
        ASSERT_EQ(r.status, 0) << show(r);
        EXPECT_EQ(r.err, "") << "groff warns on " << man;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "OPTIONS", "FILES", "EXIT STATUS",
                                    "EXAMPLES", "SEE ALSO"})
            EXPECT_NE(r.out.find(std::string("\n") + section + "\n"), std::string::npos) << "section " << section;
        EXPECT_NE(r.out.find(std::string("\n       ") + page.program + " - "), std::string::npos) << "the NAME line";
        EXPECT_NE(r.out.find(std::string("ringtools ") + RINGTOOLS_VERSION_TEXT), std::string::npos)
            << "the version of the page's title line is not this build's";

        const RunResult usage = runIn(f.dir, prefix + "/bin/" + page.program, page.usageArgs);
        const std::set<std::string> options = optionNames(usage.out);
        EXPECT_FALSE(options.empty()) << show(usage);
        for (const std::string& option : options)
            EXPECT_TRUE(holdsOption(r.out, option)) << "option " << option << " of the usage is not in " << man;
    }
}

// Two squares of side 2 in the plane z = 0 and in the plane y = 1, 160
// beads each; the second is moved along x by a program argument.
const char* const consumerSource = R"(// Links against the installed library and decides two squares.
#include <cstdio>
#include <cstdlib>

#include "linking_number.h"  // unqualified: the package offers each folder too
#include "scan/pair_scan.h"   // folder-qualified, as the tree includes its headers
#include "ring_extent.h"

// Beads every 1/40 along the edges of the square through the corners c.
void square(const double c[4][3], double (*beads)[3]) {
    for (int e = 0; e < 4; ++e)
        for (int k = 0; k < 40; ++k)
            for (int d = 0; d < 3; ++d)
                beads[40 * e + k][d] = c[e][d] + (c[(e + 1) % 4][d] - c[e][d]) * k / 40;
}

int main(int argc, char** argv) {
    const double shift = argc > 1 ? std::atof(argv[1]) : 0.0;
    const double ca[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const double cb[4][3] = {{1 + shift, 1, -1}, {3 + shift, 1, -1}, {3 + shift, 1, 1}, {1 + shift, 1, 1}};
    static double a[160][3], b[160][3];
    square(ca, a);
    square(cb, b);
    std::printf("%.17g\n", linkingFromSum(gaussSum(a, 160, b, 160)));
    return 0;
}
)";

const char* const consumerProject = R"(cmake_minimum_required(VERSION 3.18)
project(ringtools_consumer LANGUAGES CXX)
# A request for another major version is not served.
find_package(ringtools 2 QUIET)
if(ringtools_FOUND)
  message(FATAL_ERROR "ringtools 2 found")
endif()
find_package(ringtools 1.0 REQUIRED)
message(STATUS "ringtools package: ${ringtools_DIR}")
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE ringtools::core)
)";

// The signed count of the edges of square b that pass through the inside
// of square a (0 < x < 2, 0 < y < 2 in the plane z = 0), upwards +1: the
// linking number of the two squares in the physics convention (a oriented
// counter-clockwise seen from +z), independent of any Gauss sum.
int piercings(double shift) {
    const std::array<std::array<double, 3>, 4> b = {
        {{1 + shift, 1, -1}, {3 + shift, 1, -1}, {3 + shift, 1, 1}, {1 + shift, 1, 1}}};
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const auto& p = b[i];
        const auto& q = b[(i + 1) % 4];
        if ((p[2] < 0) == (q[2] < 0)) continue;  // no crossing of z = 0 (no edge of b lies in it)
        const double t = -p[2] / (q[2] - p[2]);
        const double x = p[0] + t * (q[0] - p[0]);
        const double y = p[1] + t * (q[1] - p[1]);
        if (x > 0 && x < 2 && y > 0 && y < 2) count += q[2] > p[2] ? 1 : -1;
    }
    return count;
}

TEST(Install, ConsumerFindsThePackageLinksTheCoreAndRuns) {
    NEED_CMAKE();
    Fixture f;
    const std::string prefix = installInto(f.dir);
    ASSERT_FALSE(prefix.empty());

    const std::string src = f.dir + "/consumer";
    const std::string build = f.dir + "/consumer-build";
    ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
    writeFile(src + "/CMakeLists.txt", consumerProject);
    writeFile(src + "/main.cpp", consumerSource);

    std::vector<std::string> configure = {"-S", src, "-B", build, "-G", CONSUMER_GENERATOR,
                                          "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_PREFIX_PATH=" + prefix,
                                          "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
                                          std::string("-DCMAKE_CXX_COMPILER=") + CONSUMER_CXX_COMPILER,
                                          std::string("-DCMAKE_CXX_FLAGS=") + CONSUMER_CXX_FLAGS};
    if (std::string(CONSUMER_MAKE_PROGRAM) != "")
        configure.push_back(std::string("-DCMAKE_MAKE_PROGRAM=") + CONSUMER_MAKE_PROGRAM);
    const RunResult c = runIn(f.dir, cmake, configure);
    ASSERT_EQ(c.status, 0) << show(c);
    EXPECT_NE(c.out.find("ringtools package: " + prefix + "/" + libDir + "/cmake/ringtools\n"), std::string::npos)
        << "the package of the scratch prefix, not another one\n"
        << c.out;
    const RunResult b = runIn(f.dir, cmake, {"--build", build});
    ASSERT_EQ(b.status, 0) << show(b);

    // The library's Gauss sum has r running from a to b: its rounded value
    // is the negative of the physics convention's linking number.
    for (double shift : {0.0, 5.0, -1.5}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        std::ostringstream arg;
        arg << shift;
        const RunResult run = runIn(f.dir, build + "/consumer", {arg.str()});
        ASSERT_EQ(run.status, 0) << show(run);
        EXPECT_EQ(std::stod(run.out), -piercings(shift)) << run.out;
    }
    EXPECT_EQ(piercings(0.0), -1);  // the cases hold a link and no link
    EXPECT_EQ(piercings(5.0), 0);
}

}  // namespace
