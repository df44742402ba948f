#include "parallel_scan.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "link_decision.h"
#include "pair_scan.h"
#include "run_state.h"
#include "snapshot_writer.h"

// Two passes over the pairs of the frame. The first settles every pair that
// the rings' extents prove unlinked, each thread taking the next pair from
// a shared counter. The second takes the remaining pairs in scan order; each
// is decided in stages of tiles (link_decision.h), and the tiles of all the
// pairs under way are shared out through one queue, so that a single
// expensive pair still occupies every thread. A pair's decision does not
// depend on which thread ran which tile, so the results are those of the
// single-threaded scan whatever the number of threads.

namespace {

struct Slot {
    PairWork work;
    std::vector<double> image;  // NbeadsMax rows of three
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

// Kept from frame to frame: slots, per-thread scratch, per-ring extents.
std::vector<Slot> slots;
std::vector<TileScratch> scratch;
std::vector<RingExtent> extents;
std::vector<uint8_t> linked, settled;
std::vector<int> pairRing, pairPartner, pending;

// First passes.
std::atomic<int> nextRing{0}, nextProbe{0};

void measure(int) {
    for (int n; (n = nextRing.fetch_add(1)) < N;) measureRing(position[n], Nbeads, extents[n]);
}

// Second pass, under the lock.
std::mutex lock;
std::condition_variable wake;
TaskQueue queue;
std::vector<int> freeSlots;
size_t nextPending = 0, donePending = 0;

void movedExtent(int p, double* shift, RingExtent& moved) {
    imageShift(pairRing[p], pairPartner[p], shift);
    shiftExtent(extents[pairPartner[p]], shift, Nbeads, moved);
}

void probe(int) {
    const int pairCount = static_cast<int>(pairRing.size());
    for (int p; (p = nextProbe.fetch_add(1)) < pairCount;) {
        double shift[3];
        RingExtent moved;
        movedExtent(p, shift, moved);
        if (extentsProveUnlinked(extents[pairRing[p]], moved, Nbeads)) {
            ++linkCounters.byExtent;
            settled[p] = 1;
        }
    }
}

// Called with the lock held.
void complete(int s) {
    Slot& slot = slots[s];
    linked[slot.pair] = slot.work.decision ? 1 : 0;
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
            Slot& slot = slots[s];
            slot.pair = pending[nextPending++];
            held.unlock();
            double shift[3];
            RingExtent moved;
            movedExtent(slot.pair, shift, moved);
            double (*image)[3] = reinterpret_cast<double (*)[3]>(slot.image.data());
            fillImage(pairPartner[slot.pair], shift, image);
            const int n = pairRing[slot.pair];
            bool decided = startPair(slot.work, position[n], image, &extents[n], &moved, LiteralScan);
            // A pair of a few tiles is not worth sharing: decided here.
            while (!decided && slot.work.tiles <= 4) {
                for (int t = 0; t < slot.work.tiles; ++t) runTile(slot.work, t, mine);
                decided = finishStage(slot.work);
            }
            held.lock();
            if (decided) complete(s);
            else enqueue(s);
            continue;
        }
        if (donePending == pending.size()) return;
        wake.wait(held);
    }
}

// Helper threads, started when first needed and kept for the rest of the
// process (a trajectory has many frames); stopped and joined at exit.
struct Helpers {
    std::mutex lock;
    std::condition_variable start, finished;
    std::vector<std::thread> threads;
    void (*job)(int) = nullptr;
    long generation = 0;
    int wanted = 0, busy = 0;
    bool stopping = false;
};
Helpers* helpers = nullptr;

void helperLoop(int self) {
    long seen = 0;
    std::unique_lock<std::mutex> held(helpers->lock);
    for (;;) {
        helpers->start.wait(held, [&] { return helpers->stopping || helpers->generation != seen; });
        if (helpers->stopping) return;
        seen = helpers->generation;
        if (self > helpers->wanted) continue;
        void (*job)(int) = helpers->job;
        held.unlock();
        job(self);
        held.lock();
        if (--helpers->busy == 0) helpers->finished.notify_all();
    }
}

void stopHelpers() {
    {
        std::lock_guard<std::mutex> held(helpers->lock);
        helpers->stopping = true;
    }
    helpers->start.notify_all();
    for (std::thread& t : helpers->threads) t.join();
}

// Runs job on this thread (as 0) and on up to `count` helpers (as 1, 2, ...);
// returns when all of them are done. Helpers that cannot be started are
// done without.
void together(void (*job)(int), int count) {
    count = std::max(count, 0);
    if (!helpers) {
        helpers = new Helpers;
        std::atexit(stopHelpers);
    }
    while (static_cast<int>(helpers->threads.size()) < count) {
        try {
            helpers->threads.emplace_back(helperLoop, static_cast<int>(helpers->threads.size()) + 1);
        } catch (const std::system_error&) {
            break;
        }
    }
    {
        std::lock_guard<std::mutex> held(helpers->lock);
        helpers->job = job;
        helpers->wanted = std::min(count, static_cast<int>(helpers->threads.size()));
        helpers->busy = helpers->wanted;
        ++helpers->generation;
    }
    if (helpers->wanted > 0) helpers->start.notify_all();
    job(0);
    std::unique_lock<std::mutex> held(helpers->lock);
    helpers->finished.wait(held, [] { return helpers->busy == 0; });
}

}  // namespace

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned hint = std::thread::hardware_concurrency();
    return hint > 0 ? static_cast<int>(hint) : 1;
}

void prepareParallelScan(int threads) {
    const int pairCount = N > 1 ? N * (N - 1) / 2 : 0;
    pairRing.resize(pairCount);
    pairPartner.resize(pairCount);
    for (int n = 0, p = 0; n < N; ++n)
        for (int m = n + 1; m < N; ++m, ++p) {
            pairRing[p] = n;
            pairPartner[p] = m;
        }
    linked.assign(pairCount, 0);
    settled.assign(pairCount, 0);
    pending.reserve(pairCount);
    extents.resize(std::max(N, 0));
    // Enough pairs under way that no thread waits for one to be set up, but
    // never more than there are pairs.
    const size_t slotCount = std::min<size_t>(2 * static_cast<size_t>(threads) + 2, std::max(pairCount, 1));
    slots.resize(slotCount);
    for (Slot& s : slots) {
        preparePairWork(s.work, Nbeads);
        s.image.resize(3 * static_cast<size_t>(Nbeads));
    }
    queue.ring.resize(slotCount * static_cast<size_t>(stageTiles(Nbeads)));
    freeSlots.reserve(slotCount);
    scratch.resize(threads);
    for (TileScratch& s : scratch) prepareScratch(s);
}

void parallelScan(int threads) {
    const int pairCount = static_cast<int>(pairRing.size());
    std::fill(linked.begin(), linked.end(), 0);
    std::fill(settled.begin(), settled.end(), 0);
    nextRing = 0;
    together(measure, std::min(threads, N) - 1);
    if (!LiteralScan) {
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
    if (!pending.empty()) together(decide, static_cast<int>(std::min<long>(threads, pieces)) - 1);

    static double reference[NbeadsMax][3];
    static double image[NbeadsMax][3];
    for (int n = 0, p = 0; n < N; ++n) {
        std::cout << "Ring " << n << " .. " << std::endl;
        for (int m = n + 1; m < N; ++m, ++p) {
            if (!linked[p]) continue;
            TotalLinking += 1;
            LinkingMap[n][m] = 1;
            if (k == 0) {
                for (int i = 0; i < Nbeads; ++i)
                    for (int c = 0; c < 3; ++c) reference[i][c] = position[n][i][c];
                double shift[3];
                imageShift(n, m, shift);
                fillImage(m, shift, image);
                writeLinkedConfig(n, m, reference, image);
            }
        }
    }
}
