// The exact linking number's own cost per pair of rings, by ring size, on
// overlapping random-walk rings (closed walks of unit steps whose centres
// lie within a radius of gyration of each other, then 1.5 to 3 radii
// apart), linked and unlinked ones
// apart; beside it the straightforward discrete Gauss sum of the same
// pairs and the ratio, and the certified decision of the rounded Gauss sum
// (linkedPair, one thread) and the ratio.
//
//   exact_linking_bench [--quick] [SIZES...]   (100 1000 2000 8000 by default)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "linking/exact_linking.h"
#include "linking/link_decision.h"
#include "linking/linking_number.h"
#include "random_rings.h"

namespace {

struct Pair {
    Ring a, b;
    long lk;
};

// Centres from `near` to `far` radii of gyration apart.
std::vector<Pair> overlappingPairs(int n, int count, uint64_t seed, double near, double far) {
    Random random(seed);
    std::vector<Pair> pairs;
    const double gyration = std::sqrt(n / 6.0);
    for (int k = 0; k < count; ++k) {
        Pair p;
        p.a = randomWalk(random, n, 1.0, {0, 0, 0});
        const Bead d = random.direction();
        const double r = gyration * random.uniform(near, far);
        p.b = randomWalk(random, n, 1.0, {r * d[0], r * d[1], r * d[2]});
        p.lk = 0;
        pairs.push_back(p);
    }
    return pairs;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--quick") == 0) quick = true;
        else sizes.push_back(std::atoi(argv[a]));
    }
    if (sizes.empty()) sizes = {100, 1000, 2000, 8000};
    std::printf("exact linking number per pair of overlapping random-walk rings, against the discrete Gauss sum\n");
    std::printf("%7s %6s %8s %8s %13s %13s %9s %13s %9s\n", "beads", "pairs", "linked", "touching", "exact s/pair",
                "Gauss s/pair", "ratio", "decision", "ratio");
    for (int n : sizes) {
        if (n < 3) continue;
        const int count = quick ? 4 : (n <= 1000 ? 64 : n <= 2000 ? 24 : 8);
        for (int spread = 0; spread < 2; ++spread) {
            // Overlapping pairs (centres within a radius of gyration), then pairs
            // that overlap in part (centres 1.5 to 3 radii apart), as most pairs
            // within reach in a melt.
            std::vector<Pair> pairs = spread == 0 ? overlappingPairs(n, count, 1000 + static_cast<uint64_t>(n), 0, 1)
                                                  : overlappingPairs(n, count, 2000 + static_cast<uint64_t>(n), 1.5, 3);
            if (spread == 1) std::printf("%7d: pairs in part overlapping\n", n);
            ExactLinkingScratch scratch;
            int linked = 0, touching = 0;
            for (Pair& p : pairs) {
                const ExactLinking e = exactLinkingNumber(&p.a[0][0], n, &p.b[0][0], n, nullptr, scratch);
                p.lk = e.lk;
                linked += !e.touching && e.lk != 0;
                touching += e.touching;
            }
            // Linked and unlinked pairs timed apart, each the best of a few runs.
            for (int group = 0; group < 3; ++group) {
                std::vector<const Pair*> chosen;
                for (const Pair& p : pairs)
                    if (group == 2 || (group == 0) == (p.lk != 0)) chosen.push_back(&p);
                if (chosen.empty()) continue;
                long sink = 0;
                const double exactTime =
                    best(quick ? 1 : 5,
                         [&] {
                             for (const Pair* p : chosen)
                                 sink += exactLinkingNumber(&p->a[0][0], n, &p->b[0][0], n, nullptr, scratch).lk;
                         }) /
                    chosen.size();
                // The Gauss sum is n x m: a few pairs are enough at 8000 beads.
                const size_t gaussPairs = n >= 8000 ? std::min<size_t>(chosen.size(), 2) : chosen.size();
                double gsink = 0;
                const double gaussTime = best(quick || n >= 8000 ? 1 : 3,
                                              [&] {
                                                  for (size_t k = 0; k < gaussPairs; ++k)
                                                      gsink += gaussSum(rows(chosen[k]->a), n, rows(chosen[k]->b), n);
                                              }) /
                                         gaussPairs;
                PairWork work;
                TileScratch tiles;
                preparePairWork(work, n);
                prepareScratch(tiles);
                const double decisionTime = best(quick ? 1 : 5,
                                                 [&] {
                                                     for (const Pair* p : chosen)
                                                         gsink += linkedPair(rows(p->a), n, rows(p->b), n, work, tiles);
                                                 }) /
                                            chosen.size();
                const char* what = group == 0 ? "linked" : group == 1 ? "unlinked" : "all";
                std::printf("%7d %6zu %8s %8d %13.3e %13.3e %9.5f %13.3e %9.3f%s\n", n, chosen.size(), what, touching,
                            exactTime, gaussTime, exactTime / gaussTime, decisionTime, exactTime / decisionTime,
                            (sink == 12345 && gsink == 0.5) ? " " : "");
            }
            std::printf("%7d: %d of %zu pairs linked\n", n, linked, pairs.size());
        }
    }
    return 0;
}
