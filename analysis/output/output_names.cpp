#include "output/output_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "output/name_form.h"
#include "input/number_tokens.h"

std::string partialName(const std::string& name) { return name + ".part"; }

namespace {

std::string quoted(const std::string& s) { return quoteToken(s.data(), s.data() + s.size()); }

// A directory, by device and inode, and a last name component in it.
struct Place {
    bool known = false;  // false: the directory does not exist
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
};

// The directory part of a path ("." when it has none) and its last
// component.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Place placeOf(const std::string& path) {
    Place p;
    const auto [dir, name] = splitPath(path);
    struct stat s;
    if (::stat(dir.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return p;
    p.known = true;
    p.dev = s.st_dev;
    p.ino = s.st_ino;
    p.name = name;
    return p;
}

// The place a write to path lands in: symbolic links followed, a dangling
// one too (writing through it creates its target).
Place landingOf(const std::string& path) {
    std::string p = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat s;
        if (::lstat(p.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) break;
        std::string target(static_cast<size_t>(s.st_size > 0 ? s.st_size : 4096) + 1, '\0');
        const ssize_t got = ::readlink(p.c_str(), &target[0], target.size());
        if (got <= 0) break;
        target.resize(static_cast<size_t>(got));
        p = target[0] == '/' ? target : splitPath(p).first + "/" + target;
    }
    return placeOf(p);
}

bool samePlace(const Place& a, const Place& b) {
    return a.known && b.known && a.dev == b.dev && a.ino == b.ino && a.name == b.name;
}

struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

Identity identityOf(const std::string& path) {
    Identity id;
    struct stat s;
    if (::stat(path.c_str(), &s) != 0) return id;
    id.exists = true;
    id.dev = s.st_dev;
    id.ino = s.st_ino;
    return id;
}

bool sameFile(const Identity& a, const Identity& b) {
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

// One file the run writes or reads, by name.
struct Named {
    std::string label;  // how a message names it
    std::string name;
    Place given, landing;
    Identity id;
};

Named named(const std::string& label, const std::string& name) {
    return Named{label, name, placeOf(name), landingOf(name), identityOf(name)};
}

// A family of names in one directory.
struct Family {
    std::string label;
    Place dir;  // name unused
    NameForm form;
};

bool inFamily(const Place& p, const Family& f) {
    return p.known && f.dir.known && p.dev == f.dir.dev && p.ino == f.dir.ino && formsMeet(nameForm(p.name), f.form);
}

bool sameDirectory(const Family& a, const Family& b) {
    return a.dir.known && b.dir.known && a.dir.dev == b.dir.dev && a.dir.ino == b.dir.ino;
}

bool familiesMeet(const Family& a, const Family& b) { return sameDirectory(a, b) && formsMeet(a.form, b.form); }

// The parts of the families' forms.
void dumpFrameSuffix(NameForm& f) {
    addLiteral(f, "-frame");
    addInteger(f, true);
}
void partialSuffix(NameForm& f) { addLiteral(f, ".part"); }

// The dumps of --clusters: the stem with its first `*` replaced by the
// step (or the stem and the step), "-frame" and the frame number after a
// step seen before, and the temporary name of each.
Family dumpFamily(const std::string& stem) {
    const size_t star = stem.find('*');
    const std::string before = star == std::string::npos ? stem : stem.substr(0, star);
    const std::string after = star == std::string::npos ? "" : stem.substr(star + 1);
    const auto [dir, prefix] = splitPath(before + "x");
    Family f{"option --clusters", placeOf(dir + "/x"), startForm()};
    addLiteral(f.form, prefix.substr(0, prefix.size() - 1));
    addInteger(f.form, true);
    addLiteral(f.form, after);
    addOptionalPart(f.form, dumpFrameSuffix);
    addOptionalPart(f.form, partialSuffix);
    finishForm(f.form);
    return f;
}

// The snapshots: prefix, ring n, "-", ring m, ".xyz", and their temporary
// names.
Family snapshotFamily(const std::string& prefix) {
    const auto [dir, head] = splitPath(prefix + "x");
    Family f{"the snapshots", placeOf(dir + "/x"), startForm()};
    addLiteral(f.form, head.substr(0, head.size() - 1));
    addInteger(f.form, false);
    addLiteral(f.form, "-");
    addInteger(f.form, false);
    addLiteral(f.form, ".xyz");
    addOptionalPart(f.form, partialSuffix);
    finishForm(f.form);
    return f;
}

// The frame files of a stem: the stem and "0", or the stem and the digits
// of f x DeltaT for the steps it takes (100, 1000, 10000), whatever Tmax
// and Kstart are.
Family stemFamily(const std::string& stem, int32_t deltaT) {
    const auto [dir, prefix] = splitPath(stem + "x");
    Family f{"frame files of the stem " + quoted(stem), placeOf(dir + "/x"), startForm()};
    addLiteral(f.form, prefix.substr(0, prefix.size() - 1));
    const int zeros = deltaT == 100 ? 2 : deltaT == 1000 ? 3 : deltaT == 10000 ? 4 : 0;
    if (zeros == 0) {
        addLiteral(f.form, "0");
    } else {
        const int from = f.form.end;
        addInteger(f.form, false);
        addLiteral(f.form, std::string(static_cast<size_t>(zeros), '0'));
        const int many = f.form.end;
        f.form.end = from;
        addLiteral(f.form, "0");
        f.form.edges[static_cast<size_t>(f.form.end)].push_back(NameForm::Edge{many, true, {}});
        f.form.end = many;
    }
    finishForm(f.form);
    return f;
}

}  // namespace

namespace {

// The frame files of the stem there are now, for a comparison by inode.
std::vector<Named> stemFiles(const std::string& stem) {
    std::vector<Named> found;
    const auto [dir, prefix] = splitPath(stem + "x");
    const std::string head = prefix.substr(0, prefix.size() - 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry.size() <= head.size() || entry.compare(0, head.size(), head) != 0) continue;
        if (entry.find_first_not_of("0123456789", head.size()) != std::string::npos) continue;
        const std::string path = (dir == "." && stem.find('/') == std::string::npos) ? entry : dir + "/" + entry;
        found.push_back(named(quoted(path) + ", a frame file of the stem " + quoted(stem), path));
    }
    ::closedir(d);
    return found;
}

// Whether an output written by name is one of the outputs or inputs
// already named.
bool sameNamed(const Named& a, const Named& b) {
    return sameFile(a.id, b.id) || samePlace(a.given, b.given) || samePlace(a.landing, b.landing) ||
           samePlace(a.given, b.landing) || samePlace(a.landing, b.given);
}

bool namedIn(const Named& n, const Family& f) { return inFamily(n.given, f) || inFamily(n.landing, f); }

}  // namespace

bool outputsApart(const RunNames& r, std::string& reason) {
    // Looking at the file system leaves errno as it was.
    const int saved = errno;
    struct Restore {
        int value;
        ~Restore() { errno = value; }
    } restore{saved};

    // Outputs of one name each.
    std::vector<Named> outputs;
    if (!r.matrix.empty()) outputs.push_back(named("the matrix file " + quoted(r.matrix), r.matrix));
    for (const auto& [option, name] : r.files) outputs.push_back(named("option " + option, name));
    std::vector<Family> families;
    if (!r.clusters.empty()) families.push_back(dumpFamily(r.clusters));
    const Family snapshots = snapshotFamily(r.snapshots);
    if (!r.snapshots.empty() && snapshots.dir.known) families.push_back(snapshots);

    for (size_t a = 0; a < outputs.size(); ++a) {
        for (size_t b = a + 1; b < outputs.size(); ++b) {
            if (!sameNamed(outputs[a], outputs[b])) continue;
            if (a == 0 && !r.matrix.empty())
                reason = outputs[b].label + " names the matrix file " + quoted(r.matrix);
            else
                reason = "options " + outputs[a].label.substr(7) + " and " + outputs[b].label.substr(7) +
                         " name the same file " + quoted(outputs[b].name);
            return false;
        }
        for (const Family& f : families) {
            if (!namedIn(outputs[a], f)) continue;
            const bool matrix = a == 0 && !r.matrix.empty();
            if (&f == &families[0] && !r.clusters.empty())
                reason = matrix ? "option --clusters can name the matrix file " + quoted(r.matrix)
                                : "options " + outputs[a].label.substr(7) + " and --clusters can name the same file " +
                                      quoted(outputs[a].name);
            else
                reason = matrix ? "the matrix file " + quoted(r.matrix) + " is a snapshot file"
                                : outputs[a].label + " names a snapshot file " + quoted(outputs[a].name);
            return false;
        }
    }
    if (families.size() == 2 && familiesMeet(families[0], families[1])) {
        reason = "option --clusters can name the snapshot files " + quoted(r.snapshots + "N-M.xyz");
        return false;
    }

    // Inputs.
    std::vector<Named> inputs;
    for (const std::string& file : r.frameFiles)
        inputs.push_back(named(r.datain.find('*') != std::string::npos
                                   ? quoted(file) + ", a file of the pattern " + quoted(r.datain)
                                   : "the trajectory file " + quoted(file),
                               file));
    if (!r.topology.empty()) inputs.push_back(named("the --topology file " + quoted(r.topology), r.topology));
    Family stem;
    if (r.stem) {
        stem = stemFamily(r.datain, r.deltaT);
        const bool anyExists = std::any_of(outputs.begin(), outputs.end(), [](const Named& o) { return o.id.exists; });
        if (anyExists)
            for (Named& n : stemFiles(r.datain)) inputs.push_back(std::move(n));
    }
    for (const Named& o : outputs) {
        for (const Named& in : inputs) {
            if (!sameFile(o.id, in.id) && !samePlace(o.landing, in.given) && !samePlace(o.landing, in.landing))
                continue;
            reason = o.label + " would overwrite " + in.label;
            return false;
        }
        if (r.stem && namedIn(o, stem)) {
            reason = o.label + " would overwrite " + quoted(o.name) + ", a frame file of the stem " + quoted(r.datain);
            return false;
        }
    }
    for (const Family& f : families) {
        for (const Named& in : inputs) {
            if (!namedIn(in, f)) continue;
            reason = f.label + " can overwrite " + in.label;
            return false;
        }
        if (r.stem && familiesMeet(f, stem)) {
            reason = f.label + " can overwrite " + stem.label;
            return false;
        }
    }
    return true;
}
