#include "matrix_file.h"

#include "console.h"
#include "run_state.h"

MatrixLines matrixLines = MatrixLines::full;

namespace {

bool writeFailed(const LineFile& matrix) {
    writeConsole("cannot write " + matrix.name + ": " + matrix.error + "\n");
    return false;
}

}  // namespace

bool openMatrixFile(LineFile& matrix, const std::string& dataout) {
    if (matrixLines == MatrixLines::none) return true;
    const std::string name = "LinkingMatrix_" + dataout;
    if (!openLineFile(matrix, name)) {
        writeConsole("cannot create " + name + ": " + matrix.error + "\n");
        return false;
    }
    return true;
}

bool startMatrixFile(LineFile& matrix) {
    if (matrixLines == MatrixLines::none) return true;
    if (!startLineFile(matrix)) return writeFailed(matrix);
    matrix.pending = "#time n m lk\n";
    return writeLines(matrix) || writeFailed(matrix);
}

bool writeMatrixFrame(LineFile& matrix, int64_t frameNumber, const FrameResult& result) {
    if (matrixLines == MatrixLines::none) return true;
    std::string& out = matrix.pending;
    size_t next = 0;  // the linked pairs come in the order of the lines
    std::string prefix;
    appendInteger(prefix, frameNumber);
    prefix += ' ';
    if (matrixLines == MatrixLines::linked) {
        for (const LinkedPair& p : result.linked) {
            if (!p.counted) continue;  // a further translate, or a ring with itself
            out += prefix;
            appendInteger(out, p.n);
            out += ' ';
            appendInteger(out, p.m);
            out += " 1\n";
            if (!writeLinesIfFull(matrix)) return writeFailed(matrix);
        }
        return writeLines(matrix) || writeFailed(matrix);
    }
    for (int n = 0; n < N; ++n) {
        for (int m = 0; m < N; ++m) {
            out += prefix;
            appendInteger(out, n);
            out += ' ';
            appendInteger(out, m);
            out += ' ';
            while (next < result.linked.size() && !result.linked[next].counted) ++next;
            const bool linked = next < result.linked.size() && result.linked[next].n == n && result.linked[next].m == m;
            if (linked) ++next;
            out += linked ? '1' : '0';
            out += '\n';
        }
        if (!writeLinesIfFull(matrix)) return writeFailed(matrix);
    }
    return writeLines(matrix) || writeFailed(matrix);
}
