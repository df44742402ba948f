// What the pair scan found in one frame, as the outputs take it.
#pragma once

#include <cstdint>
#include <vector>

// A linked pair n < m, or with every image taken also a ring and a translate
// of itself (n == m), with the whole box periods (counts, and counts times
// the box lengths: shift) by which ring m was moved next to ring n, and its
// linking number as gaussLnkNumb gives it (r from ring n to ring m; NaN
// for coincident beads). `counted`: the first linking translate of a pair
// n < m, the one that the console count, the matrix and the snapshot take
// (with the nearest image alone, every pair).
struct LinkedPair {
    int n, m;
    double counts[3], shift[3];
    double linking;
    bool counted;
};

struct FrameResult {
    std::vector<LinkedPair> linked;  // in scan order: n ascending, then m, then the translate
    // Pairs (n < m, and a ring with itself) that have a translate within
    // reach other than the nearest image: where the nearest image alone may
    // miss a link.
    int64_t imagePairs = 0;
    // Of them, pairs with more translates within reach than are taken
    // (translateLimit): with every image, tested at the nearest image only.
    int64_t crowdedPairs = 0;
};
