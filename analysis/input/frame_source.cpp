#include "frame_source.h"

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
