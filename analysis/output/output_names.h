// Every file a run will write, checked before any of them is created: no
// output may be a file the run reads, or may read (a frame file of the stem
// that is not there yet), and no two outputs may be one file. Files are the
// same when they are one file on disk (device and inode: hard and symbolic
// links are caught), or, where a file does not exist yet, when their
// directories are one directory and their last name components are equal
// (`./dump.0` and `dump.0`). Families of names (the dumps STEM + step, the
// snapshots, the frame files of a stem) are compared through the names
// they can take.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RunNames {
    // What the run reads: the frames (a stem, or the files of a pattern or
    // the trajectory file) and the topology file.
    bool stem = false;
    std::string datain;               // as given
    int32_t deltaT = 0;               // of the stem's names
    std::vector<std::string> frameFiles;  // pattern matches, or the trajectory file
    std::string topology;             // "" without --topology
    // What it writes: the matrix file ("" without), the files of the
    // options (option, name), the dump stem ("" without) and the prefix of
    // the snapshot names (TLink/LinkedConfigs_tag-k0_).
    std::string matrix;
    std::vector<std::pair<std::string, std::string>> files;
    std::string clusters;
    std::string snapshots;
};

// The temporary name that a whole-file output is written under before it
// is renamed into place.
std::string partialName(const std::string& name);

// True when the outputs are apart from the inputs and from each other;
// otherwise false, with the one-line reason.
bool outputsApart(const RunNames& names, std::string& reason);
