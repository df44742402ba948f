#include "output/matrix_file.h"

#include "output/console.h"

namespace ringtools {

namespace {

bool writeFailed(const LineFile& matrix) {
    writeConsole("cannot write " + matrix.name + ": " + matrix.error + "\n");
    return false;
}

}  // namespace

bool openMatrixFile(MatrixWriter& writer, const std::string& dataout) {
    if (writer.lines == MatrixLines::none) return true;
    const std::string name = "LinkingMatrix_" + dataout;
    if (!openLineFile(writer.file, name)) {
        writeConsole("cannot create " + name + ": " + writer.file.error + "\n");
        return false;
    }
    return true;
}

bool startMatrixFile(MatrixWriter& writer) {
    if (writer.lines == MatrixLines::none) return true;
    LineFile& matrix = writer.file;
    if (!startLineFile(matrix)) return writeFailed(matrix);
    matrix.pending = "#time n m lk\n";
    return writeLines(matrix) || writeFailed(matrix);
}

bool writeMatrixFrame(const FrameView& frame, const FrameStamp& stamp, const FrameResult& result,
                      MatrixWriter& writer) {
    if (writer.lines == MatrixLines::none) return true;
    LineFile& matrix = writer.file;
    std::string& out = matrix.pending;
    size_t next = 0;  // the linked pairs come in the order of the lines
    std::string prefix;
    appendInteger(prefix, stamp.frame);
    prefix += ' ';
    if (writer.lines == MatrixLines::linked) {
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
    const int rings = frame.ringCount;
    for (int n = 0; n < rings; ++n) {
        for (int m = 0; m < rings; ++m) {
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

}  // namespace ringtools
