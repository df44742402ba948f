#include "thread_team.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <exception>
#include <thread>
#include <vector>

#include "ending_signals.h"

namespace {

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
    holdEndingSignals();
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

}  // namespace

int startHelpers(int count) {
    count = std::max(count, 0);
    if (!helpers) {
        helpers = new Helpers;
        std::atexit(stopHelpers);
    }
    while (static_cast<int>(helpers->threads.size()) < count) {
        try {
            helpers->threads.emplace_back(helperLoop, static_cast<int>(helpers->threads.size()) + 1);
        } catch (const std::exception&) {
            break;
        }
    }
    return std::min(count, static_cast<int>(helpers->threads.size()));
}

void together(void (*job)(int), int count) {
    count = startHelpers(count);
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
