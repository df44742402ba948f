// XYZ snapshot of one linked pair, written for the first frame of a run.
#pragma once

#include <string>

// The start of every snapshot's name for the tag dataout:
// TLink/LinkedConfigs_<dataout>-k0_ (snapshots are of the first frame).
std::string snapshotPrefix(const std::string& dataout);

// Writes TLink/LinkedConfigs_<filename>-k<k>_<n>-<m>.xyz with the beads of
// first (ring n, ringSize[n] of them, element C) and of second (ring m,
// element O). The TLink directory must exist; when the file cannot be
// created nothing is written and the result is false, with the reason in
// why. A snapshot that cannot be written whole is removed, with one console
// line. Written under a temporary name and renamed into place
// (line_file.h), holding guard's lock as it goes.
struct EndingWatch;
bool writeLinkedConfig(int n, int m, const double (*first)[3], const double (*second)[3], std::string& why,
                       EndingWatch* guard);
