// A line on standard error that says how far a run has come, when standard
// error is a terminal (someone watching): frames done, of Tmax when that
// is the number to do, frames per second and the time left. Redrawn in
// place; nothing at all when standard error is a file or a pipe, so logs
// stay as they are.
#pragma once

#include <chrono>
#include <cstdint>

struct ProgressLine {
    bool on = false;              // standard error is a terminal
    bool sharesTerminal = false;  // and standard output too: the line gives way to the console's lines
    int64_t total = 0;            // frames to do; 0 when Tmax only bounds the run
    std::chrono::steady_clock::time_point start, drawn;
    bool shown = false;           // the line is on the terminal now
};

// From the run's Tmax, at the start of the frame loop; off when quiet.
ProgressLine startProgress(int64_t frames, bool quiet);

// Before console lines: the line is taken away when it shares the terminal.
void clearProgress(ProgressLine& line);

// After frame done (1, 2, ...): the line redrawn, at most a few times a
// second unless it gave way to console lines.
void showProgress(ProgressLine& line, int64_t done);

// At the end of the run: the line taken away.
void endProgress(ProgressLine& line);
