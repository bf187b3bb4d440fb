// Double-precision addition, subtraction, multiplication, division and
// negation on a 32-bit processor: significands as pairs of words, the product
// from four 32 x 32 -> 64 bit multiplies, the quotient by long division.
#include "board/softfloat/internal.h"
#include "board/softfloat/softfloat.h"

using namespace softfloat;

namespace {

constexpr uint64_t F64_FRAC = 0x000fffffffffffffu;
constexpr uint64_t F64_HIDDEN = 0x0010000000000000u;
constexpr uint64_t F64_QUIET = 0x0008000000000000u;
constexpr uint64_t F64_ABS = 0x7fffffffffffffffu;

bool is_nan64(uint64_t u) {
    return (u & F64_ABS) > F64_INF;
}
uint32_t exp_of(uint64_t u) {
    return hi_word(u) >> 20 & 0x7ffu;
}

uint64_t add_special(uint64_t ua, uint64_t ub) {
    if (is_nan64(ua)) {
        return ua | F64_QUIET;
    }
    if (is_nan64(ub)) {
        return ub | F64_QUIET;
    }
    if ((ua & F64_ABS) == F64_INF) {
        return (ua ^ ub) == F64_SIGN ? F64_DEFAULT_NAN : ua;
    }
    return ub;
}

uint64_t add64(uint64_t ua, uint64_t ub) {
    uint32_t ea = exp_of(ua), eb = exp_of(ub);
    if (ea == 0x7ffu || eb == 0x7ffu) {
        return add_special(ua, ub);
    }
    if ((ua & F64_ABS) < (ub & F64_ABS)) {
        uint64_t t = ua;
        ua = ub;
        ub = t;
        uint32_t te = ea;
        ea = eb;
        eb = te;
    }
    uint64_t sign = ua & F64_SIGN;
    // leading bit at bit 61: one bit of headroom, nine guard bits
    uint64_t ma = (ua & F64_FRAC) << 9, mb = (ub & F64_FRAC) << 9;
    if (ea != 0) {
        ma |= F64_HIDDEN << 9;
    } else {
        ea = 1;
    }
    if (eb != 0) {
        mb |= F64_HIDDEN << 9;
    } else {
        eb = 1;
    }
    mb = shift_right_jam64(mb, ea - eb);
    int32_t exp = static_cast<int32_t>(ea);
    if (((ua ^ ub) & F64_SIGN) == 0) {
        uint64_t sum = ma + mb;
        if (sum < 0x4000000000000000u) {
            sum <<= 1;
            --exp;
        }
        return round_pack64(sign, exp, sum);
    }
    uint64_t diff = ma - mb;
    if (diff == 0) {
        return 0;
    }
    int shift = clz64(diff) - 1;
    return round_pack64(sign, exp - shift, shift_left64(diff, static_cast<uint32_t>(shift)));
}

// A subnormal significand (non-zero) normalised to the leading bit at bit 52.
void normalize64(uint64_t& m, int32_t& e) {
    int shift = clz64(m) - 11;
    m = shift_left64(m, static_cast<uint32_t>(shift));
    e = 1 - shift;
}

} // namespace

extern "C" {

double SF_NAME(adddf3)(double a, double b) {
    return double_of(add64(bits_of(a), bits_of(b)));
}

double SF_NAME(subdf3)(double a, double b) {
    uint64_t ub = bits_of(b);
    if (!is_nan64(ub)) {
        ub ^= F64_SIGN;
    }
    return double_of(add64(bits_of(a), ub));
}

double SF_NAME(muldf3)(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    uint64_t sign = (ua ^ ub) & F64_SIGN;
    int32_t ea = static_cast<int32_t>(exp_of(ua)), eb = static_cast<int32_t>(exp_of(ub));
    uint64_t ma = ua & F64_FRAC, mb = ub & F64_FRAC;
    if (static_cast<uint32_t>(ea - 1) >= 0x7feu || static_cast<uint32_t>(eb - 1) >= 0x7feu) {
        if (is_nan64(ua)) {
            return double_of(ua | F64_QUIET);
        }
        if (is_nan64(ub)) {
            return double_of(ub | F64_QUIET);
        }
        bool a_zero = (ua & F64_ABS) == 0, b_zero = (ub & F64_ABS) == 0;
        if (ea == 0x7ff || eb == 0x7ff) {
            return double_of(a_zero || b_zero ? F64_DEFAULT_NAN : sign | F64_INF);
        }
        if (a_zero || b_zero) {
            return double_of(sign);
        }
        if (ea == 0) {
            normalize64(ma, ea);
        }
        if (eb == 0) {
            normalize64(mb, eb);
        }
    }
    // a with its leading bit at bit 62, b at bit 63: the top word pair of
    // the 128-bit product has its leading bit at bit 61 or 62
    ma = (ma | F64_HIDDEN) << 10;
    mb = (mb | F64_HIDDEN) << 11;
    uint32_t a1 = hi_word(ma), a0 = lo_word(ma), b1 = hi_word(mb), b0 = lo_word(mb);
    uint64_t p00 = static_cast<uint64_t>(a0) * b0, p01 = static_cast<uint64_t>(a0) * b1;
    uint64_t p10 = static_cast<uint64_t>(a1) * b0, p11 = static_cast<uint64_t>(a1) * b1;
    uint64_t mid = static_cast<uint64_t>(hi_word(p00)) + lo_word(p01) + lo_word(p10);
    uint64_t top = p11 + hi_word(p01) + hi_word(p10) + hi_word(mid);
    uint64_t sig = top | ((lo_word(p00) | lo_word(mid)) != 0);
    int32_t exp = ea + eb - 1023;
    if (sig < 0x4000000000000000u) {
        sig <<= 1;
        --exp;
    }
    return double_of(round_pack64(sign, exp, sig));
}

double SF_NAME(divdf3)(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    uint64_t sign = (ua ^ ub) & F64_SIGN;
    int32_t ea = static_cast<int32_t>(exp_of(ua)), eb = static_cast<int32_t>(exp_of(ub));
    uint64_t ma = ua & F64_FRAC, mb = ub & F64_FRAC;
    if (static_cast<uint32_t>(ea - 1) >= 0x7feu || static_cast<uint32_t>(eb - 1) >= 0x7feu) {
        if (is_nan64(ua)) {
            return double_of(ua | F64_QUIET);
        }
        if (is_nan64(ub)) {
            return double_of(ub | F64_QUIET);
        }
        bool a_zero = (ua & F64_ABS) == 0, b_zero = (ub & F64_ABS) == 0;
        if (ea == 0x7ff) {
            return double_of(eb == 0x7ff ? F64_DEFAULT_NAN : sign | F64_INF);
        }
        if (eb == 0x7ff) {
            return double_of(sign);
        }
        if (b_zero) {
            return double_of(a_zero ? F64_DEFAULT_NAN : sign | F64_INF);
        }
        if (a_zero) {
            return double_of(sign);
        }
        if (ea == 0) {
            normalize64(ma, ea);
        }
        if (eb == 0) {
            normalize64(mb, eb);
        }
    }
    ma |= F64_HIDDEN;
    mb |= F64_HIDDEN;
    int32_t exp = ea - eb + 1022;
    if (ma < mb) {
        ma <<= 1;
        --exp;
    }
    // restoring division, one quotient bit a step: 55 bits, the leading one
    // at bit 54, and the remainder as the sticky bit
    uint64_t r = ma, q = 0;
    for (int i = 0; i < 55; ++i) {
        q <<= 1;
        if (r >= mb) {
            r -= mb;
            q |= 1;
        }
        r <<= 1;
    }
    return double_of(round_pack64(sign, exp, q << 8 | (r != 0)));
}

double SF_NAME(negdf2)(double a) {
    return double_of(bits_of(a) ^ F64_SIGN);
}
}
