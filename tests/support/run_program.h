// Whole-program test support: run a built binary in a scratch directory and
// look at exactly what it wrote.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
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

// Runs program as an ordinary user: as nobody when the tests run as root
// (through setpriv).
RunResult runUnprivileged(const std::string& dir, const std::string& program, const std::vector<std::string>& args);
// Whether runUnprivileged can drop root's privileges here.
bool canDropPrivileges();
// A copy of program in dir, so that nobody can run it wherever the build
// tree lies (a home directory of mode 0700, say).
std::string copyInto(const std::string& dir, const std::string& program);

// Starts args[0] with args in dir, its standard output and error thrown
// away, and returns at once: the process id, for a test that stops it.
pid_t startQuietly(const std::string& dir, std::vector<std::string> args);

// A fresh scratch directory with an empty TLink directory in it, where
// catenscan writes the snapshots of the first frame.
std::string makeRunDir();

// Every regular file under dir (relative name -> bytes); links to
// directories are not followed.
std::map<std::string, std::string> filesUnder(const std::string& dir);

// A whole run and every file it left in its directory.
struct ProgramRun {
    RunResult run;
    std::map<std::string, std::string> files;  // relative name -> bytes
};

// Runs program with args in a fresh directory of makeRunDir (which
// `prepare`, when given, fills first), takes every file the run left there
// and removes the directory.
ProgramRun runInScratch(const std::string& program, const std::vector<std::string>& args,
                        const RunLimits& limits = RunLimits(),
                        const std::function<void(const std::string& dir)>& prepare = nullptr);

// A scratch directory for as long as the object lives (a test fixture's
// member): removed with everything in it at the end.
struct ScratchDirectory {
    std::string dir = makeScratchDir();
    ScratchDirectory() = default;
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() { removeTree(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// The first line of a text, without its line feed.
std::string firstLine(const std::string& text);
// The last line of a text, without its line feed ("" for no text).
std::string lastLine(const std::string& text);
// The text with the first occurrence of `from` (which must be there)
// replaced by `to`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to);

// A short name of a signal that stops a run (SIGTERM: "Term", SIGINT, SIGHUP,
// SIGKILL), for the names of parameterised tests.
std::string signalName(int signal);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// The text of a file under tests/fixtures.
std::string fixture(const std::string& name);
std::string fixturePath(const std::string& name);
