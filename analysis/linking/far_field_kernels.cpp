// Evaluation of four far-field expansions at once: AVX2 and FMA lanes where
// the processor has them (chosen at run time, as for the tile kernels),
// else the portable evaluation. Both follow the operations that section 7
// (c) of far_field.cpp counts: a fused multiply-add rounds once where the
// portable code rounds twice, the division and square root are correctly
// rounded in both, and the sums are formed in the same order, so the same
// bound holds for both.
#include "far_field.h"

#include "link_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FAR_FIELD_X86 1
#endif

namespace {

void portable(const double* const R[4], const double* const MI[4], const double* const MJ[4], int order,
              double* out) {
    for (int q = 0; q < 4; ++q) out[q] = farFieldValue(R[q], MI[q], MJ[q], order);
}

#if FAR_FIELD_X86

__attribute__((target("avx2,fma"))) void avx2(const double* const R[4], const double* const MI[4],
                                              const double* const MJ[4], int order, double* out, double* space) {
    const MultiIndexTables& t = multiIndexTables();
    const int moments = foldedCount(order), full = monomialCount(order);
    // Lane q of every vector belongs to node pair q.
    __m256d* mi = reinterpret_cast<__m256d*>(space);
    __m256d* mj = mi + 3 * foldedMoments;
    __m256d* a = mj + 3 * foldedMoments;
    __m256d* D = a + derivativeCount;
    __m256d* G = D + derivativeCount;
    for (int k = 0; k < 3 * moments; ++k) {
        mi[k] = _mm256_setr_pd(MI[0][k], MI[1][k], MI[2][k], MI[3][k]);
        mj[k] = _mm256_setr_pd(MJ[0][k], MJ[1][k], MJ[2][k], MJ[3][k]);
    }
    __m256d Rc[3];
    for (int c = 0; c < 3; ++c) Rc[c] = _mm256_setr_pd(R[0][c], R[1][c], R[2][c], R[3][c]);
    const __m256d r2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Rc[0], Rc[0]), _mm256_mul_pd(Rc[1], Rc[1])),
                                     _mm256_mul_pd(Rc[2], Rc[2]));
    const __m256d one = _mm256_set1_pd(1.0);
    a[0] = _mm256_div_pd(one, _mm256_sqrt_pd(r2));
    D[0] = a[0];
    const __m256d zero = _mm256_setzero_pd();
    // Only nz <= 3 is needed, and those need no others.
    const int lifted = monomialCount(order + 1) <= derivativeCount ? t.liftedCount : 0;
    int n = 0;
    __m256d inv = zero, c1 = zero, c2 = zero;
    for (int k = 1; k < lifted; ++k) {
        const int nu = t.lifted[k];
        if (t.degree[nu] > order + 1) break;
        if (t.degree[nu] != n) {
            n = t.degree[nu];
            inv = _mm256_div_pd(one, _mm256_mul_pd(_mm256_set1_pd(n), r2));
            c1 = _mm256_set1_pd(2 * n - 1);
            c2 = _mm256_set1_pd(n - 1);
        }
        __m256d s1 = zero, s2 = zero;
        for (int c = 0; c < 3; ++c) {
            if (t.less1[nu][c] >= 0) s1 = _mm256_fmadd_pd(Rc[c], a[t.less1[nu][c]], s1);
            if (t.less2[nu][c] >= 0) s2 = _mm256_add_pd(s2, a[t.less2[nu][c]]);
        }
        const __m256d sum = _mm256_fmadd_pd(c1, s1, _mm256_mul_pd(c2, s2));
        a[nu] = _mm256_sub_pd(zero, _mm256_mul_pd(sum, inv));
        D[nu] = _mm256_mul_pd(_mm256_set1_pd(t.factorial[nu]), a[nu]);
    }
    for (int nu = 0; nu < full; ++nu)
        if (t.power[nu][2] <= 2)
            for (int m = 0; m < 3; ++m) G[3 * nu + m] = D[t.up[nu][m]];
    // H_mu = sum over lambda of M^J_lambda x G_(mu + lambda), up to four mu
    // of the same degree at a time; every product in a sum of its own
    // component and sign, the two signs subtracted at the end.
    const char* g = reinterpret_cast<const char*>(G);
    __m256d F = zero;
    for (int mu = 0; mu < moments;) {
        const int degree = t.foldedDegree[mu];
        const int limit = foldedCount(order - degree);
        int count = 1;
        while (count < 4 && mu + count < moments && t.foldedDegree[mu + count] == degree) ++count;
        const int32_t* o[4];
        for (int k = 0; k < 4; ++k) o[k] = t.foldedOffset[mu + (k < count ? k : 0)];
        __m256d h[4][3];
        if (count >= 3) {
            __m256d acc[4][3];
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c) acc[k][c] = zero;
            for (int lambda = 0; lambda < limit; ++lambda) {
                const __m256d* b = mj + 3 * lambda;
                for (int k = 0; k < 4; ++k) {
                    const __m256d* gk = reinterpret_cast<const __m256d*>(g + o[k][lambda]);
                    // (b x g)_x = by gz - bz gy, and so on: products of one
                    // sign here, the others below.
                    acc[k][0] = _mm256_fmadd_pd(b[1], gk[2], acc[k][0]);
                    acc[k][1] = _mm256_fmadd_pd(b[2], gk[0], acc[k][1]);
                    acc[k][2] = _mm256_fmadd_pd(b[0], gk[1], acc[k][2]);
                }
            }
            __m256d neg[4][3];
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c) neg[k][c] = zero;
            for (int lambda = 0; lambda < limit; ++lambda) {
                const __m256d* b = mj + 3 * lambda;
                for (int k = 0; k < 4; ++k) {
                    const __m256d* gk = reinterpret_cast<const __m256d*>(g + o[k][lambda]);
                    neg[k][0] = _mm256_fmadd_pd(b[2], gk[1], neg[k][0]);
                    neg[k][1] = _mm256_fmadd_pd(b[0], gk[2], neg[k][1]);
                    neg[k][2] = _mm256_fmadd_pd(b[1], gk[0], neg[k][2]);
                }
            }
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c) h[k][c] = _mm256_sub_pd(acc[k][c], neg[k][c]);
        } else {
            for (int k = 0; k < count; ++k) {
                __m256d px = zero, py = zero, pz = zero, mx = zero, my = zero, mz = zero;
                for (int lambda = 0; lambda < limit; ++lambda) {
                    const __m256d* b = mj + 3 * lambda;
                    const __m256d* gk = reinterpret_cast<const __m256d*>(g + o[k][lambda]);
                    px = _mm256_fmadd_pd(b[1], gk[2], px);
                    mx = _mm256_fmadd_pd(b[2], gk[1], mx);
                    py = _mm256_fmadd_pd(b[2], gk[0], py);
                    my = _mm256_fmadd_pd(b[0], gk[2], my);
                    pz = _mm256_fmadd_pd(b[0], gk[1], pz);
                    mz = _mm256_fmadd_pd(b[1], gk[0], mz);
                }
                h[k][0] = _mm256_sub_pd(px, mx);
                h[k][1] = _mm256_sub_pd(py, my);
                h[k][2] = _mm256_sub_pd(pz, mz);
            }
        }
        for (int k = 0; k < count; ++k) {
            const __m256d* m = mi + 3 * (mu + k);
            const __m256d dot =
                _mm256_fmadd_pd(m[2], h[k][2], _mm256_fmadd_pd(m[1], h[k][1], _mm256_mul_pd(m[0], h[k][0])));
            F = (degree % 2) ? _mm256_add_pd(F, dot) : _mm256_sub_pd(F, dot);
        }
        mu += count;
    }
    _mm256_storeu_pd(out, F);
}

#endif

}  // namespace

void farFieldValues(const double* const R[4], const double* const MI[4], const double* const MJ[4], int order,
                    double* out, double* space) {
#if FAR_FIELD_X86
    if (vectorKernels()) {
        avx2(R, MI, MJ, order, out, space);
        return;
    }
#endif
    (void)space;
    portable(R, MI, MJ, order, out);
}
