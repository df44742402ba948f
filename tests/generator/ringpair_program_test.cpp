// The built ringpair program, run in scratch directories; its console and
// files are compared byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string Console =
    "This program generates 2 rings of Nbeads length\n"
    "Type 1. output name; 2. Nbeads\n";

class Scratch : public ::testing::Test, protected ScratchDirectory {
protected:
    RunResult run(const std::vector<std::string>& args) { return runIn(dir, RINGPAIR_BIN, args); }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<long> numbers(const std::string& line) {
    std::vector<long> out;
    std::istringstream in(line);
    for (long v; in >> v;) out.push_back(v);
    return out;
}

// Lines after the title `name` and its empty line, up to the next empty line.
std::vector<std::string> section(const std::vector<std::string>& file, const std::string& name) {
    std::vector<std::string> out;
    size_t k = 0;
    while (k < file.size() && file[k] != name) ++k;
    for (k += 2; k < file.size() && !file[k].empty(); ++k) out.push_back(file[k]);
    return out;
}

// ---------------------------------------------------------------- files

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

struct ExactCase {
    const char* name;
    std::vector<std::string> args;
    const char* fixture;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class ExactFile : public Scratch, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactFile, MatchesHandWrittenFile) {
    const ExactCase& c = GetParam();
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Console);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(path(c.args[0])), fixture(c.fixture));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ExactFile,
    ::testing::Values(
        ExactCase{"Zero", {"out.data", "0"}, "generator/ringpair_0.data"},
        ExactCase{"NonNumeric", {"out.data", "none"}, "generator/ringpair_0.data"},
        ExactCase{"EmptyArgument", {"empty.data", ""}, "generator/ringpair_0.data"},
        ExactCase{"Three", {"three.data", "3"}, "generator/ringpair_3.data"},
        ExactCase{"Four", {"out.data", "4"}, "generator/ringpair_4.data"},
        ExactCase{"FourWithSignAndTail", {"out.data", " +04beads"}, "generator/ringpair_4.data"},
        ExactCase{"ExtraArgumentsIgnored",
                  {"out.data", "4", "ignored", "too"},
                  "generator/ringpair_4.data"}),
    caseName<ExactCase>);

TEST_F(Scratch, HundredBeadsKeepsTheTrigonometricResidues) {
    const RunResult r = run({"out.data", "100"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Console);
    const std::vector<std::string> file = lines(readFile(path("out.data")));
    ASSERT_EQ(file.size(), 630u);
    EXPECT_EQ(file[2], "200 atoms");
    EXPECT_EQ(file[3], "200 bonds");
    EXPECT_EQ(file[4], "200 angles");
    const std::vector<std::string> atoms = section(file, "Atoms ");
    ASSERT_EQ(atoms.size(), 200u);
    EXPECT_EQ(atoms[0], "1 1 1 10 0 0 0 0 0 ");
    EXPECT_EQ(atoms[25], "26 1 1 6.12323e-16 10 0 0 0 0 ");
    EXPECT_EQ(atoms[100], "101 2 2 0 0 0 0 0 0 ");
    EXPECT_EQ(atoms[150], "151 2 2 0 -20 1.22465e-15 0 0 0 ");
    EXPECT_EQ(file.back(), "200 1 200 101 102");
}

TEST_F(Scratch, BeyondTheBoxIsWrittenUnchanged) {
    const RunResult r = run({"out.data", "300"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Console);
    const std::vector<std::string> file = lines(readFile(path("out.data")));
    EXPECT_EQ(file.size(), 30u + 6 * 300);
    EXPECT_EQ(file[11], "-50 50 ylo yhi ");
    // Bead 150 of ring 1 sits at y = -2R = -60, outside the box.
    EXPECT_EQ(section(file, "Atoms ")[450].rfind("451 2 2 0 -60 ", 0), 0u);
}

// Every bond joins a bead to its successor in the same ring, every angle
// spans three consecutive beads of one ring, ids run 1..2N with no gaps.
TEST_F(Scratch, BondsAndAnglesCloseEachRing) {
    for (long N : {3L, 4L, 7L}) {
        SCOPED_TRACE(N);
        ASSERT_EQ(run({"out.data", std::to_string(N)}).status, 0);
        const std::vector<std::string> file = lines(readFile(path("out.data")));
        const std::vector<std::string> bonds = section(file, "Bonds");
        const std::vector<std::string> angles = section(file, "Angles");
        ASSERT_EQ(bonds.size(), size_t(2 * N));
        ASSERT_EQ(angles.size(), size_t(2 * N));
        auto atom = [N](long ring, long bead) { return ring * N + bead % N + 1; };
        for (long id = 1; id <= 2 * N; ++id) {
            const long ring = (id - 1) / N, bead = (id - 1) % N;
            EXPECT_EQ(numbers(bonds[id - 1]),
                      (std::vector<long>{id, 1, atom(ring, bead), atom(ring, bead + 1)}));
            EXPECT_EQ(numbers(angles[id - 1]),
                      (std::vector<long>{id, 1, atom(ring, bead), atom(ring, bead + 1),
                                         atom(ring, bead + 2)}));
        }
    }
}

TEST_F(Scratch, OverwritesAnExistingFileCompletely) {
    writeFile(path("out.data"), std::string(5000, 'x') + "\n");
    const RunResult r = run({"out.data", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(path("out.data")), fixture("generator/ringpair_4.data"));
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refused : public Scratch, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, SaysWhyAndLeavesTheOutputAlone) {
    const Refusal& c = GetParam();
    const std::string kept = "an earlier run's file\n";
    writeFile(path("out.data"), kept);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, Console + c.message + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(path("out.data")), kept);
}

const std::string TooFew = " refused: a ring needs at least 3 beads (0 gives an empty file)";
const std::string TooLarge = " refused: at most 1073741823 beads per ring";

INSTANTIATE_TEST_SUITE_P(
    Arguments, Refused,
    ::testing::Values(
        Refusal{"NoArguments", {}, 2, "Missing argument 1: output name"},
        Refusal{"NoNbeads", {"out.data"}, 2, "Missing argument 2: Nbeads"},
        Refusal{"MinusOne", {"out.data", "-1"}, 2, "Nbeads = -1" + TooFew},
        Refusal{"Negative", {"out.data", "-40"}, 2, "Nbeads = -40" + TooFew},
        Refusal{"One", {"out.data", "1"}, 2, "Nbeads = 1" + TooFew},
        Refusal{"Two", {"out.data", "2"}, 2, "Nbeads = 2" + TooFew},
        Refusal{"TwoWithTail", {"out.data", " 2rings"}, 2, "Nbeads = 2" + TooFew},
        Refusal{
            "NegativeBeyondInt", {"out.data", "-3000000000"}, 2, "Nbeads = -3000000000" + TooFew},
        Refusal{"DoubleOverflows", {"out.data", "1073741824"}, 2, "Nbeads = 1073741824" + TooLarge},
        Refusal{"BeyondInt", {"out.data", "2147483648"}, 2, "Nbeads = 2147483648" + TooLarge},
        Refusal{"FarBeyondInt",
                {"out.data", "99999999999999999999"},
                2,
                "Nbeads = 99999999999999999999" + TooLarge}),
    caseName<Refusal>);

// ---------------------------------------------------------------- I/O

struct IoFailure {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const IoFailure& c, std::ostream* os) { *os << c.name; }

class OutputFails : public Scratch, public ::testing::WithParamInterface<IoFailure> {};

TEST_P(OutputFails, NamesTheFileAndTheReason) {
    const IoFailure& c = GetParam();
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Console + c.message + "\n");
    EXPECT_EQ(r.err, "");
}

// The largest accepted size reaches its first write at once: nothing is
// sized from Nbeads before the file is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFails,
    ::testing::Values(IoFailure{"MissingDirectory",
                                {"no/such/dir/out.data", "4"},
                                "cannot create no/such/dir/out.data: No such file or directory"},
                      IoFailure{"Directory", {".", "4"}, "cannot create .: Is a directory"},
                      IoFailure{"FullDevice",
                                {"/dev/full", "4"},
                                "cannot write /dev/full: No space left on device"},
                      IoFailure{"FullDeviceEmptyRings",
                                {"/dev/full", "0"},
                                "cannot write /dev/full: No space left on device"},
                      IoFailure{"FullDeviceLargestSize",
                                {"/dev/full", "1073741823"},
                                "cannot write /dev/full: No space left on device"}),
    caseName<IoFailure>);

TEST_F(Scratch, UncreatableOutputCreatesNothing) {
    run({"no/out.data", "4"});
    EXPECT_FALSE(fileExists(path("no")));
}

}  // namespace

namespace {

// --help, -h and --version as the only argument; elsewhere they are
// ordinary arguments (here the output name).
TEST_F(Scratch, HelpAndVersionAsTheOnlyArgument) {
    for (const char* help : {"--help", "-h"}) {
        const RunResult r = run({help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("ringpair: two linked rings", 0), 0u) << r.out;
        for (const char* word : {"usage: ringpair output-name Nbeads", "Nbeads", "--version", "\nexit status:\n  0  ",
                                 "\n  1  ", "\n  2  refused"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    RunResult r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ringpair (ringtools) " RINGTOOLS_VERSION "\n");
    r = run({"--help", "10"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Console);
    EXPECT_NE(readFile(path("--help")).find("20 atoms"), std::string::npos);
}

}  // namespace
