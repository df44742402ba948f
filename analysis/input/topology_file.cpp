#include "topology_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <istream>

#include "input_file.h"
#include "named_columns.h"
#include "number_tokens.h"

namespace {

struct Atom {
    int64_t id, mol;
    int64_t neighbour[2] = {-1, -1};  // indices into the sorted atoms
    int degree = 0;
};

struct Parse {
    const std::string& path;
    int64_t line;
    std::string& reason;

    bool fail(const std::string& what) {
        reason = path + ", line " + std::to_string(line) + ": " + what;
        return false;
    }
};

bool integerWord(const std::string& w, int64_t& value) {
    return parseIntegerToken(w.data(), w.data() + w.size(), value) == TokenStatus::ok;
}

// A line that opens a section: every section keyword starts with a
// capital letter, every data line with a number.
bool isSectionLine(const std::vector<std::string>& words) { return words[0][0] >= 'A' && words[0][0] <= 'Z'; }

std::string withoutComment(const std::string& line, std::string* comment) {
    const size_t hash = line.find('#');
    if (comment) *comment = hash == std::string::npos ? "" : line.substr(hash + 1);
    return hash == std::string::npos ? line : line.substr(0, hash);
}

// The atom styles whose Atoms lines give the molecule id second.
bool hasMoleculeColumn(const std::string& style) {
    return style.empty() || style == "angle" || style == "bond" || style == "molecular" || style == "full";
}

// Walks the molecule of the atoms [first, last) (indices into atoms, all of
// one molecule) from its lowest id; false when it is not one closed cycle.
bool walkCycle(const std::vector<Atom>& atoms, const std::vector<size_t>& members, size_t first, size_t last,
               std::vector<int64_t>& ring) {
    const size_t size = last - first;
    if (size < 3) return false;
    for (size_t i = first; i < last; ++i)
        if (atoms[members[i]].degree != 2) return false;
    const size_t start = members[first];  // the lowest id: members are sorted by id within a molecule
    const Atom& s = atoms[start];
    if (s.neighbour[0] == s.neighbour[1]) return false;
    ring.clear();
    ring.push_back(s.id);
    size_t previous = start;
    size_t current = static_cast<size_t>(std::min(s.neighbour[0], s.neighbour[1]));  // indices follow ids
    while (current != start) {
        if (ring.size() >= size) return false;
        ring.push_back(atoms[current].id);
        const Atom& a = atoms[current];
        const size_t next = static_cast<size_t>(a.neighbour[0] == static_cast<int64_t>(previous) ? a.neighbour[1] : a.neighbour[0]);
        if (a.neighbour[0] == a.neighbour[1]) return false;
        previous = current;
        current = next;
    }
    return ring.size() == size;
}

}  // namespace

bool readTopologyRings(const std::string& path, int64_t wanted, int64_t largest,
                       std::vector<std::vector<int64_t>>& rings, std::string& reason) {
    rings.clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        reason = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = path + " is not a regular file";
        return false;
    }
    InputFile file;
    std::string why;
    if (!openInputFile(file, path, why)) {
        reason = "cannot read " + path + ": " + why;
        return false;
    }
    std::istream in(&file);
    Parse p{path, 0, reason};

    std::vector<Atom> atoms;
    std::vector<std::pair<int64_t, int64_t>> bonds;
    int64_t atomCount = -1, bondCount = -1;
    bool inHeader = true, sawAtoms = false, sawBonds = false;
    enum class Section { other, atoms, bonds } section = Section::other;
    static std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.fail() && !in.eof()) {
            ++p.line;
            reason = path + ", line " + std::to_string(p.line) + ": a line of more than 1 MiB";
            return false;
        }
        if (in.gcount() == 0 && in.eof()) break;
        ++p.line;
        if (!file.failure.empty()) break;  // reported below, for the whole file
        if (p.line == 1) continue;  // the title
        const std::string line(buffer.data(), std::strlen(buffer.data()));
        std::string comment;
        const std::vector<std::string> words = splitWords(withoutComment(line, &comment));
        if (words.empty()) continue;
        if (isSectionLine(words)) {
            inHeader = false;
            const std::string name = words[0] + (words.size() > 1 ? " " + words[1] : "");
            section = Section::other;
            if (words[0] == "Atoms" && words.size() == 1) {
                const std::vector<std::string> style = splitWords(comment);
                const std::string s = style.empty() ? "" : style[0];
                if (!hasMoleculeColumn(s))
                    return p.fail("the Atoms section of style " + s +
                                  " has no molecule ids (styles angle, bond, molecular and full have them)");
                if (sawAtoms) return p.fail("a second Atoms section");
                section = Section::atoms;
                sawAtoms = true;
            } else if (words[0] == "Bonds" && words.size() == 1) {
                if (sawBonds) return p.fail("a second Bonds section");
                section = Section::bonds;
                sawBonds = true;
            }
            continue;
        }
        if (inHeader) {
            int64_t value = 0;
            if (words.size() == 2 && integerWord(words[0], value)) {
                if (words[1] == "atoms") atomCount = value;
                if (words[1] == "bonds") bondCount = value;
            }
            continue;
        }
        if (section == Section::atoms) {
            Atom a{0, 0};
            if (words.size() < 2 || !integerWord(words[0], a.id) || !integerWord(words[1], a.mol))
                return p.fail("an Atoms line without an atom id and a molecule id");
            if (a.id < 1) return p.fail("atom id " + std::to_string(a.id) + " is below 1");
            atoms.push_back(a);
        } else if (section == Section::bonds) {
            int64_t id = 0, type = 0, i = 0, j = 0;
            if (words.size() < 4 || !integerWord(words[0], id) || !integerWord(words[1], type) ||
                !integerWord(words[2], i) || !integerWord(words[3], j))
                return p.fail("a Bonds line without a bond id, a type and two atom ids");
            bonds.emplace_back(i, j);
        }
    }
    p.line = 0;
    const auto whole = [&](const std::string& what) {
        reason = path + ": " + what;
        return false;
    };
    if (!file.failure.empty()) return whole(file.failure);
    if (!sawAtoms) return whole("no Atoms section");
    if (atomCount >= 0 && static_cast<int64_t>(atoms.size()) != atomCount)
        return whole("the Atoms section holds " + std::to_string(atoms.size()) + " atoms, the header " +
                     std::to_string(atomCount));
    if (bondCount >= 0 && static_cast<int64_t>(bonds.size()) != bondCount)
        return whole("the Bonds section holds " + std::to_string(bonds.size()) + " bonds, the header " +
                     std::to_string(bondCount));

    std::sort(atoms.begin(), atoms.end(), [](const Atom& a, const Atom& b) { return a.id < b.id; });
    for (size_t i = 1; i < atoms.size(); ++i)
        if (atoms[i].id == atoms[i - 1].id) return whole("atom id " + std::to_string(atoms[i].id) + " twice");
    const auto indexOf = [&](int64_t id) -> int64_t {
        const auto at = std::lower_bound(atoms.begin(), atoms.end(), id, [](const Atom& a, int64_t v) { return a.id < v; });
        return at != atoms.end() && at->id == id ? at - atoms.begin() : -1;
    };
    // Molecules spoilt for a ring: a bond to another molecule or to itself.
    std::vector<int64_t> spoilt;
    for (const auto& b : bonds) {
        const int64_t i = indexOf(b.first), j = indexOf(b.second);
        if (i < 0 || j < 0)
            return whole("a bond names atom " + std::to_string(i < 0 ? b.first : b.second) +
                         ", which is not in the Atoms section");
        Atom& a = atoms[static_cast<size_t>(i)];
        Atom& c = atoms[static_cast<size_t>(j)];
        if (i == j || a.mol != c.mol) {
            spoilt.push_back(a.mol);
            spoilt.push_back(c.mol);
            continue;
        }
        for (Atom* end : {&a, &c}) {
            if (end->degree < 2) end->neighbour[end->degree] = end == &a ? j : i;
            ++end->degree;
        }
    }
    std::sort(spoilt.begin(), spoilt.end());

    std::vector<size_t> members(atoms.size());
    for (size_t i = 0; i < members.size(); ++i) members[i] = i;
    std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return atoms[a].mol < atoms[b].mol; });
    std::vector<int64_t> ring;
    for (size_t first = 0; first < members.size();) {
        size_t last = first;
        const int64_t mol = atoms[members[first]].mol;
        while (last < members.size() && atoms[members[last]].mol == mol) ++last;
        if (mol != 0 && !std::binary_search(spoilt.begin(), spoilt.end(), mol) &&
            walkCycle(atoms, members, first, last, ring))
            rings.push_back(ring);
        first = last;
    }
    std::sort(rings.begin(), rings.end(),
              [](const std::vector<int64_t>& a, const std::vector<int64_t>& b) { return a[0] < b[0]; });
    if (static_cast<int64_t>(rings.size()) < wanted)
        return whole("holds " + std::to_string(rings.size()) + (rings.size() == 1 ? " ring" : " rings") +
                     " (molecules whose bonds form one closed cycle), fewer than N = " + std::to_string(wanted));
    rings.resize(static_cast<size_t>(wanted));
    for (size_t n = 0; n < rings.size(); ++n)
        if (static_cast<int64_t>(rings[n].size()) > largest)
            return whole("ring " + std::to_string(n) + " (atoms " + std::to_string(rings[n][0]) + " ...) has " +
                         std::to_string(rings[n].size()) + " beads, more than Nbeads = " + std::to_string(largest));
    return true;
}
