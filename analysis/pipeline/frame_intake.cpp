#include "frame_intake.h"

#include <cstdint>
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

void intake(int64_t index, FrameIn& in) {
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
    if (!there) return;
    in.file = choice.file;
    std::string reason;
    if (!stageChosenFrame(in.header, reason)) {
        // Results from a frame that was not read in full would be wrong:
        // it is reported and the run goes on with the next frame.
        in.lines += "file " + choice.file + " is malformed: " + reason + "\n";
        in.state = Intake::malformed;
        return;
    }
    in.state = Intake::staged;
}

void join() {
    if (!reading) return;
    reader.join();
    reading = false;
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

}  // namespace

void takeFrame(int64_t index, FrameIn& in) {
    if (reading) {
        const bool mine = aheadIndex == index;
        join();
        if (mine) {
            in = std::move(ahead);
            return;
        }
    }
    intake(index, in);
}

void readAhead(int64_t index) {
    join();
    aheadIndex = index;
    try {
        reader = std::thread([index] {
            holdEndingSignals();  // taken by the thread that writes, between its writes
            try {
                intake(index, ahead);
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
