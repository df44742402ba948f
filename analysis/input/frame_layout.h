// One whole dump frame: its header (frame_header.h), then its records by
// position or by column name (frame_records.h).
#pragma once

#include <string>

#include "input/frame_header.h"
#include "input/frame_records.h"

// Reads a whole frame from src into the staging tables, its atoms to their
// rings by rings; on success the run state (Lx, Ly, Lz, position, COMRing)
// takes it over. A source that has already given a frame goes on after the
// line of that frame's last record.
template <class Source>
bool readFrameFrom(Source& src, ringtools::RingMap& rings, FrameHeader& header, std::string& reason,
                   const ReadRules& rules = ReadRules()) {
    return readFrameHeader(src, rules, header, reason) && readFrameBody(src, rings, header, reason, rules.toTheEnd);
}

// The same by the default numbering (bead j of ring i is atom i x Nbeads + j + 1).
template <class Source>
bool readFrameFrom(Source& src, FrameHeader& header, std::string& reason, const ReadRules& rules = ReadRules()) {
    ringtools::RingMap byId;
    return readFrameFrom(src, byId, header, reason, rules);
}
