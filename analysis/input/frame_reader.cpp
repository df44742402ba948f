#include "frame_reader.h"

#include <vector>

namespace {
std::vector<char> frameBuffer;  // reused from frame to frame
}

bool readFrame(BufferTokens& source, FrameHeader& header, std::string& reason) {
    return readFrameFrom(source, header, reason);
}

bool readFrame(StreamTokens& source, FrameHeader& header, std::string& reason) {
    return readFrameFrom(source, header, reason);
}

bool readFrameStream(std::istream& in, std::string& reason) {
    StreamTokens source{in, {}, {}};
    FrameHeader header;
    return readFrame(source, header, reason);
}

bool readFrameBuffered(std::istream& in, std::string& reason, size_t chunkBytes) {
    BufferTokens source{in, chunkBytes > 0 ? chunkBytes : 1, frameBuffer};
    FrameHeader header;
    return readFrame(source, header, reason);
}

bool readFrameFile(InputFile& file, std::string& reason, size_t chunkBytes) {
    std::istream in(&file);
    BufferTokens source{in, chunkBytes > 0 ? chunkBytes : 1, frameBuffer};
    source.readFailure = &file.failure;
    FrameHeader header;
    return readFrame(source, header, reason);
}
