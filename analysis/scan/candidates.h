// The pairs that the scan decides in the frame under scan, a block at a time,
// and what it knows of every ring before it sums a term: its extent. The
// pairs are those that ring_grid finds within reach of each other (or, for
// the scan over all pairs, every pair n < m): with the nearest image alone,
// ring m at the image nearest ring n; with every image, ring m at each
// translate within reach of ring n, and a ring at each translate of itself
// within its reach.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "scan/frame_extents.h"
#include "scan/image_proof.h"
#include "linking/ring_extent.h"
#include "linking/ring_tree.h"
#include "scan/scan_tables.h"

namespace ringtools {
struct Workspace;
}

// Where the walk over the frame's pairs (findNeighbourPairs) stands: ring n,
// its own translates taken (every image), its next partner, and the
// translates of the pair under way: listed, and the next to hand out.
// A translate of the pair under way that a plane separates from ring n: its
// gap and the shift of ring m.
struct SeparatedTranslate {
    double gap, shift[3];
};

// With the nearest image alone, also what the walk keeps of the frame to
// prove the other translates unlinked: the chunks of each ring, measured
// when first needed (chunkStart -1 until then), and the translates of the
// pair under way left for the chunk bound.
struct CandidateCursor {
    int n = 0;
    bool selfTaken = false;
    size_t next = 0;
    bool listed = false;
    size_t translate = 0;
    std::vector<int> chunkStart;
    std::vector<SegmentChunk> chunks, measured;
    std::vector<SeparatedTranslate> separated;
    std::vector<ChunkTerm> terms;
    // What precheckImages found of every pair (empty: found during the walk).
    std::vector<uint8_t> checked;
};

// What the walk found besides the candidates, over the pairs walked so far.
struct CandidateTally {
    int64_t imagePairs = 0;    // pairs with a translate within reach other than the nearest image
    int64_t crowdedPairs = 0;  // pairs with more translates within reach than are taken (every image)
    // Pairs that may link through a translate that is not tested: with the
    // nearest image alone, those with another translate within reach that
    // the cheap bounds (image_proof.h) do not prove unlinked, or whose
    // translates are not known or too many; with every image, those tested
    // at the nearest image only.
    int64_t uncheckedPairs = 0;
};

// The next candidates in scan order (n ascending, then m, then the
// translate), at most `most` of them, into block; false when none are
// left. With everyImage every translate within reach, otherwise the nearest
// image. Counts into tally.
bool nextCandidates(ringtools::Workspace& w, CandidateCursor& cursor, std::vector<PairCandidate>& block, size_t most, bool everyImage,
                    CandidateTally& tally);

// The translates T of ring m (whole box lengths per axis, +0 along an axis
// of box length 0) at which ring m moved by T comes within reach of ring n,
// in ascending order of (Tx, Ty, Tz); for m == n only those after 0 in that
// order (T and -T are the same pair). False, with nothing listed, when more
// than translateLimit would have to be looked at. The listing stops after
// `most` translates: two tell whether there are others than the nearest
// image, which is all the default scan wants to know.
constexpr double translateLimit = 65536;
bool translatesWithinReach(ringtools::Workspace& w, int n, int m, std::vector<double>& out, size_t most = SIZE_MAX);

// With the nearest image alone, the other translates of every pair of the
// frame (after findNeighbourPairs) looked at on `threads` threads before
// the walk, which then only reads what was found: the same tally.
void precheckImages(ringtools::Workspace& w, CandidateCursor& cursor, int threads);

// measureRings fills w.extents for rings [first, last) and forgets their
// trees of the last frame; the extent of ring m as a candidate moves it, and
// the trees of a pair (built when first used).
void measureRings(ringtools::Workspace& w, int first, int last);
void movedExtent(const ringtools::Workspace& w, const PairCandidate& pair, RingExtent& moved);
PairTrees pairTrees(ringtools::Workspace& w, const PairCandidate& pair);

// The exact linking number of the polygons of candidate p (ring m moved as
// the scan moves it), in the convention of gaussLnkNumb; 0 at once where the
// extents or the slabs (measured with them when w.slabs is sized) prove
// the polygons apart.
struct ExactLinking;
struct ExactLinkingScratch;
ExactLinking candidateLinking(const ringtools::Workspace& w, const PairCandidate& pair, ExactLinkingScratch& scratch);

// Candidates decided at a time: the memory of a block stays small whatever N.
constexpr size_t candidateBlock = size_t(1) << 16;

// Sizes the extents, the grid and the trees of w for frames of `rings` rings.
void prepareCandidates(ringtools::Workspace& w, size_t rings);
