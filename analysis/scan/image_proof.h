// Cheap proofs that a ring and a translate of another ring (or of itself)
// are not linked, for the default scan, which tests the nearest image alone
// and says where another translate might link. Beyond the extent bound,
// which needs a gap of the order of the square root of the rings' first
// moments, two rings that a plane separates have a linking number of 0,
// so the Gauss sum is only its discretisation error, which a bound on the
// segments' lengths over their distances cubed (whole rings, then chunks of
// segments) settles at gaps far smaller than the rings.
#pragma once

#include <vector>

#include "linking/ring_extent.h"

// A run of consecutive segments of a ring: the bounding box of its beads
// (the end bead of the last segment included, so every point of its
// segments), the sum of its segment lengths and of their squares (upper
// bounds).
// Chunks come in two levels: a ring's coarse chunks, each split into fine
// ones (first .. first + count - 1 in the same table).
struct SegmentChunk {
    double low[3], high[3];
    double length, squares;
    int segments;
    int first, count;  // its fine chunks (coarse chunks only)
};

// At most this many coarse chunks a ring, and fine chunks a coarse one.
constexpr int chunksPerRing = 16;

// The chunks of a ring of n >= 1 beads (coordinates finite), into out: the
// coarse ones first (min(n, chunksPerRing) of them), then the fine ones.
void measureChunks(const double (*ring)[3], int n, std::vector<SegmentChunk>& out);

// What the extents alone say of ring A and ring B as moved (movedB, from
// shiftExtent): unlinked (the extent bound), separated by a plane (the
// bounds below may prove it), or neither.
// The gap: the larger of the box and ball gaps, a lower bound on the
// distance of every point of A from every point of B.
enum class ImageProof { unlinked, separated, open };
ImageProof quickProof(const RingExtent& a, const RingExtent& movedB, int nA, int nB, double& gap);

// Ring A as it is, ring B moved by -shift (each coordinate rounded as
// image = ring - shift rounds it); their extents (B's as shiftExtent gives
// it) and chunks. True when the Gauss sum of the two, as the straightforward
// evaluation rounds it, is proved to round to 0.
struct ProofRing {
    const RingExtent* extent;
    const SegmentChunk* chunks;
    int chunkCount, beads;
};
// A term of the chunk bound, for the work space of separatedAndUnlinked.
struct ChunkTerm {
    double bound, weight;
    int a, b;
};
bool separatedAndUnlinked(const ProofRing& a, const ProofRing& b, const RingExtent& movedB, const double* shift,
                          std::vector<ChunkTerm>& work);
