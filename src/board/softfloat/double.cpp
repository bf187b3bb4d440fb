// Double-precision addition, subtraction, multiplication, division and
// negation on a 32-bit processor: significands as pairs of words, the product
// from four 32 x 32 -> 64 bit multiplies, the quotient by long division in
// 11-bit digits from 32-bit divisions.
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
bool is_zero64(uint64_t u) {
    return ((hi_word(u) << 1) | lo_word(u)) == 0;
}

// The significand of a normal number shifted left by `shift` (1 to 11)
// with the hidden bit set.
inline uint64_t significand(uint64_t u, int shift) {
    uint32_t hi = ((hi_word(u) & 0xfffffu) | 0x100000u) << shift | lo_word(u) >> (32 - shift);
    return make64(hi, lo_word(u) << shift);
}
inline uint64_t significand(uint64_t u) {
    return make64((hi_word(u) & 0xfffffu) | 0x100000u, lo_word(u));
}

// The sum of two finite non-zero operands with high words ha, hb (for the
// signs), exponents ea, eb (1 for a subnormal) and significands ma, mb with
// the leading bit at bit 61: one bit of headroom, nine guard bits. The
// operand with the larger exponent decides the alignment; with equal
// exponents a negative difference is negated instead.
[[gnu::always_inline]] inline double add64_core(uint32_t ha, uint32_t hb, int32_t ea, int32_t eb,
                                                uint64_t ma, uint64_t mb) {
    uint32_t sign = ha & F64_SIGN_HI;
    int32_t d = ea - eb;
    if (d < 0) {
        uint64_t t = ma;
        ma = mb;
        mb = t;
        d = -d;
        ea = eb;
        sign = hb & F64_SIGN_HI;
    }
    mb = shift_right_jam64(mb, static_cast<uint32_t>(d));
    int32_t exp = ea;
    if (static_cast<int32_t>(ha ^ hb) >= 0) {
        uint64_t sum = ma + mb;
        if (hi_word(sum) < 0x40000000u) {
            sum <<= 1;
            --exp;
        }
        return round_pack64(sign, exp, sum);
    }
    uint64_t diff = ma - mb;
    if (static_cast<int32_t>(hi_word(diff)) < 0) {
        diff = 0 - diff;
        sign ^= F64_SIGN_HI;
    }
    uint32_t hi = hi_word(diff);
    if (hi >= 0x20000000u) {
        return round_pack64(sign, exp - 1, diff << 1);
    }
    if (hi >= 0x10000000u) {
        return round_pack64(sign, exp - 2, diff << 2);
    }
    if ((hi | lo_word(diff)) == 0) {
        // exact cancellation gives +0 when rounding to nearest
        return double_of(0);
    }
    int shift = clz64(diff) - 1;
    return round_pack64(sign, exp - shift, shift_left64(diff, static_cast<uint32_t>(shift)));
}

// Sums with a zero, subnormal, infinite or NaN operand; FLIP undoes the sign
// change a subtraction made to a NaN b. (A template argument rather than a
// third argument, which would go on the stack and cost the tail call.)
template <uint32_t FLIP> [[gnu::noinline]] double add64_special(uint64_t ua, uint64_t ub) {
    if (is_nan64(ua)) {
        return double_of(ua | F64_QUIET);
    }
    if (is_nan64(ub)) {
        return double_of((ub ^ make64(FLIP, 0)) | F64_QUIET);
    }
    uint32_t ea = exp_of(ua), eb = exp_of(ub);
    if (ea == 0x7ffu) {
        return double_of(eb == 0x7ffu && (ua ^ ub) == F64_SIGN ? F64_DEFAULT_NAN : ua);
    }
    if (eb == 0x7ffu) {
        return double_of(ub);
    }
    if (is_zero64(ua)) {
        // x + 0 is x, and two zeros give -0 only when both are -0
        return double_of(is_zero64(ub) ? ua & ub : ub);
    }
    if (is_zero64(ub)) {
        return double_of(ua);
    }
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
    return add64_core(hi_word(ua), hi_word(ub), static_cast<int32_t>(ea), static_cast<int32_t>(eb),
                      ma, mb);
}

template <uint32_t FLIP> [[gnu::always_inline]] inline double add64(uint64_t ua, uint64_t ub) {
    uint32_t ea = exp_of(ua), eb = exp_of(ub);
    if (ea - 1 >= 0x7feu || eb - 1 >= 0x7feu) {
        return add64_special<FLIP>(ua, ub);
    }
    return add64_core(hi_word(ua), hi_word(ub), static_cast<int32_t>(ea), static_cast<int32_t>(eb),
                      significand(ua, 9), significand(ub, 9));
}

// A subnormal significand (non-zero) normalised to the leading bit at bit 52.
void normalize64(uint64_t& m, int32_t& e) {
    int shift = clz64(m) - 11;
    m = shift_left64(m, static_cast<uint32_t>(shift));
    e = 1 - shift;
}

// The product of two finite non-zero operands: exponents (below 1 for a
// subnormal made normal), significands with the leading bit at bit 62 (ma)
// and 63 (mb).
inline double mul64(uint64_t ua, uint64_t ub, int32_t ea, int32_t eb, uint64_t ma, uint64_t mb) {
    uint32_t sign = (hi_word(ua) ^ hi_word(ub)) & F64_SIGN_HI;
    uint32_t a1 = hi_word(ma), a0 = lo_word(ma), b1 = hi_word(mb), b0 = lo_word(mb);
    uint64_t p00 = static_cast<uint64_t>(a0) * b0, p01 = static_cast<uint64_t>(a0) * b1;
    uint64_t p10 = static_cast<uint64_t>(a1) * b0, p11 = static_cast<uint64_t>(a1) * b1;
    // the top 64 of the 128-bit product, leading bit at bit 62 or 61, and
    // whether anything below them is set
    uint64_t mid = static_cast<uint64_t>(hi_word(p00)) + lo_word(p01) + lo_word(p10);
    uint64_t top = p11 + hi_word(p01) + hi_word(p10) + hi_word(mid);
    uint64_t sig = top | ((lo_word(p00) | lo_word(mid)) != 0);
    int32_t exp = ea + eb - 1023;
    if (hi_word(sig) < 0x40000000u) {
        sig <<= 1;
        --exp;
    }
    return round_pack64(sign, exp, sig);
}

[[gnu::noinline]] double mul64_special(uint64_t ua, uint64_t ub) {
    if (is_nan64(ua)) {
        return double_of(ua | F64_QUIET);
    }
    if (is_nan64(ub)) {
        return double_of(ub | F64_QUIET);
    }
    uint64_t sign = (ua ^ ub) & F64_SIGN;
    int32_t ea = static_cast<int32_t>(exp_of(ua)), eb = static_cast<int32_t>(exp_of(ub));
    uint64_t ma = ua & F64_FRAC, mb = ub & F64_FRAC;
    bool a_zero = is_zero64(ua), b_zero = is_zero64(ub);
    if (ea == 0x7ff || eb == 0x7ff) {
        // infinity times zero is invalid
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
    return mul64(ua, ub, ea, eb, (ma | F64_HIDDEN) << 10, (mb | F64_HIDDEN) << 11);
}

// One 11-bit digit of a long division: the remainder r (below the divisor
// mb = mh:ml) times 2^11 divided by mb. The digit is estimated from r's high
// word over mh + 1: never too large, and at most one too small, which the
// correction step fixes.
[[gnu::always_inline]] inline void div_digit(uint64_t& r, uint64_t& q, uint64_t mb, uint32_t mh,
                                             uint32_t ml, uint32_t dh) {
    r <<= 11;
    uint32_t digit = hi_word(r) / dh;
    r -= make64(mh * digit, 0) + static_cast<uint64_t>(ml) * digit;
    if (r >= mb) {
        r -= mb;
        ++digit;
    }
    q = q << 11 | digit;
}

// The quotient of two finite non-zero operands: exponents as for mul64,
// significands with the leading bit at bit 52.
[[gnu::always_inline]] inline double div64(uint64_t ua, uint64_t ub, int32_t ea, int32_t eb,
                                           uint64_t ma, uint64_t mb) {
    uint32_t sign = (hi_word(ua) ^ hi_word(ub)) & F64_SIGN_HI;
    int32_t exp = ea - eb + 1022;
    if (ma < mb) {
        ma <<= 1;
        --exp;
    }
    // long division: the leading 1, then five 11-bit digits
    uint32_t mh = hi_word(mb), ml = lo_word(mb), dh = mh + 1;
    uint64_t r = ma - mb, q = 1;
    div_digit(r, q, mb, mh, ml, dh);
    div_digit(r, q, mb, mh, ml, dh);
    div_digit(r, q, mb, mh, ml, dh);
    div_digit(r, q, mb, mh, ml, dh);
    div_digit(r, q, mb, mh, ml, dh);
    // 56 quotient bits, the leading one at bit 55; the remainder is sticky
    return round_pack64(sign, exp, q << 7 | (r != 0));
}

// Quotients with a zero, subnormal, infinite or NaN operand.
[[gnu::noinline]] double div64_special(uint64_t ua, uint64_t ub) {
    if (is_nan64(ua)) {
        return double_of(ua | F64_QUIET);
    }
    if (is_nan64(ub)) {
        return double_of(ub | F64_QUIET);
    }
    uint64_t sign = (ua ^ ub) & F64_SIGN;
    int32_t ea = static_cast<int32_t>(exp_of(ua)), eb = static_cast<int32_t>(exp_of(ub));
    uint64_t ma = ua & F64_FRAC, mb = ub & F64_FRAC;
    bool a_zero = is_zero64(ua), b_zero = is_zero64(ub);
    // infinity over infinity and zero over zero are invalid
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
    return div64(ua, ub, ea, eb, ma | F64_HIDDEN, mb | F64_HIDDEN);
}

} // namespace

extern "C" {

double SF_NAME(adddf3)(double a, double b) {
    return add64<0>(bits_of(a), bits_of(b));
}

double SF_NAME(subdf3)(double a, double b) {
    return add64<F64_SIGN_HI>(bits_of(a), bits_of(b) ^ F64_SIGN);
}

double SF_NAME(muldf3)(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    uint32_t ea = exp_of(ua), eb = exp_of(ub);
    if (ea - 1 >= 0x7feu || eb - 1 >= 0x7feu) {
        return mul64_special(ua, ub);
    }
    return mul64(ua, ub, static_cast<int32_t>(ea), static_cast<int32_t>(eb), significand(ua, 10),
                 significand(ub, 11));
}

double SF_NAME(divdf3)(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    uint32_t ea = exp_of(ua), eb = exp_of(ub);
    if (ea - 1 >= 0x7feu || eb - 1 >= 0x7feu) {
        return div64_special(ua, ub);
    }
    return div64(ua, ub, static_cast<int32_t>(ea), static_cast<int32_t>(eb), significand(ua),
                 significand(ub));
}

double SF_NAME(negdf2)(double a) {
    return double_of(bits_of(a) ^ F64_SIGN);
}
}
