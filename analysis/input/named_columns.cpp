#include "input/named_columns.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "input/number_tokens.h"

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlankChar(text[i])) ++i;
        const size_t from = i;
        while (i < text.size() && !isBlankChar(text[i])) ++i;
        if (i > from) words.push_back(text.substr(from, i - from));
    }
    return words;
}

namespace {

const char* const attributes[] = {
    "id", "mol", "proc", "procp1", "type", "element", "mass", "x", "y", "z", "xs", "ys", "zs", "xu", "yu", "zu",
    "xsu", "ysu", "zsu", "ix", "iy", "iz", "vx", "vy", "vz", "fx", "fy", "fz", "q", "mux", "muy", "muz", "mu",
    "radius", "diameter", "omegax", "omegay", "omegaz", "angmomx", "angmomy", "angmomz", "tqx", "tqy", "tqz",
    "heatflow", "temperature"};

// A compute, fix, variable or custom property: prefix, a name, and an
// optional [column].
bool isDerivedName(const std::string& w) {
    for (const char* prefix : {"c_", "f_", "v_", "d_", "i_", "d2_", "i2_"}) {
        const size_t p = std::strlen(prefix);
        if (w.compare(0, p, prefix) != 0 || w.size() == p) continue;
        const size_t bracket = w.find('[', p);
        if (bracket == std::string::npos) return w.find(']') == std::string::npos;
        if (bracket == p || w.back() != ']' || bracket + 2 >= w.size()) return false;
        for (size_t i = bracket + 1; i + 1 < w.size(); ++i)
            if (w[i] < '0' || w[i] > '9') return false;
        return true;
    }
    return false;
}

// The four ways of naming positions, and whether each takes image flags.
struct PositionSet {
    const char* names[3];
    Coordinates withImages, without;
};
const PositionSet positionSets[4] = {
    {{"xu", "yu", "zu"}, Coordinates::unwrapped, Coordinates::unwrapped},
    {{"x", "y", "z"}, Coordinates::imaged, Coordinates::wrapped},
    {{"xs", "ys", "zs"}, Coordinates::scaledImaged, Coordinates::scaledWrapped},
    {{"xsu", "ysu", "zsu"}, Coordinates::scaledUnwrapped, Coordinates::scaledUnwrapped},
};
const char* const imageNames[3] = {"ix", "iy", "iz"};
// The columns of the positional read, as a dump names them.
const char* const positionalNames[8] = {"id", "type", "x", "y", "z", "ix", "iy", "iz"};

std::string joined(const char* const* names) {
    return std::string(names[0]) + " " + names[1] + " " + names[2];
}

int columnOf(const std::vector<std::string>& names, const char* name, int& times) {
    int at = -1;
    times = 0;
    for (size_t c = 0; c < names.size(); ++c)
        if (names[c] == name) {
            if (at < 0) at = static_cast<int>(c);
            ++times;
        }
    return at;
}

}  // namespace

bool isAttributeName(const std::string& word) {
    for (const char* a : attributes)
        if (word == a) return true;
    return isDerivedName(word);
}

bool parseAtomsLine(const std::string& line, ColumnLayout& layout, std::string& reason) {
    layout = ColumnLayout();
    const std::vector<std::string> words = splitWords(line);
    if (words.size() < 3 || words[0] != "ITEM:" || words[1] != "ATOMS") return true;
    const std::vector<std::string> names(words.begin() + 2, words.end());
    if (std::equal(names.begin(), names.end(), std::begin(positionalNames), std::end(positionalNames))) return true;
    for (const std::string& n : names)
        if (!isAttributeName(n)) return true;

    layout.byName = true;
    layout.names = names;
    layout.role.assign(names.size(), ColumnRole::ignored);
    layout.axis.assign(names.size(), 0);
    const std::string where = "atoms header: ";
    int times = 0;
    const int id = columnOf(names, "id", times);
    if (id < 0) { reason = where + "no column id"; return false; }
    if (times > 1) { reason = where + "the column id twice"; return false; }
    layout.role[static_cast<size_t>(id)] = ColumnRole::id;
    const int mol = columnOf(names, "mol", times);
    if (times > 1) { reason = where + "the column mol twice"; return false; }
    if (mol >= 0) {
        layout.role[static_cast<size_t>(mol)] = ColumnRole::mol;
        layout.hasMol = true;
    }

    // Positions: exactly one of the four sets, complete. Sets named
    // together are told in the order of their first columns.
    int chosen = -1, first[4], found[4];
    for (int s = 0; s < 4; ++s) {
        first[s] = -1;
        found[s] = 0;
        for (int a = 0; a < 3; ++a) {
            const int c = columnOf(names, positionSets[s].names[a], times);
            if (times > 1) {
                reason = where + "the column " + positionSets[s].names[a] + " twice";
                return false;
            }
            found[s] += times;
            if (c >= 0 && (first[s] < 0 || c < first[s])) first[s] = c;
        }
    }
    int named[2] = {-1, -1};
    for (int s = 0; s < 4; ++s) {
        if (found[s] == 0) continue;
        if (chosen < 0) {
            chosen = s;
            continue;
        }
        named[0] = first[chosen] < first[s] ? chosen : s;
        named[1] = named[0] == s ? chosen : s;
        reason = where + "positions named twice (" + joined(positionSets[named[0]].names) + " and " +
                 joined(positionSets[named[1]].names) + ")";
        return false;
    }
    if (chosen < 0) {
        reason = where + "no positions (xu yu zu, x y z, xs ys zs or xsu ysu zsu)";
        return false;
    }
    if (found[chosen] < 3) {
        reason = where + "incomplete positions (" + joined(positionSets[chosen].names) + " needs all three)";
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        const int c = columnOf(names, positionSets[chosen].names[a], times);
        layout.role[static_cast<size_t>(c)] = ColumnRole::position;
        layout.axis[static_cast<size_t>(c)] = static_cast<uint8_t>(a);
    }

    int images = 0;
    for (int a = 0; a < 3; ++a) {
        columnOf(names, imageNames[a], times);
        if (times > 1) {
            reason = where + "the column " + imageNames[a] + " twice";
            return false;
        }
        images += times;
    }
    const bool unwrapped = chosen == 0 || chosen == 3;
    // Unwrapped positions carry their images already: flags beside them are
    // ignored, never applied a second time.
    if (!unwrapped && images > 0 && images < 3) {
        reason = where + "incomplete image flags (ix iy iz needs all three)";
        return false;
    }
    const bool useImages = !unwrapped && images == 3;
    if (useImages) {
        for (int a = 0; a < 3; ++a) {
            const int c = columnOf(names, imageNames[a], times);
            layout.role[static_cast<size_t>(c)] = ColumnRole::image;
            layout.axis[static_cast<size_t>(c)] = static_cast<uint8_t>(a);
        }
    }
    // Any other column named twice (type type): the header is not one a
    // dump writes.
    std::unordered_set<std::string> seen;
    for (const std::string& name : names)
        if (!seen.insert(name).second) {
            reason = where + "the column " + name + " twice";
            return false;
        }
    layout.coordinates = useImages ? positionSets[chosen].withImages : positionSets[chosen].without;
    return true;
}

bool parseBoxLine(const std::string& line, BoxShape& shape, std::string& reason) {
    shape = BoxShape();
    const std::vector<std::string> words = splitWords(line);
    if (words.size() < 3 || words[0] != "ITEM:" || words[1] != "BOX" || words[2] != "BOUNDS") {
        reason = "box header: the line is not ITEM: BOX BOUNDS";
        return false;
    }
    size_t w = 3;
    if (words.size() >= 6 && words[3] == "xy" && words[4] == "xz" && words[5] == "yz") {
        shape.triclinic = true;
        w = 6;
    }
    if (w == words.size()) return true;  // no flags: periodic, as older LAMMPS writes it
    if (words.size() != w + 3) {
        reason = "box header: \"" + line.substr(0, 80) + "\" does not give three boundary flags";
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        const std::string& f = words[w + static_cast<size_t>(a)];
        const bool valid = f.size() == 2 && std::strchr("pfsm", f[0]) && std::strchr("pfsm", f[1]);
        if (!valid) {
            reason = "box header: " + quoteToken(f.data(), f.data() + f.size()) +
                     " is not a boundary flag (p, f, s or m for each side)";
            return false;
        }
        shape.periodic[a] = f == "pp";
    }
    return true;
}
