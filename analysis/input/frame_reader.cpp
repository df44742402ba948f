#include "input/frame_reader.h"

#include <vector>

bool readFrame(BufferTokens& source, ringtools::RingMap& rings, FrameHeader& header, std::string& reason) {
    return readFrameFrom(source, rings, header, reason);
}

bool readFrame(BufferTokens& source, FrameHeader& header, std::string& reason) {
    ringtools::RingMap byId;
    return readFrame(source, byId, header, reason);
}

bool readFrame(StreamTokens& source, ringtools::RingMap& rings, FrameHeader& header, std::string& reason) {
    return readFrameFrom(source, rings, header, reason);
}

bool readFrame(StreamTokens& source, FrameHeader& header, std::string& reason) {
    ringtools::RingMap byId;
    return readFrame(source, byId, header, reason);
}

bool readFrameStream(std::istream& in, ringtools::RingMap& rings, std::string& reason) {
    StreamTokens source{in, {}, {}};
    FrameHeader header;
    return readFrame(source, rings, header, reason);
}

bool readFrameStream(std::istream& in, std::string& reason) {
    ringtools::RingMap byId;
    return readFrameStream(in, byId, reason);
}

// A frame read from the start of a stream has a buffer of its own: these
// read one frame each, and nothing is kept between calls.
bool readFrameBuffered(std::istream& in, ringtools::RingMap& rings, std::string& reason, size_t chunkBytes) {
    std::vector<char> buffer;
    BufferTokens source{in, chunkBytes > 0 ? chunkBytes : 1, buffer};
    FrameHeader header;
    return readFrame(source, rings, header, reason);
}

bool readFrameBuffered(std::istream& in, std::string& reason, size_t chunkBytes) {
    ringtools::RingMap byId;
    return readFrameBuffered(in, byId, reason, chunkBytes);
}

bool readFrameFile(InputFile& file, std::string& reason, size_t chunkBytes) {
    std::istream in(&file);
    std::vector<char> buffer;
    BufferTokens source{in, chunkBytes > 0 ? chunkBytes : 1, buffer};
    source.readFailure = &file.failure;
    FrameHeader header;
    ringtools::RingMap byId;
    return readFrame(source, byId, header, reason);
}
