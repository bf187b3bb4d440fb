// Powers of a float to a whole exponent in 64-bit fixed point.
#include "math/power.h"

#include <cmath>
#include <cstring>

namespace {

// A positive value s * 2^(exp - 63), s with its leading bit at bit 63.
struct Fixed {
    uint64_t s;
    int32_t exp;
};

// a * b, truncated to 64 bits of significand.
Fixed multiply(const Fixed& a, const Fixed& b) {
    const uint64_t a0 = a.s & 0xffffffffu;
    const uint64_t a1 = a.s >> 32;
    const uint64_t b0 = b.s & 0xffffffffu;
    const uint64_t b1 = b.s >> 32;
    const uint64_t p0 = a0 * b0;
    const uint64_t p1 = a0 * b1;
    const uint64_t p2 = a1 * b0;
    const uint64_t p3 = a1 * b1;
    // bits 32..95 of the product: the low 64 bits' upper half and the carry
    const uint64_t mid = (p0 >> 32) + (p1 & 0xffffffffu) + (p2 & 0xffffffffu);
    const uint64_t hi = p3 + (p1 >> 32) + (p2 >> 32) + (mid >> 32);
    Fixed r;
    if ((hi >> 63) != 0) {
        r.s = hi;
        r.exp = a.exp + b.exp + 1;
    } else {
        r.s = (hi << 1) | ((mid >> 31) & 1u);
        r.exp = a.exp + b.exp;
    }
    return r;
}

float float_of(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

float library_pow(float base, double e) {
    return static_cast<float>(std::pow(static_cast<double>(base), e));
}

// A value this many units of the significand's last place (2^24 of 2^64,
// 2^-40 of it, beside the fixed point's 2^-58 and pow's error) from a halfway
// point rounds as the exact power does.
constexpr uint64_t kMargin = uint64_t{1} << 25;

} // namespace

PowExponent PowExponentOf(double e) {
    PowExponent r{e, 0};
    if (e >= 1.0 && e <= static_cast<double>(POW_MAX_WHOLE_EXPONENT)) {
        const auto n = static_cast<uint32_t>(e);
        if (static_cast<double>(n) == e) {
            r.whole = n;
        }
    }
    return r;
}

float PowToFloat(float base, const PowExponent& exponent) {
    const uint32_t n = exponent.whole;
    uint32_t u;
    std::memcpy(&u, &base, sizeof u);
    // a negative base, an infinity, a NaN or an exponent that is not whole
    if (n == 0 || u >= 0x7f800000u) {
        return library_pow(base, exponent.e);
    }
    if (u == 0) {
        return 0.0f; // +0 to a positive power
    }
    Fixed x;
    const uint32_t biased = u >> 23;
    if (biased != 0) {
        x.s = uint64_t{(u & 0x7fffffu) | 0x800000u} << 40;
        x.exp = static_cast<int32_t>(biased) - 127;
    } else {
        // a subnormal base: its leading bit up to bit 63
        uint64_t s = uint64_t{u} << 40;
        int32_t exp = -126;
        while ((s >> 63) == 0) {
            s <<= 1;
            --exp;
        }
        x.s = s;
        x.exp = exp;
    }
    // from the exponent's leading bit down: square, and multiply by the base
    // for each one bit
    int bit = 31;
    while (((n >> bit) & 1u) == 0) {
        --bit;
    }
    Fixed r = x;
    for (--bit; bit >= 0; --bit) {
        r = multiply(r, r);
        if (((n >> bit) & 1u) != 0) {
            r = multiply(r, x);
        }
    }
    // r = s * 2^(exp - 63) rounds at bit `shift` of s: 40 for a normal float,
    // more for a subnormal one
    if (r.exp >= 127) {
        return library_pow(base, exponent.e); // may overflow
    }
    if (r.exp <= -152) {
        return 0.0f; // below 2^-151: nearer 0 than 2^-149
    }
    if (r.exp == -151) {
        // in [2^-151, 2^-150): 0 unless near the halfway point 2^-150
        return ~r.s < kMargin ? library_pow(base, exponent.e) : 0.0f;
    }
    const int32_t shift = r.exp >= -126 ? 40 : 40 + (-126 - r.exp);
    uint64_t q;
    uint64_t rest;
    uint64_t half;
    if (shift == 64) {
        q = 0;
        rest = r.s;
        half = uint64_t{1} << 63;
    } else {
        q = r.s >> shift;
        rest = r.s & ((uint64_t{1} << shift) - 1u);
        half = uint64_t{1} << (shift - 1);
    }
    const uint64_t distance = rest > half ? rest - half : half - rest;
    if (distance <= kMargin) {
        return library_pow(base, exponent.e);
    }
    if (rest > half) {
        ++q; // a carry into the exponent field gives the next binade's float
    }
    const auto magnitude = static_cast<uint32_t>(q);
    if (r.exp >= -126) {
        // q holds the leading bit (2^23), which adds the one of the biased exponent
        return float_of((static_cast<uint32_t>(r.exp + 126) << 23) + magnitude);
    }
    return float_of(magnitude);
}
