// Which atom is which bead of which ring. By default bead j of ring i is
// atom i x Nbeads + j + 1. With --rings mol, ring i is molecule i + 1 of the
// frames' mol column, its beads in the order of their atom ids, as the first
// frame read in full has them; with --topology, the rings come from the
// bonds of a data file (topology_file.h). Then rings may differ in size
// (ringSize in the run state, at most Nbeads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RingRule { byId, byMolecule, byTopology };

// The rule of the run (set by the driver before the first frame).
extern RingRule ringRule;

// Slot of an atom in the bead tables: ring n, bead j is n * Nbeads + j.
constexpr int64_t noSlot = -1;

// Sets the rings from lists of atom ids, ring by ring in bead order (each
// at most Nbeads, at most N rings), and their sizes in ringSize; the tables
// of the run state must be allocated. Returns an id that stands in two
// places (the rings are then not set), else 0.
int64_t setRings(const std::vector<std::vector<int64_t>>& rings);

// Whether the rings are set (always, except with --rings mol before the
// first frame read in full).
bool ringsKnown();

// The slot of atom id, or noSlot for an atom of no ring.
int64_t slotOfAtom(int64_t id);

// With --rings mol: the rings of a frame's atoms (molecule 1 to N, id), in
// place of the earlier ones until forgetRings; false, with the reason, for a
// molecule without atoms or with more than Nbeads of them.
struct MoleculeAtom {
    int64_t mol, id;
};
bool ringsFromMolecules(std::vector<MoleculeAtom>& atoms, std::string& reason);

// Forgets the rings set (before a frame that sets them is taken over).
void forgetRings();

// The atom id of a slot's bead, as the frames number it (slot + 1 by
// default), so that files written per bead match the trajectory's atoms.
int64_t atomOfSlot(int64_t slot);

// The ring of a slot.
inline int64_t ringOfSlot(int64_t slot, int32_t beads) { return slot < 0 ? -1 : slot / beads; }
