/*
 * Decides whether two closed polygons touch and counts their linking number without rounding, by
 * way of signed big integers. Both rings are scaled by one shared power of two, so that sums,
 * products and signs of the results are exact. The pairs of segments are tested for touching in
 * space first, and the projection relies on that: once it runs, two segments crossing in the view
 * must differ in height. Views are then tried in turn, and the first without a degenerate pair
 * gives both counts. Two determinant functions at the end use the same scaling, and no state is
 * kept between calls.
 */
#include "exact_linking_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace {

// Signed integers in base 10^9, least significant digit first, no leading
// zero digits (zero: no digits).
struct Big {
    // One of -1, 0 and 1, and 0 exactly when d is empty; -1000000005 is sign -1 with d = {5, 1}.
    // Most code below asks only for this field, so a result must be normalised before it is
    // returned.
    int sign = 0;
    std::vector<uint32_t> d;
};
// The largest step in mul, a product of two digits plus an old digit and a carry, is (base - 1)^2
// + 2 (base - 1) = 10^18 - 1, which fits in 64 bits.
constexpr uint64_t base = 1000000000;

int cmpAbs(const Big& a, const Big& b) {
    // More digits mean a larger number only because leading zeros are kept out.
    if (a.d.size() != b.d.size()) return a.d.size() < b.d.size() ? -1 : 1;
    for (size_t k = a.d.size(); k-- > 0;)
        if (a.d[k] != b.d[k]) return a.d[k] < b.d[k] ? -1 : 1;
    return 0;
}

void normalise(Big& a) {
    while (!a.d.empty() && a.d.back() == 0) a.d.pop_back();
    if (a.d.empty()) a.sign = 0;
}

Big add(const Big& a, const Big& b) {
    if (a.sign == 0) return b;
    if (b.sign == 0) return a;
    Big r;
    if (a.sign == b.sign) {
        r.sign = a.sign;
        uint64_t carry = 0;
        // A carry left after the last digit gets a digit of its own: 999999999 + 1 gives {0, 1}.
        for (size_t k = 0; k < std::max(a.d.size(), b.d.size()) || carry; ++k) {
            const uint64_t t = carry + (k < a.d.size() ? a.d[k] : 0) + (k < b.d.size() ? b.d[k] : 0);
            r.d.push_back(static_cast<uint32_t>(t % base));
            carry = t / base;
        }
        return r;
    }
    const int c = cmpAbs(a, b);
    if (c == 0) return r;
    // The smaller magnitude is taken from the larger, so no borrow is left after the top digit;
    // the sign is that of the larger.
    const Big& x = c > 0 ? a : b;
    const Big& y = c > 0 ? b : a;
    r.sign = x.sign;
    int64_t borrow = 0;
    for (size_t k = 0; k < x.d.size(); ++k) {
        int64_t t = static_cast<int64_t>(x.d[k]) - borrow - (k < y.d.size() ? y.d[k] : 0);
        borrow = 0;
        if (t < 0) {
            t += static_cast<int64_t>(base);
            borrow = 1;
        }
        r.d.push_back(static_cast<uint32_t>(t));
    }
    // Subtraction can empty the top digits: 10^9 - 999999999 leaves {1, 0}, which must become {1}
    // for cmpAbs to hold.
    normalise(r);
    return r;
}

Big neg(Big a) {
    a.sign = -a.sign;
    return a;
}

Big sub(const Big& a, const Big& b) { return add(a, neg(b)); }

Big mul(const Big& a, const Big& b) {
    Big r;
    if (a.sign == 0 || b.sign == 0) return r;
    // Has room for the longest product and its carries; the unused top digits are zeros that
    // normalise strips.
    std::vector<uint64_t> t(a.d.size() + b.d.size() + 1, 0);
    for (size_t i = 0; i < a.d.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.d.size(); ++j) {
            const uint64_t v = t[i + j] + static_cast<uint64_t>(a.d[i]) * b.d[j] + carry;
            t[i + j] = v % base;
            carry = v / base;
        }
        size_t k = i + b.d.size();
        while (carry) {
            const uint64_t v = t[k] + carry;
            t[k++] = v % base;
            carry = v / base;
        }
    }
    for (uint64_t v : t) r.d.push_back(static_cast<uint32_t>(v));
    r.sign = a.sign * b.sign;
    normalise(r);
    return r;
}

Big fromInt(long long v) {
    Big r;
    if (v == 0) return r;
    r.sign = v > 0 ? 1 : -1;
    // Negated as unsigned, since the most negative long long has no positive counterpart.
    unsigned long long m = v > 0 ? static_cast<unsigned long long>(v) : 0ull - static_cast<unsigned long long>(v);
    while (m) {
        r.d.push_back(static_cast<uint32_t>(m % base));
        m /= base;
    }
    return r;
}

// x = m 2^e with m an odd integer (x != 0): the exponent e of the last bit.
int lastBit(double x) {
    int e = 0;
    const double f = std::frexp(std::fabs(x), &e);
    // The fraction f has at most 53 bits, so this product is a whole number and the cast loses
    // nothing. For x = 0.75, m = 3 * 2^51 and b starts at -53; 51 halvings leave m = 3 and b = -2.
    long long m = static_cast<long long>(std::ldexp(f, 53));
    int b = e - 53;
    // With m = 0 this would not end, which is why callers pass over zero coordinates.
    while ((m & 1) == 0) {
        m >>= 1;
        ++b;
    }
    return b;
}

// x / 2^q for x a multiple of 2^q.
Big scaledInteger(double x, int q) {
    if (x == 0) return Big{};
    int e = 0;
    const double f = std::frexp(std::fabs(x), &e);
    long long m = static_cast<long long>(std::ldexp(f, 53));
    // Now |x| / 2^q = m 2^p. For x = 6 and q = -1, m = 3 * 2^51 and p = -49, and the shifts below
    // leave 12.
    int p = e - 53 - q;
    while (p < 0) {
        // A set bit here would be lost by the shift, so a q too large for x throws instead of
        // rounding.
        if (m & 1) throw std::logic_error("not a multiple of 2^q");
        m >>= 1;
        ++p;
    }
    Big r = fromInt(x > 0 ? m : -m);
    const Big two20 = fromInt(1 << 20), two = fromInt(2);
    for (; p >= 20; p -= 20) r = mul(r, two20);
    for (; p > 0; --p) r = mul(r, two);
    return r;
}

using V3 = std::array<Big, 3>;

V3 minus(const V3& a, const V3& b) { return {sub(a[0], b[0]), sub(a[1], b[1]), sub(a[2], b[2])}; }
V3 cross(const V3& a, const V3& b) {
    return {sub(mul(a[1], b[2]), mul(a[2], b[1])), sub(mul(a[2], b[0]), mul(a[0], b[2])),
            sub(mul(a[0], b[1]), mul(a[1], b[0]))};
}
Big dot(const V3& a, const V3& b) { return add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2])); }
bool isZero(const V3& a) { return a[0].sign == 0 && a[1].sign == 0 && a[2].sign == 0; }
// Both ends count as inside, so segments that meet only at an endpoint are found to touch.
bool between(const Big& lo, const Big& v, const Big& hi) { return sub(v, lo).sign >= 0 && sub(hi, v).sign >= 0; }

// Whether the closed segments p0p1 and q0q1 have a point in common: the
// parameters s, t of p0 + s (p1 - p0) = q0 + t (q1 - q0) solved exactly.
bool meet(const V3& p0, const V3& p1, const V3& q0, const V3& q1) {
    const V3 dp = minus(p1, p0), dq = minus(q1, q0), w = minus(q0, p0);
    const V3 n = cross(dp, dq);
    if (!isZero(n)) {
        // The lines are not parallel; they share a plane only if w has no part along n, and
        // otherwise pass each other in space.
        if (dot(w, n).sign != 0) return false;
        // Crossing s dp - t dq = w with dq or dp leaves one unknown. Both are kept multiplied by
        // n.n to avoid a division, so the range 0 to 1 becomes 0 to nn. For (0,0,0)-(2,0,0) and
        // (1,-1,0)-(1,1,0), nn = 16 and both values are 8: they meet halfway.
        const Big nn = dot(n, n);
        const Big s = dot(cross(w, dq), n), t = dot(cross(w, dp), n);
        return between(Big{}, s, nn) && between(Big{}, t, nn);
    }
    // A zero cross product also comes from a segment of no length, as in a ring of one bead or
    // with repeated beads, so these cases go before the parallel one.
    const bool pPoint = isZero(dp), qPoint = isZero(dq);
    if (pPoint && qPoint) return isZero(w);
    if (pPoint || qPoint) {
        // The point c on the segment from a along e.
        const V3& c = pPoint ? p0 : q0;
        const V3& a = pPoint ? q0 : p0;
        const V3& e = pPoint ? dq : dp;
        const V3 r = minus(c, a);
        return isZero(cross(r, e)) && between(Big{}, dot(r, e), dot(e, e));
    }
    if (!isZero(cross(w, dp))) return false;  // parallel lines apart
    // Positions along dp, multiplied by its squared length: p covers 0 to a1, q covers bl to bh.
    // On one axis, p from 0 to 2 and q from 3 to 1 give a1 = 4, b0 = 6, b1 = 2, and the ranges
    // overlap.
    const Big a1 = dot(dp, dp), b0 = dot(w, dp), b1 = dot(minus(q1, p0), dp);
    const Big& bl = sub(b0, b1).sign < 0 ? b0 : b1;
    const Big& bh = sub(b0, b1).sign < 0 ? b1 : b0;
    return sub(bh, Big{}).sign >= 0 && sub(a1, bl).sign >= 0;
}

// A bead seen along d: X and Y lie in the view plane, H is the height towards the viewer. Each has
// its own constant scale, which leaves the signs and comparisons unchanged.
struct Projected {
    Big X, Y, H;
};

// Twice the signed area of the triangle in the view: positive with c to the left of a to b, zero
// with the three on one line.
Big orient(const Projected& a, const Projected& b, const Projected& c) {
    return sub(mul(sub(b.X, a.X), sub(c.Y, a.Y)), mul(sub(b.Y, a.Y), sub(c.X, a.X)));
}

// Tests only the box around a and b, so it means "on the segment" only once orient has returned
// zero for the same points.
bool inside(const Projected& a, const Projected& b, const Projected& c) {
    const bool xa = sub(a.X, b.X).sign <= 0;
    const bool ya = sub(a.Y, b.Y).sign <= 0;
    return between(xa ? a.X : b.X, c.X, xa ? b.X : a.X) && between(ya ? a.Y : b.Y, c.Y, ya ? b.Y : a.Y);
}

Big times(const Big& a, long long k) { return mul(a, fromInt(k)); }

struct Dir {
    long long d[3];
};
// No component is zero, so a segment along an axis does not shrink to a point in any view, and e1
// below is not the zero vector.
const Dir directions[] = {{{3, -7, 11}}, {{13, 5, -2}},  {{-4, 9, 17}},   {{19, -11, 6}},
                          {{7, 23, -5}}, {{-17, 3, 29}}, {{31, -13, -7}}, {{5, 37, 11}}};

}  // namespace

Ring movedBy(const Ring& B, const double* shift) {
    Ring r = B;
    for (Bead& b : r)
        for (int c = 0; c < 3; ++c) b[c] = b[c] - shift[c];
    return r;
}

CheckedLinking checkedLinking(const Ring& A, const Ring& B) {
    CheckedLinking out;
    const int nA = static_cast<int>(A.size()), nB = static_cast<int>(B.size());
    if (nA == 0 || nB == 0) return out;
    // Above the exponent of any double, so it marks that no nonzero coordinate was seen. The
    // minimum over both rings makes every coordinate a whole multiple of 2^q: 0.75 and 6 give q =
    // -2 and the integers 3 and 24.
    int q = 1 << 20;
    for (const Ring* R : {&A, &B})
        for (const Bead& b : *R)
            for (double x : b)
                if (x != 0) q = std::min(q, lastBit(x));
    if (q == (1 << 20)) q = 0;
    std::vector<V3> a(nA), b(nB);
    for (int i = 0; i < nA; ++i)
        for (int c = 0; c < 3; ++c) a[i][c] = scaledInteger(A[i][c], q);
    for (int j = 0; j < nB; ++j)
        for (int c = 0; c < 3; ++c) b[j][c] = scaledInteger(B[j][c], q);
    // Touching: every pair whose closed boxes in space overlap.
    for (int i = 0; i < nA; ++i) {
        // The index wraps to close the ring; a single bead becomes a segment from itself to
        // itself.
        const Bead &p0 = A[i], &p1 = A[(i + 1) % nA];
        for (int j = 0; j < nB; ++j) {
            const Bead &q0 = B[j], &q1 = B[(j + 1) % nB];
            bool apart = false;
            // These comparisons of the input doubles involve no arithmetic and so are exact. Being
            // strict, they leave boxes that just touch to meet.
            for (int c = 0; c < 3; ++c)
                apart = apart || std::max(p0[c], p1[c]) < std::min(q0[c], q1[c]) ||
                        std::max(q0[c], q1[c]) < std::min(p0[c], p1[c]);
            if (!apart && meet(a[i], a[(i + 1) % nA], b[j], b[(j + 1) % nB])) {
                out.touching = true;
                return out;
            }
        }
    }
    for (const Dir& dir : directions) {
        ++out.views;
        const long long* d = dir.d;
        const long long e1[3] = {0, d[2], -d[1]};  // d x (1, 0, 0)
        // e2 = d x e1, so e1, e2 and d form a right-handed frame, on which the crossing sign below
        // depends. For d = (3, -7, 11), e1 = (0, 11, 7) and e2 = (-170, -21, 33).
        const long long e2[3] = {d[1] * e1[2] - d[2] * e1[1], d[2] * e1[0] - d[0] * e1[2], d[0] * e1[1] - d[1] * e1[0]};
        const auto project = [&](const V3& p) {
            Projected r;
            r.X = add(add(times(p[0], e1[0]), times(p[1], e1[1])), times(p[2], e1[2]));
            r.Y = add(add(times(p[0], e2[0]), times(p[1], e2[1])), times(p[2], e2[2]));
            r.H = add(add(times(p[0], d[0]), times(p[1], d[1])), times(p[2], d[2]));
            return r;
        };
        std::vector<Projected> pa(nA), pb(nB);
        for (int i = 0; i < nA; ++i) pa[i] = project(a[i]);
        for (int j = 0; j < nB; ++j) pb[j] = project(b[j]);
        // Boxes of the projected segments in double, widened far beyond the
        // rounding of the projection: only to pass over pairs far apart.
        const auto boxes = [&](const Ring& R) {
            std::vector<std::array<double, 4>> out2(R.size());
            const size_t n = R.size();
            std::vector<std::array<double, 3>> xy(n);
            for (size_t k = 0; k < n; ++k) {
                double X = 0, Y = 0, m = 0;
                for (int c = 0; c < 3; ++c) {
                    X += R[k][c] * double(e1[c]);
                    Y += R[k][c] * double(e2[c]);
                    m += std::fabs(R[k][c]) * (std::fabs(double(e1[c])) + std::fabs(double(e2[c])));
                }
                // The margin grows with the sizes of the summed terms, not of the sum, because
                // terms that cancel still leave their rounding behind. The small constant keeps it
                // positive when all terms are zero.
                xy[k] = {X, Y, 1e-9 * m + 1e-300};
            }
            for (size_t k = 0; k < n; ++k) {
                const auto &u = xy[k], &v = xy[(k + 1) % n];
                const double m = std::max(u[2], v[2]);
                out2[k] = {std::min(u[0], v[0]) - m, std::max(u[0], v[0]) + m, std::min(u[1], v[1]) - m,
                           std::max(u[1], v[1]) + m};
            }
            return out2;
        };
        const auto ba = boxes(A), bb = boxes(B);
        long aOverB = 0, bOverA = 0;
        bool degenerate = false;
        for (int i = 0; i < nA && !degenerate; ++i) {
            if (A[i] == A[(i + 1) % nA]) continue;  // a segment of no length crosses nothing
            for (int j = 0; j < nB; ++j) {
                if (B[j] == B[(j + 1) % nB]) continue;
                if (ba[i][1] < bb[j][0] || bb[j][1] < ba[i][0] || ba[i][3] < bb[j][2] || bb[j][3] < ba[i][2]) continue;
                const Projected &P0 = pa[i], &P1 = pa[(i + 1) % nA], &Q0 = pb[j], &Q1 = pb[(j + 1) % nB];
                const Big s1 = orient(P0, P1, Q0), s2 = orient(P0, P1, Q1);
                const Big s3 = orient(Q0, Q1, P0), s4 = orient(Q0, Q1, P1);
                // An endpoint seen on the other segment would be shared by two neighbouring
                // segments, and the crossing could count twice or not at all. Overlapping parallel
                // images are caught here too, as one of their endpoints lies within the other.
                if ((s1.sign == 0 && inside(P0, P1, Q0)) || (s2.sign == 0 && inside(P0, P1, Q1)) ||
                    (s3.sign == 0 && inside(Q0, Q1, P0)) || (s4.sign == 0 && inside(Q0, Q1, P1))) {
                    degenerate = true;
                    break;
                }
                // Each segment must have its ends strictly on opposite sides of the other, which
                // also makes D1 and D2 nonzero.
                if (!(s1.sign * s2.sign < 0 && s3.sign * s4.sign < 0)) continue;
                const Big D1 = sub(s3, s4), D2 = sub(s1, s2);
                // The crossing lies at s3 / D1 along P, so its height on P is hp / D1. With s3 =
                // 2, s4 = -2 and heights 1 and 3, D1 = 4 and hp = 8, giving height 2.
                const Big hp = add(mul(P0.H, D1), mul(s3, sub(P1.H, P0.H)));
                const Big hq = add(mul(Q0.H, D2), mul(s1, sub(Q1.H, Q0.H)));
                // Compares hp / D1 with hq / D2 without dividing; the signs of D1 and D2 are
                // multiplied in because either may be negative.
                const int higher = sub(mul(hp, D2), mul(hq, D1)).sign * D1.sign * D2.sign;
                if (higher == 0) throw std::logic_error("a crossing at equal heights, but no touching found");
                const Big ax = sub(P1.X, P0.X), ay = sub(P1.Y, P0.Y), bx = sub(Q1.X, Q0.X), by = sub(Q1.Y, Q0.Y);
                const int s = sub(mul(bx, ay), mul(by, ax)).sign;  // (dB x dA) . d
                // Exchanging the roles of A and B turns the cross product round, hence the minus
                // in the other branch; both counts then carry the same sign convention.
                if (higher > 0) aOverB += s;
                else bOverA -= s;
            }
        }
        // The counts of an abandoned view are partial and are dropped with it.
        if (degenerate) continue;
        // Crossings of A over B alone give the whole linking number, so nothing is halved.
        out.lk = aOverB;
        out.bOverA = bOverA;
        return out;
    }
    throw std::logic_error("no generic view among the directions");
}

namespace {

int commonExponent(std::initializer_list<const Bead*> points) {
    int q = 1 << 20;
    for (const Bead* p : points)
        for (double x : *p)
            if (x != 0) q = std::min(q, lastBit(x));
    return q == (1 << 20) ? 0 : q;
}

}  // namespace

int checkedOrient2d(const Bead& a, const Bead& b, const Bead& c, int i, int j) {
    // One exponent for all points multiplies every difference by the same positive factor, so the
    // determinant keeps its sign.
    const int q = commonExponent({&a, &b, &c});
    const auto z = [&](const Bead& p, int k) { return scaledInteger(p[k], q); };
    return sub(mul(sub(z(b, i), z(a, i)), sub(z(c, j), z(a, j))), mul(sub(z(b, j), z(a, j)), sub(z(c, i), z(a, i))))
        .sign;
}

int checkedOrient3d(const Bead& a, const Bead& b, const Bead& c, const Bead& d) {
    const int q = commonExponent({&a, &b, &c, &d});
    V3 A, B, C, D;
    for (int k = 0; k < 3; ++k) {
        A[k] = scaledInteger(a[k], q), B[k] = scaledInteger(b[k], q);
        C[k] = scaledInteger(c[k], q), D[k] = scaledInteger(d[k], q);
    }
    // Positive for a right-handed triple of edges from a: the origin followed by the unit points
    // on x, y and z gives 1. Four points in one plane give 0.
    return dot(minus(B, A), cross(minus(C, A), minus(D, A))).sign;
}
