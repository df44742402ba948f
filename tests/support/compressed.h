// Compressed copies of frame text, as LAMMPS's custom/gz and custom/zstd
// dumps (or gzip and zstd on the command line) write them.
#pragma once

#include <string>

// text as one gzip member.
std::string gzipText(const std::string& text, int level = 6);

// text as one zstd frame.
std::string zstdText(const std::string& text, int level = 3);
