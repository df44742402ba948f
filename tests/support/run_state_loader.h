// Puts rings into the run state as the reader would leave them, for tests
// and benchmarks of the scan.
#pragma once

#include <vector>

#include "frames.h"

// Unwrapped rings (all of one size) with their centres of mass, in a cubic
// box of edge box, in tables allocated for them; k = 1, so that no snapshot
// is written.
void loadRings(const std::vector<Ring>& rings, double box);
