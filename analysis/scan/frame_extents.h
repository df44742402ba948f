// The extent (centre, radius, moments) of every ring of the frame under
// scan, shared by the cell grid and the pair candidates, and their slabs
// (measured with the extents when the exact linking numbers are asked for)
// are kept in the scan's workspace (workspace.h: extents, slabs).
#pragma once

#include <vector>

#include "linking/ring_extent.h"
