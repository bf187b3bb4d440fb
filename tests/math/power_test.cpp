// Powers to a whole exponent rounded to a float, against the C library's pow.
#include "math/power.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

float library(float base, double e) {
    return static_cast<float>(std::pow(static_cast<double>(base), e));
}

// Counts the bases whose power differs from pow's in its bits.
int mismatches(const std::vector<uint32_t>& bases, double e) {
    const PowExponent exponent = PowExponentOf(e);
    int bad = 0;
    for (uint32_t bits : bases) {
        const float base = std::bit_cast<float>(bits);
        const uint32_t got = std::bit_cast<uint32_t>(PowToFloat(base, exponent));
        const uint32_t want = std::bit_cast<uint32_t>(library(base, e));
        if (got != want && ++bad < 5) {
            ADD_FAILURE() << "base " << std::hex << bits << " e " << std::dec << e << ": got "
                          << std::hex << got << ", want " << want;
        }
    }
    return bad;
}

} // namespace

TEST(Power, WholeExponentsOnly) {
    const struct {
        double e;
        uint32_t whole;
    } cases[] = {{100.0, 100},  {1.0, 1},        {1024.0, 1024}, {1025.0, 0},  {0.0, 0},
                 {-2.0, 0},     {2.5, 0},        {0.999, 0},     {NAN, 0},     {INFINITY, 0},
                 {1e300, 0},    {1023.999999, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PowExponentOf(c.e).whole, c.whole) << c.e;
    }
}

// The shading's exponent over the floats from 0 to a little above 1 (the
// cosines it raises), every one of them with MICROREYES_POW_STRIDE=1 (some
// minutes), every 211th by default, and the edges of the rounding: the
// subnormal and zero results, the bases near 1.
TEST(Power, ExponentHundredAsPowRoundsIt) {
    uint64_t stride = 211;
    if (const char* s = std::getenv("MICROREYES_POW_STRIDE")) {
        stride = std::strtoull(s, nullptr, 10);
        stride = stride > 0 ? stride : 1;
    }
    std::vector<uint32_t> bases;
    const uint32_t top = 0x3f810000u; // 1.0078125
    for (uint64_t b = 0; b <= top; b += stride) {
        bases.push_back(static_cast<uint32_t>(b));
        if (bases.size() == (1u << 22)) {
            EXPECT_EQ(mismatches(bases, 100.0), 0);
            bases.clear();
        }
    }
    // 2^-1.51 to 2^-1.26 raised to 100 lie from 2^-151 to 2^-126; 1 - 2^-24 up
    for (uint32_t b = 0x3eb3c000u; b < 0x3eb5c000u; ++b) {
        bases.push_back(b);
    }
    for (uint32_t b = 0x3f7f0000u; b < 0x3f800400u; ++b) {
        bases.push_back(b);
    }
    EXPECT_EQ(mismatches(bases, 100.0), 0);
}

// Other exponents over random bases of every exponent (overflowing and
// underflowing powers among them), zeros, subnormals, infinities, NaNs and
// negative bases, and exponents that are not whole.
TEST(Power, EveryBaseAndExponent) {
    std::vector<uint32_t> bases = {0x00000000u, 0x80000000u, 0x00000001u, 0x007fffffu,
                                   0x00800000u, 0x3f800000u, 0x3f7fffffu, 0x3f800001u,
                                   0x40000000u, 0x7f7fffffu, 0x7f800000u, 0xff800000u,
                                   0x7fc00000u, 0x7fa00000u, 0xbf800000u, 0xc0000000u};
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 40000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bases.push_back(static_cast<uint32_t>(state));
        // positive bases near 1, where most powers stay finite and normal
        const uint32_t field = 112 + static_cast<uint32_t>(state >> 40) % 30;
        bases.push_back((static_cast<uint32_t>(state >> 32) & 0x007fffffu) | field << 23);
    }
    const double exponents[] = {1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 31.0, 64.0, 99.0, 100.0,
                                127.0, 255.0, 1000.0, 1023.0, 1024.0, 1025.0, 0.5, 2.5, 0.0,
                                -3.0};
    for (double e : exponents) {
        EXPECT_EQ(mismatches(bases, e), 0) << e;
    }
}
