#include "linking/rounding_certificate.h"

#include <cmath>

#include "linking/tiles.h"

// Notation, shared by the bounds of every stage (ring_extent.cpp,
// single_stage.cpp, double_stage.cpp).
//
// Notation. The beads a_i (ring A, first argument) and b_j (ring B) are the
// given doubles. Exact reals: alpha_i = a_{i+1} - a_i, beta_j = b_{j+1} - b_j
// (indices cyclic), rho_ij = b_j - a_i, and the exact term
//     T_ij = rho . (alpha x beta) / |rho|^3,      S* = sum T_ij,
// with the magnitude bound  |T_ij| <= b_ij := |alpha_i| |beta_j| / |rho_ij|^2
// and W* = sum b_ij. u = 2^-53, uf = 2^-24, u_e = 2^-64 (extended),
// gamma_k = k u / (1 - k u). Every floating-point operation is taken as
// fl(x op y) = (x op y)(1 + delta), |delta| <= unit roundoff; underflow adds
// an absolute error, handled at the end. "Fused" means one rounding.
//
// 1. The straightforward evaluation (gaussLnkNumb).
//    dA, dB and r are rounded once per component: alpha (1 + delta) etc.
//    c_x = fl(fl(dAy dBz) - fl(dAz dBy)), t = fl(fl(fl(rx cx) + fl(ry cy))
//    + fl(rz cz)): each of the six triple products r_p dA_q dB_s carries at
//    most eight factors (1 + delta), so
//        |t^ - t*| <= gamma_8 sum_6 |rho_p alpha_q beta_s|
//                  <= sqrt(2) gamma_8 |rho| |alpha| |beta|,
//    because the vector (|alpha_{p+1}||beta_{p+2}| + |alpha_{p+2}||beta_{p+1}|)_p
//    has norm at most sqrt(2) |alpha| |beta|.
//    The squared distance carries gamma_5, the square root one more rounding:
//    d^ = |rho| (1 + theta)^(1/2) (1 + delta). The cube and the quotient are
//    formed in extended precision, so q^ = t^ / d^^3 (1 + psi') with
//    |psi'| <= 3 u_e, and 1 / d^^3 = |rho|^-3 (1 + psi''), |psi''| <= 10.6 u.
//    Hence |q^_k - T_k| <= (sqrt(2) gamma_8 + 10.6 u) b_k (1 + O(u))
//                        <= 23 u b_k.
//    The running sum is added in extended precision and rounded to double:
//    S_k = (S_{k-1} + q^_k)(1 + eps_k), |eps_k| <= u + u_e (1 + u) =: u~,
//    so, for M = nA nB terms (the classical bound for recursive summation),
//        |S_ref - sum q^_k| <= gamma~_M sum |q^_k|,   gamma~_M = M u~ / (1 - M u~),
//    and altogether
//        |S_ref - S*| <= E_ref := (1.001 M + 24) u W*.
//    This assumes what every stage below checks first: coordinates of at
//    most 2^300 and distances of at least 2^-200. Then nothing overflows,
//    d^ > 0 (no not-a-number), and underflow adds at most 2^-1074 per
//    operation to t^ and to the squares, which against |rho|^3 >= 2^-600
//    and M < 2^41 terms stays below 2^-100 in all; that much is added to
//    every bound.
//    The reference then returns round(fl(S_ref / c)), c = 12.566370614359172,
//    halves away from zero; the result is 0 exactly when |fl(S_ref / c)| < 1/2.
//

double referenceError(double weight, int nA, int nB) {
    const double m = static_cast<double>(nA) * static_cast<double>(nB);
    return (1.001 * m + 24) * u * weight;
}

// 2. The decision (certify). Given F and E with |F - S*| <= E, S_ref lies in
//    [F - E - E_ref, F + E + E_ref]. The bounds lo and hi of that interval
//    are formed in double precision and widened by an explicit slack of
//    2^-30 (|F| + E + E_ref), far more than the few roundings in forming
//    them, so that lo <= S_ref <= hi holds for the computed values. The
//    reference returns round(fl(S_ref / c)); correctly rounded division by
//    c > 0 and rounding to an integer are both monotone, so
//    round(fl(lo / c)) <= round(fl(S_ref / c)) <= round(fl(hi / c)), and
//    when the outer two are equal, that is the reference's value: the bound
//    excludes every half-integer boundary of S / c. Otherwise, and for any
//    non-finite value, the stage does not decide.
//    Whether the reference's value is zero needs only the boundaries at
//    S / c = +-1/2: by the same monotony, the value is non-zero when
//    round(fl(lo / c)) > 0 or round(fl(hi / c)) < 0, whatever lies between,
//    and zero when both are zero (the case low == high above).

bool certify(double sum, double error, double weight, int nA, int nB, double& linking, bool flagOnly) {
    const double total = error + referenceError(weight, nA, nB);
    if (!std::isfinite(sum) || !std::isfinite(total) || !(total >= 0)) return false;
    const double slack = 0x1p-30 * (std::fabs(sum) + total);
    const double low = std::round((sum - total - slack) / fourPi);
    const double high = std::round((sum + total + slack) / fourPi);
    if (low == high) {
        linking = low;
        return true;
    }
    if (flagOnly && (low > 0 || high < 0)) {
        linking = low > 0 ? low : high;
        return true;
    }
    return false;
}
