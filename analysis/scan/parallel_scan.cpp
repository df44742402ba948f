#include "parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>

#include "exact_linking.h"
#include "link_decision.h"
#include "periodic_image.h"
#include "run_state.h"
#include "thread_team.h"

// Two passes over a block of candidates. The first settles every pair that the
// rings' extents prove unlinked, each thread taking the next pair from a
// shared counter. The second takes the remaining pairs in scan order; each
// is decided in stages of tiles (link_decision.h), and the tiles of all the
// pairs under way are shared out through one queue, so that a single
// expensive pair still occupies every thread.

namespace {

struct Slot {
    PairWork work;
    std::vector<double> image;  // Nbeads rows of three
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
const std::vector<PairCandidate>* candidates = nullptr;
std::vector<double>* decisions = nullptr;
bool literalScan = false, flagScan = false, exactScan = false;
std::vector<ExactLinking>* exactResults = nullptr;
std::vector<ExactLinkingScratch> exactScratch;  // per thread

// First passes.
std::atomic<int> nextRing{0}, nextProbe{0};

void measure(int) {
    for (int n; (n = nextRing.fetch_add(1)) < N;) measureRings(n, n + 1);
}

void probe(int self) {
    const int pairCount = static_cast<int>(candidates->size());
    for (int p; (p = nextProbe.fetch_add(1)) < pairCount;) {
        const PairCandidate& c = (*candidates)[p];
        if (exactScan) (*exactResults)[p] = candidateLinking(c, exactScratch[self]);
        if (literalScan) continue;
        RingExtent moved;
        movedExtent(c, moved);
        if (extentsProveUnlinked(ringExtents[c.n], moved, ringSize[c.n], ringSize[c.m])) {
            ++linkCounters.byExtent;
            settled[p] = 1;
        }
    }
}

// Second pass, under the lock.
std::mutex lock;
std::condition_variable wake;
TaskQueue queue;
std::vector<int> freeSlots;
size_t nextPending = 0, donePending = 0;

// Called with the lock held.
void complete(int s) {
    Slot& slot = slots[s];
    (*decisions)[slot.pair] = slot.work.linking;
    slot.pair = -1;
    freeSlots.push_back(s);
    if (++donePending == pending.size()) wake.notify_all();
    else wake.notify_one();
}

// Called with the lock held, after startPair or finishStage left tiles to run.
void enqueue(int s) {
    Slot& slot = slots[s];
    slot.remaining = slot.work.tiles;
    for (int t = 0; t < slot.work.tiles; ++t) queue.push(Task{s, t});
    if (slot.work.tiles > 1) wake.notify_all();
    else wake.notify_one();
}

// Sets up the pair of slot s (outside the lock); true when it is decided.
bool begin(Slot& slot, TileScratch& mine) {
    const PairCandidate& p = (*candidates)[slot.pair];
    double (*image)[3] = reinterpret_cast<double (*)[3]>(slot.image.data());
    shiftRing(ringBeads(p.m), ringSize[p.m], p.shift, image);
    RingExtent moved;
    if (!literalScan) movedExtent(p, moved);
    const PairTrees trees = pairTrees(p);
    bool decided = startPair(slot.work, ringBeads(p.n), ringSize[p.n], image, ringSize[p.m],
                             literalScan ? nullptr : &ringExtents[p.n], literalScan ? nullptr : &moved, literalScan,
                             &trees, flagScan);
    // A pair of a few tiles is not worth sharing: decided here.
    while (!decided && slot.work.tiles <= 4) {
        for (int t = 0; t < slot.work.tiles; ++t) runTile(slot.work, t, mine);
        decided = finishStage(slot.work);
    }
    return decided;
}

void decide(int self) {
    TileScratch& mine = scratch[self];
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        if (!queue.empty()) {
            const Task task = queue.pop();
            Slot& slot = slots[task.slot];
            held.unlock();
            runTile(slot.work, task.tile, mine);
            held.lock();
            if (--slot.remaining > 0) continue;
            held.unlock();
            const bool decided = finishStage(slot.work);
            held.lock();
            if (decided) complete(task.slot);
            else enqueue(task.slot);
            continue;
        }
        if (nextPending < pending.size() && !freeSlots.empty()) {
            const int s = freeSlots.back();
            freeSlots.pop_back();
            slots[s].pair = pending[nextPending++];
            held.unlock();
            const bool decided = begin(slots[s], mine);
            held.lock();
            if (decided) complete(s);
            else enqueue(s);
            continue;
        }
        if (donePending == pending.size()) return;
        wake.wait(held);
    }
}

}  // namespace

void prepareThreadedDecisions(int threads, bool everyImage) {
    const size_t rings = N > 1 ? static_cast<size_t>(N) : 0;
    // With every image a pair, or a ring alone, may give a block of translates.
    const size_t pairCount =
        everyImage ? candidateBlock : std::min(candidateBlock, rings * (rings > 0 ? rings - 1 : 0) / 2);
    settled.reserve(pairCount);
    pending.reserve(pairCount);
    // Buffers for the threads that can have work and are running: a block
    // never has more pieces than its pairs times their tiles, and a thread
    // that cannot be started gets none (--threads 4096 with a few rings).
    const int tiles = stageTiles(Nbeads);
    const size_t most = std::max<size_t>(pairCount * static_cast<size_t>(tiles > 4 ? tiles : 1), 1);
    const int useful = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), most));
    const int running = 1 + startHelpers(useful - 1);
    // Enough pairs under way that no thread waits for one to be set up, but
    // never more than there are pairs.
    const size_t slotCount = std::min<size_t>(2 * static_cast<size_t>(running) + 2, std::max<size_t>(pairCount, 1));
    slots.resize(slotCount);
    for (Slot& s : slots) {
        preparePairWork(s.work, Nbeads);
        s.image.resize(3 * static_cast<size_t>(Nbeads));
    }
    queue.ring.resize(slotCount * static_cast<size_t>(stageTiles(Nbeads)));
    freeSlots.reserve(slotCount);
    scratch.resize(static_cast<size_t>(running));
    for (TileScratch& s : scratch) prepareScratch(s);
    exactScratch.resize(threads);
}

void measureOnThreads(int threads) {
    nextRing = 0;
    together(measure, std::min(threads, N) - 1);
}

void decideOnThreads(int threads, bool literal, bool flagOnly, bool exactToo, const std::vector<PairCandidate>& block,
                     std::vector<double>& linking, std::vector<ExactLinking>& exact) {
    const int pairCount = static_cast<int>(block.size());
    candidates = &block;
    decisions = &linking;
    literalScan = literal;
    flagScan = flagOnly;
    exactScan = exactToo;
    exactResults = &exact;
    linking.assign(pairCount, 0);
    settled.assign(pairCount, 0);
    exact.assign(exactToo ? pairCount : 0, ExactLinking());
    if (!literal || exactToo) {
        nextProbe = 0;
        together(probe, std::min(threads, pairCount) - 1);
    }
    pending.clear();
    for (int p = 0; p < pairCount; ++p)
        if (!settled[p]) pending.push_back(p);

    freeSlots.clear();
    for (size_t s = slots.size(); s-- > 0;) freeSlots.push_back(static_cast<int>(s));
    queue.clear();
    nextPending = 0;
    donePending = 0;
    // No more helpers than there are pieces of work: a pair of a few tiles
    // is decided whole by one thread.
    const int tiles = stageTiles(Nbeads);
    const long pieces = static_cast<long>(pending.size()) * (tiles > 4 ? tiles : 1);
    // Only threads with buffers of their own take part.
    const long workers = std::min<long>(std::min<long>(threads, pieces), static_cast<long>(scratch.size()));
    if (!pending.empty()) together(decide, static_cast<int>(workers) - 1);
}
