// A multi-frame trajectory with the faults a run must get through, for the
// tests that compare ways of running the same analysis byte for byte.
#pragma once

#include <string>
#include <vector>

enum class TrajectoryForm {
    stem,        // one frame per file: d0, d1000, ...
    trajectory,  // every frame in one file, traj.lammpstrj
    pattern      // three frames per file: part.0.dump, part.1.dump, ...
};

// Writes into dir ten frames (steps 0 to 9000, every 1000) of 16 rings of 32
// beads in the box -20 to 20: Hopf pairs that drift apart, one across the
// boundary, and random walks. Frame 3 is malformed (cut off half-way in a
// file of its own, a field that is no number in a file of several frames),
// frame 5 lacks every bead of ring 1 and three of ring 6 (they keep the
// coordinates of frame 4), and frame 10, which the arguments ask for, is not
// there. With molecules, the second column is the mol column and ring 7 has
// 27 beads (for --rings mol). Returns the seven arguments of catenscan for it
// (dataout "fault").
std::vector<std::string> writeFaultyTrajectory(const std::string& dir, TrajectoryForm form, bool molecules = false);

// The physics outputs of a run, every one of them, as options.
std::vector<std::string> everyPhysicsOutput();
