// Lifetimes of links that come and go over many frames, more stretches
// than one sorted run holds, against a plain record of every stretch
// sorted once; events alone keep no finished stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "output/line_file.h"
#include "output/link_history.h"
#include "run_program.h"

namespace {

struct Plain {
    int n, m;
    long lk, first, last, frames;
    bool atStart, atEnd;
};

TEST(LinkHistory, LifetimesOfManyStretchesInTheirOrder) {
    std::mt19937 random(11);
    const int links = 400, frames = 900;
    LinkHistory history;
    std::map<int, Plain> open;  // by link index
    std::vector<Plain> done;
    std::string events;
    for (int f = 0; f < frames; ++f) {
        std::vector<Link> present;
        for (int i = 0; i < links; ++i) {
            if (random() % 2) continue;
            const long lk = (i % 3 == 0 && f % 5 == 0) ? 2 : 1;  // a change of Lk breaks the link
            present.push_back(Link{i / 20, i % 20 + 20, {0, 0, 0}, static_cast<double>(lk)});
        }
        std::shuffle(present.begin(), present.end(), random);
        advanceHistory(history, f, 10L * f, present, events);
        events.clear();
        // The plain record.
        std::map<int, long> now;
        for (const Link& l : present) now[l.n * 20 + (l.m - 20)] = static_cast<long>(l.lk);
        for (auto it = open.begin(); it != open.end();) {
            const auto there = now.find(it->first);
            if (there != now.end() && there->second == it->second.lk) {
                it->second.last = f;
                ++it->second.frames;
                ++it;
            } else {
                done.push_back(it->second);
                it = open.erase(it);
            }
        }
        for (const auto& [i, lk] : now)
            if (!open.count(i)) open[i] = Plain{i / 20, i % 20 + 20, lk, f, f, 1, f == 0, false};
    }
    for (auto& [i, p] : open) {
        p.atEnd = true;
        done.push_back(p);
    }
    ASSERT_GT(done.size(), size_t(70000));  // more than one sorted run
    std::sort(done.begin(), done.end(), [](const Plain& a, const Plain& b) {
        return std::tie(a.first, a.n, a.m, a.lk) < std::tie(b.first, b.n, b.m, b.lk);
    });
    std::string expected;
    for (const Plain& p : done)
        expected += std::to_string(p.n) + " " + std::to_string(p.m) + " " + std::to_string(p.lk) + " 0 0 0 " +
                    std::to_string(p.first) + " " + std::to_string(10 * p.first) + " " + std::to_string(p.last) + " " +
                    std::to_string(10 * p.last) + " " + std::to_string(p.frames) + (p.atStart ? " 1" : " 0") +
                    (p.atEnd ? " 1\n" : " 0\n");

    const std::string dir = makeScratchDir();
    LineFile file;
    ASSERT_TRUE(openLineFile(file, dir + "/lifetimes"));
    ASSERT_TRUE(writeLifetimes(history, file));
    closeLineFile(file);
    EXPECT_EQ(readFile(dir + "/lifetimes"), expected);
    removeTree(dir);
}

TEST(LinkHistory, EventsAloneKeepNoFinishedStretches) {
    LinkHistory history;
    history.keepFinished = false;
    std::string events;
    for (int f = 0; f < 100; ++f) {
        std::vector<Link> present;
        if (f % 2) present.push_back(Link{0, 1, {0, 0, 0}, 1});
        advanceHistory(history, f, f, present, events);
    }
    EXPECT_TRUE(history.finished.empty());
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 99);  // formed or broken in every frame after the first
}

}  // namespace
