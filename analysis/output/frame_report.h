// The one place where a frame's pair decisions become the run's outputs:
// the pair count of the run state (TotalLinking), the console lines of the
// scan and, in the first frame, the linked-pair snapshots.
#pragma once

#include "frame_result.h"

// Sets TotalLinking from result, prints one "Ring n .. " line per ring and,
// while k is 0,
// writes the snapshot of each linked pair right after its first ring's line
// (under guard, ending_signals.h);
// then the per-frame line "time t= k -> Nlinking = count". Snapshots that
// cannot be created are one line on standard error, unless quiet.
struct EndingWatch;
void reportFrame(const FrameResult& result, bool quiet, EndingWatch* guard);
