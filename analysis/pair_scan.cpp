#include "pair_scan.h"

#include <cmath>
#include <iostream>

#include "link_decision.h"
#include "parallel_scan.h"
#include "run_state.h"
#include "snapshot_writer.h"

double imageCount(double centreDifference, double boxLength) {
    const double q = std::round(centreDifference / boxLength);
    // A zero box length gives an infinite or undefined quotient: no shift.
    if (!std::isfinite(q)) return 0;
    // Counts are whole numbers; +0 keeps the sign of zero coordinates intact
    // when the count is subtracted.
    return q == 0 ? 0.0 : q;
}

void imageShift(int n, int m, double* shift) {
    shift[0] = shift[1] = shift[2] = 0;
    if (Nbeads > 0) {
        const double box[3] = {Lx, Ly, Lz};
        for (int c = 0; c < 3; ++c) shift[c] = imageCount(COMRing[m][c] - COMRing[n][c], box[c]) * box[c];
    }
}

void fillImage(int m, const double* shift, double (*image)[3]) {
    for (int i = 0; i < Nbeads; ++i)
        for (int c = 0; c < 3; ++c) image[i][c] = position[m][i][c] - shift[c];
}

static double referenceRing[NbeadsMax][3];
static double imageRing[NbeadsMax][3];
static PairWork pairWork;
static TileScratch tileScratch;
static RingExtent extents[Nmax];

// The run layout the buffers are sized for.
static int preparedRings = -1, preparedBeads = -1, preparedThreads = -1;

void prepareScan(int threads) {
    if (threads > 1) prepareParallelScan(threads);
    else {
        preparePairWork(pairWork, Nbeads);
        prepareScratch(tileScratch);
    }
    preparedRings = N;
    preparedBeads = Nbeads;
    preparedThreads = threads;
}

void catenscan() {
    TotalLinking = 0;
    if (N < 1) return;
    if (N != preparedRings || Nbeads != preparedBeads || ScanThreads != preparedThreads) prepareScan(ScanThreads);
    if (ScanThreads > 1) {
        parallelScan(ScanThreads);
        return;
    }
    if (!LiteralScan)
        for (int n = 0; n < N; ++n) measureRing(position[n], Nbeads, extents[n]);
    for (int n = 0; n < N; ++n) {
        std::cout << "Ring " << n << " .. " << std::endl;
        for (int i = 0; i < Nbeads; ++i)
            for (int c = 0; c < 3; ++c) referenceRing[i][c] = position[n][i][c];
        for (int m = n + 1; m < N; ++m) {
            double shift[3];
            imageShift(n, m, shift);
            fillImage(m, shift, imageRing);
            RingExtent moved;
            if (!LiteralScan) shiftExtent(extents[m], shift, Nbeads, moved);
            // Decides exactly as gaussLnkNumb(referenceRing, imageRing) != 0
            // would, not-a-number counting as linked.
            if (linkedPair(referenceRing, imageRing, pairWork, tileScratch, &extents[n], &moved, LiteralScan)) {
                TotalLinking += 1;
                LinkingMap[n][m] = 1;
                if (k == 0) writeLinkedConfig(n, m, referenceRing, imageRing);
            }
        }
    }
}
