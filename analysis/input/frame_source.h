// Where the frames of a run come from: the file of each frame number.
#pragma once

#include <cstdint>
#include <string>

// Name of the file of frame number f: the stem followed by the simulation
// step f * deltaT for the supported steps 100, 1000 and 10000, the stem and
// "0" for frame 0, and an empty name otherwise.
std::string frameFileName(const std::string& stem, int32_t f, int32_t deltaT);
