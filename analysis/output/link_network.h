// The link graph of one frame: rings are its vertices, links its edges,
// each edge (n, m) carrying the lattice translation T applied to ring m.
// Valences, connected components, and percolation: a component percolates
// when the translations along some closed path of links add up to a
// non-zero lattice vector (it wraps around the periodic box and is infinite
// in the periodic system); its dimension is the number of independent such
// vectors, 0 to 3. All of it in exact integer arithmetic.
#pragma once

#include <cstdint>
#include <vector>

#include "output/link_record.h"

struct NetworkSummary {
    int64_t linkedPairs = 0;  // links of the frame
    int64_t linkedRings = 0;  // rings with at least one link
    double meanValence = 0;   // valences summed over all rings, over N (NaN for N = 0)
    int64_t maxValence = 0;
    int64_t clusters = 0;     // components with at least one link
    int64_t largest = 0;      // rings in the largest of them (0: none)
    int dimension = 0;        // largest percolation dimension; -1: translations beyond exact range
};

struct LinkNetwork {
    NetworkSummary summary;
    std::vector<int64_t> valenceCounts;  // rings of each valence 0 .. maxValence
    // Per ring:
    std::vector<int64_t> valence;  // distinct partner rings (the ring itself not counted)
    std::vector<int64_t> cluster;  // component id, 1, 2, ... in order of lowest ring; 0: no link
    // Lattice translation (3 whole numbers per ring) that draws the ring's
    // component whole: along a spanning tree of its links from its lowest
    // ring, which stays in place. Zero when the translations are beyond
    // exact range.
    std::vector<double> offset;
    // Work space, kept from frame to frame.
    std::vector<int64_t> first, incident, queue, marker;
    std::vector<char> treeEdge;
};

// Translations up to 2^53 box lengths are taken exactly; beyond that (a box
// of vanishing size against the coordinates) the dimension is unknown.
constexpr double largestTranslation = 9007199254740992.0;

// Analyses the links of a frame of `rings` rings (n, m < rings).
void analyseNetwork(int64_t rings, const std::vector<Link>& links, LinkNetwork& network);
