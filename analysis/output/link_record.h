// One link of a frame as the physics outputs record it: rings n <= m, the
// lattice translation T (whole box lengths per axis) applied to ring m for
// the test, and the signed linking number in the physics convention,
//   Lk = (1/4 pi) sum (r_A - r_B) . (dr_A x dr_B) / |r_A - r_B|^3,
// rings oriented by rising bead index: the negative of what gaussLnkNumb
// returns (its r runs from ring n to ring m). NaN marks coincident beads.
#pragma once

#include <string>
#include <vector>

#include "frame_result.h"

struct Link {
    int n, m;
    double t[3];  // whole numbers: ring m moved by t times the box lengths
    double lk;    // whole number, or NaN
};

// The links of result in scan order.
void linksOfFrame(const FrameResult& result, std::vector<Link>& links);

// Order by (n, m, t, lk), NaN after every number: -1, 0 or 1 as a comes
// before, with or after b. The whole of it is the identity of a link from
// frame to frame; comparePlaces leaves out lk.
int compareLinks(const Link& a, const Link& b);
int comparePlaces(const Link& a, const Link& b);
inline bool linkBefore(const Link& a, const Link& b) { return compareLinks(a, b) < 0; }

// Appends a whole number held in a double, in full ("nan", "inf" otherwise).
void appendWhole(std::string& s, double v);
// Appends "n m lk tx ty tz".
void appendLink(std::string& s, const Link& link);
