// Dump file series named with a `*`, as LAMMPS writes them (the timestep in
// place of the `*`, zero-padded with dump_modify pad) and as users gather
// restarts with a glob (traj*.lammpstrj: traj.lammpstrj, traj-1.lammpstrj,
// traj-2.lammpstrj, ...).
#pragma once

#include <string>
#include <vector>

// The regular files whose names match pattern (one `*`, in the file name,
// standing for any text), ordered by the number that the `*` stands for:
// its first run of digits, zero padding allowed, at any length; names
// without digits there come first, ties in name order. Paths keep the
// pattern's directory part as written. False, with a one-line reason, for a
// pattern with more than one `*`, a `*` in a directory name, or no match.
bool expandPattern(const std::string& pattern, std::vector<std::string>& files, std::string& reason);
