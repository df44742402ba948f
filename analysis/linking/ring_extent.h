// What the certified decision knows of a ring before any term is summed:
// its centre, radius, contour length, first moment and bounding box, and the
// proof from them alone that two rings far enough apart are not linked.
#pragma once

// Upper bounds throughout.
struct RingExtent {
    double centre[3];
    double radius;     // every bead lies within this distance of the centre
    double length;     // sum of the segment lengths
    double moment;     // sum of |segment i| |bead i - centre|
    double low[3], high[3];  // bounding box
    double magnitude;  // largest |coordinate|
    bool usable;       // all coordinates finite and of moderate size
};

// The extent of a ring of n beads.
void measureRing(const double (*ring)[3], int n, RingExtent& extent);

// The extent of the ring of n beads moved by -shift, each coordinate rounded
// as image = ring - shift rounds it, from the ring's own extent.
void shiftExtent(const RingExtent& extent, const double* shift, int n, RingExtent& moved);

// True when the extents alone prove that the rounded linking number of
// rings of nA and nB beads is 0.
bool extentsProveUnlinked(const RingExtent& a, const RingExtent& b, int nA, int nB);

// True when the extents alone prove the two closed polygons apart (ring b
// as moved by shiftExtent, its coordinates rounded or not): their boxes or
// their balls are disjoint, so a plane separates them; they do not meet and
// their linking number is 0.
bool extentsProveApart(const RingExtent& a, const RingExtent& b);

// The extent of a ring along the 13 directions of the cube's axes, face
// diagonals and body diagonals (components 0 and +-1): of every bead b,
// low[d] <= dir_d . b <= high[d] up to the rounding that slabsProveApart
// allows for. A tighter hull than the box, for the exact linking number.
constexpr int slabDirections = 13;
struct RingSlabs {
    double low[slabDirections], high[slabDirections];
    double magnitude;  // largest |coordinate|
    bool usable;       // every coordinate finite
};
void measureSlabs(const double (*ring)[3], int n, RingSlabs& slabs);

// True when the slabs prove the polygons of ring a and of ring b moved by
// -shift (its coordinates rounded as the image rounds them, or not) apart:
// along some direction the one lies wholly below the other, so a plane
// separates them (extentsProveApart's argument): linking number 0.
bool slabsProveApart(const RingSlabs& a, const RingSlabs& b, const double* shift);
