#include "exact_linking.h"

#include <algorithm>
#include <cmath>

#include "exact_predicates.h"

namespace {

// Sign of det[b - a, c - a, d] for the projection direction
// d = (eps, eps^2, 1) as eps -> 0: with w = (b - a) x (c - a), the
// determinant is w.d = w_z + eps w_x + eps^2 w_y, whose sign for all small
// enough eps is that of the first non-zero of w_z, w_x, w_y, the
// orientations in the planes (x, y), (y, z), (z, x). 0 only when w = 0:
// a, b, c on one line in space.
int orientPerturbed(const double* a, const double* b, const double* c) {
    int s = orient2dSign(a, b, c, 0, 1);
    if (s != 0) return s;
    s = orient2dSign(a, b, c, 1, 2);
    if (s != 0) return s;
    return orient2dSign(a, b, c, 2, 0);
}

bool within(const double* a, const double* b, const double* c, int i, int j) {
    return std::min(a[i], b[i]) <= c[i] && c[i] <= std::max(a[i], b[i]) && std::min(a[j], b[j]) <= c[j] &&
           c[j] <= std::max(a[j], b[j]);
}

// Whether the closed segments p0p1 and q0q1 meet once projected onto the
// plane of coordinates i and j (segments of one point included).
bool meetInPlane(const double* p0, const double* p1, const double* q0, const double* q1, int i, int j) {
    const int d1 = orient2dSign(q0, q1, p0, i, j), d2 = orient2dSign(q0, q1, p1, i, j);
    const int d3 = orient2dSign(p0, p1, q0, i, j), d4 = orient2dSign(p0, p1, q1, i, j);
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && within(q0, q1, p0, i, j)) || (d2 == 0 && within(q0, q1, p1, i, j)) ||
           (d3 == 0 && within(p0, p1, q0, i, j)) || (d4 == 0 && within(p0, p1, q1, i, j));
}

// Whether the closed segments p0p1 and q0q1 meet in space. They can only if
// the four points lie in one plane H (through the meeting point run both
// lines). For point sets in H, the projection along a coordinate axis that
// is not parallel to H (there is one: a plane or line holds at most two of
// the three axis directions, a point none) is one to one on H, so the
// segments meet iff their projections meet there; in the other projections
// meeting segments meet as well. So they meet iff coplanar and their
// projections meet in all three coordinate planes.
bool segmentsMeet(const double* p0, const double* p1, const double* q0, const double* q1) {
    if (orient3dSign(p0, p1, q0, q1) != 0) return false;
    return meetInPlane(p0, p1, q0, q1, 0, 1) && meetInPlane(p0, p1, q0, q1, 1, 2) &&
           meetInPlane(p0, p1, q0, q1, 2, 0);
}

// What a pair of segments, p of A and q of B, adds: twice its share of the
// linking number (the sign of its crossing in the perturbed projection, 0
// when they do not cross), or touching.
struct SegmentPair {
    int sign = 0;
    bool touching = false;
};

SegmentPair segmentPair(const double* p0, const double* p1, const double* q0, const double* q1) {
    SegmentPair r;
    const int o3 = orientPerturbed(q0, q1, p0), o4 = orientPerturbed(q0, q1, p1);
    if (o3 == o4 && o3 != 0) return r;  // p on one side of q's line: apart in projection, so in space
    const int o1 = orientPerturbed(p0, p1, q0), o2 = orientPerturbed(p0, p1, q1);
    if (o1 == o2 && o1 != 0) return r;
    if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
        // A bead of one on the line of the other's segment in space: the
        // segments meet, or their projections do not (see the argument).
        r.touching = segmentsMeet(p0, p1, q0, q1);
        return r;
    }
    // A crossing in the perturbed projection. Its sign is that of
    // det[p1 - p0, q1 - q0, q0 - p0] = -det[p1 - p0, q0 - p0, q1 - p0],
    // zero only when the segments meet.
    const int v = -orient3dSign(p0, p1, q0, q1);
    if (v == 0) r.touching = true;
    r.sign = v;
    return r;
}

}  // namespace

ExactLinking exactLinkingNumber(const double* A, int nA, const double* B, int nB, const double shift[3]) {
    ExactLinkingScratch scratch;
    return exactLinkingNumber(A, nA, B, nB, shift, scratch);
}

ExactLinking exactLinkingNumber(const double* A, int nA, const double* B, int nB, const double shift[3],
                                ExactLinkingScratch& scratch) {
    ExactLinking result;
    if (nA <= 0 || nB <= 0) return result;
    std::vector<double>& moved = scratch.moved;
    moved.resize(3 * static_cast<size_t>(nB));
    for (int k = 0; k < nB; ++k)
        for (int c = 0; c < 3; ++c) moved[3 * k + c] = shift ? B[3 * k + c] - shift[c] : B[3 * k + c];
    long twice = 0;
    for (int i = 0; i < nA; ++i) {
        const double* p0 = A + 3 * i;
        const double* p1 = A + 3 * (i + 1 == nA ? 0 : i + 1);
        for (int j = 0; j < nB; ++j) {
            const double* q0 = moved.data() + 3 * j;
            const double* q1 = moved.data() + 3 * (j + 1 == nB ? 0 : j + 1);
            const SegmentPair s = segmentPair(p0, p1, q0, q1);
            if (s.touching) {
                result.touching = true;
                return result;
            }
            twice += s.sign;
        }
    }
    result.lk = twice / 2;
    return result;
}
