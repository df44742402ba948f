#include "candidates.h"

#include "periodic_image.h"
#include "run_state.h"

std::vector<PairCandidate> candidates;
std::vector<RingExtent> ringExtents;

void prepareCandidates() {
    const size_t rings = N > 0 ? static_cast<size_t>(N) : 0;
    candidates.reserve(rings * (rings > 0 ? rings - 1 : 0) / 2);
    ringExtents.resize(rings);
}

void listCandidates() {
    candidates.clear();
    const double box[3] = {Lx, Ly, Lz};
    for (int n = 0; n < N; ++n)
        for (int m = n + 1; m < N; ++m) {
            PairCandidate p{n, m, {0, 0, 0}, {0, 0, 0}};
            nearestImage(COMRing[n], COMRing[m], box, p.counts, p.shift);
            candidates.push_back(p);
        }
}

void measureRings(int first, int last) {
    for (int n = first; n < last; ++n) measureRing(ringBeads(n), Nbeads, ringExtents[n]);
}

void movedExtent(const PairCandidate& p, RingExtent& moved) { shiftExtent(ringExtents[p.m], p.shift, Nbeads, moved); }
