// The names a family of output or input files can take, against readers of
// the same families written out by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

#include "output/name_form.h"

namespace {

void frameSuffix(NameForm& f) {
    addLiteral(f, "-frame");
    addInteger(f, true);
}
void partSuffix(NameForm& f) { addLiteral(f, ".part"); }

// Dumps of the stem "c": c<step>[-frame<frame>][.part].
NameForm dumps() {
    NameForm f = startForm();
    addLiteral(f, "c");
    addInteger(f, true);
    addOptionalPart(f, frameSuffix);
    addOptionalPart(f, partSuffix);
    finishForm(f);
    return f;
}

// Snapshots: L_k0_<n>-<m>.xyz[.part].
NameForm snapshots() {
    NameForm f = startForm();
    addLiteral(f, "L_k0_");
    addInteger(f, false);
    addLiteral(f, "-");
    addInteger(f, false);
    addLiteral(f, ".xyz");
    addOptionalPart(f, partSuffix);
    finishForm(f);
    return f;
}

// Reads at i what is expected there; false (at once) when it is not.
bool take(const std::string& s, size_t& i, const std::string& text) {
    if (s.compare(i, text.size(), text) != 0) return false;
    i += text.size();
    return true;
}

// A whole number as std::to_string writes it, with a sign when allowed.
bool takeInteger(const std::string& s, size_t& i, bool withSign) {
    if (withSign && i < s.size() && s[i] == '-') ++i;
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    if (s[i++] == '0') return true;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return true;
}

// c-?N(-frame-?N)?(.part)?; no part can begin with a digit, so reading
// numbers to their end is safe.
bool isDumpName(const std::string& s) {
    size_t i = 0;
    if (!take(s, i, "c") || !takeInteger(s, i, true)) return false;
    if (s.compare(i, 6, "-frame") == 0 && !(take(s, i, "-frame") && takeInteger(s, i, true))) return false;
    if (i < s.size() && !take(s, i, ".part")) return false;
    return i == s.size();
}

// L_k0_N-N.xyz(.part)?
bool isSnapshotName(const std::string& s) {
    size_t i = 0;
    if (!take(s, i, "L_k0_") || !takeInteger(s, i, false) || !take(s, i, "-") || !takeInteger(s, i, false) ||
        !take(s, i, ".xyz"))
        return false;
    if (i < s.size() && !take(s, i, ".part")) return false;
    return i == s.size();
}

TEST(NameForm, TakesTheNamesOfItsFamily) {
    const NameForm d = dumps(), s = snapshots();
    std::mt19937 random(7);
    // Names put together from parts that are mostly right, each part now and
    // then another one.
    auto pick = [&](std::initializer_list<const char*> right, std::initializer_list<const char*> wrong) {
        const bool good = random() % 4 != 0;
        const auto& from = good ? right : wrong;
        return std::string(*(from.begin() + random() % from.size()));
    };
    int inDumps = 0, inSnapshots = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string number = pick({"0", "7", "10", "1234"}, {"", "01", "x", "-"});
        const std::string name =
            trial % 2 ? pick({"c"}, {"", "d", "cc"}) + pick({"", "-"}, {"--", "+"}) + number +
                            pick({"", "-frame3", "-frame-12", "-frame0"}, {"-frame", "-frame01", "frame2"}) +
                            pick({"", ".part"}, {".par", ".part.part"})
                      : pick({"L_k0_"}, {"L_k1_", "L_k0", ""}) + number + pick({"-"}, {"", "_"}) +
                            pick({"0", "5", "31"}, {"", "00", "-1"}) + pick({".xyz"}, {".xy", ""}) +
                            pick({"", ".part"}, {".tmp"});
        const bool dump = isDumpName(name), snapshot = isSnapshotName(name);
        ASSERT_EQ(formsMeet(nameForm(name), d), dump) << '"' << name << '"';
        ASSERT_EQ(formsMeet(s, nameForm(name)), snapshot) << '"' << name << '"';
        inDumps += dump;
        inSnapshots += snapshot;
    }
    EXPECT_GT(inDumps, 1000);  // the names tried reach into both families, and out of them
    EXPECT_LT(inDumps, 9000);
    EXPECT_GT(inSnapshots, 1000);
    EXPECT_LT(inSnapshots, 9000);
}

TEST(NameForm, FamiliesMeetWhereTheyShareAName) {
    auto stem = [](const char* prefix) {
        NameForm f = startForm();
        addLiteral(f, prefix);
        addInteger(f, false);
        addLiteral(f, "000");
        finishForm(f);
        return f;
    };
    auto stemDumps = [](const char* prefix, const char* suffix) {
        NameForm f = startForm();
        addLiteral(f, prefix);
        addInteger(f, true);
        addLiteral(f, suffix);
        addOptionalPart(f, frameSuffix);
        finishForm(f);
        return f;
    };
    EXPECT_TRUE(formsMeet(stem("dump."), stemDumps("dump.", "")));    // dump.1000
    EXPECT_TRUE(formsMeet(stem("dump.1"), stemDumps("dump.", "")));   // dump.11000
    EXPECT_TRUE(formsMeet(stem("dump."), stemDumps("dump.1", "")));   // dump.1000
    EXPECT_TRUE(formsMeet(stem("dump."), stemDumps("dump.", "00")));  // dump.1000 = dump. 10 00
    EXPECT_FALSE(formsMeet(stem("dump."), stemDumps("dump_", "")));
    EXPECT_FALSE(formsMeet(stem("dump."), stemDumps("dump.", ".gz")));
    EXPECT_FALSE(formsMeet(stem("dump."), stemDumps("dump", "")));  // dump<step> has no '.'
    EXPECT_FALSE(formsMeet(dumps(), snapshots()));
    EXPECT_TRUE(formsMeet(nameForm(""), nameForm("")));
    EXPECT_FALSE(formsMeet(nameForm("a"), nameForm("b")));
}

}  // namespace
