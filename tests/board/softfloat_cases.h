// Operands for checking the soft-float routines, the same on the host and on
// the board: a table of edge values and a deterministic generator of random
// operands drawn to reach every exponent range, cancellation, ties and the
// overflow and underflow boundaries of each operation. Also the streams of
// the board's shorter run: every routine over the edge pairs and a number of
// random operands, each stream reduced to a digest, computed once by the
// board's routines on the emulator and once by the host's hardware.
//
// Only integer code and fixed-size tables, so the board test program
// compiles it with its own flags.
#pragma once

#include <stdint.h>

#include "board/softfloat/internal.h"

namespace sfcases {

// bit patterns of floats and doubles: the routines' own helpers
using softfloat::bits_of;
using softfloat::double_of;
using softfloat::float_of;

// splitmix64: small, fast, and the same sequence everywhere.
struct Rng {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// A significand pattern: uniform, sparse (few ones: exact results, ties),
// dense (runs of ones: carries through the whole significand) or nearly
// all zero.
inline uint64_t random_fraction(Rng& rng, uint64_t mask) {
    switch (rng.below(4)) {
    case 0:
        return rng.next() & mask;
    case 1:
        return rng.next() & rng.next() & rng.next() & mask;
    case 2:
        return (rng.next() | rng.next() | rng.next()) & mask;
    default:
        return (rng.next() & rng.next() & 0xff) & mask;
    }
}

// An exponent field: mostly uniform, with extra weight on the subnormal and
// special fields and the ends of the normal range.
inline int random_exponent(Rng& rng, int max) {
    switch (rng.below(16)) {
    case 0:
        return 0;
    case 1:
        return max;
    case 2:
        return 1 + static_cast<int>(rng.below(3));
    case 3:
        return max - 1 - static_cast<int>(rng.below(3));
    default:
        return static_cast<int>(rng.below(static_cast<uint32_t>(max) + 1));
    }
}

inline int clamp_exponent(int e, int max) {
    return e < 0 ? 0 : e > max ? max : e;
}

// The layout of a format, so one generator serves both.
struct Format {
    int frac_bits;
    int max_exp;
    int bias;
    int sign_bit;
};
inline constexpr Format F32{23, 255, 127, 31};
inline constexpr Format F64{52, 2047, 1023, 63};

inline uint64_t make(const Format& f, uint64_t sign, int e, uint64_t frac) {
    return sign << f.sign_bit | static_cast<uint64_t>(e) << f.frac_bits | frac;
}

// The draws are sequenced one by one: the order in which a compiler evaluates
// function arguments or the operands of ^ is its own, and the board's and the
// host's compilers must draw the same stream.
inline uint64_t random_value(Rng& rng, const Format& f) {
    uint64_t mask = (uint64_t{1} << f.frac_bits) - 1;
    const uint64_t sign = rng.next() & 1;
    const int e = random_exponent(rng, f.max_exp);
    return make(f, sign, e, random_fraction(rng, mask));
}

enum class Op { Add, Mul, Div };

// A pair of operands for an operation: independent, or the second placed so
// that the pair meets a boundary of that operation: nearby exponents (for
// sums: alignment and cancellation), a near copy of the first (sums to
// nearly 0, quotients near 1), or exponents whose result lands at the
// underflow or overflow threshold.
inline void random_pair(Rng& rng, const Format& f, Op op, uint64_t& a, uint64_t& b) {
    uint64_t mask = (uint64_t{1} << f.frac_bits) - 1;
    a = random_value(rng, f);
    int ea = static_cast<int>(a >> f.frac_bits) & f.max_exp;
    int delta = static_cast<int>(rng.below(9)) - 4;
    int eb;
    switch (rng.below(5)) {
    case 0:
        b = random_value(rng, f);
        return;
    case 1:
        eb = ea + static_cast<int>(rng.below(2u * static_cast<uint32_t>(f.frac_bits) + 9)) -
             f.frac_bits - 4;
        break;
    case 2: {
        // a copy with a few low bits changed
        uint64_t low = (uint64_t{1} << rng.below(static_cast<uint32_t>(f.frac_bits))) - 1;
        const uint64_t flip = rng.next() & low;
        b = (a ^ flip) ^ ((rng.next() & 1) << f.sign_bit);
        return;
    }
    case 3: // the result near the least normal exponent
        eb = (op == Op::Add ? ea : op == Op::Mul ? f.bias - ea : ea + f.bias) + delta;
        break;
    default: // near the overflow threshold
        eb = (op == Op::Add   ? f.max_exp - 1
              : op == Op::Mul ? f.max_exp - 1 + f.bias - ea
                              : ea - f.bias + 1) +
             delta;
        break;
    }
    const uint64_t sign = rng.next() & 1;
    b = make(f, sign, clamp_exponent(eb, f.max_exp), random_fraction(rng, mask));
}

// A double for the conversions from double: by i % 3 a random double, one in
// the float range, or one near the 32- and 64-bit integer ranges.
inline uint64_t random_from64(Rng& rng, uint64_t i) {
    const uint64_t frac = (uint64_t{1} << 52) - 1;
    if (i % 3 == 0) {
        return random_value(rng, F64);
    }
    const uint64_t sign = rng.next() & 1;
    const int e = i % 3 == 1 ? 1023 - 152 + static_cast<int>(rng.below(282))
                             : 1022 + static_cast<int>(rng.below(68));
    return make(F64, sign, e, random_fraction(rng, frac));
}

// Edge magnitudes: zeros, subnormals, the normal range's ends, infinities,
// NaNs, halfway and rounding boundaries, the integer ranges' ends. Each is
// used with both signs: edge i is magnitude i / 2, negative for odd i.
inline constexpr uint32_t EDGE32_MAGNITUDES[] = {
    0x00000000, 0x00000001, 0x00000002, 0x00000003, 0x003fffff, 0x00400000, 0x007fffff,
    0x00800000, 0x00800001, 0x00ffffff, 0x01000000, 0x33800000, 0x33800001, 0x34000000,
    0x3effffff, 0x3f000000, 0x3f7fffff, 0x3f800000, 0x3f800001, 0x3f800002, 0x3fc00000,
    0x3fffffff, 0x40000000, 0x40400000, 0x4b000000, 0x4b7fffff, 0x4b800000, 0x4b800001,
    0x4effffff, 0x4f000000, 0x4f000001, 0x4f7fffff, 0x4f800000, 0x5effffff, 0x5f000000,
    0x7effffff, 0x7f000000, 0x7f7ffffe, 0x7f7fffff, 0x7f800000, 0x7f800001, 0x7fa00000,
    0x7fbfffff, 0x7fc00000, 0x7fc00001, 0x7fffffff, 0x0cafe000, 0x5555aaaa, 0x2aaaaaab};
inline constexpr uint64_t EDGE64_MAGNITUDES[] = {
    0x0000000000000000, 0x0000000000000001, 0x0000000000000003, 0x0007ffffffffffff,
    0x0008000000000000, 0x000fffffffffffff, 0x0010000000000000, 0x0010000000000001,
    0x001fffffffffffff, 0x0020000000000000, 0x3ca0000000000000, 0x3ca0000000000001,
    0x3cb0000000000000, 0x3fe0000000000000, 0x3fefffffffffffff, 0x3ff0000000000000,
    0x3ff0000000000001, 0x3ff8000000000000, 0x3fffffffffffffff, 0x4000000000000000,
    0x4330000000000000, 0x433fffffffffffff, 0x4340000000000000, 0x41dfffffffc00000,
    0x41dfffffffffffff, 0x41e0000000000000, 0x41e0000000100000, 0x41efffffffffffff,
    0x41f0000000000000, 0x43dfffffffffffff, 0x43e0000000000000, 0x36a0000000000000,
    0x36a0000000000001, 0x3690000000000000, 0x380fffffffffffff, 0x3810000000000000,
    0x47efffffe0000000, 0x47efffffefffffff, 0x47efffffffffffff, 0x47f0000000000000,
    0x7fdfffffffffffff, 0x7fe0000000000000, 0x7feffffffffffffe, 0x7fefffffffffffff,
    0x7ff0000000000000, 0x7ff0000000000001, 0x7ff4000000000000, 0x7ff7ffffffffffff,
    0x7ff8000000000000, 0x7ff8000000000001, 0x7fffffffffffffff, 0x5555555555555555,
    0x2aaaaaaaaaaaaaab};
inline constexpr uint32_t EDGES32 = 2 * sizeof EDGE32_MAGNITUDES / sizeof EDGE32_MAGNITUDES[0];
inline constexpr uint32_t EDGES64 = 2 * sizeof EDGE64_MAGNITUDES / sizeof EDGE64_MAGNITUDES[0];

inline uint32_t edge32(uint32_t i) {
    return EDGE32_MAGNITUDES[i / 2] | ((i & 1u) << 31);
}
inline uint64_t edge64(uint32_t i) {
    return EDGE64_MAGNITUDES[i / 2] | (uint64_t{i & 1u} << 63);
}

// ---- the streams of the board's run

// 64-bit FNV-1a over 32-bit words: a changed bit anywhere changes it.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(uint64_t v) {
        h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
        h = (h ^ static_cast<uint32_t>(v >> 32)) * 0x100000001b3ull;
    }
};

struct StreamDigest {
    uint64_t edges;  // every pair of edge values (or each edge and its neighbours)
    uint64_t random; // the random operands
};

template <class Fn> StreamDigest binary32_stream(Fn fn, Op op, uint64_t seed, uint64_t n) {
    Digest e, r;
    for (uint32_t i = 0; i < EDGES32; ++i) {
        for (uint32_t j = 0; j < EDGES32; ++j) {
            e.add(fn(edge32(i), edge32(j)));
        }
    }
    Rng rng{seed};
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        random_pair(rng, F32, op, a, b);
        r.add(i & 1 ? fn(static_cast<uint32_t>(b), static_cast<uint32_t>(a))
                    : fn(static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
    }
    return {e.h, r.h};
}

template <class Fn> StreamDigest binary64_stream(Fn fn, Op op, uint64_t seed, uint64_t n) {
    Digest e, r;
    for (uint32_t i = 0; i < EDGES64; ++i) {
        for (uint32_t j = 0; j < EDGES64; ++j) {
            e.add(fn(edge64(i), edge64(j)));
        }
    }
    Rng rng{seed};
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        random_pair(rng, F64, op, a, b);
        r.add(i & 1 ? fn(b, a) : fn(a, b));
    }
    return {e.h, r.h};
}

// The relations: random pairs, and each first operand with itself (single)
// or with a copy whose low word differs (double).
template <class Fn> StreamDigest compare32_stream(Fn fn, uint64_t seed, uint64_t n) {
    Digest e, r;
    for (uint32_t i = 0; i < EDGES32; ++i) {
        for (uint32_t j = 0; j < EDGES32; ++j) {
            e.add(fn(edge32(i), edge32(j)));
        }
    }
    Rng rng{seed};
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        random_pair(rng, F32, Op::Add, a, b);
        r.add(fn(static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
        r.add(fn(static_cast<uint32_t>(a), static_cast<uint32_t>(a)));
    }
    return {e.h, r.h};
}

template <class Fn> StreamDigest compare64_stream(Fn fn, uint64_t seed, uint64_t n) {
    Digest e, r;
    for (uint32_t i = 0; i < EDGES64; ++i) {
        for (uint32_t j = 0; j < EDGES64; ++j) {
            e.add(fn(edge64(i), edge64(j)));
        }
    }
    Rng rng{seed};
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        random_pair(rng, F64, Op::Add, a, b);
        r.add(fn(a, b));
        r.add(fn(a, a ^ (rng.next() & 0xffffffffu)));
    }
    return {e.h, r.h};
}

// Conversions from a 32-bit input: each edge and its neighbours, then n
// inputs spread over the whole range by an odd stride.
template <class Fn> StreamDigest from32_stream(Fn fn, uint64_t n) {
    Digest e, r;
    for (uint32_t i = 0; i < EDGES32; ++i) {
        e.add(fn(edge32(i)));
        e.add(fn(edge32(i) - 1));
        e.add(fn(edge32(i) + 1));
    }
    const uint32_t stride = static_cast<uint32_t>((uint64_t{1} << 32) / (n + 1)) | 1u;
    for (uint64_t i = 0; i < n; ++i) {
        r.add(fn(static_cast<uint32_t>(i * stride)));
    }
    return {e.h, r.h};
}

template <class Fn> StreamDigest from64_stream(Fn fn, uint64_t seed, uint64_t n) {
    Digest e, r;
    for (uint32_t i = 0; i < EDGES64; ++i) {
        e.add(fn(edge64(i)));
        e.add(fn(edge64(i) - 1));
        e.add(fn(edge64(i) + 1));
    }
    Rng rng{seed};
    for (uint64_t i = 0; i < n; ++i) {
        r.add(fn(random_from64(rng, i)));
    }
    return {e.h, r.h};
}

// Every routine's streams, in a fixed order, handed to emit(name, digest):
// one for each routine of board/softfloat/routines.h (softfloat_test checks).
// R supplies the arithmetic (the board's routines or the host's hardware) as
// static functions: add32 ... div64 on floats and doubles, the relations
// eq32 ... unord64 as bool, and the conversions.
template <class R, class Emit> void all_streams(uint64_t n, Emit emit) {
    const auto b32 = [](float (*fn)(float, float)) {
        return [fn](uint32_t a, uint32_t b) -> uint64_t {
            return bits_of(fn(float_of(a), float_of(b)));
        };
    };
    const auto b64 = [](double (*fn)(double, double)) {
        return [fn](uint64_t a, uint64_t b) -> uint64_t {
            return bits_of(fn(double_of(a), double_of(b)));
        };
    };
    const auto c32 = [](bool (*fn)(float, float)) {
        return [fn](uint32_t a, uint32_t b) -> uint64_t {
            return fn(float_of(a), float_of(b)) ? 1 : 0;
        };
    };
    const auto c64 = [](bool (*fn)(double, double)) {
        return [fn](uint64_t a, uint64_t b) -> uint64_t {
            return fn(double_of(a), double_of(b)) ? 1 : 0;
        };
    };
    emit("mulsf3", binary32_stream(b32(R::mul32), Op::Mul, 0xb0a4d001u, n));
    emit("addsf3", binary32_stream(b32(R::add32), Op::Add, 0xb0a4d002u, n));
    emit("subsf3", binary32_stream(b32(R::sub32), Op::Add, 0xb0a4d003u, n));
    emit("divsf3", binary32_stream(b32(R::div32), Op::Div, 0xb0a4d004u, n));
    emit("muldf3", binary64_stream(b64(R::mul64), Op::Mul, 0xb0a4d005u, n));
    emit("adddf3", binary64_stream(b64(R::add64), Op::Add, 0xb0a4d006u, n));
    emit("subdf3", binary64_stream(b64(R::sub64), Op::Add, 0xb0a4d007u, n));
    emit("divdf3", binary64_stream(b64(R::div64), Op::Div, 0xb0a4d008u, n));
    emit("eqsf2", compare32_stream(c32(R::eq32), 0xb0a4d011u, n));
    emit("nesf2", compare32_stream(c32(R::ne32), 0xb0a4d012u, n));
    emit("ltsf2", compare32_stream(c32(R::lt32), 0xb0a4d013u, n));
    emit("lesf2", compare32_stream(c32(R::le32), 0xb0a4d014u, n));
    emit("gtsf2", compare32_stream(c32(R::gt32), 0xb0a4d015u, n));
    emit("gesf2", compare32_stream(c32(R::ge32), 0xb0a4d016u, n));
    emit("unordsf2", compare32_stream(c32(R::unord32), 0xb0a4d017u, n));
    emit("eqdf2", compare64_stream(c64(R::eq64), 0xb0a4d021u, n));
    emit("nedf2", compare64_stream(c64(R::ne64), 0xb0a4d022u, n));
    emit("ltdf2", compare64_stream(c64(R::lt64), 0xb0a4d023u, n));
    emit("ledf2", compare64_stream(c64(R::le64), 0xb0a4d024u, n));
    emit("gtdf2", compare64_stream(c64(R::gt64), 0xb0a4d025u, n));
    emit("gedf2", compare64_stream(c64(R::ge64), 0xb0a4d026u, n));
    emit("unorddf2", compare64_stream(c64(R::unord64), 0xb0a4d027u, n));
    emit("negsf2",
         from32_stream([](uint32_t u) -> uint64_t { return bits_of(R::neg32(float_of(u))); }, n));
    emit("extendsfdf2",
         from32_stream([](uint32_t u) -> uint64_t { return bits_of(R::extend(float_of(u))); }, n));
    emit("fixsfsi",
         from32_stream(
             [](uint32_t u) -> uint64_t { return static_cast<uint32_t>(R::fix32(float_of(u))); },
             n));
    emit("fixunssfsi",
         from32_stream([](uint32_t u) -> uint64_t { return R::fixuns32(float_of(u)); }, n));
    emit("floatsisf",
         from32_stream(
             [](uint32_t u) -> uint64_t { return bits_of(R::floatsi32(static_cast<int32_t>(u))); },
             n));
    emit("floatunsisf",
         from32_stream([](uint32_t u) -> uint64_t { return bits_of(R::floatunsi32(u)); }, n));
    emit("floatsidf",
         from32_stream(
             [](uint32_t u) -> uint64_t { return bits_of(R::floatsi64(static_cast<int32_t>(u))); },
             n));
    emit("floatunsidf",
         from32_stream([](uint32_t u) -> uint64_t { return bits_of(R::floatunsi64(u)); }, n));
    emit("sqrtf",
         from32_stream([](uint32_t u) -> uint64_t { return bits_of(R::sqrt32(float_of(u))); }, n));
    emit("negdf2",
         from64_stream([](uint64_t u) -> uint64_t { return bits_of(R::neg64(double_of(u))); },
                       0xb0a4d031u, n));
    emit("truncdfsf2",
         from64_stream([](uint64_t u) -> uint64_t { return bits_of(R::trunc(double_of(u))); },
                       0xb0a4d032u, n));
    emit("fixdfsi",
         from64_stream(
             [](uint64_t u) -> uint64_t { return static_cast<uint32_t>(R::fix64(double_of(u))); },
             0xb0a4d033u, n));
    emit("fixunsdfsi",
         from64_stream([](uint64_t u) -> uint64_t { return R::fixuns64(double_of(u)); },
                       0xb0a4d034u, n));
    emit("fixdfdi",
         from64_stream(
             [](uint64_t u) -> uint64_t { return static_cast<uint64_t>(R::fixdi64(double_of(u))); },
             0xb0a4d035u, n));
    // 64-bit integers: the patterns of doubles reach every magnitude and sign
    emit("floatdisf",
         from64_stream(
             [](uint64_t u) -> uint64_t { return bits_of(R::floatdi32(static_cast<int64_t>(u))); },
             0xb0a4d036u, n));
    emit("floatdidf",
         from64_stream(
             [](uint64_t u) -> uint64_t { return bits_of(R::floatdi64(static_cast<int64_t>(u))); },
             0xb0a4d037u, n));
}

} // namespace sfcases

#if defined(__x86_64__) && !defined(__mips__)

namespace sfcases {

// The hardware reference. The arithmetic is written as instructions so that
// the first operand is the first source, which decides which NaN wins; the
// conversions to integers are the instructions the host build uses.
inline float hw_add32(float a, float b) {
    asm("addss %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline float hw_sub32(float a, float b) {
    asm("subss %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline float hw_mul32(float a, float b) {
    asm("mulss %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline float hw_div32(float a, float b) {
    asm("divss %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline double hw_add64(double a, double b) {
    asm("addsd %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline double hw_sub64(double a, double b) {
    asm("subsd %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline double hw_mul64(double a, double b) {
    asm("mulsd %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline double hw_div64(double a, double b) {
    asm("divsd %1, %0" : "+x"(a) : "x"(b));
    return a;
}
inline float hw_sqrt32(float a) {
    asm("sqrtss %0, %0" : "+x"(a));
    return a;
}
inline int32_t hw_fix32(float a) {
    int32_t r;
    asm("cvttss2si %1, %0" : "=r"(r) : "x"(a));
    return r;
}
inline int32_t hw_fix64(double a) {
    int32_t r;
    asm("cvttsd2si %1, %0" : "=r"(r) : "x"(a));
    return r;
}
inline uint32_t hw_fixuns32(float a) {
    int64_t r;
    asm("cvttss2si %1, %0" : "=r"(r) : "x"(a));
    return static_cast<uint32_t>(r);
}
inline uint32_t hw_fixuns64(double a) {
    int64_t r;
    asm("cvttsd2si %1, %0" : "=r"(r) : "x"(a));
    return static_cast<uint32_t>(r);
}
inline int64_t hw_fixdi64(double a) {
    int64_t r;
    asm("cvttsd2si %1, %0" : "=r"(r) : "x"(a));
    return r;
}

// The host's hardware as the arithmetic of all_streams.
struct Hardware {
    static float add32(float a, float b) { return hw_add32(a, b); }
    static float sub32(float a, float b) { return hw_sub32(a, b); }
    static float mul32(float a, float b) { return hw_mul32(a, b); }
    static float div32(float a, float b) { return hw_div32(a, b); }
    static double add64(double a, double b) { return hw_add64(a, b); }
    static double sub64(double a, double b) { return hw_sub64(a, b); }
    static double mul64(double a, double b) { return hw_mul64(a, b); }
    static double div64(double a, double b) { return hw_div64(a, b); }
    static bool eq32(float a, float b) { return a == b; }
    static bool ne32(float a, float b) { return a != b; }
    static bool lt32(float a, float b) { return a < b; }
    static bool le32(float a, float b) { return a <= b; }
    static bool gt32(float a, float b) { return a > b; }
    static bool ge32(float a, float b) { return a >= b; }
    static bool unord32(float a, float b) { return a != a || b != b; }
    static bool eq64(double a, double b) { return a == b; }
    static bool ne64(double a, double b) { return a != b; }
    static bool lt64(double a, double b) { return a < b; }
    static bool le64(double a, double b) { return a <= b; }
    static bool gt64(double a, double b) { return a > b; }
    static bool ge64(double a, double b) { return a >= b; }
    static bool unord64(double a, double b) { return a != a || b != b; }
    static float neg32(float a) { return -a; }
    static double neg64(double a) { return -a; }
    static float sqrt32(float a) { return hw_sqrt32(a); }
    static double extend(float a) { return static_cast<double>(a); }
    static float trunc(double a) { return static_cast<float>(a); }
    static int32_t fix32(float a) { return hw_fix32(a); }
    static int32_t fix64(double a) { return hw_fix64(a); }
    static uint32_t fixuns32(float a) { return hw_fixuns32(a); }
    static uint32_t fixuns64(double a) { return hw_fixuns64(a); }
    static int64_t fixdi64(double a) { return hw_fixdi64(a); }
    static float floatdi32(int64_t i) { return static_cast<float>(i); }
    static double floatdi64(int64_t i) { return static_cast<double>(i); }
    static float floatsi32(int32_t i) { return static_cast<float>(i); }
    static float floatunsi32(uint32_t i) { return static_cast<float>(i); }
    static double floatsi64(int32_t i) { return static_cast<double>(i); }
    static double floatunsi64(uint32_t i) { return static_cast<double>(i); }
};

} // namespace sfcases

#endif // __x86_64__
