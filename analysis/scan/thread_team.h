// Helper threads shared by every threaded step of a run: started when first
// needed, kept for the rest of the process (a trajectory has many frames),
// stopped and joined at exit.
#pragma once

// Runs job on this thread (as 0) and on up to `count` helpers (as 1, 2, ...);
// returns when all of them are done. Helpers that cannot be started are
// done without; a count of 0 or less runs job here alone.
void together(void (*job)(int), int count);

// Starts helpers until `count` of them run (fewer when no more can be
// started); returns how many of the first `count` run.
int startHelpers(int count);

// Processors this process may run on (at least 1).
int availableProcessors();
