// The outside programs that the round trips run: LAMMPS (lmp) and a Python
// with MDAnalysis. A test that needs one skips where it is missing, and
// fails instead when the environment variable CI is "true".
#pragma once

#include <string>

// The path of an executable named name on PATH, or "".
std::string findOnPath(const std::string& name);

// Whether CI is "true": then a missing tool fails the test.
bool inCI();

// A python3 that imports MDAnalysis (python3 on PATH, then /usr/bin/python3),
// or "".
std::string pythonWithMDAnalysis();

// The lines of a LAMMPS log that report a problem (WARNING, ERROR).
std::string problemLines(const std::string& log);
