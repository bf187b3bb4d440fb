// Single-precision addition, subtraction, multiplication, division and
// negation in 32-bit integer arithmetic (one 32 x 32 -> 64 bit multiply).
#include "board/softfloat/internal.h"
#include "board/softfloat/softfloat.h"

using namespace softfloat;

namespace {

bool is_nan32(uint32_t u) {
    return (u & 0x7fffffffu) > F32_INF;
}

// The sum of two finite non-zero operands with exponents ea, eb (1 for a
// subnormal) and significands ma, mb with the leading bit at bit 29: one bit
// of headroom for the carry, six guard bits. The operand with the larger
// exponent decides the alignment; with equal exponents a negative difference
// is negated instead.
[[gnu::always_inline]] inline float add32_core(uint32_t ua, uint32_t ub, int32_t ea, int32_t eb,
                                               uint32_t ma, uint32_t mb) {
    uint32_t sign = ua & F32_SIGN;
    int32_t d = ea - eb;
    if (d < 0) {
        uint32_t t = ma;
        ma = mb;
        mb = t;
        d = -d;
        ea = eb;
        sign = ub & F32_SIGN;
    }
    if (d < 31) {
        // bits were shifted out (sticky) when shifting back does not restore mb
        uint32_t shifted = mb >> d;
        mb = shifted | ((shifted << d) != mb);
    } else {
        // b lies wholly below a's guard bits: only its being non-zero counts
        mb = 1;
    }
    int32_t exp = ea;
    if (static_cast<int32_t>(ua ^ ub) >= 0) {
        uint32_t sum = ma + mb;
        if (sum < 0x40000000u) {
            sum <<= 1;
            --exp;
        }
        return round_pack32(sign, exp, sum);
    }
    uint32_t diff = ma - mb;
    if (static_cast<int32_t>(diff) < 0) {
        diff = 0 - diff;
        sign ^= F32_SIGN;
    }
    // the leading bit to bit 30; one or two places unless the operands were
    // close enough to cancel
    int shift;
    if (diff >= 0x20000000u) {
        shift = 1;
    } else if (diff >= 0x10000000u) {
        shift = 2;
    } else if (diff == 0) {
        // exact cancellation gives +0 when rounding to nearest
        return float_of(0);
    } else {
        shift = clz32(diff) - 1;
    }
    return round_pack32(sign, exp - shift, diff << shift);
}

// Sums with a zero, subnormal, infinite or NaN operand. flip is the sign
// change a subtraction made to b, undone for a NaN b, which comes back as it
// was.
[[gnu::noinline]] float add32_special(uint32_t ua, uint32_t ub, uint32_t flip) {
    if (is_nan32(ua)) {
        return float_of(ua | F32_QUIET);
    }
    if (is_nan32(ub)) {
        return float_of((ub ^ flip) | F32_QUIET);
    }
    uint32_t ea = ua >> 23 & 0xffu, eb = ub >> 23 & 0xffu;
    if (ea == 0xffu) {
        // opposite infinities are invalid
        return float_of(eb == 0xffu && (ua ^ ub) == F32_SIGN ? F32_DEFAULT_NAN : ua);
    }
    if (eb == 0xffu) {
        return float_of(ub);
    }
    if (ua << 1 == 0) {
        // x + 0 is x, and two zeros give -0 only when both are -0
        return float_of(ub << 1 == 0 ? ua & ub : ub);
    }
    if (ub << 1 == 0) {
        return float_of(ua);
    }
    // a subnormal among them: it has the exponent of 1, no hidden bit
    uint32_t ma = (ua & 0x7fffffu) << 6, mb = (ub & 0x7fffffu) << 6;
    if (ea != 0) {
        ma |= 0x20000000u;
    } else {
        ea = 1;
    }
    if (eb != 0) {
        mb |= 0x20000000u;
    } else {
        eb = 1;
    }
    return add32_core(ua, ub, static_cast<int32_t>(ea), static_cast<int32_t>(eb), ma, mb);
}

[[gnu::always_inline]] inline float add32(uint32_t ua, uint32_t ub, uint32_t flip) {
    uint32_t ea = ua >> 23 & 0xffu, eb = ub >> 23 & 0xffu;
    if (ea - 1 >= 0xfeu || eb - 1 >= 0xfeu) {
        // a zero operand is the usual special case and needs no call: x + 0
        // is x for any x but a NaN, and two zeros give -0 only when both are
        if (ub << 1 == 0 && (ua & 0x7fffffffu) <= F32_INF) {
            return float_of(ua << 1 == 0 ? ua & ub : ua);
        }
        if (ua << 1 == 0 && (ub & 0x7fffffffu) <= F32_INF) {
            return float_of(ub);
        }
        return add32_special(ua, ub, flip);
    }
    return add32_core(ua, ub, static_cast<int32_t>(ea), static_cast<int32_t>(eb),
                      (ua << 8 | 0x80000000u) >> 2, (ub << 8 | 0x80000000u) >> 2);
}

// A subnormal significand (non-zero) normalised to the leading bit at bit 23,
// with the exponent that goes with it.
void normalize32(uint32_t& m, int32_t& e) {
    int shift = clz32(m) - 8;
    m <<= shift;
    e = 1 - shift;
}

// The product of two finite non-zero operands with exponents ea, eb (less
// than 1 for a subnormal made normal) and significands ma, mb whose leading
// bit is at bit 31 once it is set: the common path, kept free of calls that
// return so that it needs no stack frame.
[[gnu::always_inline]] inline float mul32(uint32_t ua, uint32_t ub, int32_t ea, int32_t eb,
                                          uint32_t ma, uint32_t mb) {
    uint32_t sign = (ua ^ ub) & F32_SIGN;
    ma |= 0x80000000u;
    mb = (mb | 0x80000000u) >> 1;
    // the product in [2^61, 2^63): the high word has its leading bit at bit
    // 30 or 29, the low word only matters as sticky
    uint64_t p = static_cast<uint64_t>(ma) * mb;
    uint32_t sig = hi_word(p) | (lo_word(p) != 0);
    int32_t exp = ea + eb - 127;
    if (sig < 0x40000000u) {
        sig <<= 1;
        --exp;
    }
    return round_pack32(sign, exp, sig);
}

// Products with a zero, subnormal, infinite or NaN operand.
[[gnu::noinline]] float mul32_special(uint32_t ua, uint32_t ub) {
    if (is_nan32(ua)) {
        return float_of(ua | F32_QUIET);
    }
    if (is_nan32(ub)) {
        return float_of(ub | F32_QUIET);
    }
    uint32_t sign = (ua ^ ub) & F32_SIGN;
    int32_t ea = static_cast<int32_t>(ua >> 23 & 0xffu),
            eb = static_cast<int32_t>(ub >> 23 & 0xffu);
    uint32_t ma = ua & 0x7fffffu, mb = ub & 0x7fffffu;
    bool a_zero = ua << 1 == 0, b_zero = ub << 1 == 0;
    if (ea == 0xff || eb == 0xff) {
        // infinity times zero is invalid
        return float_of(a_zero || b_zero ? F32_DEFAULT_NAN : sign | F32_INF);
    }
    if (a_zero || b_zero) {
        return float_of(sign);
    }
    if (ea == 0) {
        normalize32(ma, ea);
    }
    if (eb == 0) {
        normalize32(mb, eb);
    }
    return mul32(ua, ub, ea, eb, ma << 8, mb << 8);
}

// The quotient of two finite non-zero operands, exponents and significands
// as for mul32.
[[gnu::always_inline]] inline float div32(uint32_t ua, uint32_t ub, int32_t ea, int32_t eb,
                                          uint32_t ma, uint32_t mb) {
    uint32_t sign = (ua ^ ub) & F32_SIGN;
    ma = (ma | 0x80000000u) >> 8;
    mb = (mb | 0x80000000u) >> 8;
    int32_t exp = ea - eb + 126;
    if (ma < mb) {
        ma <<= 1;
        --exp;
    }
    // the quotient in [1, 2): its leading 1, then three 8-bit digits from
    // 32-bit divisions, each remainder below the 24-bit divisor
    uint32_t r = (ma - mb) << 8;
    uint32_t q = 0x100u | r / mb;
    r = r % mb << 8;
    q = q << 8 | r / mb;
    r = r % mb << 8;
    q = q << 8 | r / mb;
    r = r % mb;
    return round_pack32(sign, exp, q << 6 | (r != 0));
}

// Quotients with a zero, subnormal, infinite or NaN operand.
[[gnu::noinline]] float div32_special(uint32_t ua, uint32_t ub) {
    if (is_nan32(ua)) {
        return float_of(ua | F32_QUIET);
    }
    if (is_nan32(ub)) {
        return float_of(ub | F32_QUIET);
    }
    uint32_t sign = (ua ^ ub) & F32_SIGN;
    int32_t ea = static_cast<int32_t>(ua >> 23 & 0xffu),
            eb = static_cast<int32_t>(ub >> 23 & 0xffu);
    uint32_t ma = ua & 0x7fffffu, mb = ub & 0x7fffffu;
    bool a_zero = ua << 1 == 0, b_zero = ub << 1 == 0;
    // infinity over infinity and zero over zero are invalid
    if (ea == 0xff) {
        return float_of(eb == 0xff ? F32_DEFAULT_NAN : sign | F32_INF);
    }
    if (eb == 0xff) {
        return float_of(sign);
    }
    if (b_zero) {
        return float_of(a_zero ? F32_DEFAULT_NAN : sign | F32_INF);
    }
    if (a_zero) {
        return float_of(sign);
    }
    if (ea == 0) {
        normalize32(ma, ea);
    }
    if (eb == 0) {
        normalize32(mb, eb);
    }
    return div32(ua, ub, ea, eb, ma << 8, mb << 8);
}

// Square roots: ceil(sqrt((i + 1) * 2^24)), at most 65535, for the leading
// byte i (64 to 255) of a radicand in [2^30, 2^32): a start at or above the
// root, so that integer Newton steps come down to it and never below.
constexpr uint32_t isqrt_ceil(uint64_t x) {
    uint64_t lo = 0, hi = 1u << 17;
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (mid * mid < x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return static_cast<uint32_t>(lo);
}
struct SqrtStart {
    uint16_t v[256];
};
constexpr SqrtStart make_sqrt_start() {
    SqrtStart t{};
    for (uint32_t i = 64; i < 256; ++i) {
        uint32_t r = isqrt_ceil(uint64_t{i + 1} << 24);
        t.v[i] = static_cast<uint16_t>(r > 0xffffu ? 0xffffu : r);
    }
    return t;
}
constexpr SqrtStart SQRT_START = make_sqrt_start();

// The root of a positive finite non-zero operand whose significand m has its
// leading bit at bit 23, value m * 2^(e - 23). With R = m * 2^k (k 25 or 26,
// so that e - 23 - k is even) in [2^48, 2^50), q = floor(sqrt(R)) has 25
// bits: 24 to keep and the rounding bit. A root is never halfway between two
// floats (R would be the square of an odd 25-bit number, yet it has at most
// 25 significant bits), so rounding to nearest only looks at that bit.
[[gnu::always_inline]] inline float sqrt32_core(uint32_t m, int32_t e) {
    const uint32_t odd = static_cast<uint32_t>(e) & 1u;
    // the root of the leading 32 bits, R / 2^18, by a Newton step from the
    // table and a correction down
    const uint32_t r32 = m << (7 + odd);
    uint32_t s = SQRT_START.v[r32 >> 24];
    s = (s + r32 / s) >> 1;
    while (s * s > r32) {
        --s;
    }
    // one more Newton step from s * 2^9 gives floor(sqrt(R)) or one above:
    // the step's error is below 2^-7
    const uint32_t rem = r32 - s * s;
    uint32_t q = (s << 9) + (rem << 8) / s;
    const uint64_t radicand = make64(m >> (7 - odd), m << (25 + odd));
    if (static_cast<uint64_t>(q) * q > radicand) {
        --q;
    }
    // the exponent of the root is floor(e / 2); the rounded significand may
    // carry into it
    const int32_t exp = (e >> 1) + 126;
    return float_of((static_cast<uint32_t>(exp) << 23) + ((q + 1) >> 1));
}

// Roots of a zero, a subnormal, an infinity, a NaN or a negative operand.
[[gnu::noinline]] float sqrt32_special(uint32_t u) {
    if (is_nan32(u)) {
        return float_of(u | F32_QUIET);
    }
    if (u << 1 == 0 || u == F32_INF) {
        return float_of(u);
    }
    if (u & F32_SIGN) {
        return float_of(F32_DEFAULT_NAN);
    }
    uint32_t m = u;
    int32_t e = 0;
    normalize32(m, e);
    return sqrt32_core(m, e - 127);
}

} // namespace

extern "C" {

float SF_LIBM_NAME(sqrtf)(float a) {
    const uint32_t u = bits_of(a);
    // the sign bit makes a negative operand's field 0x100 or more
    const uint32_t e = u >> 23;
    if (e - 1 >= 0xfeu) {
        return sqrt32_special(u);
    }
    return sqrt32_core((u & 0x7fffffu) | 0x800000u, static_cast<int32_t>(e) - 127);
}

float SF_NAME(addsf3)(float a, float b) {
    return add32(bits_of(a), bits_of(b), 0);
}

float SF_NAME(subsf3)(float a, float b) {
    return add32(bits_of(a), bits_of(b) ^ F32_SIGN, F32_SIGN);
}

float SF_NAME(mulsf3)(float a, float b) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    uint32_t ea = ua >> 23 & 0xffu, eb = ub >> 23 & 0xffu;
    if (ea - 1 >= 0xfeu || eb - 1 >= 0xfeu) {
        // a zero times a finite number, the usual special case, is a zero
        // with the sign of the product and needs no call
        if ((ua << 1 == 0 && eb != 0xffu) || (ub << 1 == 0 && ea != 0xffu)) {
            return float_of((ua ^ ub) & F32_SIGN);
        }
        return mul32_special(ua, ub);
    }
    return mul32(ua, ub, static_cast<int32_t>(ea), static_cast<int32_t>(eb), ua << 8, ub << 8);
}

float SF_NAME(divsf3)(float a, float b) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    uint32_t ea = ua >> 23 & 0xffu, eb = ub >> 23 & 0xffu;
    if (ea - 1 >= 0xfeu || eb - 1 >= 0xfeu) {
        return div32_special(ua, ub);
    }
    return div32(ua, ub, static_cast<int32_t>(ea), static_cast<int32_t>(eb), ua << 8, ub << 8);
}

float SF_NAME(negsf2)(float a) {
    return float_of(bits_of(a) ^ F32_SIGN);
}
}
