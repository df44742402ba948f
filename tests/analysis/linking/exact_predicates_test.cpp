#include "linking/exact_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "exact_linking_check.h"
#include "random_rings.h"

namespace {

// Points on a line, rounded, then moved by a few ulps: the determinants are
// zero or a few units of the last place of their terms, where the filter
// must hand over to the exact evaluation. Every way of taking the sign
// (filter then expansions, expansions alone, wide integers) against the
// test's own big integers.
Bead nudged(Random& random, Bead p, int ulps) {
    for (double& x : p)
        for (int k = random.integer(-ulps, ulps); k != 0; k += k > 0 ? -1 : 1)
            x = std::nextafter(x, k > 0 ? INFINITY : -INFINITY);
    return p;
}

Bead onLine(const Bead& a, const Bead& b, double t) {
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

int wideExponent(std::initializer_list<const Bead*> points) {
    double smallest = 0;
    for (const Bead* p : points)
        for (double x : *p)
            if (x != 0 && (smallest == 0 || std::fabs(x) < smallest)) smallest = std::fabs(x);
    return smallest == 0 ? 0 : std::ilogb(smallest) - 52;
}

TEST(ExactPredicates, NearlyDegenerateOrientationsAgreeWithBigIntegers) {
    Random random(17);
    int zeros = 0, exactNeeded = 0;
    for (int k = 0; k < 4000; ++k) {
        const double scale = std::ldexp(1.0, random.integer(-40, 40));
        Bead a{random.uniform(-1, 1) * scale, random.uniform(-1, 1) * scale, random.uniform(-1, 1) * scale};
        Bead b{random.uniform(-1, 1) * scale, random.uniform(-1, 1) * scale, random.uniform(-1, 1) * scale};
        if (k % 4 == 0) a[2] = b[2] = 0.5 * scale;  // a line in an axis-aligned plane
        const Bead c = nudged(random, onLine(a, b, random.uniform(-2, 3)), k % 3);
        const Bead d = nudged(random, onLine(a, c, random.uniform(-2, 3)), k % 2);
        const std::string what = "case " + std::to_string(k);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const int expected = checkedOrient2d(a, b, c, i, j);
            zeros += expected == 0;
            EXPECT_EQ(orient2dSign(a.data(), b.data(), c.data(), i, j), expected) << what;
            EXPECT_EQ(orient2dSignExact(a.data(), b.data(), c.data(), i, j), expected) << what;
            EXPECT_EQ(orient2dSignWide(a.data(), b.data(), c.data(), i, j, wideExponent({&a, &b, &c})), expected)
                << what;
        }
        const int expected = checkedOrient3d(a, b, c, d);
        zeros += expected == 0;
        EXPECT_EQ(orient3dSign(a.data(), b.data(), c.data(), d.data()), expected) << what;
        EXPECT_EQ(orient3dSignExact(a.data(), b.data(), c.data(), d.data()), expected) << what;
        EXPECT_EQ(orient3dSignWide(a.data(), b.data(), c.data(), d.data(), wideExponent({&a, &b, &c, &d})), expected)
            << what;
        // Where the plain double evaluation gets the sign wrong or cannot
        // tell, the exact one is what decides.
        const double bx = b[0] - a[0], by = b[1] - a[1], cx = c[0] - a[0], cy = c[1] - a[1];
        const double plain = bx * cy - by * cx;
        exactNeeded += (plain > 0) - (plain < 0) != checkedOrient2d(a, b, c, 0, 1);
    }
    EXPECT_GT(zeros, 100);
    EXPECT_GT(exactNeeded, 10);
}

TEST(ExactPredicates, DomainOfTheExpansions) {
    EXPECT_TRUE(exactPredicateDomain(1e6, 1e-12));
    EXPECT_TRUE(exactPredicateDomain(0, 0));
    EXPECT_FALSE(exactPredicateDomain(0x1p337, 1));
    EXPECT_TRUE(exactPredicateDomain(0x1p336, 1));
    EXPECT_FALSE(exactPredicateDomain(1, 0x1p-279));  // its last bit at 2^-331
    EXPECT_TRUE(exactPredicateDomain(1, 0x1p-278));
    EXPECT_FALSE(exactPredicateDomain(NAN, 1));
}

}  // namespace
