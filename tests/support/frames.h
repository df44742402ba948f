// Builders of ring geometries and dump-frame text for the analysis tests.
#pragma once

#include <array>
#include <string>
#include <vector>

using Bead = std::array<double, 3>;
using Ring = std::vector<Bead>;

// A ring as the rows of three doubles that the analysis functions take.
inline const double (*rows(const Ring& ring))[3] { return reinterpret_cast<const double (*)[3]>(ring.data()); }

// n beads on a circle of radius r about c in the xy plane (anticlockwise
// from +x seen from +z).
Ring circleXY(int n, double r, Bead c);
// n beads on a circle of radius r about c in the xz plane.
Ring circleXZ(int n, double r, Bead c);
// n beads on a circle of radius r about c in the yz plane.
Ring circleYZ(int n, double r, Bead c);
Ring shifted(const Ring& ring, Bead by);
// The closed ring walked by the given steps, each less their mean (so that
// the walk closes), with its centre of mass at c.
Ring closedWalk(const std::vector<Bead>& steps, Bead c);
Ring reversed(const Ring& ring);
// Component k (0 or 1), of n beads, of the torus link T(2, 2q) about c: the
// (1, q) curve on the torus of radii R (about the z axis) and r, once round
// the axis and q times round the tube, the second component half a turn
// behind the first; the two link q times.
Ring torusComponent(int n, int q, int k, double R, double r, Bead c);

// Text of one frame with the box [lo, hi] on every axis. Rings are written
// atom by atom (ids from 1, ring after ring) with the image flags that wrap
// each bead into the box.
std::string frameText(long step, double lo, double hi, const std::vector<Ring>& rings);
// The same in the box [lo[a], hi[a]] along each axis a.
std::string frameTextInBox(long step, const double* lo, const double* hi, const std::vector<Ring>& rings);

// Records of two linked 4-bead squares in the box 0..13: ring 0 about
// (10, 10, 10) in the xy plane, ring 1 through its centre in the xz plane,
// stored two box lengths along x and wrapped (image flags 2 and 1), so that
// it must be unwrapped and moved back by one box length to be found linked.
// (A function, so that other files may build their constants from it.)
const std::vector<std::string>& linkedSquares();

// Text of one frame from ready-made record lines.
std::string frameFromRecords(long step, long count, double lo, double hi,
                             const std::vector<std::string>& records);

// A long run to be stopped part-way: frames dir/d0, dir/d100, ... up to
// frames of them, links to one frame of rings unlinked 10-bead circles;
// catenscan reads it as d RUN frames rings 10 0 100.
void writeLongRun(const std::string& dir, int rings, int frames);
