#include "linking/far_field.h"

#include <algorithm>
#include <cmath>

#include "linking/tiles.h"

// 7. The far field of a node pair (notation of rounding_certificate.cpp and
//    ring_tree.cpp). phi(x) = 1/|x|, f(x) = x/|x|^3 = -grad phi, so the term
//    is T = (alpha x beta) . f(rho). For node I of ring A and node J of ring
//    B with model start beads c_I + p_i and c_J' + q_j (c_J' the centre of J
//    as moved by the image shift, computed), R = fl(c_J' - c_I) exactly as
//    computed, the model's separations are rho~_ij = R + h_ij, h_ij = q_j - p_i.
//    (a) Expansion. With a_nu the Taylor coefficients of phi(R + h) =
//        sum a_nu h^nu, D_nu = nu! a_nu = d^nu phi(R), and
//        h^nu / nu! = sum_(mu + lambda = nu) (-p)^mu / mu! q^lambda / lambda!,
//        the truncated expansion of the node pair's sum is
//            F_K = - sum_(|mu| + |lambda| <= K) (-1)^|mu| M^I_mu . (M^J_lambda x G_(mu + lambda)),
//        G_nu = (D_(nu + e_x), D_(nu + e_y), D_(nu + e_z)) = grad d^nu phi(R).
//        Since phi is harmonic, G_(nu + 2 e_z) = -G_(nu + 2 e_x) - G_(nu + 2 e_y),
//        and indices of equal degree share the truncation, so the folded
//        moments (section 6 (c)) give F_K exactly with mu', lambda' of nz <= 1
//        alone: (K + 1)^2 of each in place of binomial(K + 3, 3).
//        The coefficients follow from |R + h|^2 (h . grad phi(R + h)) =
//        -phi (R . h + |h|^2), coefficient by coefficient:
//            n |R|^2 a_nu = -(2n - 1) sum_c R_c a_(nu - e_c) - (n - 1) sum_c a_(nu - 2 e_c),
//        a_0 = 1/|R|, n = |nu|.
//    (b) Truncation. The k-th derivative of phi is a symmetric k-linear form
//        of norm k!/|R|^(k+1) (on unit vectors it is k! P_k(cos) / |R|^(k+1),
//        |P_k| <= 1, and a symmetric form on a Hilbert space has the norm of
//        its polynomial), so the degree-n part f_n of f(R + h) has
//        |f_n(h)| <= (n + 1) |h|^n / |R|^(n+2). For |h| <= |p| + |q| <=
//        r_I + r_J < |R| the series converges to f(R + h), and with
//        x = (r_I + r_J)/|R| and |h|^n <= |h|^(K+2) (r_I + r_J)^(n-K-2) for
//        n >= K + 2,
//            |S*_IJ(model) - F_K| <= (K + 2) P_(K+1) / |R|^(K+3)
//                   + P_(K+2) / |R|^(K+4) ((K + 3)/(1 - x) + x/(1 - x)^2),
//        P_n = sum_ij |alpha_i| |beta_j| (|p_i| + |q_j|)^n
//            = sum_s binomial(n, s) mu_I^s mu_J^(n - s)   (absolute moments).
//    (c) Rounding. The same norm bound gives |G_nu| <= (n + 1)!/|R|^(n+2) for
//        |nu| = n. The coefficients abar of the same recurrence with |R_c| in
//        place of R_c and both signs + majorise |a|: they are those of
//        |R|^-1 (1 - (2 |R| . h + |h|^2)/|R|^2)^(-1/2), so abar_nu <=
//        e'_n 3^(n/2) / |R|^(n+1), e'_n the coefficients of (1 - 2y - y^2)^(-1/2)
//        ((n + 1) e'_(n+1) = (2n + 1) e'_n + n e'_(n-1), e'_0 = e'_1 = 1).
//        The computed recurrence has at most 11 roundings a step (6 in the
//        step, 5 in 1/(n fl(|R|^2))), 4 for a_0 and one for nu!, so by
//        induction |a~ - a| <= eps_n abar with 1 + eps_n = (1 + gamma_11)^n
//        (1 + gamma_4)(1 + u), and
//            |G~_nu - G_nu| <= eps_D c_K (n + 1)!/|R|^(n+2),  c_K = e'_(K+1) 3^((K+1)/2).
//        Every elementary product of the contraction passes through at most
//        h = 3 (K + 1)^2 + 8 roundings. With the folded moments' bounds,
//            |F~ - F_K| <= eps_tot sum M'bar^I M'bar^J (n + 1)!/|R|^(n+2),
//            1 + eps_tot = (1 + eps'_I)(1 + eps'_J)(1 + eps_D c_K)(1 + gamma_h),
//        the sum over the (mu', lambda') and the components of the cross
//        product. Per node and degree s, summed over the components a,
//        sum M'bar <= 2^(s/2) sum_i |alpha~_i|_1 |w_i|_1^s / s! <=
//        sqrt(3) 6^(s/2) L spread^s / s! (w_i the majorant's positions), so
//        with xs = (spread_I + spread_J)/|R|,
//            |F~ - F_K| <= eps_tot 3 L_I L_J |R|^-2 sum_(n <= K) 6^(n/2) (n + 1) xs^n.
//    (d) The model against the rings. Every model separation lies within
//        delta of the true one and above g = |R| - r_I - r_J, so every true
//        one above g - delta (required to be at least 2^-190, for the
//        reference's bound of section 1); segments of A
//        within u|alpha|, of B within u|beta| + `segment`. Since |f| = 1/|x|^2
//        and ||Df(x)|| = 2/|x|^3, per term
//            |T(model) - T| <= (2.01 u |alpha||beta| + |alpha| segment) / (g - delta)^2
//                              + 2.02 delta |alpha| (|beta| + segment) / (g - delta)^3,
//        summed with n_J segments of J; the pair's terms have weight at most
//        1.01 L_I (L_J + n_J segment) / (g - delta)^2.
//    (e) Underflow adds less than 2^-300 (section 6 (e)); every bound is
//        formed from positive quantities in fewer than 200 operations, each
//        input taken upwards, and the total is inflated by 1 + 2^-40.

namespace {

struct Constants {
    double roundingWeight[treeOrder + 1];  // 6^(n/2) (n + 1)
    double binomial[treeOrder + 3][treeOrder + 3];
    double epsD[treeOrder + 1], gammaH[treeOrder + 1];
    Constants() {
        double e[treeOrder + 3];
        e[0] = e[1] = 1;
        for (int n = 1; n + 1 <= treeOrder + 1; ++n) e[n + 1] = ((2 * n + 1) * e[n] + n * e[n - 1]) / (n + 1);
        for (int n = 0; n <= treeOrder; ++n) roundingWeight[n] = std::pow(6.0, 0.5 * n) * (n + 1) * (1 + 1e-12);
        for (int n = 0; n < treeOrder + 3; ++n)
            for (int s = 0; s < treeOrder + 3; ++s)
                binomial[n][s] = s > n ? 0 : (s == 0 || s == n) ? 1 : binomial[n - 1][s - 1] + binomial[n - 1][s];
        for (int K = 0; K <= treeOrder; ++K) {
            const double eps = std::pow(1 + gammaOf(11, u), K + 1) * (1 + gammaOf(4, u)) * (1 + u) - 1 + 1e-20;
            epsD[K] = eps * e[K + 1] * std::pow(3.0, 0.5 * (K + 1)) * (1 + 1e-12);
            gammaH[K] = gammaOf(3 * foldedCount(K) + 8, u);
        }
    }
};

const Constants& constants() {
    static const Constants c;
    return c;
}

constexpr double slack = 1 + 0x1p-40;

// Everything about the pair that does not depend on the order.
struct Common {
    double low, x, xs, scale, perturbation, weight;
    bool ok;
};

Common common(const TreeNode& I, const TreeNode& J, int segmentsJ, double distance, const PairPerturbation& p) {
    Common c{};
    c.low = distance * (1 - 4 * u);
    const double radii = (I.radius + J.radius) * (1 + 2 * u);
    // Distances below 2^-62 are left to the tiles: no intermediate of the
    // evaluation can then overflow (section 6).
    if (!(c.low >= 0x1p-62) || !(radii < c.low) || !std::isfinite(c.low)) return c;
    c.x = radii / c.low * (1 + 2 * u);
    if (!(c.x < 1)) return c;
    c.xs = (I.spread + J.spread) * (1 + 2 * u) / c.low * (1 + 2 * u);
    // Every term of the node pair, as the reference sums it, has a distance of
    // at least gap; section 1 needs 2^-200 (tiles check the same).
    const double gap = (c.low - radii) * (1 - 2 * u) - p.delta * (1 + 2 * u);
    if (!(gap >= 0x1p-190)) return c;
    const double g2 = gap * gap, g3 = g2 * gap;
    const double LL = I.length * J.length;
    const double shifted = I.length * segmentsJ * p.segment;
    c.scale = LL / (c.low * c.low);
    c.perturbation = 1.01 * (2.01 * u * LL + shifted) / g2 + 2.02 * p.delta * (LL + shifted) / g3 + 0x1p-300;
    c.weight = 1.01 * (LL + shifted) / g2;
    c.ok = std::isfinite(c.perturbation) && std::isfinite(c.weight) && std::isfinite(c.scale);
    return c;
}

// Absolute moments scaled by |R|^-s, s = 0 .. last.
void scaledMoments(const TreeNode& I, const TreeNode& J, double low, int last, double* mi, double* mj) {
    const double inverse = 1 / low * (1 + 2 * u);
    double power = 1;
    for (int s = 0; s <= last; ++s) {
        mi[s] = I.absMoment[s] * power;
        mj[s] = J.absMoment[s] * power;
        power *= inverse;
    }
}

// P_n / |R|^n.
double crossMoment(const double* mi, const double* mj, int n) {
    const Constants& k = constants();
    double sum = 0;
    for (int s = 0; s <= n; ++s) sum += k.binomial[n][s] * mi[s] * mj[n - s];
    return sum;
}

// P_n / |R|^n for n = 0 .. last.
void scaledMoments(const TreeNode& I, const TreeNode& J, double low, int last, double* P) {
    double mi[treeOrder + 3], mj[treeOrder + 3];
    scaledMoments(I, J, low, last, mi, mj);
    for (int n = 0; n <= last; ++n) P[n] = crossMoment(mi, mj, n);
}

double truncation(const Common& c, const double* P, int K) {
    const double x = c.x, tail = (K + 3) / (1 - x) + x / ((1 - x) * (1 - x));
    return ((K + 2) * P[K + 1] + P[K + 2] * tail) / (c.low * c.low);
}

double rounding(const Common& c, const TreeNode& I, const TreeNode& J, int K) {
    const Constants& k = constants();
    double sum = 0, power = 1;
    for (int n = 0; n <= K; ++n) {
        sum += k.roundingWeight[n] * power;
        power *= c.xs;
    }
    const double epsTot = (1 + I.eps) * (1 + J.eps) * (1 + k.epsD[K]) * (1 + k.gammaH[K]) - 1;
    return epsTot * 3 * c.scale * sum;
}

}  // namespace

// The image rounds each coordinate once, within u (|b| + |s|) of b - s;
// the separation of the centres is rounded twice (nodeSeparation).
PairPerturbation pairPerturbation(const RingTree& a, const RingTree& b, const double* shift) {
    const double s = std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])});
    const double image = s > 0 ? 1.7320508075688774 * u * (b.magnitude + s) * 1.01 : 0;
    const double centres = 1.7320508075688774 * u * (a.magnitude + 2 * b.magnitude + 2 * s) * 1.02;
    return PairPerturbation{(image + centres + a.etaMax + b.etaMax) * 1.01 + 0x1p-1000, 2 * image * 1.01};
}

bool farFieldTerms(const TreeNode& I, const TreeNode& J, int segmentsJ, double distance, const PairPerturbation& p,
                   int order, FarTerms& terms) {
    const Common c = common(I, J, segmentsJ, distance, p);
    if (!c.ok || order < 0 || order > treeOrder) return false;
    double P[treeOrder + 3];
    scaledMoments(I, J, c.low, order + 2, P);
    terms.truncation = truncation(c, P, order) * slack;
    terms.rounding = rounding(c, I, J, order) * slack;
    terms.perturbation = c.perturbation * slack;
    terms.weight = c.weight * slack;
    return std::isfinite(terms.truncation) && std::isfinite(terms.rounding);
}

int farFieldOrder(const TreeNode& I, const TreeNode& J, int segmentsJ, double distance, const PairPerturbation& p,
                  double target, FarTerms& terms) {
    // Pairs whose expansion cannot converge are the most common: out first.
    if (!((I.radius + J.radius) * (1 + 8 * u) < distance * (1 - 8 * u))) return -1;
    const Common c = common(I, J, segmentsJ, distance, p);
    const double fixed = c.perturbation * slack;
    if (!c.ok || !(fixed < target)) return -1;
    double mi[treeOrder + 3], mj[treeOrder + 3], P[treeOrder + 3];
    scaledMoments(I, J, c.low, treeOrder + 2, mi, mj);
    // From the highest order down, while the lower one still fits.
    P[treeOrder + 2] = crossMoment(mi, mj, treeOrder + 2);
    P[treeOrder + 1] = crossMoment(mi, mj, treeOrder + 1);
    auto total = [&](int K, double& t, double& r) {
        t = truncation(c, P, K) * slack;
        r = rounding(c, I, J, K) * slack;
        return t + r + fixed;
    };
    double t = 0, r = 0;
    if (!(total(treeOrder, t, r) <= target)) return -1;
    int K = treeOrder;
    for (; K > 0; --K) {
        P[K] = crossMoment(mi, mj, K);
        double tl = 0, rl = 0;
        if (!(total(K - 1, tl, rl) <= target)) break;
        t = tl;
        r = rl;
    }
    terms.truncation = t;
    terms.rounding = r;
    terms.perturbation = fixed;
    terms.weight = c.weight * slack;
    return K;
}

void inverseDistanceDerivatives(const double* R, int order, double* D) {
    const MultiIndexTables& t = multiIndexTables();
    const double r2 = (R[0] * R[0] + R[1] * R[1]) + R[2] * R[2];
    double a[derivativeCount];
    a[0] = 1 / std::sqrt(r2);
    D[0] = a[0];
    for (int n = 1; n <= order + 1; ++n) {
        const double inv = 1 / (n * r2);
        const double c1 = 2 * n - 1, c2 = n - 1;
        for (int nu = monomialCount(n - 1); nu < monomialCount(n); ++nu) {
            double s1 = 0, s2 = 0;
            for (int c = 0; c < 3; ++c) {
                if (t.less1[nu][c] >= 0) s1 += R[c] * a[t.less1[nu][c]];
                if (t.less2[nu][c] >= 0) s2 += a[t.less2[nu][c]];
            }
            a[nu] = -((c1 * s1 + c2 * s2) * inv);
            D[nu] = t.factorial[nu] * a[nu];
        }
    }
}

double farFieldValue(const double* R, const double* MI, const double* MJ, int order) {
    const MultiIndexTables& t = multiIndexTables();
    double D[derivativeCount];
    inverseDistanceDerivatives(R, order, D);
    double F = 0;
    for (int mu = 0; mu < foldedCount(order); ++mu) {
        const int limit = foldedCount(order - t.foldedDegree[mu]);
        double hx = 0, hy = 0, hz = 0;
        for (int lambda = 0; lambda < limit; ++lambda) {
            const int nu = t.foldedSum[mu][lambda];
            const double gx = D[t.up[nu][0]], gy = D[t.up[nu][1]], gz = D[t.up[nu][2]];
            const double* b = MJ + 3 * lambda;
            hx = hx + b[1] * gz;
            hx = hx - b[2] * gy;
            hy = hy + b[2] * gx;
            hy = hy - b[0] * gz;
            hz = hz + b[0] * gy;
            hz = hz - b[1] * gx;
        }
        const double* m = MI + 3 * mu;
        const double dot = (m[0] * hx + m[1] * hy) + m[2] * hz;
        // - (-1)^|mu| M^I_mu . H_mu
        F = (t.foldedDegree[mu] % 2) ? F + dot : F - dot;
    }
    return F;
}
