// What the item lines of a dump frame say: the atom columns by name (ITEM:
// ATOMS ...) and the box's boundary flags (ITEM: BOX BOUNDS ...).
//
// The atoms line decides how the records are read. Exactly
// `id type x y z ix iy iz`, or words that are not all LAMMPS per-atom
// attribute names (or no ITEM: ATOMS line at all): the positional read, the
// columns taken as id type x y z ix iy iz whatever the line says. Any other
// list of attribute names: the columns by name, in any order, the others
// ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a record's position comes from.
enum class Coordinates {
    unwrapped,        // xu yu zu
    imaged,           // x y z with ix iy iz
    scaledImaged,     // xs ys zs with ix iy iz: lower bound + s x length, then the images
    scaledUnwrapped,  // xsu ysu zsu
    wrapped,          // x y z alone: unwrapped along the ring's bonds
    scaledWrapped,    // xs ys zs alone: the same, once scaled
};

// What a column is for.
enum class ColumnRole : uint8_t { ignored, id, mol, position, image };

struct ColumnLayout {
    bool byName = false;  // false: the positional read
    std::vector<std::string> names;
    std::vector<ColumnRole> role;  // per column
    std::vector<uint8_t> axis;     // 0, 1, 2 for positions and image flags
    Coordinates coordinates = Coordinates::imaged;
    bool hasMol = false;
};

// Whether word names a LAMMPS per-atom dump attribute (id, mol, x, vx, ...,
// c_ID, c_ID[I], f_, v_, d_, i_, d2_, i2_ names).
bool isAttributeName(const std::string& word);

// The layout of the records below the atoms line. False, with the reason,
// for a list of names that cannot be read: no id, positions named twice or
// not at all, image flags incomplete.
bool parseAtomsLine(const std::string& line, ColumnLayout& layout, std::string& reason);

struct BoxShape {
    bool periodic[3] = {true, true, true};
    bool triclinic = false;  // xy xz yz on the line, a tilt factor on each bounds line
};

// The flags of an ITEM: BOX BOUNDS line (pp, fs, ...; none: periodic).
// False, with the reason, for a line that is not one.
bool parseBoxLine(const std::string& line, BoxShape& shape, std::string& reason);

// The whitespace-separated words of text.
std::vector<std::string> splitWords(const std::string& text);
