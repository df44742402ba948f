#include "scan/image_proof.h"

#include <algorithm>
#include <cmath>

#include "linking/linking_number.h"
#include "linking/rounding_certificate.h"
#include "linking/tiles.h"

// Why a pair that these bounds pass rounds to 0.
//
// Rings A and B (B as moved, its beads the rounded fl(x - s)) that a plane
// separates are closed polygons that can be pulled apart: their Gauss
// integral, the sum over segment pairs (i, j) of the exact double integral
// over the two segments, is 4 pi Lk = 0. The straightforward sum takes each
// segment pair's integrand at the segments' first beads instead. The
// integrand is g(r) = r . (dA_i x dB_j) / |r|^3 at r = B(t) - A(s); the
// Jacobian of r / |r|^3 has norm 2 / |r|^3, and from the first beads
// (s = t = 0) to (s, t) r moves by at most s |dA_i| + t |dB_j| along a line
// of differences of points of the two segments, none nearer than rho_ij,
// the segments' distance. Averaged over s, t in [0, 1], the term differs from
// the segment pair's integral by at most
//     |dA_i| |dB_j| (|dA_i| + |dB_j|) / rho_ij^3,
// so the exact Gauss sum S* is at most the sum of these. Over chunks of
// segments (a of A, b of B) with lengths L, sums of squared lengths Q and
// bounding-box distance delta_ab <= rho_ij,
//     |S*| <= sum_ab (Q_a L_b + L_a Q_b) / delta_ab^3,
// and the weight bound of the rounding certificate W* <= sum_ab L_a L_b /
// delta_ab^2. With E_ref(W*) (rounding_certificate.cpp), |S*| + E_ref below
// 2 pi (1 - 2^-30) leaves the rounded result 0. Whole rings are the case of
// one chunk each, with the larger of the box and ball gaps as distance.
//
// Roundings. Chunk boxes are those of the unmoved beads; fl(lo - s) and
// fl(hi - s) bound every moved bead (rounding is monotone). Each gap is one
// subtraction (relative error u) and the distance is taken 2^-48 smaller.
// A moved segment is at most grow = 2 sqrt(3) 4 u (magnitude + |s|) longer
// than the unmoved one (each end moves by at most sqrt(3) u |x - s|); the
// lengths and squares of the unmoved segments are upper bounds (measureChunks).
// The sums (at most 2^8 + 8 terms, each of a dozen operations) are taken
// 2^-40 larger, thousands of times their rounding.

namespace {

constexpr double lowered = 1 - 0x1p-48;
constexpr double raised = 1 + 0x1p-40;
constexpr double wholeLimit = 4096;  // whole-ring bound over the threshold beyond which chunks are not tried
constexpr size_t refinedMost = 32;   // coarse terms taken from their fine chunks at most

double gapAlong(double loA, double hiA, double loB, double hiB) { return std::max({0.0, loB - hiA, loA - hiB}); }

bool belowThreshold(double bound, double weight, int nA, int nB) {
    const double total = bound * raised + referenceError(weight * raised, nA, nB);
    return total < halfThreshold * (1 - 0x1p-30);
}

// The whole-ring gap of A and moved B: the larger of the box and ball gaps
// (0 when neither is positive).
double ringGap(const RingExtent& a, const RingExtent& b) {
    double box2 = 0, d[3];
    for (int c = 0; c < 3; ++c) {
        const double g = gapAlong(a.low[c], a.high[c], b.low[c], b.high[c]);
        box2 += g * g;
        d[c] = b.centre[c] - a.centre[c];
    }
    const double ball = (norm(d) * lowered - (a.radius + b.radius) * (1 + 0x1p-50)) * (1 - 0x1p-50);
    return std::max({0.0, std::sqrt(box2) * lowered, ball});
}

}  // namespace

namespace {

SegmentChunk chunkOf(const double (*ring)[3], int n, int first, int last) {
    SegmentChunk k{};
    for (int a = 0; a < 3; ++a) k.low[a] = k.high[a] = ring[first][a];
    for (int i = first; i < last; ++i) {
        const int next = i + 1 == n ? 0 : i + 1;
        double s[3];
        for (int a = 0; a < 3; ++a) {
            k.low[a] = std::min(k.low[a], ring[next][a]);
            k.high[a] = std::max(k.high[a], ring[next][a]);
            s[a] = ring[next][a] - ring[i][a];
        }
        // The norm and each difference within a few u: 2^-50 above.
        const double l = norm(s) * (1 + 0x1p-50);
        k.length += l;
        k.squares += l * l;
    }
    // A sum of k terms rounds by at most k u of its value.
    const double inflate = 1 + (last - first + 16) * 0x1p-50;
    k.length *= inflate;
    k.squares *= inflate * inflate;
    k.segments = last - first;
    k.first = k.count = 0;
    return k;
}

}  // namespace

void measureChunks(const double (*ring)[3], int n, std::vector<SegmentChunk>& out) {
    out.clear();
    const int chunks = std::min(chunksPerRing, n);
    for (int c = 0; c < chunks; ++c) {
        const int first = static_cast<int>(static_cast<long>(c) * n / chunks);
        const int last = static_cast<int>(static_cast<long>(c + 1) * n / chunks);
        out.push_back(chunkOf(ring, n, first, last));
    }
    for (int c = 0; c < chunks; ++c) {
        const int first = static_cast<int>(static_cast<long>(c) * n / chunks);
        const int segments = out[c].segments, fine = std::min(chunksPerRing, segments);
        out[c].first = static_cast<int>(out.size());
        out[c].count = fine;
        for (int f = 0; f < fine; ++f)
            out.push_back(chunkOf(ring, n, first + f * segments / fine, first + (f + 1) * segments / fine));
    }
}

ImageProof quickProof(const RingExtent& a, const RingExtent& movedB, int nA, int nB, double& gap) {
    gap = 0;
    if (extentsProveUnlinked(a, movedB, nA, nB)) return ImageProof::unlinked;
    gap = ringGap(a, movedB);
    return gap >= 0x1p-190 ? ImageProof::separated : ImageProof::open;
}

namespace {

// The term of chunk ka of A and chunk kb of B moved by -shift: the
// discretisation bound and the weight bound of their segment pairs.
ChunkTerm chunkTerm(const SegmentChunk& ka, const SegmentChunk& kb, const double* shift, double grow, double gap) {
    double d2 = 0;
    for (int c = 0; c < 3; ++c) {
        const double g = gapAlong(ka.low[c], ka.high[c], kb.low[c] - shift[c], kb.high[c] - shift[c]);
        d2 += g * g;
    }
    // Every point of the two rings lies at least `gap` apart as well.
    const double delta = std::max(std::sqrt(d2) * lowered, gap);
    const double lb = kb.length + kb.segments * grow;
    const double qb = kb.squares + 2 * grow * kb.length + kb.segments * grow * grow;
    const double delta2 = delta * delta;
    return ChunkTerm{(ka.squares * lb + ka.length * qb) / (delta2 * delta), ka.length * lb / delta2, 0, 0};
}

// A lower bound on what the fine terms of two coarse chunks can add up to,
// and on their coarse term: their boxes lie inside the coarse ones, so no
// two of their points are farther apart than the coarse boxes' farthest
// points. Only to give up early: a sum of these above the threshold cannot
// be brought below it.
double leastTerm(const SegmentChunk& ka, const SegmentChunk& kb, const double* shift) {
    double d2 = 0;
    for (int c = 0; c < 3; ++c) {
        const double g =
            std::max(std::fabs(kb.high[c] - shift[c] - ka.low[c]), std::fabs(ka.high[c] - (kb.low[c] - shift[c])));
        d2 += g * g;
    }
    const double far = std::sqrt(d2) * (1 + 0x1p-40);
    return (ka.squares * kb.length + ka.length * kb.squares) * (1 - 0x1p-40) / (far * far * far);
}

}  // namespace

bool separatedAndUnlinked(const ProofRing& a, const ProofRing& b, const RingExtent& movedB, const double* shift,
                          std::vector<ChunkTerm>& terms) {
    const RingExtent& ea = *a.extent;
    if (!ea.usable || !movedB.usable || a.chunkCount < 1 || b.chunkCount < 1) return false;
    const double gap = ringGap(ea, movedB);
    if (!(gap >= 0x1p-190)) return false;  // no plane between them known, or too close for the bound
    const double s = std::max({std::fabs(shift[0]), std::fabs(shift[1]), std::fabs(shift[2])});
    const double grow = 2 * std::sqrt(3.0) * (4 * u * (b.extent->magnitude + s) + 0x1p-1070);

    // Whole rings.
    double squaresA = 0, squaresB = 0;
    for (int c = 0; c < a.chunkCount; ++c) squaresA += a.chunks[c].squares;
    for (int c = 0; c < b.chunkCount; ++c) squaresB += b.chunks[c].squares;
    const double lengthB = movedB.length;  // grown by shiftExtent
    const double movedSquaresB = squaresB + 2 * grow * b.extent->length + b.beads * grow * grow;
    const double g2 = gap * gap;
    const double whole = (squaresA * lengthB + ea.length * movedSquaresB) / (g2 * gap);
    if (belowThreshold(whole, ea.length * lengthB / g2, a.beads, b.beads)) return true;
    // The chunks take the bound down by a few hundred times at most where
    // the rings are smooth next to their gap (a Hopf pair at a gap of a
    // fifth of its radius: 80 times); crumpled rings close together are
    // given up at once, and so are those whose coarse terms cannot be
    // brought low enough.
    if (!(whole < wholeLimit * halfThreshold)) return false;

    // Coarse chunk against coarse chunk; then, largest first, terms taken
    // from the fine chunks instead (boxes inside the coarse ones: terms no
    // larger) until the sum is low enough. Every sum is of positive terms.
    // First whether any can do it: each coarse term is at least its least
    // term as well (its distance no larger, its lengths no smaller).
    double least = 0;
    for (int cb = 0; cb < b.chunkCount; ++cb)
        for (int ca = 0; ca < a.chunkCount; ++ca) {
            least += leastTerm(a.chunks[ca], b.chunks[cb], shift);
            if (!(least < halfThreshold)) return false;
        }
    terms.clear();
    double bound = 0, weight = 0;
    for (int cb = 0; cb < b.chunkCount; ++cb)
        for (int ca = 0; ca < a.chunkCount; ++ca) {
            ChunkTerm t = chunkTerm(a.chunks[ca], b.chunks[cb], shift, grow, gap);
            t.a = ca;
            t.b = cb;
            bound += t.bound;
            weight += t.weight;
            terms.push_back(t);
        }
    if (belowThreshold(bound, weight, a.beads, b.beads)) return true;
    std::sort(terms.begin(), terms.end(), [](const ChunkTerm& x, const ChunkTerm& y) { return x.bound > y.bound; });
    // Sums of the coarse terms from each one on.
    const size_t count = terms.size();
    std::vector<ChunkTerm>& rest = terms;  // rest[count + i]: the sums from i on
    rest.resize(2 * count + 1, ChunkTerm{0, 0, 0, 0});
    for (size_t i = count; i-- > 0;) {
        rest[count + i].bound = rest[count + i + 1].bound + terms[i].bound;
        rest[count + i].weight = rest[count + i + 1].weight + terms[i].weight;
    }
    double fineBound = 0, fineWeight = 0;
    for (size_t i = 0; i < count && i < refinedMost; ++i) {
        const SegmentChunk &ka = a.chunks[terms[i].a], &kb = b.chunks[terms[i].b];
        for (int fb = kb.first; fb < kb.first + kb.count; ++fb)
            for (int fa = ka.first; fa < ka.first + ka.count; ++fa) {
                const ChunkTerm t = chunkTerm(a.chunks[fa], b.chunks[fb], shift, grow, gap);
                fineBound += t.bound;
                fineWeight += t.weight;
            }
        if (belowThreshold(fineBound + rest[count + i + 1].bound, fineWeight + rest[count + i + 1].weight, a.beads,
                           b.beads))
            return true;
        if (!(fineBound * raised < halfThreshold)) return false;
    }
    return false;
}
