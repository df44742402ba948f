// The console: standard output, line by line as the run goes.
#pragma once

#include <string>

// Puts standard output behind a stream that keeps the reason of its first
// failed write, for consoleWritten; called once, before the first line.
void takeConsole();

// Writes complete lines and flushes them.
void writeConsole(const std::string& lines);

// Whether every console line so far reached standard output. A console that
// cannot take its lines (standard output on a full disk) would lose the
// transcript of a run that looks successful: when it fails, one line goes
// to standard error and the caller stops the run.
bool consoleWritten();
