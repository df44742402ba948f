#include "network_random.h"

uint64_t NetworkRandom::next() {
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double NetworkRandom::uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

uint64_t NetworkRandom::below(uint64_t n) {
    // Draws beyond the last whole multiple of n are thrown back, so that no
    // value is favoured.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    for (;;) {
        const uint64_t x = next();
        if (x < limit) return x % n;
    }
}
