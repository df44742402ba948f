#include "bench_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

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
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
