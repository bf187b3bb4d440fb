// Single-precision addition, subtraction, multiplication, division and
// negation in 32-bit integer arithmetic (one 32 x 32 -> 64 bit multiply).
#include "board/softfloat/internal.h"
#include "board/softfloat/softfloat.h"

using namespace softfloat;

namespace {

bool is_nan32(uint32_t u) {
    return (u & 0x7fffffffu) > F32_INF;
}

// Both operands finite and non-zero when this is reached, or a NaN or an
// infinity among them: the cases the main paths leave out.
uint32_t add_special(uint32_t ua, uint32_t ub) {
    if (is_nan32(ua)) {
        return ua | F32_QUIET;
    }
    if (is_nan32(ub)) {
        return ub | F32_QUIET;
    }
    // at least one infinity: opposite infinities are invalid
    if ((ua & 0x7fffffffu) == F32_INF) {
        return (ub ^ ua) == F32_SIGN ? F32_DEFAULT_NAN : ua;
    }
    return ub;
}

uint32_t add32(uint32_t ua, uint32_t ub) {
    uint32_t ea = ua >> 23 & 0xffu, eb = ub >> 23 & 0xffu;
    if (ea == 0xffu || eb == 0xffu) {
        return add_special(ua, ub);
    }
    // larger magnitude first; its sign is the result's unless they cancel
    if ((ua & 0x7fffffffu) < (ub & 0x7fffffffu)) {
        uint32_t t = ua;
        ua = ub;
        ub = t;
        t = ea;
        ea = eb;
        eb = t;
    }
    uint32_t sign = ua & F32_SIGN;
    // significands with the leading bit at bit 29: one bit of headroom for
    // the carry and six guard bits; a subnormal has the exponent of 1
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
    mb = shift_right_jam32(mb, ea - eb);
    int32_t exp = static_cast<int32_t>(ea);
    if (((ua ^ ub) & F32_SIGN) == 0) {
        uint32_t sum = ma + mb;
        if (sum < 0x40000000u) {
            sum <<= 1;
            --exp;
        }
        return round_pack32(sign, exp, sum);
    }
    uint32_t diff = ma - mb;
    if (diff == 0) {
        // exact cancellation gives +0 when rounding to nearest
        return 0;
    }
    int shift = clz32(diff) - 1;
    return round_pack32(sign, exp - shift, diff << shift);
}

// A subnormal significand (non-zero) normalised to the leading bit at bit 23,
// with the exponent that goes with it.
void normalize32(uint32_t& m, int32_t& e) {
    int shift = clz32(m) - 8;
    m <<= shift;
    e = 1 - shift;
}

} // namespace

extern "C" {

float SF_NAME(addsf3)(float a, float b) {
    return float_of(add32(bits_of(a), bits_of(b)));
}

float SF_NAME(subsf3)(float a, float b) {
    uint32_t ub = bits_of(b);
    // a NaN subtrahend comes back with its own sign
    if (!is_nan32(ub)) {
        ub ^= F32_SIGN;
    }
    return float_of(add32(bits_of(a), ub));
}

float SF_NAME(mulsf3)(float a, float b) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    uint32_t sign = (ua ^ ub) & F32_SIGN;
    int32_t ea = static_cast<int32_t>(ua >> 23 & 0xffu),
            eb = static_cast<int32_t>(ub >> 23 & 0xffu);
    uint32_t ma = ua & 0x7fffffu, mb = ub & 0x7fffffu;
    if (static_cast<uint32_t>(ea - 1) >= 0xfeu || static_cast<uint32_t>(eb - 1) >= 0xfeu) {
        // a zero, subnormal, infinity or NaN among the operands
        if (is_nan32(ua)) {
            return float_of(ua | F32_QUIET);
        }
        if (is_nan32(ub)) {
            return float_of(ub | F32_QUIET);
        }
        bool a_zero = (ua & 0x7fffffffu) == 0, b_zero = (ub & 0x7fffffffu) == 0;
        if (ea == 0xff || eb == 0xff) {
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
    }
    ma = (ma | 0x800000u) << 7;
    mb = (mb | 0x800000u) << 8;
    uint64_t p = static_cast<uint64_t>(ma) * mb;
    uint32_t sig = hi_word(p) | (lo_word(p) != 0);
    int32_t exp = ea + eb - 127;
    if (sig < 0x40000000u) {
        sig <<= 1;
        --exp;
    }
    return float_of(round_pack32(sign, exp, sig));
}

float SF_NAME(divsf3)(float a, float b) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    uint32_t sign = (ua ^ ub) & F32_SIGN;
    int32_t ea = static_cast<int32_t>(ua >> 23 & 0xffu),
            eb = static_cast<int32_t>(ub >> 23 & 0xffu);
    uint32_t ma = ua & 0x7fffffu, mb = ub & 0x7fffffu;
    if (static_cast<uint32_t>(ea - 1) >= 0xfeu || static_cast<uint32_t>(eb - 1) >= 0xfeu) {
        if (is_nan32(ua)) {
            return float_of(ua | F32_QUIET);
        }
        if (is_nan32(ub)) {
            return float_of(ub | F32_QUIET);
        }
        bool a_zero = (ua & 0x7fffffffu) == 0, b_zero = (ub & 0x7fffffffu) == 0;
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
    }
    ma |= 0x800000u;
    mb |= 0x800000u;
    int32_t exp = ea - eb + 126;
    if (ma < mb) {
        ma <<= 1;
        --exp;
    }
    // the quotient in [1, 2): its leading 1, then three 8-bit digits from
    // 32-bit divisions, each remainder below the 24-bit divisor
    uint32_t r = ma - mb, q = 1;
    for (int i = 0; i < 3; ++i) {
        r <<= 8;
        q = q << 8 | r / mb;
        r %= mb;
    }
    return float_of(round_pack32(sign, exp, q << 6 | (r != 0)));
}

float SF_NAME(negsf2)(float a) {
    return float_of(bits_of(a) ^ F32_SIGN);
}
}
