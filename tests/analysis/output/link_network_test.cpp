// The link graph on link lists made by hand, including what the nearest-
// image scan cannot produce yet (several translates of one ring, a ring
// linked with its own image): valences, components, offsets and the
// percolation dimension in exact arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "output/link_network.h"

namespace {

Link link(int n, int m, double tx = 0, double ty = 0, double tz = 0) { return Link{n, m, {tx, ty, tz}, 1}; }

struct GraphCase {
    const char* name;
    int rings;
    std::vector<Link> links;
    int64_t linkedRings, maxValence, clusters, largest;
    int dimension;
    std::vector<int64_t> valenceCounts;
};

TEST(LinkNetwork, TableOfGraphs) {
    const double big = std::ldexp(1.0, 50);
    const std::vector<GraphCase> cases = {
        {"no links", 3, {}, 0, 0, 0, 0, 0, {3}},
        {"one pair", 3, {link(0, 2)}, 2, 1, 1, 2, 0, {1, 2}},
        {"two components", 6, {link(0, 1), link(1, 2), link(3, 5)}, 5, 2, 2, 3, 0, {1, 4, 1}},
        // Two translates of ring 1 linked to ring 0: one partner, a loop of
        // one box length.
        {"two translates", 2, {link(0, 1), link(0, 1, 1, 0, 0)}, 2, 1, 1, 2, 1, {0, 2}},
        {"linked with its own image", 2, {link(1, 1, 0, 1, 0)}, 1, 0, 1, 1, 1, {2}},
        {"three directions", 2, {link(0, 1), link(0, 1, 1, 0, 0), link(0, 1, 0, 1, 0), link(0, 1, 0, 0, -1)}, 2,
         1, 1, 2, 3, {0, 2}},
        {"parallel loops", 2, {link(0, 1), link(0, 1, 2, 0, 0), link(0, 1, -3, 0, 0)}, 2, 1, 1, 2, 1, {0, 2}},
        {"loops in one plane", 2, {link(0, 1), link(0, 1, 1, 1, 0), link(0, 1, 2, 2, 0), link(0, 1, 1, 2, 0)}, 2,
         1, 1, 2, 2, {0, 2}},
        // Loops found along a longer path: 0 -> 1 -> 2 -> 0 sums to (0, 0, 1).
        {"loop along a path", 3, {link(0, 1, 0, 0, 1), link(1, 2, 0, 1, 0), link(0, 2, 0, 1, 0)}, 3, 2, 1, 3, 1,
         {0, 0, 3}},
        {"large translations, exact", 2, {link(0, 1, big), link(0, 1, big + 1)}, 2, 1, 1, 2, 1, {0, 2}},
        {"translations beyond 2^53", 2, {link(0, 1, std::ldexp(1.0, 60))}, 2, 1, 1, 2, -1, {0, 2}},
        // A loop of (2^41 + 1, 1, 0) cannot be reduced below 2^40: unknown
        // rather than a guess.
        {"loop too long to take exactly", 2, {link(0, 1), link(0, 1, std::ldexp(1.0, 41) + 1, 1)}, 2, 1, 1, 2, -1,
         {0, 2}},
    };
    LinkNetwork net;
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        analyseNetwork(c.rings, c.links, net);
        const NetworkSummary& s = net.summary;
        EXPECT_EQ(s.linkedPairs, static_cast<int64_t>(c.links.size()));
        EXPECT_EQ(s.linkedRings, c.linkedRings);
        EXPECT_EQ(s.maxValence, c.maxValence);
        EXPECT_EQ(s.clusters, c.clusters);
        EXPECT_EQ(s.largest, c.largest);
        EXPECT_EQ(s.dimension, c.dimension);
        EXPECT_EQ(net.valenceCounts, c.valenceCounts);
        int64_t sum = 0;
        for (int64_t v : net.valence) sum += v;
        EXPECT_DOUBLE_EQ(s.meanValence, static_cast<double>(sum) / c.rings);
    }
    analyseNetwork(0, {}, net);
    EXPECT_TRUE(std::isnan(net.summary.meanValence)) << "no rings: no mean";
    EXPECT_EQ(net.valenceCounts, std::vector<int64_t>{0});
}

TEST(LinkNetwork, ComponentsAndOffsetsAlongTheTree) {
    // Rings 1 - 4 - 2 one component (lowest ring 1), 3 - 5 another, 0 alone.
    LinkNetwork net;
    analyseNetwork(6, {link(1, 4, 1, 0, 0), link(2, 4, 0, -1, 0), link(3, 5, 0, 0, 2)}, net);
    EXPECT_EQ(net.cluster, (std::vector<int64_t>{0, 1, 1, 2, 1, 2}));
    // Ring 4 sits at +x from ring 1; ring 2 is linked to ring 4 moved by
    // -y, so ring 2 sits at ring 4 plus y.
    EXPECT_EQ(net.offset, (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}));
    EXPECT_EQ(net.summary.dimension, 0);
}

}  // namespace
