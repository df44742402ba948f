// Whole-program test support: run a built binary in a scratch directory and
// look at exactly what it wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct RunResult {
    int status = -1;   // exit status, or 128 + signal number
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
};

// A fresh empty directory under the system's temporary directory.
std::string makeScratchDir();

// Removes a directory tree (used by tests that clean up after themselves).
void removeTree(const std::string& dir);

// AddressSanitizer reserves terabytes of address space: under it, address
// space limits are not applied and the tests that need one skip.
#ifdef RINGTOOLS_SANITIZED
constexpr bool addressLimitsApply = false;
#else
constexpr bool addressLimitsApply = true;
#endif

// Limits and redirections of one run.
struct RunLimits {
    int timeoutSeconds = 300;   // then the program is killed (status 128 + 9)
    long addressSpace = 0;      // bytes (ulimit -v); 0: none
    long fileSize = 0;          // bytes a file may grow to (ulimit -f), SIGXFSZ ignored; 0: none
    std::string standardOutput; // a file for standard output instead of the pipe (r.out stays empty)
};

// Runs program with args (argv[1..]) with dir as working directory.
RunResult runIn(const std::string& dir, const std::string& program,
                const std::vector<std::string>& args, const RunLimits& limits = RunLimits());

// Starts args[0] with args in dir, its standard output and error thrown
// away, and returns at once: the process id, for a test that stops it.
pid_t startQuietly(const std::string& dir, std::vector<std::string> args);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// The text of a file under tests/fixtures.
std::string fixture(const std::string& name);
std::string fixturePath(const std::string& name);
