// Helpers shared by the soft-float routines: bit patterns of floats and
// doubles, leading-zero counts, right shifts that keep a sticky bit, and the
// rounding and packing of a result. Written for a 32-bit processor without a
// count-leading-zeros instruction: doubles are handled as two 32-bit words
// where a variable shift is needed.
#pragma once

#include <stdint.h>

namespace softfloat {

constexpr uint32_t F32_SIGN = 0x80000000u;
constexpr uint32_t F32_INF = 0x7f800000u;
constexpr uint32_t F32_QUIET = 0x00400000u;
constexpr uint32_t F32_DEFAULT_NAN = 0xffc00000u;
constexpr uint32_t F64_SIGN_HI = 0x80000000u;
constexpr uint32_t F64_INF_HI = 0x7ff00000u;
constexpr uint32_t F64_QUIET_HI = 0x00080000u;
constexpr uint64_t F64_SIGN = 0x8000000000000000u;
constexpr uint64_t F64_INF = 0x7ff0000000000000u;
constexpr uint64_t F64_DEFAULT_NAN = 0xfff8000000000000u;

inline uint32_t bits_of(float f) {
    uint32_t u;
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}
inline float float_of(uint32_t u) {
    float f;
    __builtin_memcpy(&f, &u, sizeof f);
    return f;
}
inline uint64_t bits_of(double d) {
    uint64_t u;
    __builtin_memcpy(&u, &d, sizeof u);
    return u;
}
inline double double_of(uint64_t u) {
    double d;
    __builtin_memcpy(&d, &u, sizeof d);
    return d;
}
inline uint32_t hi_word(uint64_t x) {
    return static_cast<uint32_t>(x >> 32);
}
inline uint32_t lo_word(uint64_t x) {
    return static_cast<uint32_t>(x);
}
inline uint64_t make64(uint32_t hi, uint32_t lo) {
    return static_cast<uint64_t>(hi) << 32 | lo;
}

// Leading zeros of a byte's eight bits, for a count without a clz
// instruction (MIPS-I has none): two comparisons pick the byte, the table
// does the rest.
inline constexpr uint8_t CLZ8[256] = {
    8, 7, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Leading zeros of a non-zero word.
inline int clz32(uint32_t x) {
    int n;
    if (x >= 0x10000u) {
        n = x >= 0x1000000u ? 0 : 8;
    } else {
        n = x >= 0x100u ? 16 : 24;
    }
    return n + CLZ8[x << n >> 24];
}
inline int clz64(uint64_t x) {
    uint32_t hi = hi_word(x);
    return hi != 0 ? clz32(hi) : 32 + clz32(lo_word(x));
}

// x >> d with every bit shifted out ORed into bit 0, so that rounding still
// sees that the value was not exact.
inline uint32_t shift_right_jam32(uint32_t x, uint32_t d) {
    if (d == 0) {
        return x;
    }
    if (d >= 32) {
        return x != 0;
    }
    return x >> d | ((x << (32 - d)) != 0);
}
inline uint64_t shift_right_jam64(uint64_t x, uint32_t d) {
    uint32_t hi = hi_word(x), lo = lo_word(x);
    if (d == 0) {
        return x;
    }
    if (d < 32) {
        uint32_t out = lo << (32 - d);
        lo = lo >> d | hi << (32 - d) | (out != 0);
        return make64(hi >> d, lo);
    }
    if (d < 64) {
        uint32_t out = lo | (d == 32 ? 0 : hi << (64 - d));
        return make64(0, (d == 32 ? hi : hi >> (d - 32)) | (out != 0));
    }
    return (hi | lo) != 0;
}
inline uint64_t shift_left64(uint64_t x, uint32_t d) {
    uint32_t hi = hi_word(x), lo = lo_word(x);
    if (d == 0) {
        return x;
    }
    if (d < 32) {
        return make64(hi << d | lo >> (32 - d), lo << d);
    }
    return make64(lo << (d - 32), 0);
}

// Rounds to nearest even and packs a single-precision result. sig holds the
// significand with its leading bit at bit 30 and seven bits below the last
// one kept; the value is sig * 2^(exp - 156). exp may be out of range either
// way: below the normal range the significand is shifted into a subnormal,
// above it the result is infinity. A significand below bit 30 with exp 0 is a
// subnormal already.
//
// Rounding adds just under half a unit, plus the last kept bit: a tie then
// carries only when that bit is odd, so it goes to the even neighbour.
[[gnu::noinline]] inline float round_pack32_edge(uint32_t sign, int32_t exp, uint32_t sig) {
    if (exp < 0) {
        sig = shift_right_jam32(sig, static_cast<uint32_t>(-exp));
        exp = 0;
    } else if (exp > 0xfd || static_cast<int32_t>(sig + 0x3fu + (sig >> 7 & 1u)) < 0) {
        return float_of(sign | F32_INF);
    }
    sig = (sig + 0x3fu + (sig >> 7 & 1u)) >> 7;
    // the leading bit of sig carries into the exponent field; a subnormal
    // that rounds up to the least normal number carries from exponent 0
    return float_of(sign | ((static_cast<uint32_t>(exp) << 23) + sig));
}
inline float round_pack32(uint32_t sign, int32_t exp, uint32_t sig) {
    if (static_cast<uint32_t>(exp) >= 0xfdu) {
        return round_pack32_edge(sign, exp, sig);
    }
    sig = (sig + 0x3fu + (sig >> 7 & 1u)) >> 7;
    return float_of(sign | ((static_cast<uint32_t>(exp) << 23) + sig));
}

// The same for double precision: leading bit at bit 62, ten bits below the
// last one kept, value sig * 2^(exp - 1084); sign is the high word's sign bit.
[[gnu::noinline]] inline double round_pack64_edge(uint32_t sign, int32_t exp, uint64_t sig) {
    if (exp < 0) {
        sig = shift_right_jam64(sig, static_cast<uint32_t>(-exp));
        exp = 0;
    } else if (exp > 0x7fd || static_cast<int64_t>(sig + 0x1ffu + (lo_word(sig) >> 10 & 1u)) < 0) {
        return double_of(make64(sign | F64_INF_HI, 0));
    }
    sig = (sig + 0x1ffu + (lo_word(sig) >> 10 & 1u)) >> 10;
    return double_of(
        make64(sign | ((static_cast<uint32_t>(exp) << 20) + hi_word(sig)), lo_word(sig)));
}
inline double round_pack64(uint32_t sign, int32_t exp, uint64_t sig) {
    if (static_cast<uint32_t>(exp) >= 0x7fdu) {
        return round_pack64_edge(sign, exp, sig);
    }
    sig = (sig + 0x1ffu + (lo_word(sig) >> 10 & 1u)) >> 10;
    return double_of(
        make64(sign | ((static_cast<uint32_t>(exp) << 20) + hi_word(sig)), lo_word(sig)));
}

} // namespace softfloat
