// What the pair scan found in one frame, as the outputs take it.
#pragma once

#include <vector>

// A linked pair n < m, with the whole box periods (counts, and counts times
// the box lengths: shift) by which ring m was moved next to ring n, and its
// linking number as gaussLnkNumb gives it (r from ring n to ring m; NaN
// for coincident beads).
struct LinkedPair {
    int n, m;
    double counts[3], shift[3];
    double linking;
};

struct FrameResult {
    std::vector<LinkedPair> linked;  // in scan order: n ascending, then m
};
