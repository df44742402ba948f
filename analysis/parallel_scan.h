// The pair scan spread over several threads.
#pragma once

// Decides every pair of the current frame on `threads` threads (this one
// included), then reports them in the order of the single-threaded scan:
// the same "Ring " lines, LinkingMap entries, TotalLinking and snapshots.
void parallelScan(int threads);

// Sizes every buffer of the threaded scan for `threads` threads and the run's
// N and Nbeads, once, before the first frame; throws std::bad_alloc when
// they cannot be had.
void prepareParallelScan(int threads);

// Processors this process may run on (at least 1).
int availableProcessors();
