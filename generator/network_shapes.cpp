#include "network_shapes.h"

#include <cmath>

double circleRadius(int n, double bond) { return bond / (2 * std::sin(M_PI / n)); }

void circleRing(int n, double r, const Vec3& c, const Vec3& e1, const Vec3& e2, Vec3* out) {
    for (int j = 0; j < n; ++j) {
        const double t = 2 * M_PI * j / n, cs = std::cos(t), sn = std::sin(t);
        for (int a = 0; a < 3; ++a) out[j][a] = c[a] + r * (cs * e1[a] + sn * e2[a]);
    }
}

namespace {

// The closed walk through a rows x columns grid (columns even, rows at
// least 2): along row 0, back and forth over rows 1 .. rows - 1 from the last
// column to column 1, then up column 0.
std::vector<std::array<int, 2>> gridCycle(int rows, int columns) {
    std::vector<std::array<int, 2>> walk;
    for (int c = 0; c < columns; ++c) walk.push_back({0, c});
    for (int c = columns - 1; c >= 1; --c) {
        const bool down = (columns - 1 - c) % 2 == 0;
        for (int k = 1; k < rows; ++k) walk.push_back({down ? k : rows - k, c});
    }
    for (int r = rows - 1; r >= 1; --r) walk.push_back({r, 0});
    return walk;
}

}  // namespace

std::vector<LatticePoint> blockCycle(int p, int q, int r) {
    // The grid of p rows and q r columns is laid into the block: column j
    // goes back and forth over the q x r layer (consecutive columns stay
    // neighbours), so the grid's closed walk is one through the block.
    // A single row (p = 1) is the grid of q rows and r columns instead.
    int rows = p, columns = q * r;
    const bool flat = p == 1;
    if (flat) {
        rows = q;
        columns = r;
    }
    const bool swap = columns % 2 != 0;  // then rows is even: walk the transposed grid
    const std::vector<std::array<int, 2>> grid = swap ? gridCycle(columns, rows) : gridCycle(rows, columns);
    std::vector<LatticePoint> block;
    block.reserve(grid.size());
    for (const auto& g : grid) {
        const int row = swap ? g[1] : g[0], column = swap ? g[0] : g[1];
        if (flat) {
            block.push_back({0, row, column});
            continue;
        }
        const int layer = column / q, along = column % q;
        block.push_back({row, layer % 2 == 0 ? along : q - 1 - along, layer});
    }
    return block;
}

void beadsAlong(const std::vector<LatticePoint>& corners, double h, int n, double start, Vec3* out) {
    const size_t count = corners.size();
    const double perimeter = static_cast<double>(count) * h;
    for (int j = 0; j < n; ++j) {
        double t = std::fmod(start + perimeter * j / n, perimeter);
        size_t s = static_cast<size_t>(t / h);
        if (s >= count) s = count - 1;
        const double f = t / h - static_cast<double>(s);
        const LatticePoint& from = corners[s];
        const LatticePoint& to = corners[(s + 1) % count];
        for (int a = 0; a < 3; ++a) out[j][a] = h * (from[a] + f * (to[a] - from[a]));
    }
}
