// The LAMMPS data file of a ringnet system, in the layout of ringpair's:
// title, counts, four atom types, one bond and one angle type, box, Masses,
// Atoms (atom_style angle: id, molecule, type, x, y, z, image flags), then
// one bond and one angle per bead. Ring i is molecule i + 1; bead j of ring
// i is atom i x beads + j + 1, bonded to the next bead of its ring (the last
// to the first), with the angle of beads j, j + 1, j + 2 (modulo the ring).
#pragma once

#include <cstdio>

#include "network_system.h"

// Writes the whole file to out; false as soon as a write fails (errno then
// says why).
bool writeNetworkFile(std::FILE* out, const Network& net);
