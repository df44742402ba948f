// XYZ snapshot of one linked pair, written for the first frame of a run.
#pragma once

#include <string>

// Writes TLink/LinkedConfigs_<filename>-k<k>_<n>-<m>.xyz with the beads of
// first (ring n, ringSize[n] of them, element C) and of second (ring m,
// element O). The TLink directory must exist; when the file cannot be
// created nothing is written and the result is false, with the reason in
// why. A snapshot that cannot be written whole is removed, with one console
// line.
bool writeLinkedConfig(int n, int m, const double (*first)[3], const double (*second)[3], std::string& why);
