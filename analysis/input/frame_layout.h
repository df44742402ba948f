// One whole dump frame: its header (frame_header.h), then its records by
// position or by column name (frame_records.h).
#pragma once

#include <string>

#include "frame_header.h"
#include "frame_records.h"

// Reads a whole frame from src into the staging tables; on success the run
// state (Lx, Ly, Lz, position, COMRing) takes it over. A source that has
// already given a frame goes on after the line of that frame's last record.
template <class Source>
bool readFrameFrom(Source& src, FrameHeader& header, std::string& reason, const ReadRules& rules = ReadRules()) {
    return readFrameHeader(src, rules, header, reason) && readFrameBody(src, header, reason, rules.toTheEnd);
}
