// Operands for the generated test programs: an edge of 32-bit arithmetic,
// a small number of either sign, or any word. Picks by remainder, since
// mt19937's numbers are the same everywhere, unlike the distributions'.
#pragma once

#include <cstdint>
#include <random>

inline uint32_t random_below(std::mt19937& rng, uint32_t n) {
    return static_cast<uint32_t>(rng() % n);
}

inline uint32_t random_operand(std::mt19937& rng) {
    static constexpr uint32_t edges[] = {0,          1,          2,          0xffffffff,
                                         0x80000000, 0x7fffffff, 0x00008000, 0x0000ffff,
                                         0xffff8000, 0x00010000, 31,         32};
    switch (random_below(rng, 4)) {
    case 0:
        return edges[random_below(rng, sizeof edges / sizeof edges[0])];
    case 1:
        return random_below(rng, 64) - 32;
    default:
        return static_cast<uint32_t>(rng());
    }
}
