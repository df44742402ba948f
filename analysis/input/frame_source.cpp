#include "frame_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>

#include "file_pattern.h"
#include "frame_layout.h"
#include "run_state.h"
#include "input_file.h"
#include "token_source.h"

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

namespace {

constexpr size_t chunkBytes = size_t(1) << 20;

SourceForm form = SourceForm::stem;
std::string stem;
int32_t deltaT = 0;
std::vector<std::string> files;
size_t nextFile = 0;

// The file being read, through one buffer kept from file to file.
InputFile input;
std::istream stream(&input);
std::vector<char> buffer;
std::unique_ptr<BufferTokens> tokens;
bool fileOpen = false;
std::string fileName;

// What this file has shown so far, for its notes.
int64_t repeated = 0, goingBack = 0, framesFound = 0;
bool fileReported = false;   // a malformed frame of it was reported
bool failureShown = false;   // the failure of its input was part of a report

// Steps of the frames met so far, rising: a step met again is a repeat.
std::vector<int64_t> steps;
int64_t risingFrames = 0;

// The chosen frame: its header as read (or why it could not be), and
// whether the next search starts by looking for a frame's first line.
FrameHeader chosen;
bool chosenHeaderRead = false;
std::string chosenFailure;
int64_t chosenNumber = 0;
bool resync = false;

// A frame whose header was read while looking for a whole copy of a
// malformed one, and that is not that copy: the next search starts with it.
struct HeldFrame {
    bool held = false;
    FrameHeader header;
    bool whole = false;
    std::string why;
};
HeldFrame heldFrame;

bool exists(const std::string& path, bool regular) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && (!regular || S_ISREG(st.st_mode));
}

bool openFile(const std::string& name, std::string& reason) {
    if (!openInputFile(input, name, reason)) return false;
    stream.clear();
    tokens.reset(new BufferTokens{stream, chunkBytes, buffer});
    tokens->readFailure = &input.failure;
    fileOpen = true;
    fileName = name;
    return true;
}

std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The notes on a file when it is left: frames passed over because their
// step did not rise, once per file; a file in which no frame was found.
std::string leaveFile() {
    std::string lines;
    if (repeated > 0 || goingBack > 0) {
        lines = "file " + fileName + ": ";
        if (repeated > 0) lines += plural(repeated, "frame repeats an earlier step", "frames repeat earlier steps");
        if (repeated > 0 && goingBack > 0) lines += " and ";
        if (goingBack > 0) lines += plural(goingBack, "frame goes back in step", "frames go back in step");
        lines += "; passed over\n";
    }
    if (framesFound == 0 && !fileReported) lines += "file " + fileName + " holds no frame\n";
    closeInputFile(input);
    tokens.reset();
    fileOpen = false;
    repeated = goingBack = framesFound = 0;
    fileReported = failureShown = false;
    resync = false;
    return lines;
}

void reportMalformed(FrameChoice& choice, const std::string& reason) {
    choice.lines += "file " + fileName + " is malformed: " + reason + "\n";
    ++choice.malformed;
    fileReported = true;
    if (tokens && tokens->failed) failureShown = true;
}

// A line's text for a message: at most 40 characters, bytes that are not
// printable ASCII shown as '?'.
std::string quoteLine(const std::string& text) {
    std::string s = "\"";
    for (size_t i = 0; i < text.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return s + (text.size() > 40 ? "...\"" : "\"");
}

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

enum class Start { frame, end, stray };

// Goes to the first line of the next frame (ITEM: TIMESTEP), past blank
// lines and the UNITS and TIME items that dump_modify may put before it;
// after a malformed frame, past anything.
Start seekFrame(BufferTokens& t, std::string& stray) {
    if (t.midLine && !t.skipAnyLine()) return Start::end;
    for (;;) {
        std::string head;
        if (!t.peekLine(head, 64)) return Start::end;
        if (startsWith(head, "ITEM: TIMESTEP")) return Start::frame;
        // A line cut short with the next frame's first line glued to it:
        // reported as stray text, then the frame is read from there.
        if (resync && t.moveToInLine("ITEM: TIMESTEP", 1)) continue;
        const bool blank = std::all_of(head.begin(), head.end(), [](char c) { return isBlankChar(c); });
        if (!resync && !blank) {
            std::string line;
            t.peekLine(line, maxTokenLength);
            if (line.find("ITEM: TIMESTEP", 1) == std::string::npos &&
                (startsWith(head, "ITEM: UNITS") || startsWith(head, "ITEM: TIME"))) {
                if (!t.skipAnyLine()) return Start::end;  // the item, then its value
                // unless the value is missing: a frame cut after the item line
                if (t.lineBegins("ITEM:", 5)) continue;
            } else {
                stray = head;
                return Start::stray;
            }
        }
        if (!t.skipAnyLine()) return Start::end;
    }
}

// Passes over the records of a frame that is not wanted, line by line up to
// the next line that begins with ITEM: (the next frame's first line,
// whether or not this frame was cut short, and however its records are laid
// out on lines). False when fewer lines than records came before it: a
// dump writes one record a line, so the frame was cut short.
bool skipRecords(BufferTokens& t, const FrameHeader& h) {
    return t.skipLinesBeforeItem(UINT64_MAX) >= static_cast<uint64_t>(h.count);
}

std::string notThere(int64_t f, const std::string& next) {
    std::string line = "frame " + std::to_string(f);
    if (deltaT > 0) line += " (step " + std::to_string(f * deltaT) + ")";
    line += " is not there: ";
    if (!next.empty()) line += next;
    else if (steps.empty()) line += "no frame found";
    else line += "no frame after step " + std::to_string(steps.back());
    return line + "\n";
}

// Finds frame number f. With copyOf, f's frame was chosen and found
// malformed, its step not counted as seen: a whole copy at that step before
// any later step (the frames a restart writes again after a run killed
// part-way) is chosen in its place; a frame at another rising step is held
// for the next frame number, and false is returned.
bool chooseInFiles(int64_t f, FrameChoice& choice, bool copyOf = false) {
    const int64_t target = copyOf ? chosen.timestep : f * deltaT;
    for (;;) {
        FrameHeader h;
        std::string why;
        bool whole = false;
        if (heldFrame.held) {
            h = heldFrame.header;
            whole = heldFrame.whole;
            why = heldFrame.why;
            heldFrame = HeldFrame();
        } else {
            if (!fileOpen) {
                if (nextFile == files.size()) {
                    if (!copyOf) choice.lines += notThere(f, "");
                    return false;
                }
                std::string reason;
                const std::string& name = files[nextFile++];
                if (!openFile(name, reason)) {
                    choice.lines += "file " + name + " cannot be opened: " + reason + "\n";
                    continue;
                }
            }
            BufferTokens& t = *tokens;
            std::string stray;
            const Start start = seekFrame(t, stray);
            resync = false;
            if (start == Start::end) {
                if (t.failed && !failureShown) reportMalformed(choice, t.failureText());
                choice.lines += leaveFile();
                continue;
            }
            if (start == Start::stray) {
                reportMalformed(choice, "the frame starts with " + quoteLine(stray) + ", not ITEM: TIMESTEP");
                resync = true;
                continue;
            }
            ReadRules rules;
            rules.wholeTimestep = true;
            rules.framesFollow = true;
            whole = readFrameHeader(t, rules, h, why);
            if (!h.timestepRead) {
                reportMalformed(choice, why);
                resync = true;
                continue;
            }
            ++framesFound;
        }
        const int64_t step = h.timestep;
        bool wanted = false, counted = false;
        if (!steps.empty() && step <= steps.back()) {
            if (std::binary_search(steps.begin(), steps.end(), step)) ++repeated;
            else ++goingBack;
        } else if (copyOf && (step > target || (deltaT == 0 && step != target))) {
            heldFrame.held = true;
            heldFrame.header = h;
            heldFrame.whole = whole;
            heldFrame.why = why;
            return false;
        } else {
            steps.push_back(step);
            counted = true;
            if (copyOf) {
                wanted = step == target;
            } else if (deltaT > 0) {
                if (step > target) {
                    choice.lines += notThere(f, "the next frame is at step " + std::to_string(step) + " in " + fileName);
                    return false;
                }
                wanted = step == target;
            } else {
                wanted = risingFrames++ == f;
            }
        }
        if (!wanted) {
            // A frame cut short does not count as seen: a whole copy of it
            // may follow.
            const bool cut = !whole || !skipRecords(*tokens, h);
            if (cut) {
                if (counted) steps.pop_back();
                resync = true;
            }
            continue;
        }
        chosen = h;
        chosenHeaderRead = whole;
        chosenFailure = why;
        chosenNumber = f;
        choice.file = fileName;
        choice.lines += fileName + " step " + std::to_string(step) + "\n";
        return true;
    }
}

}  // namespace

static bool settleSource(const std::string& datain, int32_t kstart, int32_t dt, std::string& reason);

bool openFrameSource(const std::string& datain, int32_t kstart, int32_t dt, std::string& reason) {
    // Looking at the file system leaves errno as it was: the console reports
    // a failed write by it.
    const int saved = errno;
    const bool ok = settleSource(datain, kstart, dt, reason);
    errno = saved;
    return ok;
}

static bool settleSource(const std::string& datain, int32_t kstart, int32_t dt, std::string& reason) {
    closeFrameSource();
    stem = datain;
    deltaT = dt;
    files.clear();
    nextFile = 0;
    steps.clear();
    risingFrames = 0;
    heldFrame = HeldFrame();
    if (datain.find('*') != std::string::npos) {
        form = SourceForm::pattern;
        if (!expandPattern(datain, files, reason)) return false;
    } else if (exists(datain, true) && !exists(frameFileName(datain, kstart, dt), false)) {
        form = SourceForm::trajectory;
        files.push_back(datain);
    } else {
        form = SourceForm::stem;
        return true;
    }
    if (dt < 0) {
        reason = "argument DeltaT = " + std::to_string(dt) + " is out of range for a " +
                 (form == SourceForm::pattern ? "file pattern" : "trajectory file") +
                 ": allowed 0 (every frame as it comes) to 2147483647";
        return false;
    }
    return true;
}

SourceForm frameSourceForm() { return form; }

bool chooseFrame(int64_t f, FrameChoice& choice) {
    choice = FrameChoice();
    if (form != SourceForm::stem) return chooseInFiles(f, choice);
    if (fileOpen) leaveFile();
    const std::string name = frameFileName(stem, static_cast<int32_t>(f), deltaT);
    std::string reason;
    choice.lines = name + "\n";
    choice.file = name;
    if (name.empty() || !openFile(name, reason)) {
        choice.lines += "file " + name + " is not there\n";
        return false;
    }
    return true;
}

// What a path is, for a message: ": no such file", ": a directory", ...
static std::string whatIs(const std::string& path, const char* regular) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? ": no such file" : std::string(": ") + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return ": a directory, not a file";
    if (!S_ISREG(st.st_mode)) return ": not a regular file";
    return regular;
}

static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string explainMissingFrame(int64_t f) {
    const int saved = errno;  // the console reports a failed write by it
    struct stat st;
    const bool directory = !stem.empty() && stem.back() != '/' && ::stat(stem.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string any = "; a pattern with * (as \"" + stem + (directory ? "/*" : "*") +
                            "\") or a trajectory file takes any DeltaT\n";
    std::string line = "catenscan: ";
    const std::string name = f <= std::numeric_limits<int32_t>::max() ? frameFileName(stem, static_cast<int32_t>(f), deltaT) : "";
    if (f < 0) {
        line += "frame " + std::to_string(f) + " has no file name: the stem rule names frames 0 and later only" + any;
    } else if (name.empty()) {
        line += "frame " + std::to_string(f) + " has no file name: the stem rule (datain followed by the step f x DeltaT) "
                "names frames after 0 only for DeltaT 100, 1000 or 10000, not " + std::to_string(deltaT) + any;
    } else {
        line += "looked for frame " + std::to_string(f) + " as " + quoted(name) +
                " (the stem rule: datain followed by the step f x DeltaT)" + whatIs(name, ": cannot be read") +
                ", and for datain " + quoted(stem) + " as a trajectory file" +
                whatIs(stem, ": a file, but one of the stem rule's names is there too") + any;
    }
    errno = saved;
    return line;
}

bool readChosenFrame(FrameHeader& header, std::string& reason) {
    if (!stageChosenFrame(header, reason)) return false;
    commitStagedFrame();
    return true;
}

bool stageChosenFrame(FrameHeader& header, std::string& reason, std::string* repeated, RingCensus* census) {
    if (form == SourceForm::stem) {
        ReadRules rules;
        rules.toTheEnd = input.compression != Compression::none;
        const bool ok = readFrameHeader(*tokens, rules, header, reason) &&
                        stageFrameBody(*tokens, header, reason, rules.toTheEnd, repeated, census) &&
                        frame_layout::everyBeadGiven(reason);
        closeInputFile(input);
        tokens.reset();
        fileOpen = false;
        return ok;
    }
    bool ok = chosenHeaderRead;
    if (!ok) reason = chosenFailure;
    else ok = stageFrameBody(*tokens, chosen, reason, input.compression != Compression::none, repeated, census) &&
              frame_layout::everyBeadGiven(reason);
    // Plain text has no check of its own: a last record whose line has no
    // line break before the end of the file is where a writer was stopped,
    // and its last number may have lost digits.
    if (ok && input.compression == Compression::none && tokens->midLine && tokens->endsWithinLine()) {
        ok = false;
        reason = "the file ends inside the line of the last record (no line break after it): the frame is cut short";
    }
    header = chosen;
    // A frame broken off part-way: the next one is found by its first line,
    // and its step does not count as seen.
    if (!ok) {
        resync = true;
        fileReported = true;
        if (tokens->failed) failureShown = true;
        if (!steps.empty() && steps.back() == chosen.timestep) steps.pop_back();
    }
    return ok;
}

bool chooseCopy(FrameChoice& choice) {
    choice = FrameChoice();
    if (form == SourceForm::stem) return false;
    return chooseInFiles(chosenNumber, choice, true);
}

std::string closeFrameSource() {
    if (!fileOpen) return "";
    if (form == SourceForm::stem) {
        closeInputFile(input);
        tokens.reset();
        fileOpen = false;
        return "";
    }
    return leaveFile();
}
