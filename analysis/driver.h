// The catenscan command line: the seven arguments, the options after them,
// the start-up lines; then the frame loop (frame_loop.h).
#pragma once

#include <cstdint>
#include <string>

// Decimal conversion of a command-line number: leading white space, an
// optional sign, then digits up to the first non-digit; no digits give 0.
// False when the value does not fit a signed 32-bit integer.
bool convertArgument(const char* text, int32_t& value);

// The whole program; returns the exit status.
int runAnalysis(int argc, char** argv);
