#include "run_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

std::string makeScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ringtools-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return buf.data();
}

void removeTree(const std::string& dir) {
    if (dir.size() < 8) return;  // never anything like / or ""
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) {}
}

static std::string drain(int fd) {
    std::string s;
    char buf[65536];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        s.append(buf, static_cast<size_t>(got));
    }
    close(fd);
    return s;
}

RunResult runIn(const std::string& dir, const std::string& program,
                const std::vector<std::string>& args, const RunLimits& limits) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argvStore;
    argvStore.push_back(program);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!limits.standardOutput.empty()) {
            const int fd = open(limits.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(125);
            dup2(fd, 1);
            close(fd);
        } else {
            dup2(outPipe[1], 1);
        }
        dup2(errPipe[1], 2);
        close(outPipe[0]); close(outPipe[1]);
        close(errPipe[0]); close(errPipe[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (limits.addressSpace > 0 && addressLimitsApply) {
            const rlimit r{static_cast<rlim_t>(limits.addressSpace), static_cast<rlim_t>(limits.addressSpace)};
            setrlimit(RLIMIT_AS, &r);
        }
        if (limits.fileSize > 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG, like a full disk
            const rlimit r{static_cast<rlim_t>(limits.fileSize), static_cast<rlim_t>(limits.fileSize)};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    // A program that hangs is killed once its time is up.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!done.wait_for(held, std::chrono::seconds(limits.timeoutSeconds), [&] { return finished; }))
            kill(pid, SIGKILL);
    });
    std::thread errReader([&] { r.err = drain(errPipe[0]); });
    r.out = drain(outPipe[0]);
    errReader.join();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    {
        std::lock_guard<std::mutex> held(lock);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.status = 128 + WTERMSIG(status);
    return r;
}

std::string makeRunDir() {
    const std::string dir = makeScratchDir();
    if (mkdir((dir + "/TLink").c_str(), 0755) != 0) throw std::runtime_error("cannot make " + dir + "/TLink");
    return dir;
}

std::map<std::string, std::string> filesUnder(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[std::filesystem::relative(e.path(), dir).string()] = readFile(e.path().string());
    return files;
}

ProgramRun runInScratch(const std::string& program, const std::vector<std::string>& args, const RunLimits& limits,
                        const std::function<void(const std::string& dir)>& prepare) {
    const std::string dir = makeRunDir();
    if (prepare) prepare(dir);
    ProgramRun o{runIn(dir, program, args, limits), filesUnder(dir)};
    removeTree(dir);
    return o;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string lastLine(const std::string& text) {
    if (text.empty()) return "";
    const size_t end = text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" to replace");
    return text.replace(at, from.size(), to);
}

std::string signalName(int signal) {
    return signal == SIGTERM ? "Term" : signal == SIGINT ? "Int" : signal == SIGHUP ? "Hup" : "Kill";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string fixturePath(const std::string& name) { return std::string(FIXTURES_DIR) + "/" + name; }

std::string fixture(const std::string& name) {
    std::string path = fixturePath(name);
    if (!fileExists(path)) throw std::runtime_error("missing fixture " + path);
    return readFile(path);
}

RunResult runUnprivileged(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
    if (geteuid() != 0) return runIn(dir, program, args);
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    all.insert(all.end(), args.begin(), args.end());
    return runIn(dir, "/usr/bin/setpriv", all);
}

bool canDropPrivileges() { return geteuid() != 0 || access("/usr/bin/setpriv", X_OK) == 0; }

std::string copyInto(const std::string& dir, const std::string& program) {
    const std::string copy = dir + "/" + program.substr(program.rfind('/') + 1);
    writeFile(copy, readFile(program));
    chmod(copy.c_str(), 0755);
    return copy;
}

pid_t startQuietly(const std::string& dir, std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}
