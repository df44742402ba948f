// The extent (centre, radius, moments) of every ring of the frame under
// scan, shared by the cell grid and the pair candidates.
#pragma once

#include <vector>

#include "ring_extent.h"

extern std::vector<RingExtent> ringExtents;
// Their slabs, measured with the extents when the exact linking numbers
// are asked for (sized for N then, empty otherwise).
extern std::vector<RingSlabs> ringSlabs;
