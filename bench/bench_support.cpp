#include "bench_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "run_program.h"

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best(int runs, const std::function<void()>& f) {
    double t = 1e300;
    for (int r = 0; r < runs; ++r) t = std::min(t, seconds(f));
    return t;
}

bool wanted(const std::vector<std::string>& named, const char* name) {
    return named.empty() || std::find(named.begin(), named.end(), name) != named.end();
}

bool runQuietly(const std::string& dir, std::vector<std::string> args, struct rusage& usage) {
    const pid_t pid = startQuietly(dir, std::move(args));
    int status = 0;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
