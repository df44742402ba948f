// What physicists measure from the pair decisions of every frame, each in
// a file of its own when asked for: the linked pairs with their signed
// linking numbers and translations (pairs), the link network per frame
// (network) and its valence histogram (valence), links formed and broken
// (events), the lifetime of every link (lifetimes, at the end of the run),
// and a LAMMPS dump per frame coloured by cluster (clusters).
#pragma once

#include <cstdint>
#include <string>

#include "frame_result.h"

// The file names given on the command line (empty: not written); clusters
// is a stem (clusterDumpName).
struct MeasureFiles {
    std::string pairs, network, valence, events, lifetimes, clusters;
};
extern MeasureFiles measureFiles;

// What the outputs need of a frame besides its result: frame number, the
// TIMESTEP it carries, its box bounds.
struct FrameStamp {
    int64_t frame = 0, step = 0;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
};

// Opens the files asked for (every file but the dumps), creating those that
// are not there and changing none. False, with a console line, when one
// cannot be opened; then every file it created is removed again.
bool openMeasurements();
// Closes them, removing those that openMeasurements created.
void abandonMeasurements();
// Empties them and writes their headers, once every output is open. False,
// with a console line, when one cannot be written.
bool startMeasurements();

// From here on the files and dumps are written under watch (null: no more),
// whose last words are the lifetimes as far as the run got.
struct EndingWatch;
void guardMeasurements(EndingWatch* watch);

// The lines (and dump) of one processed frame, written before it returns.
// False, with a console line, when a file does not take them: what is on
// disk is complete lines only.
bool measureFrame(const FrameStamp& stamp, const FrameResult& result);

// Writes the lifetimes and closes the files; false, with a console line,
// when the lifetimes cannot be written.
bool finishMeasurements();
