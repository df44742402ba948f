#include "measurements.h"

#include <iostream>
#include <set>
#include <vector>

#include "cluster_dump.h"
#include "console.h"
#include "ending_signals.h"
#include "line_file.h"
#include "link_history.h"
#include "link_network.h"
#include "link_record.h"
#include "run_state.h"

MeasureFiles measureFiles;

namespace {

LineFile pairsFile, networkFile, valenceFile, eventsFile, lifetimesFile;
std::vector<Link> listed, links;
// Over the frames measured: translates where the Gauss sum's criterion and
// the exact linking number disagree, translates of touching polygons.
int64_t framesMeasured = 0, disagreeTotal = 0, touchingTotal = 0;
LinkNetwork network;
LinkHistory history;
std::set<int64_t> dumpedSteps;
EndingWatch* guard = nullptr;

const char* const lifetimesHeader =
    "#n m lk tx ty tz first_frame first_step last_frame last_step frames at_start at_end\n";

// The lifetimes as far as the run got, when a signal ends it (called with
// the guard's lock held, so no frame is under way in the history).
void lastLifetimes() {
    if (measureFiles.lifetimes.empty() || lifetimesFile.fd < 0) return;
    lifetimesFile.pending = lifetimesHeader;
    writeLifetimes(history, lifetimesFile);
}

bool failed(const LineFile& f) {
    writeConsole("cannot write " + f.name + ": " + f.error + "\n");
    return false;
}

bool open(LineFile& f, const std::string& name) {
    if (name.empty()) return true;
    if (openLineFile(f, name)) return true;
    writeConsole("cannot create " + name + ": " + f.error + "\n");
    return false;
}

bool start(LineFile& f, const std::string& name, const char* header) {
    if (name.empty()) return true;
    if (!startLineFile(f)) return failed(f);
    f.pending = header;
    return writeLines(f) || failed(f);
}

// The frame number and step that start every line of a frame.
std::string framePrefix(const FrameStamp& stamp) {
    std::string s;
    appendInteger(s, stamp.frame);
    s += ' ';
    appendInteger(s, stamp.step);
    s += ' ';
    return s;
}

bool writePairs(const std::string& prefix) {
    for (const Link& l : listed) {
        pairsFile.pending += prefix;
        appendLink(pairsFile.pending, l);
        pairsFile.pending += l.touching ? " 1\n" : " 0\n";
        if (!writeLinesIfFull(pairsFile)) return failed(pairsFile);
    }
    return writeLines(pairsFile) || failed(pairsFile);
}

bool writeNetwork(const std::string& prefix, const FrameResult& result, int64_t disagree) {
    const NetworkSummary& s = network.summary;
    std::string& out = networkFile.pending;
    out += prefix;
    for (const int64_t v : {s.linkedPairs, s.linkedRings}) {
        appendInteger(out, v);
        out += ' ';
    }
    appendReal(out, s.meanValence);
    for (const int64_t v : {s.maxValence, s.clusters, s.largest}) {
        out += ' ';
        appendInteger(out, v);
    }
    out += ' ';
    if (s.dimension < 0) out += "nan";
    else appendInteger(out, s.dimension);
    out += ' ';
    appendInteger(out, result.imagePairs);
    out += ' ';
    appendInteger(out, result.uncheckedPairs);
    out += ' ';
    appendInteger(out, disagree);
    out += '\n';
    return writeLines(networkFile) || failed(networkFile);
}

bool writeValence(const std::string& prefix) {
    for (size_t v = 0; v < network.valenceCounts.size(); ++v) {
        valenceFile.pending += prefix;
        appendInteger(valenceFile.pending, static_cast<int64_t>(v));
        valenceFile.pending += ' ';
        appendInteger(valenceFile.pending, network.valenceCounts[v]);
        valenceFile.pending += '\n';
    }
    return writeLines(valenceFile) || failed(valenceFile);
}

bool writeDump(const FrameStamp& stamp) {
    std::string name = clusterDumpName(measureFiles.clusters, stamp.step);
    // A step seen before (reset_timestep) must not overwrite that frame's dump.
    if (!dumpedSteps.insert(stamp.step).second) name += "-frame" + std::to_string(stamp.frame);
    return writeClusterDump(name, stamp.step, stamp.low, stamp.high, network, guard);
}

}  // namespace

bool openMeasurements() {
    const MeasureFiles& m = measureFiles;
    history = LinkHistory();
    history.keepFinished = !m.lifetimes.empty();  // events alone need the links of the last frame only
    dumpedSteps.clear();
    framesMeasured = disagreeTotal = touchingTotal = 0;
    if (open(pairsFile, m.pairs) && open(networkFile, m.network) && open(valenceFile, m.valence) &&
        open(eventsFile, m.events) && open(lifetimesFile, m.lifetimes))
        return true;
    abandonMeasurements();
    return false;
}

void abandonMeasurements() {
    for (LineFile* f : {&pairsFile, &networkFile, &valenceFile, &eventsFile, &lifetimesFile}) abandonLineFile(*f);
}

void guardMeasurements(EndingWatch* watch) {
    guard = watch;
    for (LineFile* f : {&pairsFile, &networkFile, &valenceFile, &eventsFile, &lifetimesFile}) f->guard = watch;
    if (watch) watch->lastWords = lastLifetimes;
}

bool startMeasurements() {
    const MeasureFiles& m = measureFiles;
    return start(pairsFile, m.pairs, "#frame step n m lk tx ty tz touching\n") &&
           start(networkFile, m.network,
                 "#frame step linked_pairs linked_rings mean_valence max_valence clusters largest_cluster "
                 "percolation image_pairs images_unchecked lk_disagree\n") &&
           start(valenceFile, m.valence, "#frame step valence rings\n") &&
           start(eventsFile, m.events, "#frame step n m lk tx ty tz event\n") &&
           start(lifetimesFile, m.lifetimes, "");  // written when the run ends
}

bool measureFrame(const FrameStamp& stamp, const FrameResult& result) {
    const MeasureFiles& m = measureFiles;
    const bool graph = !m.network.empty() || !m.valence.empty() || !m.clusters.empty();
    const bool tracked = !m.events.empty() || !m.lifetimes.empty();
    if (m.pairs.empty() && !graph && !tracked) return true;
    linksOfFrame(result, listed, links);
    int64_t disagree = 0;
    for (const LinkedPair& p : result.linked) {
        disagree += linksDisagree(p);
        touchingTotal += p.touching;
    }
    disagreeTotal += disagree;
    ++framesMeasured;
    const std::string prefix = framePrefix(stamp);
    if (!m.pairs.empty() && !writePairs(prefix)) return false;
    if (graph) analyseNetwork(N, links, network);
    if (!m.network.empty() && !writeNetwork(prefix, result, disagree)) return false;
    if (!m.valence.empty() && !writeValence(prefix)) return false;
    if (tracked) {
        std::unique_lock<std::recursive_mutex> held;
        if (guard) held = std::unique_lock<std::recursive_mutex>(guard->lock);
        advanceHistory(history, stamp.frame, stamp.step, links, eventsFile.pending);
        if (m.events.empty()) eventsFile.pending.clear();
        else if (!writeLines(eventsFile)) return failed(eventsFile);
    }
    return m.clusters.empty() || writeDump(stamp);
}

bool finishMeasurements() {
    bool written = true;
    std::unique_lock<std::recursive_mutex> held;
    if (guard) held = std::unique_lock<std::recursive_mutex>(guard->lock);
    if (!measureFiles.lifetimes.empty()) {
        lifetimesFile.pending = lifetimesHeader;
        written = writeLifetimes(history, lifetimesFile) || failed(lifetimesFile);
    }
    for (LineFile* f : {&pairsFile, &networkFile, &valenceFile, &eventsFile, &lifetimesFile}) closeLineFile(*f);
    // Where the two quantities part, the user is told (the console and the
    // matrix keep the criterion, the physics files the exact number).
    if (disagreeTotal > 0 || touchingTotal > 0)
        std::cerr << "catenscan: over " << framesMeasured << " frames, " << disagreeTotal
                  << " pairs linked by the discrete Gauss sum's criterion (matrix, console, snapshots) and not by "
                     "the exact linking number of the polygons (physics outputs), or the other way round; "
                  << touchingTotal << " pairs of touching polygons (linking number undefined: lk nan, no link)"
                  << std::endl;
    return written;
}
