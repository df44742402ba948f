// What every benchmark needs: wall-clock timing, the workloads asked for on
// the command line, and runs of a program in a directory of its own.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

// Wall-clock seconds of one call of f, and the best of runs calls.
double seconds(const std::function<void()>& f);
double best(int runs, const std::function<void()>& f);

// Whether workload name is wanted: every one when none is named.
bool wanted(const std::vector<std::string>& named, const char* name);

// Runs args[0] with args in dir, its output thrown away; returns
// whether it exited with status 0, and its resource use in usage.
bool runQuietly(const std::string& dir, std::vector<std::string> args, struct rusage& usage);
