// Reads one frame of a LAMMPS text dump (columns id type x y z ix iy iz,
// unscaled coordinates) into the run state: box lengths, unwrapped bead
// coordinates and ring centres of mass.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Reads the frame from in. Returns false, with reason naming the header line
// or record where reading stopped, when the frame cannot be read completely;
// the run state is then left as the last frame read in full left it.
bool readFrame(std::istream& in, std::string& reason);

// The same frame read through a large buffer that is filled from in in big
// chunks (and reused from frame to frame): the same values, the same records
// stored and the same failure reasons as readFrame. Used by the driver;
// readFrame, reading token by token with formatted extraction, is the
// reference it is tested against.
// chunkBytes is the size of each read (small values exercise the refills in
// tests).
bool readFrameBuffered(std::istream& in, std::string& reason, size_t chunkBytes = size_t(1) << 20);
