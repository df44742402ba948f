#include "frame_intake.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

#include "ending_signals.h"
#include "frame_source.h"
#include "run_state.h"

namespace {

std::thread reader;
bool reading = false;
int64_t aheadIndex = -1;  // the frame the reader thread takes in
FrameIn ahead;
std::exception_ptr failure;  // what stopped the reader thread (out of memory)

void intake(int64_t index, FrameIn& in, bool census) {
    in = FrameIn();
    in.index = index;
    in.frameNumber = static_cast<int64_t>(Kstart) + index;
    if (in.frameNumber > std::numeric_limits<int32_t>::max()) {
        in.lines = "frame number " + std::to_string(in.frameNumber) +
                   " does not fit a signed 32-bit integer: no further frames\n";
        return;
    }
    FrameChoice choice;
    const bool there = chooseFrame(in.frameNumber, choice);
    in.lines = std::move(choice.lines);
    in.malformed = choice.malformed;
    if (!there) {
        // A stem run ends at the first missing file; that the very first
        // one is missing, or that a frame has no name, needs explaining.
        if (frameSourceForm() == SourceForm::stem && (index == 0 || choice.file.empty()))
            in.notes = explainMissingFrame(in.frameNumber);
        return;
    }
    in.file = choice.file;
    std::string reason, repeated;
    while (!stageChosenFrame(in.header, reason, &repeated, census ? &in.census : nullptr)) {
        // Results from a frame that was not read in full would be wrong:
        // it is reported and the run goes on with the next frame, unless a
        // whole copy of it follows (a restart after a run killed part-way).
        in.lines += "file " + choice.file + " is malformed: " + reason + "\n";
        ++in.malformed;
        const bool copy = chooseCopy(choice);
        in.lines += choice.lines;
        if (!copy) {
            in.state = Intake::malformed;
            return;
        }
    }
    in.state = Intake::staged;
    in.file = choice.file;  // a restart's copy may be in another file
    // Every copy of a repeated record is read as any record is, but the ring's
    // centre then holds too many shares and may pick the wrong image.
    if (!repeated.empty())
        in.notes += "catenscan: warning: frame " + std::to_string(in.frameNumber) + " (" + choice.file +
                      (frameSourceForm() == SourceForm::stem ? "" : " step " + std::to_string(in.header.timestep)) +
                      "): " + repeated + "; every record is read, the last giving the position\n";
}

void join() {
    if (!reading) return;
    reader.join();
    reading = false;
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

}  // namespace

void takeFrame(int64_t index, FrameIn& in, bool census) {
    if (reading) {
        const bool mine = aheadIndex == index;
        join();
        if (mine) {
            in = std::move(ahead);
            return;
        }
    }
    intake(index, in, census);
}

void readAhead(int64_t index) {
    join();
    aheadIndex = index;
    try {
        reader = std::thread([index] {
            holdEndingSignals();  // taken by the thread that writes, between its writes
            try {
                intake(index, ahead, false);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::exception&) {
        return;  // no thread to be had: the frame is read when it is taken
    }
    reading = true;
}

void finishReading() { join(); }
