#include "driver.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>

#include "frame_reader.h"
#include "line_file.h"
#include "number_tokens.h"
#include "pair_scan.h"
#include "parallel_scan.h"
#include "run_state.h"

bool convertArgument(const char* text, int32_t& value) {
    const char* p = text;
    while (isBlankChar(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t magnitude = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::string frameFileName(const std::string& stem, int32_t f, int32_t deltaT) {
    if (f == 0) return stem + "0";
    if (f < 0) return "";
    switch (deltaT) {
        case 100: return stem + std::to_string(f) + "00";
        case 1000: return stem + std::to_string(f) + "000";
        case 10000: return stem + std::to_string(f) + "0000";
        default: return "";
    }
}

static const char* const usageLine =
    "Write argv[1]: datain; argv[2] = dataout; argv[3]=Tmax; argv[4]=N; argv[5]=Nbeads; "
    "argv[6]=Kstart argv[7]=DeltaT";

static const char* const argumentName[8] = {"", "datain", "dataout", "Tmax", "N", "Nbeads", "Kstart", "DeltaT"};

// Converts argument index, echoing it under label; refuses values that do
// not fit 32 bits.
static bool takeArgument(char** argv, int index, const char* label, int32_t& value) {
    if (!convertArgument(argv[index], value)) {
        std::cout << "argument " << argumentName[index] << " \"" << argv[index]
                  << "\" does not fit a signed 32-bit integer (-2147483648 to 2147483647)" << std::endl;
        return false;
    }
    std::cout << label << value << std::endl;
    return true;
}

static bool inRange(int index, int32_t value, int32_t lo, int32_t hi) {
    if (value >= lo && value <= hi) return true;
    std::cout << "argument " << argumentName[index] << " = " << value << " is out of range: allowed " << lo
              << " to " << hi << std::endl;
    return false;
}

static const char* const optionsLine =
    "options after the seven arguments: --threads N (the pair scan on N threads, 0: every processor), "
    "--literal (every pair through the straightforward Gauss sum)";

constexpr int32_t threadLimit = 4096;

// Options after the seven positional arguments; anything else there is
// ignored. False, with a message, for a malformed option.
static bool takeOptions(int argc, char** argv) {
    ScanThreads = 1;
    LiteralScan = false;
    for (int i = 8; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--literal") {
            LiteralScan = true;
        } else if (option == "--threads") {
            const char* text = (i + 1 < argc) ? argv[i + 1] : nullptr;
            int32_t value = -1;
            bool digits = text && *text;
            for (const char* p = text; digits && *p; ++p) digits = (*p >= '0' && *p <= '9');
            if (digits && (!convertArgument(text, value) || value > threadLimit)) value = -1;
            if (!digits || value < 0) {
                std::cout << "option --threads needs a whole number of threads from 0 to " << threadLimit
                          << " (0: every processor)";
                if (text) std::cout << ", not " << quoteToken(text, text + std::strlen(text));
                std::cout << std::endl;
                return false;
            }
            ScanThreads = value == 0 ? availableProcessors() : value;
            ++i;
        }
    }
    return true;
}

// A console that cannot take its lines (standard output on a full disk)
// would lose the transcript of a run that looks successful: the run stops.
static bool consoleWritten() {
    std::cout.flush();
    if (std::cout) return true;
    const int e = errno;
    std::cerr << "catenscan: cannot write standard output: " << std::strerror(e ? e : EIO) << std::endl;
    return false;
}

static bool reportWriteFailure(const LineFile& matrix) {
    std::cout << "cannot write " << matrix.name << ": " << matrix.error << std::endl;
    return false;
}

// The frame's N x N lines, written in blocks of whole lines.
static bool writeMatrixLines(LineFile& matrix, int64_t frameNumber) {
    std::string& out = matrix.pending;
    std::string prefix;
    appendInteger(prefix, frameNumber);
    prefix += ' ';
    for (int n = 0; n < N; ++n) {
        for (int m = 0; m < N; ++m) {
            out += prefix;
            appendInteger(out, n);
            out += ' ';
            appendInteger(out, m);
            out += ' ';
            appendInteger(out, LinkingMap[n][m]);
            out += '\n';
        }
        if (!writeLinesIfFull(matrix)) return reportWriteFailure(matrix);
    }
    return writeLines(matrix) || reportWriteFailure(matrix);
}

static int runFrames(LineFile& matrix, const std::string& stem) {
    for (k = 0; k < Kmax; ++k) {
        if (!consoleWritten()) return 1;
        const int64_t frameNumber = static_cast<int64_t>(Kstart) + k;
        if (frameNumber > std::numeric_limits<int32_t>::max()) {
            std::cout << "frame number " << frameNumber << " does not fit a signed 32-bit integer: no further frames"
                      << std::endl;
            break;
        }
        const std::string name = frameFileName(stem, static_cast<int32_t>(frameNumber), DeltaT);
        std::ifstream frame(name);
        std::cout << name << std::endl;
        if (!frame) {
            std::cout << "file " << name << " is not there" << std::endl;
            break;
        }
        for (int n = 0; n < N; ++n) {
            COMRing[n][0] = COMRing[n][1] = COMRing[n][2] = 0;
            for (int m = 0; m < N; ++m) LinkingMap[n][m] = 0;
        }
        std::string reason;
        if (!readFrameBuffered(frame, reason)) {
            // Results from a frame that was not read in full would be wrong:
            // report it and go on with the next frame.
            std::cout << "file " << name << " is malformed: " << reason << std::endl;
            continue;
        }
        catenscan();
        std::cout << "time t= " << k << " -> Nlinking = " << TotalLinking << std::endl;
        if (!consoleWritten()) return 1;
        if (!writeMatrixLines(matrix, frameNumber)) return 1;
    }
    return consoleWritten() ? 0 : 1;
}

int runAnalysis(int argc, char** argv) {
    std::cout << usageLine << std::endl;
    if (argc < 8) {
        std::cout << "missing arguments:";
        for (int i = argc < 1 ? 1 : argc; i < 8; ++i) std::cout << ' ' << argumentName[i];
        std::cout << " (catenscan needs datain dataout Tmax N Nbeads Kstart DeltaT)" << std::endl;
        std::cout << optionsLine << std::endl;
        return 2;
    }

    int32_t frames = 0;
    if (!takeArgument(argv, 3, "Num of files to convert:", frames)) return 2;
    Kmax = frames;
    if (!takeArgument(argv, 4, "Number of Polymers:", N)) return 2;
    if (!takeArgument(argv, 5, "Number of Beads in each polymer:", Nbeads)) return 2;
    if (!takeArgument(argv, 6, "Start frame:", Kstart)) return 2;
    if (!takeArgument(argv, 7, "DeltaT:", DeltaT)) return 2;
    if (!inRange(4, N, 0, Nmax) || !inRange(5, Nbeads, 1, NbeadsMax)) return 2;
    if (!takeOptions(argc, argv)) return 2;
    // Every buffer of the scan is sized now, before any file is created.
    try {
        prepareScan(ScanThreads);
    } catch (const std::bad_alloc&) {
        std::cout << "cannot allocate the working memory of the pair scan on " << ScanThreads << " threads"
                  << std::endl;
        return 1;
    }
    if (!consoleWritten()) return 1;

    LineFile matrix;
    const std::string matrixName = std::string("LinkingMatrix_") + argv[2];
    if (!createLineFile(matrix, matrixName)) {
        std::cout << "cannot create " << matrixName << ": " << matrix.error << std::endl;
        return 1;
    }
    matrix.pending = "#time n m lk\n";
    if (!writeLines(matrix)) return reportWriteFailure(matrix), 1;
    filename = argv[2];

    const int status = runFrames(matrix, argv[1]);
    closeLineFile(matrix);
    return status;
}
