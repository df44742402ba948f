// Tests every pair of rings of the current frame for linking.
#pragma once

// Whole box periods by which ring m must move to sit next to ring n along
// one axis: the centre difference over the box length, rounded half away
// from zero. No shift when the box length is zero.
double imageCount(double centreDifference, double boxLength);

// The whole box periods (times the box lengths) by which ring m moves to
// sit next to ring n, and ring m so moved.
void imageShift(int n, int m, double* shift);
void fillImage(int m, const double* shift, double (*image)[3]);

// Sizes the buffers of the scan on `threads` threads for the run's N and
// Nbeads, once; throws std::bad_alloc when they cannot be had.
void prepareScan(int threads);

// Fills TotalLinking and LinkingMap for the current frame, prints one
// "Ring " line per ring and, in the first frame, writes linked-pair snapshots.
// With ScanThreads above 1 the pairs are decided on that many threads and
// reported afterwards, in the same order and with the same results.
void catenscan();
