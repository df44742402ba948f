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

// Why some ring's reach, and so its translates within reach, is not known
// in the current frame (none: every ring with beads has its reach).
enum class ReachTrouble {
    none,
    ringTooLong,     // ring: more beads than the extent bound takes
    wildCoordinate,  // ring, value: a coordinate not finite or beyond 2^300
    farFromBox,      // ring, axis, value (extent centre), box: more than 2^50 box lengths out
    smallBox,        // axis, box: a box length between 0 and 2^-20
    unbounded        // value: the largest coordinate, whose rounding leaves the reaches unbounded
};
struct ReachProblem {
    ReachTrouble trouble = ReachTrouble::none;
    int ring = -1, axis = -1;
    double value = 0, box = 0;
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
    // Pairs that may link through a translate that was not tested (the
    // nearest image alone: another translate within reach that the cheap
    // bounds do not prove unlinked; every image: tested at the nearest image
    // only).
    int64_t uncheckedPairs = 0;
    // With every image, a frame whose translates cannot be searched is not
    // answered: why (none: the frame was scanned).
    ReachProblem refused;
};
