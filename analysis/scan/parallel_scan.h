// The decisions of a frame's pairs spread over several threads.
#pragma once

#include <cstdint>
#include <vector>

// Decides every candidate of the current frame (candidates.h) on `threads`
// threads, this one included: linking[p] is the linking number of candidate
// p. The
// ring extents are measured here too (unless literal). A pair's decision
// does not depend on which thread ran which of its tiles, so the results
// are those of one thread.
void decideOnThreads(int threads, bool literal, std::vector<double>& linking);

// Sizes every buffer of the threaded decisions for `threads` threads and the
// run's N and Nbeads, once, before the first frame; throws std::bad_alloc
// when they cannot be had.
void prepareThreadedDecisions(int threads);
