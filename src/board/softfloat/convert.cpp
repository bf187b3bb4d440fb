// Conversions between float and double and between them and 32-bit
// integers. Out-of-range and NaN conversions to integers give what the
// x86-64 host computes (see softfloat.h), so both builds agree.
#include "board/softfloat/internal.h"
#include "board/softfloat/softfloat.h"

using namespace softfloat;

extern "C" {

double SF_NAME(extendsfdf2)(float a) {
    uint32_t u = bits_of(a);
    uint32_t sign = u & F32_SIGN, e = u >> 23 & 0xffu, m = u & 0x7fffffu;
    if (e - 1 < 0xfeu) {
        // a normal number: the exponent field moves by 1023 - 127
        return double_of(make64(sign | ((u << 1 >> 4) + (896u << 20)), u << 29));
    }
    if (e == 0xffu) {
        // infinity, or a NaN quieted with its payload kept at the top
        uint32_t quiet = m != 0 ? F64_QUIET_HI : 0;
        return double_of(make64(sign | F64_INF_HI | quiet | m >> 3, m << 29));
    }
    if (e == 0) {
        if (m == 0) {
            return double_of(make64(sign, 0));
        }
        int shift = clz32(m) - 8;
        m = m << shift & 0x7fffffu;
        e = static_cast<uint32_t>(1 - shift);
    }
    return double_of(make64(sign | (e + 896) << 20 | m >> 3, m << 29));
}

float SF_NAME(truncdfsf2)(double a) {
    uint64_t u = bits_of(a);
    uint32_t hi = hi_word(u), lo = lo_word(u);
    uint32_t sign = hi & F32_SIGN, e = hi >> 20 & 0x7ffu;
    uint32_t frac_hi = hi & 0xfffffu;
    // the significand's top 31 bits, leading bit at bit 30, the rest sticky
    uint32_t sig = (frac_hi | 0x100000u) << 10 | lo >> 22 | ((lo & 0x3fffffu) != 0);
    int32_t exp = static_cast<int32_t>(e) - 897;
    if (static_cast<uint32_t>(exp) < 0xfdu) {
        // a normal float that cannot overflow: round and pack
        sig = (sig + 0x3fu + (sig >> 7 & 1u)) >> 7;
        return float_of(sign | ((static_cast<uint32_t>(exp) << 23) + sig));
    }
    if (e == 0x7ffu) {
        if ((frac_hi | lo) != 0) {
            return float_of(sign | F32_INF | F32_QUIET | frac_hi << 3 | lo >> 29);
        }
        return float_of(sign | F32_INF);
    }
    if (e == 0) {
        // a double subnormal is far below half the least float subnormal
        return float_of(sign);
    }
    return round_pack32_edge(sign, exp, sig);
}

int32_t SF_NAME(fixsfsi)(float a) {
    uint32_t u = bits_of(a);
    uint32_t e = u >> 23 & 0xffu;
    if (e < 127) {
        return 0;
    }
    if (e >= 127 + 31) {
        // out of range, infinite or NaN (and -2^31 itself)
        return INT32_MIN;
    }
    uint32_t m = (u & 0x7fffffu) | 0x800000u;
    m = e >= 150 ? m << (e - 150) : m >> (150 - e);
    return static_cast<int32_t>(static_cast<int32_t>(u) < 0 ? 0u - m : m);
}

int32_t SF_NAME(fixdfsi)(double a) {
    uint64_t u = bits_of(a);
    uint32_t hi = hi_word(u), lo = lo_word(u);
    uint32_t e = hi >> 20 & 0x7ffu;
    if (e < 1023) {
        return 0;
    }
    if (e >= 1023 + 31) {
        // out of range, infinite or NaN (and whatever truncates to -2^31)
        return INT32_MIN;
    }
    // the significand's top 32 bits, the leading one at bit 31
    uint32_t m = ((hi & 0xfffffu) | 0x100000u) << 11 | lo >> 21;
    m >>= 1054 - e;
    return static_cast<int32_t>(static_cast<int32_t>(hi) < 0 ? 0u - m : m);
}

uint32_t SF_NAME(fixunssfsi)(float a) {
    uint32_t u = bits_of(a);
    uint32_t e = u >> 23 & 0xffu;
    if (e < 127 || e >= 127 + 63) {
        // below 1 in magnitude; or beyond the 64-bit range, infinite or NaN
        return 0;
    }
    uint32_t m = (u & 0x7fffffu) | 0x800000u;
    if (e >= 150) {
        // only the low 32 bits of the 64-bit integer are kept
        m = e - 150 < 32 ? m << (e - 150) : 0;
    } else {
        m >>= 150 - e;
    }
    return static_cast<int32_t>(u) < 0 ? 0u - m : m;
}

uint32_t SF_NAME(fixunsdfsi)(double a) {
    uint64_t u = bits_of(a);
    uint32_t hi = hi_word(u), lo = lo_word(u);
    uint32_t e = hi >> 20 & 0x7ffu;
    if (e < 1023 || e >= 1023 + 63) {
        return 0;
    }
    uint32_t m1 = (hi & 0xfffffu) | 0x100000u, m;
    if (e >= 1075) {
        m = lo << (e - 1075);
    } else {
        uint32_t r = 1075 - e;
        m = r < 32 ? lo >> r | m1 << (32 - r) : m1 >> (r - 32);
    }
    return static_cast<int32_t>(hi) < 0 ? 0u - m : m;
}

float SF_NAME(floatunsisf)(uint32_t i) {
    if (i == 0) {
        return float_of(0);
    }
    int n = clz32(i);
    uint32_t m = i << n;
    return round_pack32(0, 157 - n, m >> 1 | (m & 1));
}

float SF_NAME(floatsisf)(int32_t i) {
    uint32_t sign = static_cast<uint32_t>(i) & F32_SIGN;
    uint32_t mag = sign != 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
    if (mag == 0) {
        return float_of(0);
    }
    int n = clz32(mag);
    uint32_t m = mag << n;
    return round_pack32(sign, 157 - n, m >> 1 | (m & 1));
}

double SF_NAME(floatunsidf)(uint32_t i) {
    if (i == 0) {
        return double_of(0);
    }
    int n = clz32(i);
    uint32_t m = i << n;
    // the leading one of m adds one to the exponent field
    uint32_t e = static_cast<uint32_t>(1023 + 31 - 1 - n);
    return double_of(make64((e << 20) + (m >> 11), m << 21));
}

double SF_NAME(floatsidf)(int32_t i) {
    uint32_t sign = static_cast<uint32_t>(i) & F32_SIGN;
    uint32_t mag = sign != 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
    if (mag == 0) {
        return double_of(0);
    }
    int n = clz32(mag);
    uint32_t m = mag << n;
    uint32_t e = static_cast<uint32_t>(1023 + 31 - 1 - n);
    return double_of(make64(sign | ((e << 20) + (m >> 11)), m << 21));
}

int64_t SF_NAME(fixdfdi)(double a) {
    uint64_t u = bits_of(a);
    uint32_t hi = hi_word(u), lo = lo_word(u);
    uint32_t e = hi >> 20 & 0x7ffu;
    if (e < 1023) {
        return 0;
    }
    if (e >= 1023 + 63) {
        // out of range, infinite or NaN (and -2^63 itself)
        return INT64_MIN;
    }
    // the significand, its leading one at bit 52, moved to the units
    uint32_t m_hi = (hi & 0xfffffu) | 0x100000u, m_lo = lo;
    if (e >= 1075) {
        const uint64_t m = shift_left64(make64(m_hi, m_lo), e - 1075);
        m_hi = hi_word(m);
        m_lo = lo_word(m);
    } else {
        uint32_t r = 1075 - e;
        if (r >= 32) {
            m_lo = m_hi >> (r - 32);
            m_hi = 0;
        } else {
            m_lo = m_lo >> r | m_hi << (32 - r);
            m_hi >>= r;
        }
    }
    if (static_cast<int32_t>(hi) < 0) {
        // the two's complement of the 64-bit magnitude, word by word
        m_lo = 0u - m_lo;
        m_hi = 0u - m_hi - (m_lo != 0);
    }
    return static_cast<int64_t>(make64(m_hi, m_lo));
}

// The sign (bit 31) and magnitude of a 64-bit integer.
static uint64_t magnitude64(int64_t i, uint32_t& sign) {
    uint32_t hi = hi_word(static_cast<uint64_t>(i)), lo = lo_word(static_cast<uint64_t>(i));
    sign = hi & F32_SIGN;
    if (sign != 0) {
        lo = 0u - lo;
        hi = 0u - hi - (lo != 0);
    }
    return make64(hi, lo);
}

float SF_NAME(floatdisf)(int64_t i) {
    uint32_t sign;
    const uint64_t mag = magnitude64(i, sign);
    if ((hi_word(mag) | lo_word(mag)) == 0) {
        return float_of(0);
    }
    int n = clz64(mag);
    const uint64_t m = shift_left64(mag, static_cast<uint32_t>(n));
    // the top 31 bits, the leading one at bit 30, the rest sticky
    uint32_t sig = hi_word(m) >> 1 | ((hi_word(m) & 1u) | (lo_word(m) != 0));
    return round_pack32(sign, 189 - n, sig);
}

double SF_NAME(floatdidf)(int64_t i) {
    uint32_t sign;
    const uint64_t mag = magnitude64(i, sign);
    if ((hi_word(mag) | lo_word(mag)) == 0) {
        return double_of(0);
    }
    int n = clz64(mag);
    const uint64_t m = shift_left64(mag, static_cast<uint32_t>(n));
    return round_pack64(sign, 1085 - n, shift_right_jam64(m, 1));
}
}
