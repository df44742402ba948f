// The linking-matrix file "LinkingMatrix_" + dataout: a header, then the
// N x N lines "frame n m flag" of every processed frame; or only the lines
// of the linked pairs; or no file at all.
#pragma once

#include <cstdint>
#include <string>

#include "frame_result.h"
#include "line_file.h"

// Which lines of a frame the file takes (--matrix): all N x N, only those
// whose flag is 1, or none, and then no file is created.
enum class MatrixLines { full, linked, none };
extern MatrixLines matrixLines;

// Opens (or creates) the file, leaving what it holds; false, with a console
// line, when it cannot be. Nothing at all for MatrixLines::none.
bool openMatrixFile(LineFile& matrix, const std::string& dataout);
// Empties it and writes its header, once every output is open; false, with
// a console line, when it cannot be written.
bool startMatrixFile(LineFile& matrix);

// Appends the frame's N x N lines, flag 1 for the linked pairs of result
// (n < m), or the lines of the linked pairs alone, in blocks of whole lines;
// false, with a console line, when the disk does not take them.
bool writeMatrixFrame(LineFile& matrix, int64_t frameNumber, const FrameResult& result);
