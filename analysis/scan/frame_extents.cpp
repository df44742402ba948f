#include "frame_extents.h"

std::vector<RingExtent> ringExtents;
std::vector<RingSlabs> ringSlabs;
