#include "frame_loop.h"

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <string>

#include "candidates.h"
#include "console.h"
#include "ending_signals.h"
#include "frame_report.h"
#include "frame_header.h"
#include "frame_intake.h"
#include "frame_source.h"
#include "matrix_file.h"
#include "measurements.h"
#include "progress_line.h"
#include "run_scan.h"
#include "run_state.h"

int (*distributedFrames)(RunOutputs& outputs, const ScanSettings& settings) = nullptr;

namespace {

// Over the frames written: where the nearest image alone could have been
// wrong (the end line of --images all), and where a link may have gone
// untested (the warning of the nearest image alone).
int64_t framesWritten = 0, imagePairTotal = 0, crowdedPairTotal = 0, uncheckedTotal = 0, uncheckedFrames = 0;
// Frames read whole but refused by the scan (passed over as malformed).
int64_t refusedFrames = 0;

std::string counted(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool writeFrameOutputs(RunOutputs& outputs, const ringtools::FrameView& view, const FrameIn& frame,
                       const FrameResult& result) {
    if (result.refused.trouble != ReachTrouble::none) {
        // Reported and passed over as a frame that cannot be read.
        writeConsole("file " + frame.file + " is malformed: " + refusalReason(result.refused) + "\n");
        ++refusedFrames;
        return consoleWritten();
    }
    ++framesWritten;
    imagePairTotal += result.imagePairs;
    crowdedPairTotal += result.crowdedPairs;
    uncheckedTotal += result.uncheckedPairs;
    uncheckedFrames += result.uncheckedPairs > 0;
    const FrameHeader& header = frame.header;
    const ringtools::FrameStamp stamp{frame.index,
                                      frame.frameNumber,
                                      header.timestep,
                                      {header.low[0], header.low[1], header.low[2]},
                                      {header.high[0], header.high[1], header.high[2]}};
    TotalLinking = ringtools::reportFrame(view, stamp, result, outputs.snapshots);
    if (!consoleWritten()) return false;
    if (!ringtools::writeMatrixFrame(view, stamp, result, outputs.matrix)) return false;
    return ringtools::measureFrame(view, stamp, result, outputs.measurements);
}

bool lookAtRingModel(const FrameIn& frame) {
    if (!frame.census.taken) return false;
    const std::string lines = ringModelWarnings(frame.census, frame.frameNumber);
    const int saved = errno;  // the console reports a failed write by it
    if (!lines.empty()) std::cerr << lines << std::flush;
    errno = saved;
    return true;
}

void writeNotes(const FrameIn& frame) {
    if (frame.notes.empty()) return;
    const int saved = errno;  // the console reports a failed write by it
    std::cerr << frame.notes << std::flush;
    errno = saved;
}

int finishRun(RunOutputs& outputs, const ScanSettings& settings, int64_t malformed) {
    malformed += refusedFrames;
    writeConsole(closeFrameSource());
    if (!ringtools::finishMeasurements(outputs.measurements)) return 1;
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
    if (!consoleWritten()) return 1;
    if (framesWritten == 0 && malformed > 0) {
        // Nothing was measured: a run that reads no frame is no success.
        std::cerr << "catenscan: no frame was analysed: " +
                         (malformed == 1 ? std::string("the one frame found was malformed")
                                         : "all " + std::to_string(malformed) + " frames found were malformed") +
                         " (the reasons are on standard output)\n"
                  << std::flush;
        return 1;
    }
    return 0;
}

static int framesHere(RunOutputs& outputs, const ScanSettings& settings);

int runFrames(RunOutputs& outputs, const ScanSettings& settings) {
    framesWritten = imagePairTotal = crowdedPairTotal = uncheckedTotal = uncheckedFrames = refusedFrames = 0;
    // A signal that stops the run leaves whole files and the lifetimes so far.
    EndingWatch watch;
    startWatch(watch);
    outputs.matrix.file.guard = &watch;
    outputs.snapshots.guard = &watch;
    ringtools::guardMeasurements(outputs.measurements, &watch);
    const int status = distributedFrames ? distributedFrames(outputs, settings) : framesHere(outputs, settings);
    {
        const std::lock_guard<std::recursive_mutex> held(watch.lock);
        ringtools::guardMeasurements(outputs.measurements, nullptr);
        outputs.snapshots.guard = nullptr;
        outputs.matrix.file.guard = nullptr;
        watch.lastWords = nullptr;
        watch.lastWordsOf = nullptr;
    }
    stopWatch(watch);
    return status;
}

static int framesHere(RunOutputs& outputs, const ScanSettings& settings) {
    FrameResult result;
    // With threads to spare, frame k + 1 is read while frame k is scanned.
    const bool readingAhead = settings.threads > 1;
    int64_t malformed = 0;
    bool modelLooked = settings.quiet;  // the ring model is looked at on the first frame read in full
    ProgressLine progress = startProgress(Kmax, settings.quiet);
    for (k = 0; k < Kmax; ++k) {
        if (!consoleWritten()) {
            endProgress(progress);
            finishReading();
            return 1;
        }
        FrameIn frame;
        takeFrame(k, frame, !modelLooked);
        clearProgress(progress);
        writeConsole(frame.lines);
        writeNotes(frame);
        malformed += frame.malformed;
        if (frame.state == Intake::absent) break;
        if (frame.state == Intake::malformed) {
            showProgress(progress, k + 1);
            continue;
        }
        commitStagedFrame();
        if (!modelLooked) modelLooked = lookAtRingModel(frame);
        if (readingAhead && k + 1 < Kmax) readAhead(k + 1);
        scanFrame(settings, result);
        if (!writeFrameOutputs(outputs, runFrameView(), frame, result)) {
            endProgress(progress);
            finishReading();
            return 1;
        }
        showProgress(progress, k + 1);
    }
    endProgress(progress);
    finishReading();
    return finishRun(outputs, settings, malformed);
}
