// An output file that never holds a torn line: lines are gathered in memory
// and written in blocks that end on a line boundary; after a failed or short
// write the file is cut back to the end of its last complete line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct EndingWatch;

struct LineFile {
    int fd = -1;
    std::string name;
    std::string pending;  // complete lines not yet on disk
    off_t length = 0;     // bytes on disk: complete lines only
    std::string error;    // why the last write failed
    bool created = false; // by openLineFile: the file was not there before
    EndingWatch* guard = nullptr;  // held while a block is written (ending_signals.h)
    std::string partial;  // a whole file: the temporary name it is written under
};

// Opens name for writing without changing it, creating it when it is not
// there: a run opens every file it writes first, and only then empties them
// (startLineFile), so that one that cannot be opened leaves the others as
// they were. False, with file.error.
bool openLineFile(LineFile& file, const std::string& name);
// Empties a file opened by openLineFile; false, with file.error.
bool startLineFile(LineFile& file);
// Closes a file opened by openLineFile, removing it if it was created.
void abandonLineFile(LineFile& file);

// A file that must be whole or not there at all (a dump, a snapshot) is
// written under a temporary name beside it (partialName) and renamed into
// place once complete: a run stopped part-way leaves the earlier file of
// that name, or none, never a part. startWholeFile creates the temporary
// file, replacing any such file left behind; finishWholeFile renames it
// into place; dropWholeFile removes it. False, with file.error.
bool startWholeFile(LineFile& file, const std::string& name, EndingWatch* guard);
bool finishWholeFile(LineFile& file);
void dropWholeFile(LineFile& file);

// Writes the pending lines. False, with file.error, when the disk took only
// part of them: what was written is cut back to its last complete line.
bool writeLines(LineFile& file);

// Writes the pending lines once they fill a block (1 MiB); true otherwise.
bool writeLinesIfFull(LineFile& file);

void closeLineFile(LineFile& file);

// Appends the decimal digits of v to s.
void appendInteger(std::string& s, int64_t v);
// Appends v as the default stream form prints it (six significant digits,
// general notation).
void appendReal(std::string& s, double v);
