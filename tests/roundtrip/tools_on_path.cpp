#include "tools_on_path.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "run_program.h"

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool inCI() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::string pythonWithMDAnalysis() {
    const std::string dir = makeScratchDir();
    std::string found;
    for (const std::string& python : {findOnPath("python3"), std::string("/usr/bin/python3")}) {
        if (python.empty() || access(python.c_str(), X_OK) != 0) continue;
        RunLimits limits;
        limits.timeoutSeconds = 60;
        if (runIn(dir, python, {"-c", "import MDAnalysis"}, limits).status == 0) {
            found = python;
            break;
        }
    }
    removeTree(dir);
    return found;
}

std::string problemLines(const std::string& log) {
    std::istringstream in(log);
    std::string line, found;
    while (std::getline(in, line))
        if (line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos)
            found += line + "\n";
    return found;
}
