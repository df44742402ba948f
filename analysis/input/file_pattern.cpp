#include "input/file_pattern.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct Match {
    std::string name;
    std::string number;  // digits without leading zeros; "" for 0; absent: none
    bool hasNumber;
};

// Orders numbers of any length written without leading zeros.
bool numberLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

Match matchOf(const std::string& name, const std::string& middle) {
    Match m{name, "", false};
    const size_t first = middle.find_first_of("0123456789");
    if (first == std::string::npos) return m;
    size_t last = first;
    while (last < middle.size() && middle[last] >= '0' && middle[last] <= '9') ++last;
    size_t from = first;
    while (from < last && middle[from] == '0') ++from;
    m.number = middle.substr(from, last - from);
    m.hasNumber = true;
    return m;
}

}  // namespace

bool expandPattern(const std::string& pattern, std::vector<std::string>& files, std::string& reason) {
    files.clear();
    const size_t star = pattern.find('*');
    if (pattern.find('*', star + 1) != std::string::npos) {
        reason = "the file pattern " + pattern + " holds more than one *";
        return false;
    }
    const size_t slash = pattern.rfind('/');
    if (slash != std::string::npos && slash > star) {
        reason = "the * of the file pattern " + pattern + " stands in a directory name; only a file name may hold it";
        return false;
    }
    const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    const std::string name = pattern.substr(dir.size());
    const std::string prefix = name.substr(0, name.find('*'));
    const std::string suffix = name.substr(name.find('*') + 1);

    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        reason = "no file matches " + pattern + " (cannot read the directory " + (dir.empty() ? "." : dir) + ": " +
                 std::strerror(errno) + ")";
        return false;
    }
    std::vector<Match> matches;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == ".." || entry.size() < prefix.size() + suffix.size()) continue;
        if (entry.compare(0, prefix.size(), prefix) != 0 ||
            entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat st;
        if (::stat((dir + entry).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        matches.push_back(matchOf(entry, entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size())));
    }
    ::closedir(d);
    if (matches.empty()) {
        reason = "no file matches " + pattern;
        return false;
    }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.hasNumber != b.hasNumber) return !a.hasNumber;
        if (a.number != b.number) return numberLess(a.number, b.number);
        return a.name < b.name;
    });
    for (const Match& m : matches) files.push_back(dir + m.name);
    return true;
}
