// Signals that end the process by default (SIGTERM from a scheduler at its
// time limit, SIGINT from the terminal, SIGHUP, ...). A block of lines is
// written with them held, so that a run stopped by one leaves whole lines
// on disk: a block write can be cut part-way, at a page boundary, when the
// process dies inside it. SIGKILL cannot be held; it may still cut the last
// line of a file at a multiple of 4096 bytes.
#pragma once

#include <signal.h>

// The set of signals held.
sigset_t endingSignals();

// Holds them for good in the calling thread: every thread but the one that
// writes does this first, so that such a signal is taken by the writer,
// between its writes, never while another thread runs.
void holdEndingSignals();
