#include "frame_loop.h"

#include <cstdint>
#include <limits>
#include <string>

#include "candidates.h"
#include "console.h"
#include "frame_report.h"
#include "frame_header.h"
#include "frame_source.h"
#include "matrix_file.h"
#include "measurements.h"
#include "run_state.h"

int runFrames(LineFile& matrix, const ScanSettings& settings) {
    FrameResult result;
    int64_t scanned = 0, imagePairs = 0, crowdedPairs = 0;
    if (!openMeasurements()) return 1;
    for (k = 0; k < Kmax; ++k) {
        if (!consoleWritten()) return 1;
        const int64_t frameNumber = static_cast<int64_t>(Kstart) + k;
        if (frameNumber > std::numeric_limits<int32_t>::max()) {
            writeConsole("frame number " + std::to_string(frameNumber) +
                         " does not fit a signed 32-bit integer: no further frames\n");
            break;
        }
        FrameChoice frame;
        const bool there = chooseFrame(frameNumber, frame);
        writeConsole(frame.lines);
        if (!there) break;
        for (int n = 0; n < N; ++n) COMRing[n][0] = COMRing[n][1] = COMRing[n][2] = 0;
        std::string reason;
        FrameHeader header;
        if (!readChosenFrame(header, reason)) {
            // Results from a frame that was not read in full would be wrong:
            // report it and go on with the next frame.
            writeConsole("file " + frame.file + " is malformed: " + reason + "\n");
            continue;
        }
        scanFrame(settings, result);
        ++scanned;
        imagePairs += result.imagePairs;
        crowdedPairs += result.crowdedPairs;
        reportFrame(result);
        if (!consoleWritten()) return 1;
        if (!writeMatrixFrame(matrix, frameNumber, result)) return 1;
        FrameStamp stamp{frameNumber, header.timestep, {header.low[0], header.low[1], header.low[2]},
                         {header.high[0], header.high[1], header.high[2]}};
        if (!measureFrame(stamp, result)) return 1;
    }
    writeConsole(closeFrameSource());
    if (!finishMeasurements()) return 1;
    if (settings.everyImage) {
        // Summed over the frames: where the nearest image alone could have
        // been wrong.
        std::string line = "--images all: " + std::to_string(imagePairs) + " pairs in " + std::to_string(scanned) +
                           " frames had a translate within reach other than the nearest image";
        if (crowdedPairs > 0)
            line += "; " + std::to_string(crowdedPairs) + " of them had more than " +
                    std::to_string(static_cast<int64_t>(translateLimit)) +
                    " translates within reach and were tested at the nearest image only";
        writeConsole(line + "\n");
    }
    return consoleWritten() ? 0 : 1;
}
