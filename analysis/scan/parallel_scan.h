// The pair scan's work spread over several threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "scan/candidates.h"
#include "linking/exact_linking.h"
#include "linking/pair_work.h"

namespace ringtools {
struct Workspace;
}

// What the threaded decisions of one workspace keep from block to block
// (parallel_scan.cpp tells how they go).
struct ThreadedDecisions {
    struct Slot {
        PairWork work;
        std::vector<double> image;  // rows of three, as many as the largest ring has beads
        int pair = -1, remaining = 0;
    };
    struct Task {
        int slot, tile;
    };
    // First in, first out, in storage sized once: every tile of every slot fits.
    struct TaskQueue {
        std::vector<Task> ring;
        size_t head = 0, size = 0;
        bool empty() const { return size == 0; }
        void clear() { head = size = 0; }
        void push(Task t) { ring[(head + size++) % ring.size()] = t; }
        Task pop() {
            const Task t = ring[head];
            head = (head + 1) % ring.size();
            --size;
            return t;
        }
    };

    // Kept from frame to frame: slots, per-thread scratch.
    std::vector<Slot> slots;
    std::vector<TileScratch> scratch;
    std::vector<uint8_t> settled;
    std::vector<int> pending;
    std::vector<ExactLinkingScratch> exactScratch;  // per thread
    // The block under way.
    const std::vector<PairCandidate>* candidates = nullptr;
    std::vector<double>* decisions = nullptr;
    bool literal = false, flagOnly = false, exactToo = false;
    std::vector<ExactLinking>* exactResults = nullptr;
    // First passes.
    std::atomic<int> nextRing{0}, nextProbe{0};
    // Second pass, under the lock.
    std::mutex lock;
    std::condition_variable wake;
    TaskQueue queue;
    std::vector<int> freeSlots;
    size_t nextPending = 0, donePending = 0;
};

// Measures the extent of every ring of the frame on `threads` threads.
void measureOnThreads(ringtools::Workspace& w, int threads);

// Decides the candidates of block on `threads` threads, this one included:
// linking[p] is the linking number of candidate p (0 for pairs the extents
// prove unlinked, unless literal; with flagOnly, 0 or a value of its sign). A pair's decision does not depend on
// which thread ran which of its tiles, so the results are those of one
// thread.
// With exactToo, exact[p] is the exact linking number of the polygons of
// candidate p (candidateLinking), found in the first pass.
void decideOnThreads(ringtools::Workspace& w, int threads, bool literal, bool flagOnly, bool exactToo,
                     const std::vector<PairCandidate>& block, std::vector<double>& linking,
                     std::vector<ExactLinking>& exact);

// Sizes every buffer of the threaded decisions of w for frames of `rings`
// rings of up to `beads` beads, before the first frame: for as many of
// `threads` threads as a block of pairs can keep busy and as can be
// started (they are started here); throws std::bad_alloc when the buffers
// cannot be had.
void prepareThreadedDecisions(ringtools::Workspace& w, int threads, bool everyImage, int rings, int beads);
