#include "linking/ring_extent.h"

#include <algorithm>
#include <cmath>

#include "linking/linking_number.h"
#include "linking/rounding_certificate.h"
#include "linking/tiles.h"

// 3. The extent bound (extentsProveUnlinked). If every bead of A lies within
//    R_A of c_A, every bead of B within R_B of c_B, and
//    D = |c_A - c_B| - R_A - R_B > 0, then every segment of the straight
//    line between a point of one ball and a point of the other has length at
//    least D, and with L = sum of segment lengths, M_A = sum |alpha_i||a_i - c_A|
//    (likewise M_B):
//      (0) |S*| <= W* <= L_A L_B / D^2;
//      (1) sum_j beta_j = 0, so sum_j T_ij = sum_j beta_j . ((f(rho_ij) -
//          f(c_B - a_i)) x alpha_i), f(x) = x / |x|^3, whose Jacobian
//          (I - 3 x^ x^T) / |x|^3 has norm 2 / |x|^3; the segment from rho_ij
//          to c_B - a_i stays in (ball B) - a_i, so |S*| <= 2 L_A M_B / D^3,
//          and symmetrically 2 L_B M_A / D^3;
//      (2) with both closures, subtracting f(c + q_j), f(c - p_i) and f(c)
//          (c = c_B - c_A, p_i = a_i - c_A, q_j = b_j - c_B), each of which
//          sums to zero, leaves the mixed second difference, an integral of
//          n . D^2 f [q, p] = -D^3(1/r)[n, q, p]; the symmetric trilinear form
//          D^3(1/r) has norm 6 / r^4 (its value on a unit vector w is
//          (9 s - 15 s^3) / r^4, s = x^.w), so |S*| <= 6 M_A M_B / D^4.
//    The same holds with D the distance between the rings' bounding boxes
//    (each box holds its ring and its centre, hence every segment between
//    them); the larger of the two distances is used. The smallest of these
//    bounds plus E_ref(W* <= L_A L_B / D^2) below (c/2)(1 - 2^-30) proves the
//    pair unlinked (for D >= 2^-190). R, L and M are computed in double and inflated
//    by (1 + (n + 16) 2^-50), which covers their O(n u) rounding.

bool extentsProveUnlinked(const RingExtent& a, const RingExtent& b, int nA, int nB) {
    if (!a.usable || !b.usable) return false;
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = b.centre[c] - a.centre[c];
    const double apart = norm(d) * (1 - 0x1p-48);
    const double ballGap = (apart - (a.radius + b.radius) * (1 + 0x1p-50)) * (1 - 0x1p-50);
    // The distance between the bounding boxes bounds it as well: each box
    // holds its ring, its centre and so every segment between them.
    double boxGap2 = 0;
    for (int c = 0; c < 3; ++c) {
        const double g = std::max({0.0, b.low[c] - a.high[c], a.low[c] - b.high[c]});
        boxGap2 += g * g;
    }
    const double gap = std::max(ballGap, std::sqrt(boxGap2) * (1 - 0x1p-48));
    if (!(gap >= 0x1p-190)) return false;
    const double g2 = gap * gap, g3 = g2 * gap, g4 = g2 * g2;
    const double plain = a.length * b.length / g2;
    double bound = plain;
    bound = std::min(bound, 2 * a.length * b.moment / g3);
    bound = std::min(bound, 2 * b.length * a.moment / g3);
    bound = std::min(bound, 6 * a.moment * b.moment / g4);
    bound *= 1 + 0x1p-48;
    const double total = bound + referenceError(plain * (1 + 0x1p-48), nA, nB);
    return total < halfThreshold * (1 - 0x1p-30);
}

// 3a. Polygons apart (extentsProveApart). Every bead, so every segment, of a
//    ring lies in its box and in its ball (centre, radius): both are convex
//    and hold the beads (measureRing takes the box from the coordinates
//    themselves and inflates the radius beyond its rounding; shiftExtent
//    widens both beyond the rounding of the moved image). Boxes that are
//    apart along an axis (high < low, compared exactly) are separated by
//    the plane between them; balls are when the distance of the centres,
//    taken low, exceeds the sum of the radii, taken high, as in section 3.
//    Two polygons on either side of a plane do not meet, and moving ring A
//    along the plane's normal away from ring B carries it off to any
//    distance without ever meeting ring B: the linking number, unchanged by
//    a motion in which the polygons never meet, is that of polygons far
//    apart, 0.

bool extentsProveApart(const RingExtent& a, const RingExtent& b) {
    if (!a.usable || !b.usable) return false;
    for (int c = 0; c < 3; ++c)
        if (a.high[c] < b.low[c] || b.high[c] < a.low[c]) return true;
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = b.centre[c] - a.centre[c];
    const double apart = norm(d) * (1 - 0x1p-48);
    return (apart - (a.radius + b.radius) * (1 + 0x1p-50)) * (1 - 0x1p-50) > 0;
}

void measureRing(const double (*ring)[3], int n, RingExtent& e) {
    e = RingExtent{{0, 0, 0}, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 0, n >= 1 && n <= largestRing};
    if (!e.usable) return;
    double* lo = e.low;
    double* hi = e.high;
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = ring[0][c];
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const double x = ring[i][c];
            if (!(std::fabs(x) <= coordinateLimit)) {
                e.usable = false;
                return;
            }
            lo[c] = std::min(lo[c], x);
            hi[c] = std::max(hi[c], x);
        }
    for (int c = 0; c < 3; ++c) {
        e.centre[c] = 0.5 * (lo[c] + hi[c]);
        e.magnitude = std::max(e.magnitude, std::max(std::fabs(lo[c]), std::fabs(hi[c])));
    }
    double radius = 0, length = 0, moment = 0;
    for (int i = 0; i < n; ++i) {
        const int ip = (i + 1 == n) ? 0 : i + 1;
        double d[3], s[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = ring[i][c] - e.centre[c];
            s[c] = ring[ip][c] - ring[i][c];
        }
        const double r = norm(d), l = norm(s);
        radius = std::max(radius, r);
        length += l;
        moment += l * r;
    }
    const double inflate = 1 + (n + 16) * 0x1p-50;
    e.radius = radius * inflate;
    e.length = length * inflate;
    e.moment = moment * inflate * inflate;
}

// Each image coordinate is fl(x - s) = (x - s)(1 + delta): it lies within
// eta = u (magnitude + |s|) of x - s, so every bead moves by at most
// sqrt(3) eta from where the exact shift puts it. The moved centre is
// computed the same way; radius, lengths and moments grow accordingly
// (eta is taken four times over to cover the roundings of these sums).
void shiftExtent(const RingExtent& e, const double* shift, int n, RingExtent& m) {
    m = e;
    if (!e.usable) return;
    const double s = std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])});
    const double eta = 4 * u * (e.magnitude + s) + 0x1p-1070;
    const double grow = 2 * std::sqrt(3.0) * eta;
    for (int c = 0; c < 3; ++c) {
        m.centre[c] = e.centre[c] - shift[c];
        m.low[c] = e.low[c] - shift[c] - eta;
        m.high[c] = e.high[c] - shift[c] + eta;
    }
    const double inflate = 1 + 0x1p-50;
    m.radius = (e.radius + grow) * inflate;
    m.length = (e.length + n * grow) * inflate;
    m.moment = (e.moment + grow * (e.length + n * e.radius) + n * grow * grow) * inflate;
    m.magnitude = (e.magnitude + s + eta) * inflate;
    m.usable = m.magnitude <= coordinateLimit;
}

namespace {

constexpr int slabDirection[slabDirections][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {1, -1, 0},
                                                  {1, 0, 1},  {1, 0, -1}, {0, 1, 1},  {0, 1, -1}, {1, 1, 1},
                                                  {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};

// dir . x as computed: at most two additions of exact terms (+-x or 0).
double along(const int* d, const double* x) {
    return (d[0] * x[0] + d[1] * x[1]) + d[2] * x[2];
}

}  // namespace

void measureSlabs(const double (*ring)[3], int n, RingSlabs& s) {
    s.magnitude = 0;
    s.usable = n >= 1;
    for (int d = 0; d < slabDirections; ++d) {
        s.low[d] = HUGE_VAL;
        s.high[d] = -HUGE_VAL;
    }
    for (int i = 0; i < n && s.usable; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(ring[i][c])) s.usable = false;
            s.magnitude = std::max(s.magnitude, std::fabs(ring[i][c]));
        }
        for (int d = 0; d < slabDirections; ++d) {
            const double v = along(slabDirection[d], ring[i]);
            s.low[d] = std::min(s.low[d], v);
            s.high[d] = std::max(s.high[d], v);
        }
    }
    s.usable = s.usable && s.magnitude <= coordinateLimit;
}

// 3b. Slabs (slabsProveApart). With M the larger magnitude of the two
//    rings and S the largest |shift| component, every value in play is at
//    most 3 (M + S) in size, and each differs from its exact counterpart by
//    a few roundings of relative size u: a bead's dir . b (two additions),
//    the image's coordinates fl(b - s) against b - s (one rounding each,
//    three of them summed), dir . shift (two) and the subtraction of it
//    from a ring's bound (one). Altogether less than 12 u 3 (M + S); the
//    test asks for a gap of eta = 64 u (M + S) + 2^-1000 between the
//    computed bounds, so the exact hulls of both polygons, with the image
//    rounded or not, lie on either side of a plane normal to dir.

bool slabsProveApart(const RingSlabs& a, const RingSlabs& b, const double* shift) {
    if (!a.usable || !b.usable) return false;
    const double s = std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])});
    if (!(s <= coordinateLimit)) return false;
    const double eta = 64 * u * (std::max(a.magnitude, b.magnitude) + s) + 0x1p-1000;
    for (int d = 0; d < slabDirections; ++d) {
        const double moved = along(slabDirection[d], shift);
        if (a.high[d] + eta < b.low[d] - moved || b.high[d] - moved + eta < a.low[d]) return true;
    }
    return false;
}
