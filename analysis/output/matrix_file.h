// The linking-matrix file "LinkingMatrix_" + dataout: a header, then the
// N x N lines "frame n m flag" of every processed frame.
#pragma once

#include <cstdint>
#include <string>

#include "frame_result.h"
#include "line_file.h"

// Creates the file and writes its header; false, with a console line, when
// it cannot be created or written.
bool createMatrixFile(LineFile& matrix, const std::string& dataout);

// Appends the frame's N x N lines, flag 1 for the linked pairs of result
// (n < m), in blocks of whole lines; false, with a console line, when the
// disk does not take them.
bool writeMatrixFrame(LineFile& matrix, int64_t frameNumber, const FrameResult& result);
