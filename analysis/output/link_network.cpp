#include "output/link_network.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;  // offsets are sums of up to N translations of up to 2^53

Wide magnitude(Wide v) { return v < 0 ? -v : v; }

Wide gcd(Wide a, Wide b) {
    a = magnitude(a);
    b = magnitude(b);
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Divides v by the gcd of its components: the direction, and so the rank,
// stays the same.
void reduce(Wide v[3]) {
    const Wide g = gcd(gcd(v[0], v[1]), v[2]);
    if (g > 1)
        for (int c = 0; c < 3; ++c) v[c] /= g;
}

// The rank of the lattice spanned by the cycle vectors of one component.
// Vectors are reduced to components of at most 2^40, so that the cross
// product (2^81) and the determinant (below 2^123) are exact in 128 bits.
struct CycleRank {
    int rank = 0;
    bool beyond = false;  // a vector too long to be taken exactly
    Wide basis[3] = {0, 0, 0};
    Wide normal[3] = {0, 0, 0};  // basis x second vector, reduced

    void add(Wide v[3]) {
        if (rank == 3 || beyond) return;
        reduce(v);
        const Wide most = Wide(1) << 40;
        for (int c = 0; c < 3; ++c)
            if (magnitude(v[c]) > most) {
                beyond = true;
                return;
            }
        if (v[0] == 0 && v[1] == 0 && v[2] == 0) return;
        if (rank == 0) {
            std::copy(v, v + 3, basis);
            rank = 1;
        } else if (rank == 1) {
            Wide c[3] = {basis[1] * v[2] - basis[2] * v[1], basis[2] * v[0] - basis[0] * v[2],
                         basis[0] * v[1] - basis[1] * v[0]};
            if (c[0] == 0 && c[1] == 0 && c[2] == 0) return;  // parallel
            reduce(c);
            std::copy(c, c + 3, normal);
            rank = 2;
        } else if (normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2] != 0) {
            rank = 3;
        }
    }
};

}  // namespace

void analyseNetwork(int64_t rings, const std::vector<Link>& links, LinkNetwork& net) {
    const size_t N = static_cast<size_t>(rings > 0 ? rings : 0);
    const size_t E = links.size();
    net.valence.assign(N, 0);
    net.cluster.assign(N, 0);
    net.offset.assign(3 * N, 0.0);
    net.first.assign(N + 1, 0);
    net.marker.assign(N, -1);
    net.queue.resize(N);
    net.treeEdge.assign(E, 0);

    bool exact = true;
    for (const Link& l : links)
        for (int c = 0; c < 3; ++c) exact = exact && std::fabs(l.t[c]) <= largestTranslation;

    // Incident links of every ring, in link order (a self-link once).
    for (const Link& l : links) {
        ++net.first[static_cast<size_t>(l.n) + 1];
        if (l.m != l.n) ++net.first[static_cast<size_t>(l.m) + 1];
    }
    for (size_t r = 0; r < N; ++r) net.first[r + 1] += net.first[r];
    net.incident.resize(static_cast<size_t>(net.first[N]));
    {
        std::vector<int64_t>& fill = net.queue;  // borrowed as the fill position of each ring
        for (size_t r = 0; r < N; ++r) fill[r] = net.first[r];
        for (size_t e = 0; e < E; ++e) {
            net.incident[static_cast<size_t>(fill[static_cast<size_t>(links[e].n)]++)] = static_cast<int64_t>(e);
            if (links[e].m != links[e].n)
                net.incident[static_cast<size_t>(fill[static_cast<size_t>(links[e].m)]++)] = static_cast<int64_t>(e);
        }
    }

    NetworkSummary& s = net.summary;
    s = NetworkSummary();
    s.linkedPairs = static_cast<int64_t>(E);
    int64_t valenceSum = 0;
    for (size_t r = 0; r < N; ++r) {
        const int64_t self = static_cast<int64_t>(r);
        if (net.first[r + 1] > net.first[r]) ++s.linkedRings;
        for (int64_t i = net.first[r]; i < net.first[r + 1]; ++i) {
            const Link& l = links[static_cast<size_t>(net.incident[static_cast<size_t>(i)])];
            const int64_t other = l.n == self ? l.m : l.n;
            if (other == self || net.marker[static_cast<size_t>(other)] == self) continue;
            net.marker[static_cast<size_t>(other)] = self;
            ++net.valence[r];
        }
        valenceSum += net.valence[r];
        s.maxValence = std::max(s.maxValence, net.valence[r]);
    }
    s.meanValence = N > 0 ? static_cast<double>(valenceSum) / static_cast<double>(N)
                          : std::numeric_limits<double>::quiet_NaN();
    net.valenceCounts.assign(static_cast<size_t>(s.maxValence) + 1, 0);
    for (size_t r = 0; r < N; ++r) ++net.valenceCounts[static_cast<size_t>(net.valence[r])];

    // Components by breadth-first search from their lowest ring: offsets
    // along the tree, then every link off the tree closes a cycle whose
    // translation is o_n + T - o_m.
    std::vector<Wide> offset(3 * N, 0);
    bool beyond = false;
    auto wide = [&](const Link& l, int c) { return exact ? static_cast<Wide>(static_cast<int64_t>(l.t[c])) : Wide(0); };
    for (size_t root = 0; root < N; ++root) {
        if (net.cluster[root] != 0 || net.first[root + 1] == net.first[root]) continue;
        const int64_t id = ++s.clusters;
        size_t head = 0, tail = 0;
        net.queue[tail++] = static_cast<int64_t>(root);
        net.cluster[root] = id;
        while (head < tail) {
            const size_t u = static_cast<size_t>(net.queue[head++]);
            for (int64_t i = net.first[u]; i < net.first[u + 1]; ++i) {
                const size_t e = static_cast<size_t>(net.incident[static_cast<size_t>(i)]);
                const Link& l = links[e];
                const bool forward = static_cast<size_t>(l.n) == u;
                const size_t w = static_cast<size_t>(forward ? l.m : l.n);
                if (net.cluster[w] != 0) continue;
                net.cluster[w] = id;
                net.treeEdge[e] = 1;
                for (int c = 0; c < 3; ++c) offset[3 * w + c] = offset[3 * u + c] + (forward ? wide(l, c) : -wide(l, c));
                net.queue[tail++] = static_cast<int64_t>(w);
            }
        }
        s.largest = std::max(s.largest, static_cast<int64_t>(tail));
        CycleRank cycles;
        for (size_t q = 0; q < tail; ++q) {
            const size_t u = static_cast<size_t>(net.queue[q]);
            for (int64_t i = net.first[u]; i < net.first[u + 1]; ++i) {
                const size_t e = static_cast<size_t>(net.incident[static_cast<size_t>(i)]);
                const Link& l = links[e];
                if (static_cast<size_t>(l.n) != u || net.treeEdge[e]) continue;  // each link once
                const size_t m = static_cast<size_t>(l.m);
                Wide v[3];
                for (int c = 0; c < 3; ++c) v[c] = offset[3 * u + c] + wide(l, c) - offset[3 * m + c];
                cycles.add(v);
            }
        }
        beyond = beyond || cycles.beyond;
        s.dimension = std::max(s.dimension, cycles.rank);
    }
    if (!exact || beyond) {
        s.dimension = -1;
        return;  // offsets stay zero
    }
    for (size_t i = 0; i < 3 * N; ++i) net.offset[i] = static_cast<double>(offset[i]);
}
