#include "link_history.h"

#include <algorithm>

#include "line_file.h"

namespace {

void appendEvent(std::string& s, int64_t frame, int64_t step, const Link& link, bool formed) {
    appendInteger(s, frame);
    s += ' ';
    appendInteger(s, step);
    s += ' ';
    appendLink(s, link);
    s += formed ? " formed\n" : " broken\n";
}

}  // namespace

void advanceHistory(LinkHistory& h, int64_t frame, int64_t step, const std::vector<Link>& links, std::string& lines) {
    h.sorted.assign(links.begin(), links.end());
    std::sort(h.sorted.begin(), h.sorted.end(), linkBefore);
    const bool first = !h.started;
    h.started = true;
    h.next.clear();
    h.events.clear();
    size_t i = 0, j = 0;  // live, sorted
    while (i < h.live.size() || j < h.sorted.size()) {
        const int order = i == h.live.size()      ? 1
                          : j == h.sorted.size() ? -1
                                                  : compareLinks(h.live[i].link, h.sorted[j]);
        if (order == 0) {  // still there
            LinkStretch s = h.live[i++];
            ++j;
            s.lastFrame = frame;
            s.lastStep = step;
            ++s.frames;
            h.next.push_back(s);
        } else if (order < 0) {  // gone
            h.finished.push_back(h.live[i]);
            h.events.push_back({h.live[i++].link, false});
        } else {  // new
            h.next.push_back(LinkStretch{h.sorted[j], frame, step, frame, step, 1, first, false});
            if (!first) h.events.push_back({h.sorted[j], true});
            ++j;
        }
    }
    h.live.swap(h.next);
    std::stable_sort(h.events.begin(), h.events.end(), [](const LinkHistory::Event& a, const LinkHistory::Event& b) {
        if (const int d = comparePlaces(a.link, b.link)) return d < 0;
        return a.formed < b.formed;  // the break first
    });
    for (const LinkHistory::Event& e : h.events) appendEvent(lines, frame, step, e.link, e.formed);
}

void appendLifetimes(LinkHistory& h, std::string& lines) {
    std::vector<LinkStretch> all = h.finished;
    for (LinkStretch s : h.live) {
        s.atEnd = true;
        all.push_back(s);
    }
    std::sort(all.begin(), all.end(), [](const LinkStretch& a, const LinkStretch& b) {
        if (a.firstFrame != b.firstFrame) return a.firstFrame < b.firstFrame;
        return linkBefore(a.link, b.link);
    });
    for (const LinkStretch& s : all) {
        appendLink(lines, s.link);
        for (const int64_t v : {s.firstFrame, s.firstStep, s.lastFrame, s.lastStep, s.frames}) {
            lines += ' ';
            appendInteger(lines, v);
        }
        lines += s.atStart ? " 1" : " 0";
        lines += s.atEnd ? " 1\n" : " 0\n";
    }
}
