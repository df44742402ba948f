// The melt: every ring a compact closed walk through a block of lattice
// points (a circle for the smallest rings), alone in its own cell of a grid
// that fills the box. Rings in separate convex cells are not linked, and
// beads of different rings stay at least one lattice spacing apart.
#include <algorithm>
#include <cmath>

#include "network_random.h"
#include "network_system.h"

namespace {

struct Shape {
    int dims[3] = {0, 0, 0};  // lattice points along each axis; 0: a circle
    double h = 0;              // lattice spacing (a circle: its radius)
    double size[3] = {0, 0, 0};  // the cell it needs: its extent and one spacing of room
};

// Blocks of p x q x r points (p <= q <= r, pqr even) for rings of n beads:
// beads a bond apart along the walk through pqr points need a spacing
// h = n b / pqr, kept from b to b / 0.85. The most compact first; a circle
// when no block will do.
std::vector<Shape> shapesFor(int n, double b) {
    std::vector<Shape> shapes;
    const long long most = n, least = static_cast<long long>(std::ceil(0.85 * n));
    for (long long p = 1; p * p * p <= most; ++p)
        for (long long q = std::max(p, 2LL); p * q * q <= most; ++q) {
            const long long lo = std::max(q, (least + p * q - 1) / (p * q)), hi = most / (p * q);
            for (long long r = lo; r <= hi; ++r) {
                if ((p * q * r) % 2 != 0) continue;
                Shape s;
                s.dims[0] = static_cast<int>(p);
                s.dims[1] = static_cast<int>(q);
                s.dims[2] = static_cast<int>(r);
                s.h = n * b / static_cast<double>(p * q * r);
                for (int a = 0; a < 3; ++a) s.size[a] = s.dims[a] * s.h;
                shapes.push_back(s);
            }
        }
    std::sort(shapes.begin(), shapes.end(), [](const Shape& x, const Shape& y) {
        if (x.size[2] != y.size[2]) return x.size[2] < y.size[2];
        return x.h < y.h;
    });
    if (shapes.size() > 40) shapes.resize(40);
    if (shapes.empty()) {
        Shape c;
        c.h = circleRadius(n, b);
        c.size[0] = c.size[1] = 2 * c.h + b;
        c.size[2] = b;
        shapes.push_back(c);
    }
    return shapes;
}

// A grid of cells for `rings` cells of the given size: close to a cube,
// with few cells to spare. Cells along each axis into cells; the volume
// the cells fill at the given size.
double nearCube(const double* size, long long rings, long long* cells) {
    const double side = std::cbrt(static_cast<double>(rings) * size[0] * size[1] * size[2]);
    double best = 1e300;
    const long long xs = static_cast<long long>(2 * side / size[0]) + 1, ys = static_cast<long long>(2 * side / size[1]) + 1;
    for (long long cx = 1; cx <= std::min(xs, rings); ++cx)
        for (long long cy = 1; cy <= std::min(ys, rings / cx + 1); ++cy) {
            const long long cz = (rings + cx * cy - 1) / (cx * cy);
            const double sides[3] = {cx * size[0], cy * size[1], cz * size[2]};
            const double aspect = std::max({sides[0], sides[1], sides[2]}) / std::min({sides[0], sides[1], sides[2]});
            const double spare = static_cast<double>(cx * cy * cz) / static_cast<double>(rings);
            if (aspect * spare < best) {
                best = aspect * spare;
                cells[0] = cx;
                cells[1] = cy;
                cells[2] = cz;
            }
        }
    return static_cast<double>(cells[0] * cells[1] * cells[2]) * size[0] * size[1] * size[2];
}

// The shape, the axis each of its dimensions lies along, the cells and
// the box's edges.
struct Layout {
    Shape shape;
    int axis[3] = {0, 1, 2};
    long long cells[3] = {1, 1, 1};
    double edge[3] = {0, 0, 0};
};

// The box from the density: the most compact shape whose grid, close to a
// cube, fits in the volume, grown to fill it.
bool layoutAtDensity(const NetworkPlan& plan, const std::vector<Shape>& shapes, Layout& l, std::string& reason) {
    const int n = plan.beads;
    const long long rings = plan.rings;
    const double volume = static_cast<double>(rings) * n / plan.density;
    double densest = 0;
    for (const Shape& s : shapes) {
        long long c[3];
        const double filled = nearCube(s.size, rings, c);
        densest = std::max(densest, static_cast<double>(rings) * n / filled);
        if (filled > volume) continue;
        l.shape = s;
        std::copy(c, c + 3, l.cells);
        const double grow = std::cbrt(volume / filled);
        for (int a = 0; a < 3; ++a) l.edge[a] = l.cells[a] * s.size[a] * grow;
        return true;
    }
    reason = std::to_string(rings) + " rings of " + std::to_string(n) + " beads cannot be set apart at density " +
             lengthText(plan.density) + ": at most " + lengthText(densest);
    return false;
}

// The box given: the most compact shape, along the axes of some order,
// whose cells fit there for every ring; then no more cells than a few to
// spare: larger cells instead (never more along an axis than fit there).
bool layoutInBox(const NetworkPlan& plan, const std::vector<Shape>& shapes, Layout& l, std::string& reason) {
    const long long rings = plan.rings;
    long long most = 0;
    bool found = false;
    long long* cells = l.cells;
    std::copy(plan.box, plan.box + 3, l.edge);
    for (const Shape& s : shapes) {
        int perm[3] = {0, 1, 2};
        do {
            long long c[3];
            for (int a = 0; a < 3; ++a) c[perm[a]] = static_cast<long long>(std::min(l.edge[perm[a]] / s.size[a], 1e6));
            const long long count = c[0] * c[1] * c[2];
            if (count > most) most = count;
            if (!found && count >= rings) {
                l.shape = s;
                std::copy(perm, perm + 3, l.axis);
                std::copy(c, c + 3, cells);
                found = true;
            }
        } while (std::next_permutation(perm, perm + 3));
        if (found) break;
    }
    if (!found) {
        reason = "a box of " + lengthText(l.edge[0]) + " x " + lengthText(l.edge[1]) + " x " + lengthText(l.edge[2]) +
                 " cannot hold " + std::to_string(rings) + " rings of " + std::to_string(plan.beads) +
                 " beads apart: at most " + std::to_string(most);
        return false;
    }
    const long long fit[3] = {cells[0], cells[1], cells[2]};
    while (cells[0] * cells[1] * cells[2] > 2 * rings) {
        const int a = static_cast<int>(std::max_element(cells, cells + 3) - cells);
        cells[a] = std::max(1LL, cells[a] * 3 / 4);
    }
    while (cells[0] * cells[1] * cells[2] < rings) {
        int a = 0;
        for (int k = 1; k < 3; ++k)
            if (fit[k] * cells[a] > fit[a] * cells[k]) a = k;
        ++cells[a];
    }
    return true;
}

// Rings into cells picked at random, each turned and started at random.
void placeRings(const NetworkPlan& plan, const Layout& l, Network& net) {
    const int n = plan.beads;
    const long long rings = plan.rings;
    const Shape& shape = l.shape;
    const int* axis = l.axis;
    const long long* cells = l.cells;
    NetworkRandom random(plan.seed);
    const long long total = cells[0] * cells[1] * cells[2];
    std::vector<long long> order(static_cast<size_t>(total));
    for (long long c = 0; c < total; ++c) order[c] = c;
    const std::vector<LatticePoint> walk =
        shape.dims[0] ? blockCycle(shape.dims[0], shape.dims[1], shape.dims[2]) : std::vector<LatticePoint>();
    std::vector<LatticePoint> turned(walk.size());
    double cellSize[3], size[3];
    for (int a = 0; a < 3; ++a) {
        cellSize[a] = l.edge[a] / cells[a];
        size[axis[a]] = shape.size[a];
    }
    for (long long r = 0; r < rings; ++r) {
        const long long pick = r + static_cast<long long>(random.below(static_cast<uint64_t>(total - r)));
        std::swap(order[r], order[pick]);
        const long long c = order[r];
        const long long at[3] = {c % cells[0], (c / cells[0]) % cells[1], c / (cells[0] * cells[1])};
        Vec3 corner;
        for (int a = 0; a < 3; ++a)
            corner[a] = net.low[a] + at[a] * cellSize[a] + (cellSize[a] - size[a]) * random.uniform();
        Vec3* beads = &net.position[static_cast<size_t>(r) * n];
        if (!shape.dims[0]) {
            // A circle, in the plane of the two long sides of its cell.
            Vec3 e1{0, 0, 0}, e2{0, 0, 0}, centre;
            const double t = 2 * M_PI * random.uniform();
            e1[axis[0]] = std::cos(t);
            e1[axis[1]] = std::sin(t);
            e2[axis[0]] = -std::sin(t);
            e2[axis[1]] = std::cos(t);
            for (int a = 0; a < 3; ++a) centre[a] = corner[a] + size[a] / 2;
            circleRing(n, shape.h, centre, e1, e2, beads);
            continue;
        }
        bool flip[3];
        for (bool& f : flip) f = random.below(2) == 1;
        for (size_t k = 0; k < walk.size(); ++k)
            for (int a = 0; a < 3; ++a) {
                const int v = walk[k][a];
                turned[k][axis[a]] = flip[a] ? shape.dims[a] - 1 - v : v;
            }
        beadsAlong(turned, shape.h, n, random.uniform() * static_cast<double>(walk.size()) * shape.h, beads);
        for (int j = 0; j < n; ++j)
            for (int a = 0; a < 3; ++a) beads[j][a] += corner[a] + shape.h / 2;
    }
}

}  // namespace

bool buildMelt(const NetworkPlan& plan, Network& net, std::string& reason) {
    const int n = plan.beads;
    const long long rings = plan.rings;
    if (rings * n > atomLimit) return sizeNetwork(net, rings, n, reason);
    const std::vector<Shape> shapes = shapesFor(n, plan.bond);
    Layout layout;
    if (!(plan.boxGiven ? layoutInBox(plan, shapes, layout, reason) : layoutAtDensity(plan, shapes, layout, reason)))
        return false;
    if (!sizeNetwork(net, rings, n, reason)) return false;
    const double* edge = layout.edge;
    for (int a = 0; a < 3; ++a) {
        net.low[a] = -edge[a] / 2;
        net.high[a] = edge[a] / 2;
    }
    placeRings(plan, layout, net);
    net.links = 0;
    net.title = "ringnet melt: " + std::to_string(rings) + " unlinked rings of " + std::to_string(n) +
                " beads, density " + lengthText(static_cast<double>(rings) * n / (edge[0] * edge[1] * edge[2])) +
                ", seed " + std::to_string(plan.seed);
    return true;
}
