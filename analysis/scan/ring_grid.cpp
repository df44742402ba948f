#include "ring_grid.h"

#include <algorithm>
#include <limits>

#include "frame_extents.h"
#include "periodic_image.h"
#include "run_state.h"
#include "tiles.h"

// Why a pair beyond reach is proved unlinked.
//
// extentsProveUnlinked(A, B, nA, nB) takes the gap g between the balls of
// the two extents (centre distance less both radii) and proves the pair
// unlinked when bound + E_ref < 2 pi (1 - 2^-30), where bound is at most
// 6 M_A M_B / g^4 (M: the rings' first moments) and
// E_ref = (1.001 nA nB + 24) u L_A L_B / g^2 (L: lengths), each times
// (1 + 2^-48) (ring_extent.cpp, section 3).
//
// Ring B is the moved one: shiftExtent gives it radius, length and moment
// grown by grow = 2 sqrt(3) eta, eta = 4 u (magnitude + s) + 2^-1070, s the
// largest shift. With s <= S for every pair of the frame, R*, L*, M* below
// bound the radius, length and moment of a ring in either role. Let
//     G = max(kappa sqrt(M*), gamma n L*),   reach = R* + G.
// If the centres lie D >= (reach_A + reach_B)(1 + 2^-30) apart, the gap as
// computed (its roundings are a few units of 2^-50 relative) is at least
// G_A + G_B >= 2 sqrt(G_A G_B), so
//     6 M_A M_B / g^4 <= 6 / (16 kappa^4) = 4.75          (kappa = 0.53),
//     E_ref <= 25.001 u / (4 gamma^2) = 0.196              (gamma = 2^-24),
// together 4.95 < 2 pi (1 - 2^-30): proved unlinked, with a margin of a
// fifth that swamps every rounding of the bound's own arithmetic.
//
// The grid leaves a pair out only when the centres as computed, at the
// image nearest in each axis, lie farther apart than
// (reach_A + reach_B)(1 + 2^-29) + slack. The pair is decided with ring m
// moved by whole box lengths chosen from the centres of mass, never nearer
// than that nearest image; its moved centre is rounded by at most
// u (magnitude + S) per axis, and the nearest-image distance itself by a few
// u (magnitude + box); slack = 2^-28 (magnitude + S + box) covers both with
// room to spare, so the exact D meets the condition above.
//
// Rings not usable by the extents, and rings with coordinates or centres of
// mass beyond 2^40 (where the slack would not be small), are paired with
// every other ring; a frame whose box lengths are neither 0 nor between
// 2^-20 and 2^40 is scanned over all pairs. Rings without beads are never
// paired: the decision gives 0 for them without a term.

RingGrid ringGrid;
std::vector<size_t> partnerStart;
std::vector<int> partners;

namespace {

constexpr double momentFactor = 0.53;    // kappa
constexpr double lengthFactor = 0x1p-24;  // gamma
constexpr double tameLimit = 0x1p40;
constexpr double inflate = 1 + 0x1p-40;

std::vector<int> wildRings;        // paired with every other ring
std::vector<double> reachScratch;  // for the median
std::vector<int> ringCell;
std::vector<size_t> fillAt;              // where the next entry of a cell or a ring's partners goes
std::vector<std::pair<int, int>> found;  // pairs (low, high), in the order found

bool inGrid(double reach) { return reach >= 0 && reach < std::numeric_limits<double>::infinity(); }

bool tameBox(double L) { return L == 0 || (std::fabs(L) >= 0x1p-20 && std::fabs(L) <= tameLimit); }

// The nearest-image distance of the extent centres of rings n and m.
double nearestDistance(int n, int m, const double* box) {
    double d2 = 0;
    for (int a = 0; a < 3; ++a) {
        double d = ringExtents[m].centre[a] - ringExtents[n].centre[a];
        d -= imageCount(d, box[a]) * box[a];
        d2 += d * d;
    }
    return std::sqrt(d2);
}

// Cells per axis for cells about `width` wide, at most `limit` in all.
void sizeCells(const double* span, double width, size_t limit) {
    RingGrid& g = ringGrid;
    for (;;) {
        double total = 1;
        for (int a = 0; a < 3; ++a) {
            const double c = width > 0 ? std::floor(span[a] / width) : 0x1p20;
            g.cells[a] = static_cast<int>(std::min(std::max(c, 1.0), 0x1p20));
            total *= g.cells[a];
        }
        if (total <= static_cast<double>(limit)) break;
        width = std::max(width, 0x1p-1000) * std::cbrt(total / static_cast<double>(limit)) * 1.01;
    }
    for (int a = 0; a < 3; ++a) g.width[a] = span[a] > 0 ? span[a] / g.cells[a] : 1;
}

void allPairs() {
    partnerStart.assign(static_cast<size_t>(N) + 1, 0);
    partners.clear();
    for (int n = 0; n < N; ++n) {
        partnerStart[n] = partners.size();
        for (int m = n + 1; m < N; ++m) partners.push_back(m);
    }
    partnerStart[N] = partners.size();
}

}  // namespace

double extentReach(const RingExtent& e, int beads, double shiftBound) {
    if (!e.usable) return std::numeric_limits<double>::infinity();
    const double n = beads;
    const double eta = 4 * u * (e.magnitude + shiftBound) + 0x1p-1070;
    const double grow = 2 * std::sqrt(3.0) * eta;
    const double widen = (1 + 0x1p-50) * inflate;
    const double radius = (e.radius + grow) * widen;
    const double length = (e.length + n * grow) * widen;
    const double moment = (e.moment + grow * (e.length + n * e.radius) + n * grow * grow) * widen;
    const double gap = std::max({momentFactor * std::sqrt(moment), lengthFactor * n * length, 0x1p-100}) * inflate;
    return (radius + gap) * inflate;
}

void prepareRingGrid() {
    const size_t rings = N > 0 ? static_cast<size_t>(N) : 0;
    ringGrid.place.resize(3 * rings);
    ringGrid.reach.resize(rings);
    ringGrid.cellRings.reserve(rings);
    ringGrid.cellStart.reserve(2 * rings + 18);
    ringCell.resize(rings);
    reachScratch.reserve(rings);
    wildRings.reserve(rings);
    fillAt.reserve(2 * rings + 18);
    partnerStart.resize(rings + 1);
}

void findNeighbourPairs(bool everyPair) {
    const double box[3] = {Lx, Ly, Lz};
    RingGrid& g = ringGrid;
    g.measured = false;
    if (N < 1) return allPairs();
    if (!tameBox(Lx) || !tameBox(Ly) || !tameBox(Lz)) {
        // Nothing is known of reaches here: every ring paired with every
        // other, at the nearest image only.
        for (int n = 0; n < N; ++n) g.reach[n] = ringSize[n] < 1 ? -1 : std::numeric_limits<double>::infinity();
        return allPairs();
    }

    // Which rings go into the grid; the largest coordinate and centre there.
    wildRings.clear();
    double magnitude = 0, centre = 0, boxMost = 0;
    for (int a = 0; a < 3; ++a) boxMost = std::max(boxMost, std::fabs(box[a]));
    for (int n = 0; n < N; ++n) {
        const RingExtent& e = ringExtents[n];
        const double c = std::max({std::fabs(COMRing[n][0]), std::fabs(COMRing[n][1]), std::fabs(COMRing[n][2])});
        g.reach[n] = 0;
        if (ringSize[n] < 1) {
            g.reach[n] = -1;  // never paired
        } else if (!e.usable || !(e.magnitude <= tameLimit) || !(c <= tameLimit)) {
            g.reach[n] = std::numeric_limits<double>::infinity();
            wildRings.push_back(n);
        } else {
            magnitude = std::max(magnitude, e.magnitude);
            centre = std::max(centre, c);
        }
    }
    // The largest shift of a ring, S: at the nearest image of the centres of
    // mass, whole box lengths near the difference of two centres, at most
    // twice that difference with its roundings; at any translate within
    // reach of the other ring (every image), at most the difference of the
    // extent centres (each within the largest coordinate) and the largest
    // distance within reach. The reaches depend on S only through the
    // rounding of the moved beads, a few units of 2^-50 of S: S is taken
    // with the reaches of a first pass and a fifth to spare, and checked.
    double shiftBound = 4.001 * centre + 2.001 * magnitude + 2 * boxMost;
    double most = 0;
    bool bounded = false;
    for (int pass = 0; pass < 3 && !bounded; ++pass) {
        most = 0;
        for (int n = 0; n < N; ++n)
            if (g.reach[n] >= 0 && g.reach[n] < std::numeric_limits<double>::infinity()) {
                g.reach[n] = extentReach(ringExtents[n], ringSize[n], shiftBound);
                most = std::max(most, g.reach[n]);
            }
        g.slack = 0x1p-28 * (magnitude + shiftBound + boxMost);
        const double needed = 4.001 * centre + 2.001 * magnitude + 2 * boxMost + 2.001 * (2 * most + g.slack);
        bounded = needed <= shiftBound;
        if (!bounded) shiftBound = needed * 1.2;
    }
    if (!bounded) {
        // Reaches that grow with the shifts they allow: beyond what the
        // grid can take (coordinates near the limit of the tame range).
        for (int n = 0; n < N; ++n)
            if (g.reach[n] >= 0) g.reach[n] = std::numeric_limits<double>::infinity();
        return allPairs();
    }
    g.shiftBound = shiftBound;
    g.measured = true;
    if (everyPair) return allPairs();
    reachScratch.clear();
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false;
    for (int n = 0; n < N; ++n) {
        if (!inGrid(g.reach[n])) continue;
        reachScratch.push_back(g.reach[n]);
        for (int a = 0; a < 3; ++a) {
            const double c = ringExtents[n].centre[a];
            low[a] = any ? std::min(low[a], c) : c;
            high[a] = any ? std::max(high[a], c) : c;
        }
        any = true;
    }
    const size_t tame = reachScratch.size();

    // Cells about as wide as the median reach, at most two per ring.
    double span[3];
    for (int a = 0; a < 3; ++a) {
        g.periodic[a] = box[a] != 0;
        span[a] = g.periodic[a] ? std::fabs(box[a]) : high[a] - low[a];
        g.origin[a] = g.periodic[a] ? 0 : low[a];
    }
    double width = 1;
    if (tame > 0) {
        std::nth_element(reachScratch.begin(), reachScratch.begin() + tame / 2, reachScratch.end());
        width = reachScratch[tame / 2];
    }
    sizeCells(span, width, 2 * tame + 16);
    const size_t cellCount = static_cast<size_t>(g.cells[0]) * g.cells[1] * g.cells[2];

    // Rings into their cells, by counting.
    g.cellStart.assign(cellCount + 1, 0);
    for (int n = 0; n < N; ++n) {
        if (!inGrid(g.reach[n])) continue;
        long cell[3];
        for (int a = 0; a < 3; ++a) {
            const double c = ringExtents[n].centre[a];
            const double L = std::fabs(box[a]);
            const double p = g.periodic[a] ? c - std::floor(c / L) * L : c - g.origin[a];
            const double at = p / g.width[a];
            g.place[3 * n + a] = at;
            const long cells = g.cells[a];
            const long v = static_cast<long>(std::floor(at));
            cell[a] = g.periodic[a] ? ((v % cells) + cells) % cells : std::min(std::max(v, 0L), cells - 1);
        }
        ringCell[n] = static_cast<int>(cell[0] + g.cells[0] * (cell[1] + g.cells[1] * cell[2]));
        ++g.cellStart[ringCell[n] + 1];
    }
    for (size_t c = 0; c < cellCount; ++c) g.cellStart[c + 1] += g.cellStart[c];
    g.cellRings.resize(tame);
    fillAt.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    for (int n = 0; n < N; ++n)
        if (inGrid(g.reach[n])) g.cellRings[fillAt[ringCell[n]]++] = n;

    // Each pair is looked for from the ring of the larger reach (the lower
    // index among equals), within twice that reach.
    found.clear();
    for (int n = 0; n < N; ++n) {
        const double rn = g.reach[n];
        if (!inGrid(rn)) continue;
        const double radius = 2 * rn * (1 + 0x1p-29) + g.slack;
        visitCellsNear(&g.place[3 * n], radius, false, [&](int cell, const long*) {
            for (int i = g.cellStart[cell]; i < g.cellStart[cell + 1]; ++i) {
                const int m = g.cellRings[i];
                const double rm = g.reach[m];
                if (m == n || rm > rn || (rm == rn && m < n)) continue;
                if (nearestDistance(n, m, box) > (rn + rm) * (1 + 0x1p-29) + g.slack) continue;
                found.emplace_back(std::min(n, m), std::max(n, m));
            }
        });
    }
    for (size_t w = 0; w < wildRings.size(); ++w) {
        const int n = wildRings[w];
        for (int m = 0; m < N; ++m) {
            const double rm = g.reach[m];
            if (m == n || rm < 0 || (rm == std::numeric_limits<double>::infinity() && m < n)) continue;
            found.emplace_back(std::min(n, m), std::max(n, m));
        }
    }

    // In scan order: by n, then m.
    partnerStart.assign(static_cast<size_t>(N) + 1, 0);
    for (const auto& p : found) ++partnerStart[p.first + 1];
    for (int n = 0; n < N; ++n) partnerStart[n + 1] += partnerStart[n];
    partners.resize(found.size());
    fillAt.assign(partnerStart.begin(), partnerStart.end() - 1);
    for (const auto& p : found) partners[fillAt[p.first]++] = p.second;
    for (int n = 0; n < N; ++n) std::sort(partners.begin() + partnerStart[n], partners.begin() + partnerStart[n + 1]);
}
