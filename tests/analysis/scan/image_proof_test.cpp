// The cheap proofs of the default scan that a translate is not linked:
// whenever they say so, the straightforward Gauss sum of the two rings, ring
// B moved as the scan moves it, rounds to 0. Rings smooth and crumpled, of
// every size, a plane between them at gaps from far below a bond to many
// ring sizes, ring B stored up to 2^40 away and moved back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frames.h"
#include "scan/image_proof.h"
#include "linking/linking_number.h"
#include "geometry/periodic_image.h"
#include "random_rings.h"
#include "linking/ring_extent.h"

namespace {

TEST(ImageProof, WhatItProvesTheGaussSumRoundsToZero) {
    Random random(91);
    int proved = 0, separated = 0, refused = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const int nA = random.integer(3, 300), nB = random.integer(3, 300);
        const double scale = std::pow(10.0, random.uniform(-2, 2));
        auto make = [&](int n) {
            if (random.integer(0, 1))
                return randomWalk(random, n, scale, {0, 0, 0});
            Bead e1, e2;
            randomPlane(random, e1, e2);
            return noisyCircle(random, n, scale * n / 6.0, {0, 0, 0}, e1, e2, 0.05 * scale);
        };
        const Ring a = make(nA);
        Ring b = make(nB);
        // B beyond A's box along one axis by a gap of 10^-3 to 10^2 bonds.
        const int axis = random.integer(0, 2);
        double hiA = a[0][axis], loB = b[0][axis];
        for (const Bead& p : a) hiA = std::max(hiA, p[axis]);
        for (const Bead& p : b) loB = std::min(loB, p[axis]);
        const double gap = scale * std::pow(10.0, random.uniform(-3, 2));
        Bead to{random.uniform(-3, 3) * scale * 10, random.uniform(-3, 3) * scale * 10, random.uniform(-3, 3) * scale * 10};
        to[axis] = hiA - loB + gap;
        // Stored far away, moved back by a shift (as a translate is).
        const double far = trial % 3 == 0 ? 0x1p40 : trial % 3 == 1 ? 1e3 : 0;
        const double shift[3] = {far, -far, 0.5 * far};
        for (Bead& p : b)
            for (int k = 0; k < 3; ++k) p[k] = p[k] + to[k] + shift[k];
        RingExtent ea, eb, moved;
        measureRing(rows(a), nA, ea);
        measureRing(rows(b), nB, eb);
        shiftExtent(eb, shift, nB, moved);
        double ringGap = 0;
        const ImageProof quick = quickProof(ea, moved, nA, nB, ringGap);
        Ring image(b.size());
        shiftRing(rows(b), nB, shift, reinterpret_cast<double (*)[3]>(image.data()));
        const double sum = gaussSum(rows(a), nA, rows(image), nB);
        if (quick == ImageProof::unlinked) {
            ASSERT_LT(std::fabs(sum), 0.5 * fourPi) << "trial " << trial;
            continue;
        }
        if (quick == ImageProof::open) continue;
        ++separated;
        std::vector<SegmentChunk> ca, cb;
        std::vector<ChunkTerm> work;
        measureChunks(rows(a), nA, ca);
        measureChunks(rows(b), nB, cb);
        const ProofRing pa{&ea, ca.data(), std::min(16, nA), nA}, pb{&eb, cb.data(), std::min(16, nB), nB};
        if (separatedAndUnlinked(pa, pb, moved, shift, work)) {
            ++proved;
            ASSERT_LT(std::fabs(sum), 0.5 * fourPi) << "trial " << trial << ": " << nA << " and " << nB << " beads, gap "
                                                    << gap << ", scale " << scale;
        } else {
            ++refused;
        }
    }
    // Enough of each for the test to mean something.
    EXPECT_GT(separated, 1000);
    EXPECT_GT(proved, 300);
    EXPECT_GT(refused, 100);
}

}  // namespace
