#include "linking/exact_linking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "linking/exact_predicates.h"

// Why the count is the linking number, exactly.
//
// 1. Crossings. For disjoint closed polygons A and B, the Gauss map
//    G(a, b) = (b - a) / |b - a| from A x B (a torus) to the sphere has a
//    degree, the linking number; the Gauss sum (linking_number.h) is its
//    integral. Seen along a direction d that is a regular value of G and of
//    -G, the pairs (a, b) with b - a parallel to d are the crossings of A
//    with B in the projection along d, and each counts with the local degree
//    sign det[dA, dB, b - a] (dA, dB the segments' directions; the sign of
//    the Gauss sum's integrand r . (dA x dB)). The preimages of d (B over A)
//    sum to Lk, those of -d (A over B) too: the signs of all crossings sum to
//    2 Lk. At a crossing of segment p0p1 with q0q1, b - a = q0 - p0 plus
//    multiples of dA and dB, so the sign is that of
//    det[p1 - p0, q1 - q0, q0 - p0], the same for every view. Only the pairs
//    of one segment of A and one of B count; self-crossings play no part.
// 2. The view. d = (eps, eps^2, 1) for all small enough eps > 0, in the
//    coordinates turned cyclically (a rotation: Lk unchanged) so that the
//    axis along which the rings' boxes overlap most comes last. A vertex
//    c of one ring projects onto the segment ab of the other only if
//    det[b - a, c - a, d] = w_z + eps w_x + eps^2 w_y = 0, w = (b-a) x (c-a):
//    a polynomial in eps with finitely many roots unless w = 0, i.e. a, b, c
//    on one line in space. Then c lies on the segment (the polygons meet,
//    found as touching) or on its line outside it, where its image is
//    outside the image of the segment for every d not along the line (for
//    small eps, d is along none of the finitely many lines). So for small
//    eps no vertex projects onto a segment of the other ring: d is regular.
//    Every orientation in that view is the sign of the first non-zero of
//    w_z, w_x, w_y (orientPerturbed), decided once for all small eps.
// 3. Each pair. Segments p (of A) and q (of B): if p0 and p1 lie strictly on
//    one side of q's line in the view (or q's ends of p's), the images are
//    apart, so the segments are apart in space: nothing. If an end of one
//    lies on the other's line in space (an orientation 0), the segments meet
//    (decided exactly, segmentsMeet) or their images do not meet for small
//    eps: an image touching the other only at that end's image, which is
//    outside the other image, meets it nowhere, and if both ends of q are
//    on p's line all four points are on one line in space, where images
//    overlap only if the segments do. Otherwise the images cross properly,
//    and the crossing's sign is det[p1 - p0, q1 - q0, q0 - p0]: zero only if
//    the four points are coplanar, and coplanar segments whose images cross
//    in a view not within their plane meet in space. So every pair adds its
//    crossing's sign, or is found touching, with nothing missed: segments
//    that meet in space meet at an interior point of both (a proper crossing
//    of sign 0) or at an end of one (an orientation 0).
// 4. Exactness. Each orientation and the crossing sign is the exact sign of
//    a determinant of the input doubles (exact_predicates.h: a filter, then
//    expansions, or wide integers for coordinates the expansions cannot
//    take); the boxes compare doubles. Nothing is rounded that decides.
// 5. The grid. The images of two segments in the view for small eps lie
//    within any neighbourhood of their images along z (eps = 0), so if they
//    cross for all small eps, or meet in space, their closed (x, y) boxes
//    overlap. Every such pair is taken exactly once (countCrossings), and a
//    pair of rings whose boxes are apart in space or in (x, y) has none.
//
// Cost: the grid lists the n + m segments in about one cell each, so a pair
// of rings costs about n + m plus the pairs of segments whose boxes overlap
// (the crossings and their near misses), not n x m.

namespace {

// The arithmetic of the predicates: doubles and expansions (the coordinates
// within exactPredicateDomain), or wide integers (any finite coordinates,
// q at or below every coordinate's last bit).
struct Arithmetic {
    bool wide = false;
    int q = 0;
    int orient2d(const double* a, const double* b, const double* c, int i, int j) const {
        return wide ? orient2dSignWide(a, b, c, i, j, q) : orient2dSign(a, b, c, i, j);
    }
    int orient3d(const double* a, const double* b, const double* c, const double* d) const {
        return wide ? orient3dSignWide(a, b, c, d, q) : orient3dSign(a, b, c, d);
    }
};

// Sign of det[b - a, c - a, d] for the projection direction
// d = (eps, eps^2, 1) as eps -> 0: with w = (b - a) x (c - a), the
// determinant is w.d = w_z + eps w_x + eps^2 w_y, whose sign for all small
// enough eps is that of the first non-zero of w_z, w_x, w_y, the
// orientations in the planes (x, y), (y, z), (z, x). 0 only when w = 0:
// a, b, c on one line in space.
int orientPerturbed(const Arithmetic& x, const double* a, const double* b, const double* c) {
    int s = x.orient2d(a, b, c, 0, 1);
    if (s != 0) return s;
    s = x.orient2d(a, b, c, 1, 2);
    if (s != 0) return s;
    return x.orient2d(a, b, c, 2, 0);
}

bool within(const double* a, const double* b, const double* c, int i, int j) {
    return std::min(a[i], b[i]) <= c[i] && c[i] <= std::max(a[i], b[i]) && std::min(a[j], b[j]) <= c[j] &&
           c[j] <= std::max(a[j], b[j]);
}

// Whether the closed segments p0p1 and q0q1 meet once projected onto the
// plane of coordinates i and j (segments of one point included).
bool meetInPlane(const Arithmetic& x, const double* p0, const double* p1, const double* q0, const double* q1, int i,
                 int j) {
    const int d1 = x.orient2d(q0, q1, p0, i, j), d2 = x.orient2d(q0, q1, p1, i, j);
    const int d3 = x.orient2d(p0, p1, q0, i, j), d4 = x.orient2d(p0, p1, q1, i, j);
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
bool segmentsMeet(const Arithmetic& x, const double* p0, const double* p1, const double* q0, const double* q1) {
    if (x.orient3d(p0, p1, q0, q1) != 0) return false;
    return meetInPlane(x, p0, p1, q0, q1, 0, 1) && meetInPlane(x, p0, p1, q0, q1, 1, 2) &&
           meetInPlane(x, p0, p1, q0, q1, 2, 0);
}

// What a pair of segments, p of A and q of B, adds: twice its share of the
// linking number (the sign of its crossing in the perturbed projection, 0
// when they do not cross), or touching.
struct SegmentPair {
    int sign = 0;
    bool touching = false;
};

SegmentPair segmentPair(const Arithmetic& x, const double* p0, const double* p1, const double* q0, const double* q1) {
    SegmentPair r;
    const int o3 = orientPerturbed(x, q0, q1, p0), o4 = orientPerturbed(x, q0, q1, p1);
    if (o3 == o4 && o3 != 0) return r;  // p on one side of q's line: apart in projection, so in space
    const int o1 = orientPerturbed(x, p0, p1, q0), o2 = orientPerturbed(x, p0, p1, q1);
    if (o1 == o2 && o1 != 0) return r;
    if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
        // A bead of one on the line of the other's segment in space: the
        // segments meet, or their projections do not (see the argument).
        r.touching = segmentsMeet(x, p0, p1, q0, q1);
        return r;
    }
    // A crossing in the perturbed projection. Its sign is that of
    // det[p1 - p0, q1 - q0, q0 - p0] = -det[p1 - p0, q0 - p0, q1 - p0],
    // zero only when the segments meet.
    const int v = -x.orient3d(p0, p1, q0, q1);
    if (v == 0) r.touching = true;
    r.sign = v;
    return r;
}

// The closed bounding box of a segment in the projection onto (x, y).
struct Box {
    double x0, x1, y0, y1;
};

inline Box segmentBox(const double* p, const double* q) {
    return Box{std::min(p[0], q[0]), std::max(p[0], q[0]), std::min(p[1], q[1]), std::max(p[1], q[1])};
}

inline bool overlap(const Box& a, const Box& b) {
    return std::max(a.x0, b.x0) <= std::min(a.x1, b.x1) && std::max(a.y0, b.y0) <= std::min(a.y1, b.y1);
}

// A uniform grid over a region of the projection, from (x0, y0); the cell of
// a coordinate is non-decreasing in it (a rounded difference, a rounded
// product by a positive constant and the clamped truncation all are) and
// clamped to the grid for coordinates outside the region.
struct Grid {
    double x0 = 0, y0 = 0, sx = 0, sy = 0;  // origin and cells per unit length
    int gx = 1, gy = 1;
    int cellX(double x) const { return clampCell((x - x0) * sx, gx); }
    int cellY(double y) const { return clampCell((y - y0) * sy, gy); }
    static int clampCell(double t, int g) {
        if (!(t > 0)) return 0;
        if (t >= g - 1) return g - 1;
        return static_cast<int>(t);
    }
};

// About one cell per segment, but no cell smaller than a mean segment's box.
// Cells coarse times that side when a few long segments would fill too many.
Grid gridOver(const Box& region, int segments, double meanExtent, double coarse) {
    const double w = region.x1 - region.x0, h = region.y1 - region.y0;
    const double n = std::max(1, segments);
    double side = std::sqrt(w * h / n);
    if (!(side > 0)) side = std::max(w, h) / n;
    side = std::max(side, meanExtent) * coarse;
    Grid g{region.x0, region.y0, 0, 0, 1, 1};
    if (side > 0 && std::isfinite(side)) {
        const double most = 4 * n + 16;
        g.gx = static_cast<int>(std::min(most, std::floor(w / side) + 1));
        g.gy = static_cast<int>(std::min(std::floor(most / g.gx), std::floor(h / side) + 1));
        g.gx = std::max(g.gx, 1);
        g.gy = std::max(g.gy, 1);
        if (w > 0) g.sx = g.gx / w;
        if (h > 0) g.sy = g.gy / h;
        if (!std::isfinite(g.sx) || !std::isfinite(g.sy)) g = Grid{region.x0, region.y0, 0, 0, 1, 1};
    }
    return g;
}

// Twice the linking number, the sum of the signs of all crossings of A's
// segments with B's in the perturbed projection, or touching. Only pairs of
// segments whose closed boxes in (x, y) overlap can cross or meet (see the
// argument): B's segments that reach into the region both rings cover are
// listed in every grid cell their boxes touch, and a pair of overlapping
// boxes is taken in the one cell that holds the lower left corner of the
// boxes' intersection. That corner lies within both boxes, so by the
// monotone cells its cell is among the cells of both: every overlapping pair
// is taken once.
ExactLinking countCrossings(const Arithmetic& x, const double* A, int nA, const double* B, int nB, const Box& boxA,
                            const Box& boxB, ExactLinkingScratch& scratch) {
    ExactLinking result;
    if (!overlap(boxA, boxB)) return result;
    const Box region{std::max(boxA.x0, boxB.x0), std::min(boxA.x1, boxB.x1), std::max(boxA.y0, boxB.y0),
                     std::min(boxA.y1, boxB.y1)};
    std::vector<ExactLinkingSegment>& segments = scratch.segmentsB;
    segments.clear();
    double extent = 0;
    for (int j = 0; j < nB; ++j) {
        const Box b = segmentBox(B + 3 * j, B + 3 * (j + 1 == nB ? 0 : j + 1));
        if (!overlap(b, region)) continue;
        segments.push_back(ExactLinkingSegment{b.x0, b.x1, b.y0, b.y1, 0, 0, 0, 0, j});
        extent += (b.x1 - b.x0) + (b.y1 - b.y0);
    }
    const int nb = static_cast<int>(segments.size());
    if (nb == 0) return result;
    // The entries stay within a few per segment, whatever the segments.
    Grid g;
    const int64_t most = 8 * static_cast<int64_t>(nb) + 65536;
    for (double coarse = 1;; coarse *= 2) {
        g = gridOver(region, nb, extent / (2 * nb), coarse);
        int64_t total = 0;
        for (ExactLinkingSegment& b : segments) {
            b.cx0 = g.cellX(b.x0), b.cx1 = g.cellX(b.x1), b.cy0 = g.cellY(b.y0), b.cy1 = g.cellY(b.y1);
            total += int64_t(b.cx1 - b.cx0 + 1) * (b.cy1 - b.cy0 + 1);
        }
        if (total <= most || (g.gx == 1 && g.gy == 1)) break;
    }
    std::vector<int32_t>& start = scratch.cellStart;
    std::vector<ExactLinkingSegment>& entries = scratch.cellEntries;
    std::vector<int32_t>& fill = scratch.cellFill;
    const size_t cells = static_cast<size_t>(g.gx) * static_cast<size_t>(g.gy);
    start.assign(cells + 1, 0);
    for (const ExactLinkingSegment& b : segments)
        for (int cy = b.cy0; cy <= b.cy1; ++cy)
            for (int cx = b.cx0; cx <= b.cx1; ++cx) ++start[static_cast<size_t>(cy) * g.gx + cx + 1];
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    entries.resize(static_cast<size_t>(start[cells]));
    fill.assign(start.begin(), start.end() - 1);
    for (const ExactLinkingSegment& b : segments)
        for (int cy = b.cy0; cy <= b.cy1; ++cy)
            for (int cx = b.cx0; cx <= b.cx1; ++cx)
                entries[static_cast<size_t>(fill[static_cast<size_t>(cy) * g.gx + cx]++)] = b;
    // The cell of the corner max(a.x0, b.x0) is max(cell of a.x0, cell of
    // b.x0), the cells being monotone: the pair's cell from the two corners.
    long twice = 0;
    for (int i = 0; i < nA; ++i) {
        const double* p0 = A + 3 * i;
        const double* p1 = A + 3 * (i + 1 == nA ? 0 : i + 1);
        const Box a = segmentBox(p0, p1);
        if (!overlap(a, region)) continue;
        const int cx0 = g.cellX(a.x0), cx1 = g.cellX(a.x1), cy0 = g.cellY(a.y0), cy1 = g.cellY(a.y1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) {
                const size_t cell = static_cast<size_t>(cy) * g.gx + cx;
                for (int32_t e = start[cell]; e < start[cell + 1]; ++e) {
                    const ExactLinkingSegment& b = entries[static_cast<size_t>(e)];
                    // One branch for the four tests (most visits fail one).
                    const bool here = (int{std::max(cx0, b.cx0) == cx} & int{std::max(cy0, b.cy0) == cy} &
                                       int{std::max(a.x0, b.x0) <= std::min(a.x1, b.x1)} &
                                       int{std::max(a.y0, b.y0) <= std::min(a.y1, b.y1)}) != 0;
                    if (!here) continue;
                    const int j = b.index;
                    const double* q0 = B + 3 * j;
                    const double* q1 = B + 3 * (j + 1 == nB ? 0 : j + 1);
                    const SegmentPair s = segmentPair(x, p0, p1, q0, q1);
                    if (s.touching) {
                        result.touching = true;
                        return result;
                    }
                    twice += s.sign;
                }
            }
    }
    result.lk = twice / 2;
    return result;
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
    // The boxes in space: apart along an axis, a plane between them leaves
    // each ring on its side, linking number 0. Also the magnitudes of the
    // coordinates, for the arithmetic.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo[2][3], hi[2][3];
    double largest = 0, smallest = inf;
    bool finite = true;
    for (int r = 0; r < 2; ++r) {
        const double* R = r == 0 ? A : moved.data();
        const int n = r == 0 ? nA : nB;
        for (int c = 0; c < 3; ++c) lo[r][c] = inf, hi[r][c] = -inf;
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) {
                // Selects rather than branches; a NaN fails the finite test.
                const double v = R[3 * k + c], m = std::fabs(v);
                finite &= m <= std::numeric_limits<double>::max();
                lo[r][c] = v < lo[r][c] ? v : lo[r][c];
                hi[r][c] = v > hi[r][c] ? v : hi[r][c];
                largest = m > largest ? m : largest;
                const double positive = m > 0 ? m : inf;
                smallest = positive < smallest ? positive : smallest;
            }
    }
    if (!finite) {
        result.touching = true;
        return result;
    }
    if (smallest == inf) smallest = 0;
    for (int c = 0; c < 3; ++c)
        if (hi[0][c] < lo[1][c] || hi[1][c] < lo[0][c]) return result;
    // The view: along the axis on which the rings' boxes overlap most (as a
    // fraction of their extent), so that the region both cover in the view
    // holds as few segments as can be. Coordinates are turned cyclically to
    // bring that axis last: a rotation, which keeps the linking number.
    int axis = 2;
    double most = -1;
    for (int c = 0; c < 3; ++c) {
        const double span = std::max(hi[0][c] - lo[0][c], hi[1][c] - lo[1][c]);
        const double common = std::min(hi[0][c], hi[1][c]) - std::max(lo[0][c], lo[1][c]);
        const double fraction = span > 0 ? common / span : 1;
        if (fraction > most || (fraction == most && c == 2)) most = fraction, axis = c;
    }
    const double* a = A;
    if (axis != 2) {
        // New coordinates (old[p0], old[p1], old[axis]), p0 p1 axis cyclic.
        const int p0 = (axis + 1) % 3, p1 = (axis + 2) % 3;
        std::vector<double>& turned = scratch.scaled;
        turned.resize(3 * static_cast<size_t>(nA));
        for (int k = 0; k < nA; ++k) {
            turned[3 * k] = A[3 * k + p0], turned[3 * k + 1] = A[3 * k + p1], turned[3 * k + 2] = A[3 * k + axis];
        }
        for (int k = 0; k < nB; ++k) {
            const double v0 = moved[3 * k + p0], v1 = moved[3 * k + p1], v2 = moved[3 * k + axis];
            moved[3 * k] = v0, moved[3 * k + 1] = v1, moved[3 * k + 2] = v2;
        }
        for (int r = 0; r < 2; ++r) {
            const double l[3] = {lo[r][p0], lo[r][p1], lo[r][axis]}, h[3] = {hi[r][p0], hi[r][p1], hi[r][axis]};
            for (int c = 0; c < 3; ++c) lo[r][c] = l[c], hi[r][c] = h[c];
        }
        a = turned.data();
    }
    Box boxA{lo[0][0], hi[0][0], lo[0][1], hi[0][1]}, boxB{lo[1][0], hi[1][0], lo[1][1], hi[1][1]};
    Arithmetic x;
    if (exactPredicateDomain(largest, smallest)) return countCrossings(x, a, nA, moved.data(), nB, boxA, boxB, scratch);
    // Every sign taken is that of a homogeneous polynomial in coordinate
    // differences, and every comparison one of coordinates: scaling all
    // coordinates by 2^k changes none, and is exact while the results stay
    // normal doubles. With the largest below 2^337, the smallest non-zero one's
    // last bit must not fall below 2^-330.
    const int top = std::ilogb(largest), bottom = std::ilogb(smallest);
    if (top - bottom <= 336 + 330 - 52) {
        const int k = 336 - top;
        std::vector<double>& scaled = scratch.scaled;
        if (a == A) scaled.assign(A, A + 3 * static_cast<size_t>(nA));
        for (double& v : scaled) v = std::ldexp(v, k);
        for (double& v : moved) v = std::ldexp(v, k);
        // Scaling by a power of two is exact and monotone: the boxes scale.
        for (double* v : {&boxA.x0, &boxA.x1, &boxA.y0, &boxA.y1, &boxB.x0, &boxB.x1, &boxB.y0, &boxB.y1})
            *v = std::ldexp(*v, k);
        return countCrossings(x, scaled.data(), nA, moved.data(), nB, boxA, boxB, scratch);
    }
    // Coordinates too far apart in magnitude for the expansions: integers.
    x.wide = true;
    x.q = bottom - 52;
    return countCrossings(x, a, nA, moved.data(), nB, boxA, boxB, scratch);
}
