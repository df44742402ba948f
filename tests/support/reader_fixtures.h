// Frame texts of the reader tests, shared by the tests of the stream reader
// and of the buffered reader, which must read every one of them alike.
#pragma once

#include <string>
#include <vector>

namespace reader_fixtures {

// Six records of two rings of three beads; read with the box 0 to 10.
extern const std::vector<std::string> sixRecords;

// Header lines of a two-atom frame in the box 0 to 10, in three parts.
extern const std::string head, box, atoms;

std::string plainFrame();                      // sixRecords in the box 0 to 10
std::string oddHeaderFrame();                  // sixRecords under unusual header text
std::string shuffledFrame();                   // sixRecords in another order
std::string joinedFrame();                     // several records to a line, then a field to a line
std::string solventAndSecondFrame();           // atoms outside the rings, then a second frame
std::string imageFlagFrame();                  // bounds -50 50 and image flags, given as integers and reals
std::string repeatedAndMissingFrame();         // a bead twice, another absent
std::string halfBoxFrame();                    // bounds 0 40.5
std::string noAtomsFrame();                    // an atom count of 0, box 0 to 20
std::string ringIndexBeyond32BitsFrame();      // with one bead per ring: ring 2^31
std::string ringIndexAt32BitsFrame();          // ring 2^31 - 1, then ring 0

struct Malformed {
    std::string text;
    std::string reason;  // as the reader reports it
};

// Frames that cannot be read completely (read with 2 rings of 3 beads).
const std::vector<Malformed>& malformedFrames();

// Frames that a formatted read takes as their clean twin: a last number
// without a line break after it, header numbers with text glued on.
struct Twin {
    std::string name, text, twin;
};
const std::vector<Twin>& twinFrames();

// Frames read by column name (two rings of three beads in the box -8 to 8,
// every coordinate a binary fraction, so that scaled and unwrapped columns
// give exactly the same numbers), each with the positional frame of the
// same content as its twin.
const std::vector<Twin>& namedFrames();

// Frames by column name that cannot be read (read with 2 rings of 3 beads).
const std::vector<Malformed>& malformedNamedFrames();

struct Fixture {
    std::string name;
    int rings, beads;
    std::string text;
};

// Every frame of the reader tests, good and malformed, with the ring layout
// it is read with.
std::vector<Fixture> allFrames();

}  // namespace reader_fixtures
