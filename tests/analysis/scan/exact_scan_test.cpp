// The scan with the exact linking numbers of the polygons: every pair and
// translate with a non-zero number, or whose polygons touch, is listed with
// the number an independent exact count gives (exact_linking_check, big
// integers), found by brute force over every pair and translate; the
// criterion on the Gauss sum (the pairs that the matrix flags) is the same
// with and without the exact numbers; the slabs prove apart only polygons
// that the independent count finds unlinked and apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "../linking/exact_linking_check.h"
#include "scan/candidates.h"
#include "frames.h"
#include "scan/pair_scan.h"
#include "geometry/periodic_image.h"
#include "random_rings.h"
#include "linking/ring_extent.h"
#include "run_state.h"
#include "run_state_loader.h"

namespace {

using Listed = std::tuple<int, int, double, double, double, long, bool>;  // n m counts lk touching

std::vector<Listed> exactOf(const FrameResult& r) {
    std::vector<Listed> out;
    for (const LinkedPair& p : r.linked)
        if (p.touching || p.lk != 0)
            out.emplace_back(p.n, p.m, p.counts[0], p.counts[1], p.counts[2], static_cast<long>(p.lk), p.touching);
    return out;
}

std::vector<std::tuple<int, int, double, double, double>> flaggedOf(const FrameResult& r) {
    std::vector<std::tuple<int, int, double, double, double>> out;
    for (const LinkedPair& p : r.linked)
        if (gaussLinked(p)) out.emplace_back(p.n, p.m, p.counts[0], p.counts[1], p.counts[2]);
    return out;
}

// Frames of random walks whose beads come close (bond 1, rings crowded in a
// small box), and with every image: translates that link too.
TEST(ExactScan, EveryListedNumberIsTheIndependentCountsAndNoneIsMissed) {
    Random rng(91);
    long linkedSeen = 0;
    for (int frame = 0; frame < 3; ++frame) {
        const int rings = 6 + 2 * frame, beads = 16 + 8 * frame;
        const double box = 7 + frame;
        std::vector<Ring> loaded;
        for (int r = 0; r < rings; ++r)
            loaded.push_back(
                randomWalk(rng, beads, 1, {rng.uniform(0, box), rng.uniform(0, box), rng.uniform(0, box)}));
        loadRings(loaded, box);
        for (const bool every : {false, true}) {
            SCOPED_TRACE(std::to_string(frame) + (every ? ", every image" : ", nearest image"));
            ScanSettings plain;
            plain.everyImage = every;
            FrameResult without;
            scanFrame(plain, without);
            ScanSettings settings = plain;
            settings.exact = true;
            FrameResult with;
            scanFrame(settings, with);
            // The criterion on the sum: unchanged by the exact numbers.
            EXPECT_EQ(flaggedOf(with), flaggedOf(without));
            // Brute force over the translates (every image), or the
            // nearest image the scan took (every pair is a candidate there).
            std::vector<Listed> expected;
            const double L[3] = {Lx, Ly, Lz};
            for (int n = 0; n < rings; ++n)
                for (int m = n; m < rings; ++m) {
                    if (!every && m == n) continue;
                    std::vector<std::array<double, 3>> counts;
                    if (every) {
                        for (int x = -2; x <= 2; ++x)
                            for (int y = -2; y <= 2; ++y)
                                for (int z = -2; z <= 2; ++z) {
                                    if (m == n && !(x > 0 || (x == 0 && (y > 0 || (y == 0 && z > 0))))) continue;
                                    counts.push_back({-1.0 * x, -1.0 * y, -1.0 * z});
                                }
                    } else {
                        // The one translate the scan tests: the nearest image.
                        std::array<double, 3> c{}, shift{};
                        nearestImage(COMRing[n], COMRing[m], L, c.data(), shift.data());
                        counts.push_back(c);
                    }
                    for (const auto& c : counts) {
                        const double shift[3] = {c[0] * L[0], c[1] * L[1], c[2] * L[2]};
                        Ring a, b;
                        for (int j = 0; j < ringSize[n]; ++j)
                            a.push_back({ringBeads(n)[j][0], ringBeads(n)[j][1], ringBeads(n)[j][2]});
                        for (int j = 0; j < ringSize[m]; ++j)
                            b.push_back({ringBeads(m)[j][0], ringBeads(m)[j][1], ringBeads(m)[j][2]});
                        const CheckedLinking k = checkedLinking(a, movedBy(b, shift));
                        // In gaussLnkNumb's sign; the scan lists the physics convention.
                        if (k.touching || k.lk != 0)
                            expected.emplace_back(n, m, c[0] == 0 ? 0.0 : c[0], c[1] == 0 ? 0.0 : c[1],
                                                  c[2] == 0 ? 0.0 : c[2], k.touching ? 0 : -k.lk, k.touching);
                    }
                }
            std::sort(expected.begin(), expected.end());
            std::vector<Listed> got = exactOf(with);
            for (Listed& g : got)
                for (double* v : {&std::get<2>(g), &std::get<3>(g), &std::get<4>(g)})
                    if (*v == 0) *v = 0.0;
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
            linkedSeen += static_cast<long>(expected.size());
            for (const int threads : {2, 3}) {
                settings.threads = threads;
                FrameResult threaded;
                scanFrame(settings, threaded);
                EXPECT_EQ(exactOf(threaded), exactOf(with)) << threads << " threads";
                EXPECT_EQ(flaggedOf(threaded), flaggedOf(with)) << threads << " threads";
            }
            settings.threads = 1;
            settings.literal = true;
            FrameResult literal;
            scanFrame(settings, literal);
            EXPECT_EQ(exactOf(literal), exactOf(with)) << "literal";
        }
    }
    EXPECT_GT(linkedSeen, 10);
}

// The slabs: a pair apart only along a diagonal (boxes overlapping) is
// proved apart; one whose hulls meet by less than the rounding allowance,
// or touch, is not; every claim on random pairs and shifts holds for the
// independent count.
TEST(ExactScan, SlabsProveApartOnlyPolygonsApart) {
    struct Case {
        const char* name;
        Ring a, b;
        double shift[3];
        bool apart;
    };
    const Ring unit = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto moved = [](const Ring& r, double x, double y, double z) { return shifted(r, {x, y, z}); };
    const std::vector<Case> cases = {
        // Across the diagonal x + y: the boxes overlap, the slab along (1, 1, 0) does not.
        {"diagonal gap", unit, {{0.9, 1.5, 0}, {1.5, 0.9, 0}, {1.4, 1.4, 0.1}}, {0, 0, 0}, true},
        {"corner touching along the diagonal", unit, moved(unit, 1, 1, 0), {0, 0, 0}, false},
        {"a hair apart", unit, moved(unit, 1 + 0x1p-50, 0, 0), {0, 0, 0}, false},
        {"apart by a shift", unit, moved(unit, 10.25, 0, 0), {10, 0, 0}, false},
        {"apart after a shift", unit, moved(unit, 10.5, 0.5, 0), {9, 0, 0}, true},
    };
    for (const Case& c : cases) {
        RingSlabs a, b;
        measureSlabs(rows(c.a), static_cast<int>(c.a.size()), a);
        measureSlabs(rows(c.b), static_cast<int>(c.b.size()), b);
        EXPECT_EQ(slabsProveApart(a, b, c.shift), c.apart) << c.name;
    }
    Random rng(17);
    long claims = 0;
    for (int t = 0; t < 400; ++t) {
        const Ring a = randomWalk(rng, 12, 1, {0, 0, 0});
        const Ring b = randomWalk(rng, 12, 1, {rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-4, 4)});
        const double shift[3] = {rng.uniform(-1, 1), 0, rng.uniform(-1, 1)};
        RingSlabs sa, sb;
        measureSlabs(rows(a), 12, sa);
        measureSlabs(rows(b), 12, sb);
        if (!slabsProveApart(sa, sb, shift)) continue;
        ++claims;
        const CheckedLinking k = checkedLinking(a, movedBy(b, shift));
        EXPECT_FALSE(k.touching) << t;
        EXPECT_EQ(k.lk, 0) << t;
    }
    EXPECT_GT(claims, 50);
}

}  // namespace
