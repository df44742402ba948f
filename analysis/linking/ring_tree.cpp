#include "linking/ring_tree.h"

#include <algorithm>
#include <cmath>

#include "linking/linking_number.h"
#include "linking/tiles.h"

// 6. Ring trees (notation of rounding_certificate.cpp). For a node I with
//    centre c (any double point) the moment model of the node is a set of
//    start beads c + p~_i and segment vectors alpha~_i = fl(a_{i+1} - a_i);
//    its signed moments are
//        M_mu = sum_i alpha~_i (p~_i)^mu / mu!      (mu a multi-index, |mu| <= K)
//    and the model differs from the ring by |alpha~_i - alpha_i| <= u |alpha_i|
//    and |c + p~_i - a_i| <= eta_I.
//    (a) Leaves: p~_i = fl(a_i - c), so eta = u max |a_i - c|. The monomial
//        x^nu / nu! is the monomial of nu - e_k times fl(x_k fl(1 / nu_k)):
//        three roundings per degree, and one more for the product with the
//        segment, so with the summation over the node's n_I segments
//            |M~_mu - M_mu| <= gamma_(3K + 1 + n_I) Mbar_mu,
//        Mbar_mu = sum_i |alpha~_i| |p~_i|^mu / mu! componentwise: the moments'
//        majorant, whose positions w_i = |p~_i| have 2-norm at most the
//        node's spread.
//    (b) Parents: the children's models with d~ = fl(c_C - c_P) in place of
//        c_C - c_P, that is start beads c_P + (d~ + p~_i), so eta_P =
//        max over C of (eta_C + u |c_C - c_P|). Exactly,
//            (d~ + p)^mu / mu! = sum_(kappa <= mu) p^kappa / kappa! d~^(mu - kappa) / (mu - kappa)!,
//        which the translation sums with the monomials of d~ (three roundings
//        a degree), one product and fewer than h = 2 binomial(K + 3, 3)
//        additions. With Mbar of the children and w_i + |d~| as positions
//        (2-norm at most spread_C + |d~|),
//            |M~_mu - M_mu| <= eps_P Mbar_mu,
//            1 + eps_P = (1 + max eps_C)(1 + gamma_(3K + 1))(1 + gamma_h).
//    (c) The fold. 1/r is harmonic, so the derivatives with which the moments
//        are contracted satisfy D_(nu + 2 e_z) = -D_(nu + 2 e_x) - D_(nu + 2 e_y),
//        and a moment of index mu (mu_z >= 2) may be subtracted onto
//        mu - 2 e_z + 2 e_x and mu - 2 e_z + 2 e_y, highest mu_z first: the
//        folded moments M'_mu' (mu'_z <= 1, (K + 1)^2 of them) give the same
//        contraction exactly (section 7). Each M' is sum_mu c(mu, mu') M_mu
//        with sum over mu' of |c(mu, mu')| = 2^floor(mu_z / 2), formed in
//        fewer than 2 binomial(K + 3, 3) additions:
//            |M'~ - M'| <= eps' M'bar,  M'bar = sum |c| Mbar,
//            1 + eps' = (1 + eps)(1 + gamma_(2 binomial(K + 3, 3))),
//        and the node keeps eps'.
//    (d) Absolute moments and radius, for the truncation bound: every model
//        bead lies within |a_i - c| + eta of c, and |a_i - c| <= |fl(a_i - c)|
//        (1 + 5u) (one rounding per component, three in the norm); lengths
//        |alpha~_i| <= fl(|alpha~_i|)(1 + 4u). Sums of n positive terms with
//        s products are inflated by 1 + 2 (n + s + 8) u.
//    (e) Underflow (coordinates below the limit, moments of positions that
//        vanish): each operation may add 2^-1074 absolutely; the far-field
//        bound (section 7) adds 2^-300 for all of it.

namespace {

// The first child's share of a node of count > treeLeaf segments: half, to a
// multiple of 8.
int firstShare(int count) {
    const int half = count / 2;
    return (half / 8 + (half % 8 >= 4 ? 1 : 0)) * 8;
}

double norm3(const double* v) { return std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]); }

// Segment i of a ring of n beads: its start p relative to centre, and its
// vector s to the next bead (the last closes the ring).
void segmentFrom(const double (*ring)[3], int n, int i, const double* centre, double* p, double* s) {
    const int ip = (i + 1 == n) ? 0 : i + 1;
    for (int c = 0; c < 3; ++c) {
        p[c] = ring[i][c] - centre[c];
        s[c] = ring[ip][c] - ring[i][c];
    }
}

// inverse[k] = fl(1 / k).
struct Inverses {
    double value[treeOrder + 2];
    Inverses() {
        value[0] = 0;
        for (int k = 1; k <= treeOrder + 1; ++k) value[k] = 1.0 / k;
    }
};

// x^nu / nu! for |nu| <= treeOrder into out: each the monomial of nu less
// its first positive axis c, times fl(x_c fl(1 / nu_c)) (section 6 (a)).
// In the graded order, the index nu = (x, y, z) of degree n lies at
// a (a + 1) / 2 + z past the degree's start (a = y + z), so that, for x > 0,
// nu - e_x lies at the same place in degree n - 1: whole runs are one loop.
void monomials(const double* x, double* out) {
    static const Inverses inverse;
    double scaled[3][treeOrder + 1];
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= treeOrder; ++k) scaled[c][k] = x[c] * inverse.value[k];
    out[0] = 1;
    int previous = 0, start = 1;  // where degrees n - 1 and n begin
    for (int n = 1; n <= treeOrder; ++n) {
        for (int a = 0; a < n; ++a) {  // x = n - a > 0
            const double factor = scaled[0][n - a];
            const int at = a * (a + 1) / 2;
            for (int z = 0; z <= a; ++z) out[start + at + z] = out[previous + at + z] * factor;
        }
        // x = 0: from y while it is positive, then z.
        const int at = n * (n + 1) / 2, from = (n - 1) * n / 2;
        for (int z = 0; z < n; ++z) out[start + at + z] = out[previous + from + z] * scaled[1][n - z];
        out[start + at + n] = out[previous + from + n - 1] * scaled[2][n];
        previous = start;
        start += (n + 1) * (n + 2) / 2;
    }
}

}  // namespace

int treeNodeCount(int n) {
    if (n <= treeLeaf) return 1;
    const int share = firstShare(n);
    return 1 + treeNodeCount(share) + treeNodeCount(n - share);
}

int treeDepth(int n) {
    if (n <= treeLeaf) return 0;
    const int share = firstShare(n);
    return 1 + std::max(treeDepth(share), treeDepth(n - share));
}

void prepareRingTree(RingTree& tree, int n) {
    const int nodes = n >= 1 ? treeNodeCount(n) : 1;
    if (tree.nodes.capacity() < static_cast<size_t>(nodes)) tree.nodes.reserve(nodes);
    // Room for the far-field kernel to read a vector past the last node.
    const size_t values = static_cast<size_t>(nodes) * 3 * foldedMoments + 4;
    if (tree.moments.size() < values) tree.moments.resize(values);
}

namespace {

struct Builder {
    const double (*ring)[3];
    int n;
    RingTree& tree;
    double* unfolded;  // the unfolded moments of a node per depth
    double gammaChain, gammaTranslate, gammaFold;
    double mono[momentCount];
    double fold[3 * momentCount];

    // Node k and its subtree; leaves its unfolded moments in slot `depth`
    // of the scratch.
    void build(int k, int depth) {
        TreeNode& node = tree.nodes[k];
        centre(node);
        double* M = unfolded + static_cast<size_t>(depth) * 3 * momentCount;
        std::fill(M, M + 3 * momentCount, 0.0);
        if (node.child < 0)
            leafMoments(node, M);
        else
            parentMoments(node, M, depth);
        node.unfoldedEps = node.eps;
        tree.etaMax = std::max(tree.etaMax, node.eta);
        foldMoments(k, node, M);
        absoluteMoments(node);
    }

    // The centre of the node's box of beads.
    void centre(TreeNode& node) const {
        const int first = node.first, last = node.first + node.count;
        double lo[3], hi[3];
        for (int c = 0; c < 3; ++c) lo[c] = hi[c] = ring[first][c];
        for (int i = first; i < last; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], ring[i][c]);
                hi[c] = std::max(hi[c], ring[i][c]);
            }
        for (int c = 0; c < 3; ++c) node.centre[c] = 0.5 * (lo[c] + hi[c]);
    }

    // (a): a leaf's moments into M (zeroed), from its segments.
    void leafMoments(TreeNode& node, double* M) {
        const int first = node.first, last = node.first + node.count;
        double spread = 0;
        // One component at a time (contiguous, so that the loops run in
        // vectors; the same operations in the same order), then
        // interleaved.
        double* component = fold;
        std::fill(component, component + 3 * momentCount, 0.0);
        for (int i = first; i < last; ++i) {
            double p[3], s[3];
            segmentFrom(ring, n, i, node.centre, p, s);
            spread = std::max(spread, norm3(p));
            monomials(p, mono);
            for (int c = 0; c < 3; ++c) {
                double* out = component + c * momentCount;
                const double sc = s[c];
                for (int nu = 0; nu < momentCount; ++nu) out[nu] += sc * mono[nu];
            }
        }
        for (int nu = 0; nu < momentCount; ++nu)
            for (int c = 0; c < 3; ++c) M[3 * nu + c] = component[c * momentCount + nu];
        node.spread = spread * (1 + 4 * u);
        node.eta = u * node.spread * (1 + 4 * u);
        node.eps = gammaOf(3 * treeOrder + 1 + node.count, u);
    }

    // (b): a parent's moments into M (zeroed): each child built in the next
    // slot and translated to the parent's centre.
    void parentMoments(TreeNode& node, double* M, int depth) {
        const MultiIndexTables& t = multiIndexTables();
        double eta = 0, spread = 0, eps = 0;
        const double* C = M + 3 * momentCount;  // the children's slot
        for (int side = 0; side < 2; ++side) {
            build(node.child + side, depth + 1);
            const TreeNode& ch = tree.nodes[node.child + side];
            double d[3];
            for (int c = 0; c < 3; ++c) d[c] = ch.centre[c] - node.centre[c];
            const double dn = norm3(d) * (1 + 4 * u);
            eta = std::max(eta, ch.eta + u * dn * (1 + 2 * u));
            spread = std::max(spread, ch.spread + dn);
            eps = std::max(eps, ch.unfoldedEps);
            monomials(d, mono);
            for (int mu = 0; mu < momentCount; ++mu) {
                double x = 0, y = 0, z = 0;
                for (int q = t.translateStart[mu]; q < t.translateStart[mu + 1]; ++q) {
                    const int kappa = t.translatePairs[q][0];
                    const double f = mono[t.translatePairs[q][1]];
                    x += C[3 * kappa] * f;
                    y += C[3 * kappa + 1] * f;
                    z += C[3 * kappa + 2] * f;
                }
                M[3 * mu] += x;
                M[3 * mu + 1] += y;
                M[3 * mu + 2] += z;
            }
        }
        node.eta = eta * (1 + 2 * u);
        node.spread = spread * (1 + 2 * u);
        node.eps = (1 + eps) * (1 + gammaChain) * (1 + gammaTranslate) - 1;
    }

    // (c): the folded moments of node k, from its moments M.
    void foldMoments(int k, TreeNode& node, const double* M) {
        const MultiIndexTables& t = multiIndexTables();
        std::copy(M, M + 3 * momentCount, fold);
        for (int step = 0; step < t.foldSteps; ++step) {
            const int from = t.foldFrom[step];
            for (int c = 0; c < 3; ++c) {
                fold[3 * t.foldTo[step][0] + c] -= fold[3 * from + c];
                fold[3 * t.foldTo[step][1] + c] -= fold[3 * from + c];
            }
        }
        double* out = tree.moments.data() + static_cast<size_t>(k) * 3 * foldedMoments;
        for (int f = 0; f < foldedMoments; ++f)
            for (int c = 0; c < 3; ++c) out[3 * f + c] = fold[3 * t.foldedFull[f] + c];
        node.eps = (1 + node.eps) * (1 + gammaFold) - 1;
    }

    // (d): radius, length and absolute moments of the node's model.
    void absoluteMoments(TreeNode& node) const {
        const int first = node.first, last = node.first + node.count;
        double radius = 0;
        double* am = node.absMoment;
        std::fill(am, am + treeOrder + 3, 0.0);
        for (int i = first; i < last; ++i) {
            double p[3], s[3];
            segmentFrom(ring, n, i, node.centre, p, s);
            const double r = norm3(p) * (1 + 5 * u) + node.eta;
            const double l = norm3(s) * (1 + 4 * u);
            radius = std::max(radius, r);
            double power = l;
            for (int q = 0; q < treeOrder + 3; ++q) {
                am[q] += power;
                power *= r;
            }
        }
        node.radius = radius * (1 + 2 * u);
        for (int q = 0; q < treeOrder + 3; ++q) am[q] *= 1 + 2 * (node.count + q + 8) * u;
        node.length = am[0];
    }
};

}  // namespace

void buildRingTree(const double (*ring)[3], int n, RingTree& tree) {
    tree.usable = false;
    tree.beads = n;
    tree.nodes.clear();
    if (n < 1 || n > largestRing) return;
    double magnitude = 0;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const double x = ring[i][c];
            if (!(std::fabs(x) <= treeCoordinateLimit)) return;
            magnitude = std::max(magnitude, std::fabs(x));
        }
    tree.magnitude = magnitude;
    prepareRingTree(tree, n);

    // The blocks, breadth first: children always after their parent.
    tree.nodes.push_back(TreeNode{0, n, -1, {0, 0, 0}, 0, 0, 0, 0, 0, 0, {}});
    for (size_t k = 0; k < tree.nodes.size(); ++k) {
        const int first = tree.nodes[k].first, count = tree.nodes[k].count;
        if (count <= treeLeaf) continue;
        const int share = firstShare(count);
        tree.nodes[k].child = static_cast<int>(tree.nodes.size());
        tree.nodes.push_back(TreeNode{first, share, -1, {0, 0, 0}, 0, 0, 0, 0, 0, 0, {}});
        tree.nodes.push_back(TreeNode{first + share, count - share, -1, {0, 0, 0}, 0, 0, 0, 0, 0, 0, {}});
    }
    tree.etaMax = 0;
    // Scratch of the build, one per thread rather than per tree.
    thread_local std::vector<double> unfolded;
    const size_t scratch = static_cast<size_t>(treeDepth(n) + 2) * 3 * momentCount;
    if (unfolded.size() < scratch) unfolded.resize(scratch);
    Builder b{ring, n, tree, unfolded.data(), gammaOf(3 * treeOrder + 1, u), gammaOf(2 * momentCount, u),
              gammaOf(2 * momentCount, u), {}, {}};
    b.build(0, 0);
    tree.usable = true;
}
