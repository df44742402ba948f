#include "frame_loop.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "candidates.h"
#include "console.h"
#include "frame_report.h"
#include "frame_header.h"
#include "frame_intake.h"
#include "frame_source.h"
#include "matrix_file.h"
#include "measurements.h"
#include "run_state.h"

int (*distributedFrames)(LineFile& matrix, const ScanSettings& settings) = nullptr;

namespace {

// Over the frames written: where the nearest image alone could have been
// wrong (the end line of --images all), and where a link may have gone
// untested (the warning of the nearest image alone).
int64_t framesWritten = 0, imagePairTotal = 0, crowdedPairTotal = 0, uncheckedTotal = 0, uncheckedFrames = 0;

std::string counted(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool writeFrameOutputs(LineFile& matrix, const FrameIn& frame, const FrameResult& result) {
    if (result.refused.trouble != ReachTrouble::none) {
        // Reported and passed over as a frame that cannot be read.
        writeConsole("file " + frame.file + " is malformed: " + refusalReason(result.refused) + "\n");
        return consoleWritten();
    }
    ++framesWritten;
    imagePairTotal += result.imagePairs;
    crowdedPairTotal += result.crowdedPairs;
    uncheckedTotal += result.uncheckedPairs;
    uncheckedFrames += result.uncheckedPairs > 0;
    reportFrame(result);
    if (!consoleWritten()) return false;
    if (!writeMatrixFrame(matrix, frame.frameNumber, result)) return false;
    const FrameHeader& header = frame.header;
    FrameStamp stamp{frame.frameNumber, header.timestep, {header.low[0], header.low[1], header.low[2]},
                     {header.high[0], header.high[1], header.high[2]}};
    return measureFrame(stamp, result);
}

int finishRun(const ScanSettings& settings) {
    writeConsole(closeFrameSource());
    if (!finishMeasurements()) return 1;
    if (settings.everyImage) {
        std::string line = "--images all: " + std::to_string(imagePairTotal) + " pairs in " +
                           std::to_string(framesWritten) +
                           " frames had a translate within reach other than the nearest image";
        if (crowdedPairTotal > 0)
            line += "; " + std::to_string(crowdedPairTotal) + " of them had more than " +
                    std::to_string(static_cast<int64_t>(translateLimit)) +
                    " translates within reach and were tested at the nearest image only";
        writeConsole(line + "\n");
    } else if (uncheckedTotal > 0 && !settings.quiet) {
        std::cerr << "catenscan: " << counted(uncheckedTotal, "pair", "pairs") << " in "
                  << counted(uncheckedFrames, "frame", "frames")
                  << " may link through a periodic image other than the nearest, which alone was tested; "
                     "--images all tests them"
                  << std::endl;
    }
    return consoleWritten() ? 0 : 1;
}

int runFrames(LineFile& matrix, const ScanSettings& settings) {
    framesWritten = imagePairTotal = crowdedPairTotal = uncheckedTotal = uncheckedFrames = 0;
    if (distributedFrames) return distributedFrames(matrix, settings);
    FrameResult result;
    if (!openMeasurements()) return 1;
    // With threads to spare, frame k + 1 is read while frame k is scanned.
    const bool readingAhead = settings.threads > 1;
    for (k = 0; k < Kmax; ++k) {
        if (!consoleWritten()) {
            finishReading();
            return 1;
        }
        FrameIn frame;
        takeFrame(k, frame);
        writeConsole(frame.lines);
        if (frame.state == Intake::absent) break;
        if (frame.state == Intake::malformed) continue;
        commitStagedFrame();
        if (readingAhead && k + 1 < Kmax) readAhead(k + 1);
        scanFrame(settings, result);
        if (!writeFrameOutputs(matrix, frame, result)) {
            finishReading();
            return 1;
        }
    }
    finishReading();
    return finishRun(settings);
}
