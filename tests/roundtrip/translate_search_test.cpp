// The search for translates, held against a brute force over translates
// that shares nothing with the program's reaches, cells or bounds: every
// translate of ring m (and of a ring itself) whose bounding box meets ring
// n's is counted by crossings (a plane between the boxes makes Lk 0).
//
// With --images all the pairs file must list exactly the links of the brute
// force, wherever the frame sits (a Hopf pair in a box narrower than the
// rings moved by 2^32 and by 2^40 along x gives what it gives at the
// origin); a frame whose translates cannot be searched is reported
// malformed rather than answered. With the nearest image alone the run ends
// with one warning on standard error when some pair may link through
// another translate, counting at least every pair that the brute force finds
// linked through a translate other than the nearest image, and none where
// the bounds prove every other translate unlinked (a Hopf pair of 300-bead
// rings in a box of 100, whose other translates are within reach).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "crossing_count.h"
#include "frames.h"
#include "random_rings.h"
#include "run_program.h"
#include "start_lines.h"

namespace {

struct SearchCase {
    const char* name;
    std::vector<Ring> rings;  // all of one size
    double box;               // cubic, [-box/2, box/2]
    double offset;            // added to every x
    bool warning;             // the nearest image alone warns
    std::string refusal;      // with --images all, the reason the frame is malformed ("": answered)
};

// Two circles of radius r, each through the other's centre: linked once.
std::vector<Ring> hopf(int beads, double r) { return {circleXY(beads, r, {0, 0, 0}), circleXZ(beads, r, {r, 0, 0})}; }

// The smallest distance of a bead of a from a bead of b moved by t box lengths.
double closest(const Ring& a, const Ring& b, const double* t, double box) {
    double best = 1e300;
    for (const Bead& p : a)
        for (const Bead& q : b) {
            double d2 = 0;
            for (int k = 0; k < 3; ++k) d2 += (q[k] + t[k] * box - p[k]) * (q[k] + t[k] * box - p[k]);
            best = std::min(best, d2);
        }
    return std::sqrt(best);
}

// A melt of smooth rings in a box of 7: pairs of a circle of radius 3.1 and
// a circle of radius 1.2 around its rim, centred 0.6 outside it along about
// x, so that its centre lies more than half a box from the big one's (the
// nearest image is not the one that links), and circles of radius 2 in
// random planes; each ring kept only if no bead of it comes within 0.5 of
// another ring's, or its own images', at any translate: the Gauss sum is
// then a fine approximation of the integral, and the crossings its value.
std::vector<Ring> smoothMelt(uint64_t seed, double box) {
    Random random(seed);
    std::vector<Ring> rings;
    auto clear = [&](const Ring& ring) {
        for (int tx = -1; tx <= 1; ++tx)
            for (int ty = -1; ty <= 1; ++ty)
                for (int tz = -1; tz <= 1; ++tz) {
                    const double t[3] = {double(tx), double(ty), double(tz)};
                    if ((tx || ty || tz) && closest(ring, ring, t, box) < 0.5) return false;
                    for (const Ring& other : rings)
                        if (closest(ring, other, t, box) < 0.5) return false;
                }
        return true;
    };
    auto unit = [](Bead v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (double& x : v) x /= l;
        return v;
    };
    auto cross = [](const Bead& a, const Bead& b) {
        return Bead{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    for (int attempt = 0; attempt < 400 && rings.size() < 8; ++attempt) {
        // Radial direction about +x or -x, the big ring's plane through it.
        const Bead radial = unit({attempt % 2 ? 1.0 : -1.0, random.uniform(-0.15, 0.15), random.uniform(-0.15, 0.15)});
        const Bead tangent = unit(cross(radial, random.direction()));
        const Bead c{random.uniform(0, box), random.uniform(0, box), random.uniform(0, box)};
        const Ring big = noisyCircle(random, 96, 3.1, c, radial, tangent, 0);
        Bead at, normal = cross(radial, tangent);
        for (int k = 0; k < 3; ++k) at[k] = c[k] + 3.7 * radial[k];
        const Ring small = noisyCircle(random, 48, 1.2, at, radial, unit(normal), 0);
        if (!clear(big)) continue;
        rings.push_back(big);
        if (clear(small)) rings.push_back(small);
        else rings.pop_back();
    }
    for (int attempt = 0; attempt < 400 && rings.size() < 12; ++attempt) {
        const Bead e1 = random.direction();
        const Ring ring = noisyCircle(random, 96, 2, {random.uniform(0, box), random.uniform(0, box), random.uniform(0, box)},
                                      e1, unit(cross(e1, random.direction())), 0);
        if (clear(ring)) rings.push_back(ring);
    }
    // One size for all: the small rings get beads between their own.
    for (Ring& r : rings)
        if (r.size() == 48) {
            Ring fine;
            for (size_t i = 0; i < r.size(); ++i) {
                const Bead& p = r[i];
                const Bead& q = r[(i + 1) % r.size()];
                fine.push_back(p);
                fine.push_back({0.5 * (p[0] + q[0]), 0.5 * (p[1] + q[1]), 0.5 * (p[2] + q[2])});
            }
            r = fine;
        }
    return rings;
}

const std::vector<SearchCase>& searchCases() {
    static std::vector<SearchCase> cases;
    if (!cases.empty()) return cases;
    const std::vector<Ring> melt = smoothMelt(71, 7);
    EXPECT_GE(melt.size(), 10u);
    cases.push_back({"MeltLike", melt, 7, 0, true, ""});
    // Radius 3 in a box of 5: ring 1 threads ring 0 and its image one box
    // back along x.
    cases.push_back({"HopfInANarrowBox", hopf(48, 3), 5, 0, true, ""});
    cases.push_back({"HopfInANarrowBoxAt2To32", hopf(48, 3), 5, 0x1p32, true, ""});
    cases.push_back({"HopfInANarrowBoxAt2To40", hopf(48, 3), 5, 0x1p40, true, ""});
    // 2^53 lies more than 2^50 boxes of 5 out: no exact count of periods.
    cases.push_back({"HopfInANarrowBoxAt2To53", hopf(48, 3), 5, 0x1p53, true,
                     "ring 0 lies at x = 9.0072e+15, more than 2^50 box lengths of 5 from the origin: its translates "
                     "within reach cannot be searched (--images all)"});
    cases.push_back({"Hopf300InABoxOf100", hopf(300, 30), 100, 0, false, ""});
    cases.push_back({"Hopf300InABoxOf100At2To40", hopf(300, 30), 100, 0x1p40, false, ""});
    {
        std::vector<Ring> small;
        for (int k = 0; k < 10; ++k) {
            const Bead c{-25.0 + 5.5 * k, 3.0 * (k % 3), -10.0 + 2 * k};
            small.push_back(circleXY(30, 1, c));
            small.push_back(circleXZ(30, 1, {c[0] + 1, c[1], c[2]}));
        }
        cases.push_back({"SmallRingsInABigBox", small, 60, 0, false, ""});
    }
    for (SearchCase& c : cases)
        for (Ring& r : c.rings)
            for (Bead& b : r) b[0] += c.offset;
    return cases;
}

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// The frame with unwrapped coordinates (xu yu zu), so that the program
// reads exactly these doubles.
std::string frameOf(const SearchCase& c) {
    size_t atoms = 0;
    for (const Ring& r : c.rings) atoms += r.size();
    char bounds[128];
    std::snprintf(bounds, sizeof bounds, "%.17g %.17g\n", -c.box / 2, c.box / 2);
    std::string s = "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n" + std::to_string(atoms) + "\nITEM: BOX BOUNDS pp pp pp\n";
    for (int a = 0; a < 3; ++a) s += bounds;
    s += "ITEM: ATOMS id type xu yu zu\n";
    long id = 1;
    for (const Ring& r : c.rings)
        for (const Bead& b : r) {
            char line[160];
            std::snprintf(line, sizeof line, "%ld 1 %.17g %.17g %.17g\n", id++, b[0], b[1], b[2]);
            s += line;
        }
    return s;
}

struct BruteForce {
    std::string pairs;        // the pairs-file lines of every link, in the program's order
    int missedByNearest = 0;  // pairs linked through a translate other than the nearest image
};

// Every translate T of ring m (m >= n; for m == n those after 0) whose
// bounding box meets ring n's, ring m moved as the program moves it
// (x - counts L, counts = -T), the crossings counted on the coordinates less
// the offset (exact: they differ from it by less than itself).
BruteForce bruteForce(const SearchCase& c) {
    BruteForce out;
    const double L = c.box;
    const size_t count = c.rings.size();
    auto box = [](const Ring& r, Bead& lo, Bead& hi) {
        lo = hi = r[0];
        for (const Bead& b : r)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], b[a]);
                hi[a] = std::max(hi[a], b[a]);
            }
    };
    auto centre = [](const Ring& r, int a) {
        double s = 0;
        for (const Bead& b : r) s += b[a];
        return s / static_cast<double>(r.size());
    };
    for (size_t n = 0; n < count; ++n)
        for (size_t m = n; m < count; ++m) {
            Bead loN, hiN, loM, hiM;
            box(c.rings[n], loN, hiN);
            box(c.rings[m], loM, hiM);
            long first[3], last[3];
            double nearest[3];
            for (int a = 0; a < 3; ++a) {
                first[a] = static_cast<long>(std::floor((loN[a] - hiM[a]) / L)) - 1;
                last[a] = static_cast<long>(std::ceil((hiN[a] - loM[a]) / L)) + 1;
                nearest[a] = -std::round((centre(c.rings[m], a) - centre(c.rings[n], a)) / L);
            }
            bool missed = false;
            for (long tx = first[0]; tx <= last[0]; ++tx)
                for (long ty = first[1]; ty <= last[1]; ++ty)
                    for (long tz = first[2]; tz <= last[2]; ++tz) {
                        const long t[3] = {tx, ty, tz};
                        if (n == m && !(tx > 0 || (tx == 0 && (ty > 0 || (ty == 0 && tz > 0))))) continue;
                        Ring a = c.rings[n], b = c.rings[m];
                        for (Bead& p : b)
                            for (int k = 0; k < 3; ++k) p[k] = p[k] - (0.0 - static_cast<double>(t[k])) * L;
                        Bead lo, hi;
                        box(b, lo, hi);
                        bool apart = false;
                        for (int k = 0; k < 3; ++k) apart = apart || lo[k] > hiN[k] || hi[k] < loN[k];
                        if (apart) continue;
                        for (Bead& p : a) p[0] -= c.offset;
                        for (Bead& p : b) p[0] -= c.offset;
                        // Rings in one plane (a circle and its translate in
                        // its own plane): every term of the sum is 0.
                        bool flat = false;
                        for (int k = 0; k < 3; ++k) {
                            bool same = true;
                            for (const Bead& p : a) same = same && p[k] == a[0][k];
                            for (const Bead& p : b) same = same && p[k] == a[0][k];
                            flat = flat || same;
                        }
                        if (flat) continue;
                        const CrossingCount k = countCrossings(a, b, genericDirection());
                        EXPECT_EQ(k.ambiguous, 0) << c.name << ": rings " << n << " " << m;
                        EXPECT_EQ(k.aOverB, k.bOverA);
                        if (k.aOverB == 0) continue;
                        out.pairs += "0 0 " + std::to_string(n) + " " + std::to_string(m) + " " +
                                     std::to_string(k.aOverB) + " " + std::to_string(tx) + " " + std::to_string(ty) +
                                     " " + std::to_string(tz) + " 0\n";  // not touching
                        if (n == m || tx != nearest[0] || ty != nearest[1] || tz != nearest[2]) missed = true;
                    }
            out.missedByNearest += missed;
        }
    return out;
}

std::string warningFor(const std::string& pairs) {
    return "catenscan: " + pairs + (pairs == "1" ? " pair" : " pairs") +
           " in 1 frame may link through a periodic image other than the nearest, which alone was tested; "
           "--images all tests them\n";
}

// The words of the last line of a file.
std::vector<std::string> lastWords(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::istringstream words(last);
    std::vector<std::string> out;
    for (std::string w; words >> w;) out.push_back(w);
    return out;
}

class TranslateSearch : public ::testing::TestWithParam<SearchCase> {
protected:
    void TearDown() override { removeTree(dir); }
    RunResult run(const SearchCase& c, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"f", "t", "1", std::to_string(c.rings.size()),
                                         std::to_string(c.rings[0].size()), "0", "100", "--pairs", "pairs",
                                         "--network", "net"};
        args.insert(args.end(), options.begin(), options.end());
        return runIn(dir, CATENSCAN_BIN, args);
    }
    std::string dir = makeScratchDir();
};

// (At 2^53 the rounded beads make bonds that the ring-model check finds long.)
TEST_P(TranslateSearch, EveryImageGivesTheBruteForceAndTheNearestImageWarns) {
    const SearchCase& c = GetParam();
    writeFile(dir + "/f0", frameOf(c));
    // At 2^53 the coordinates are rounded to even numbers: no geometry to count.
    const BruteForce brute = c.refusal.empty() ? bruteForce(c) : BruteForce();

    // The nearest image alone: its own answer, and the warning.
    const RunResult nearest = run(c, {});
    ASSERT_EQ(nearest.status, 0) << nearest.out;
    const std::vector<std::string> line = lastWords(readFile(dir + "/net"));
    ASSERT_EQ(line.size(), 12u) << readFile(dir + "/net");
    const std::string unchecked = line[10], images = line[9];
    EXPECT_EQ(besidesNotices(nearest.err), c.warning ? warningFor(unchecked) : "");
    EXPECT_EQ(unchecked != "0", c.warning) << unchecked;
    EXPECT_GE(std::stol(unchecked), brute.missedByNearest);
    // Where it warns, the nearest image does miss links here.
    if (c.warning && c.refusal.empty()) {
        EXPECT_GT(brute.missedByNearest, 0);
    }
    if (!c.warning && c.rings[0].size() == 300) {
        EXPECT_NE(images, "0") << "other translates within reach, all proved unlinked";
    }

    for (const char* threads : {"1", "3"}) {
        const RunResult all = run(c, {"--images", "all", "--threads", threads});
        // A frame that cannot be searched is passed over: then no frame was analysed.
        ASSERT_EQ(all.status, c.refusal.empty() ? 0 : 1) << all.out;
        // A flat ring wider than half the box meets its own translate in its
        // plane: touching polygons, which the end line counts.
        std::string err = besidesNotices(all.err);
        if (err.rfind("catenscan: over 1 frames, 0 pairs linked by the discrete Gauss sum's criterion", 0) == 0)
            err = err.substr(err.find('\n') + 1);
        EXPECT_EQ(err, c.refusal.empty() ? ""
                                         : "catenscan: no frame was analysed: the one frame found was malformed (the "
                                           "reasons are on standard output)\n");
        if (!c.refusal.empty()) {
            EXPECT_NE(all.out.find("file f0 is malformed: " + c.refusal + "\n"), std::string::npos) << all.out;
            EXPECT_EQ(all.out.find("Nlinking"), std::string::npos) << all.out;
            EXPECT_EQ(readFile(dir + "/pairs"), "#frame step n m lk tx ty tz touching\n");
            continue;
        }
        std::string linked;
        std::istringstream listed(readFile(dir + "/pairs"));
        for (std::string line; std::getline(listed, line);) {
            std::istringstream words(line);
            std::string frame, step, n, m, lk, tx, ty, tz, touching;
            words >> frame >> step >> n >> m >> lk >> tx >> ty >> tz >> touching;
            if (touching != "1") {
                linked += line + "\n";
                continue;
            }
            EXPECT_EQ(n, m) << "only a ring and its own translate meet here: " << line;
            EXPECT_EQ(lk, "nan") << line;
        }
        EXPECT_EQ(linked, "#frame step n m lk tx ty tz touching\n" + brute.pairs) << threads << " threads";
        EXPECT_EQ(lastWords(readFile(dir + "/net"))[10], "0") << "nothing left untested";
        // Not crowded: the end line has no count of pairs tested at the nearest image only.
        EXPECT_NE(all.out.find("--images all: " + images + " pairs in 1 frames had a translate within reach other "
                               "than the nearest image\n"),
                  std::string::npos)
            << all.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, TranslateSearch, ::testing::ValuesIn(searchCases()),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The huge offsets give the links of the frame at the origin, two of them.
TEST(TranslateSearchAtAnyOffset, HopfInANarrowBoxHasTwoLinks) {
    for (const SearchCase& c : searchCases()) {
        if (std::string(c.name).rfind("HopfInANarrowBox", 0) != 0 || !c.refusal.empty()) continue;
        const std::string pairs = bruteForce(c).pairs;
        EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 2) << c.name << "\n" << pairs;
    }
}

}  // namespace
