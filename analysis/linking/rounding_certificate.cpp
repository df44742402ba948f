#include "rounding_certificate.h"

#include <algorithm>
#include <cmath>

#include "tiles.h"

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
//    [F - E - E_ref, F + E + E_ref] =: [lo, hi]. If max(|lo|, |hi|) <
//    (c/2)(1 - 2^-40), then |S_ref / c| < (1/2)(1 - 2^-40) and the rounded
//    quotient stays below 1/2: not linked. If lo > (c/2)(1 + 2^-40) (or
//    hi < -(c/2)(1 + 2^-40)), the quotient exceeds 1/2 after rounding and the
//    result is at least 1 in magnitude: linked. The few roundings in forming
//    lo and hi are covered by an explicit slack of 2^-30 (|F| + E). Anything
//    else, and any non-finite value, is undecided.

int certify(double sum, double error, double weight, int nA, int nB) {
    const double total = error + referenceError(weight, nA, nB);
    if (!std::isfinite(sum) || !std::isfinite(total) || !(total >= 0)) return -1;
    const double lo = sum - total, hi = sum + total;
    const double slack = 0x1p-30 * (std::fabs(sum) + total);
    if (std::max(std::fabs(lo), std::fabs(hi)) + slack < halfThreshold * (1 - 0x1p-40)) return 0;
    if (lo - slack > halfThreshold * (1 + 0x1p-40) || hi + slack < -halfThreshold * (1 + 0x1p-40)) return 1;
    return -1;
}
