// Rings from the bonds of a LAMMPS data file (ringpair's files, write_data
// files): every molecule whose bonds form one closed cycle is a ring.
// Rings are numbered by their lowest atom id, and each runs from its lowest
// id towards the smaller of that atom's two bonded neighbours, so that id
// order is kept where ids run along the ring: this fixes the orientation of
// every ring, and with it the sign of linking numbers. Molecules that are
// not cycles (solvent, linear or branched chains) and atoms of molecule 0
// are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first `wanted` rings of the data file at path, each as its atom ids
// in bead order. False, with a one-line reason, for a file that cannot be
// read or parsed, fewer rings than wanted, or a ring of more than `largest`
// beads.
bool readTopologyRings(const std::string& path, int64_t wanted, int64_t largest,
                       std::vector<std::vector<int64_t>>& rings, std::string& reason);
