// The random numbers of ringnet, written out here (splitmix64 and the
// distributions on it) so that one seed gives the same file with every
// compiler and standard library.
#pragma once

#include <cstdint>

struct NetworkRandom {
    uint64_t state;
    explicit NetworkRandom(uint64_t seed) : state(seed) {}
    uint64_t next();
    double uniform();             // [0, 1), 53 random bits
    uint64_t below(uint64_t n);   // 0 to n - 1, every value equally likely (n > 0)
};
