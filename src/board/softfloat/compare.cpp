// Comparisons of floats and doubles with the return conventions a soft-float
// compiler tests against 0 (see softfloat.h).
#include "board/softfloat/internal.h"
#include "board/softfloat/softfloat.h"

using namespace softfloat;

namespace {

// -1, 0 or 1 as a is below, equal to or above b; `unordered` when either is
// a NaN. Read as signed integers the bit patterns order as the values do,
// except that two negative values order the other way round and that the two
// zeros are equal.
int compare32(float a, float b, int unordered) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    if (ua << 1 > F32_INF << 1 || ub << 1 > F32_INF << 1) {
        return unordered;
    }
    int32_t ia = static_cast<int32_t>(ua), ib = static_cast<int32_t>(ub);
    if ((ia & ib) < 0) {
        return (ia < ib) - (ia > ib);
    }
    if ((ua | ub) << 1 == 0) {
        return 0;
    }
    return (ia > ib) - (ia < ib);
}
// The same on the two words of each double, without 64-bit compares.
inline int order64(uint32_t ha, uint32_t la, uint32_t hb, uint32_t lb) {
    int r;
    if (ha != hb) {
        if (static_cast<int32_t>(ha ^ hb) < 0 && (((ha | hb) << 1) | la | lb) == 0) {
            return 0;
        }
        r = static_cast<int32_t>(ha) < static_cast<int32_t>(hb) ? -1 : 1;
    } else if (la != lb) {
        r = la < lb ? -1 : 1;
    } else {
        return 0;
    }
    return static_cast<int32_t>(ha & hb) < 0 ? -r : r;
}
// Operands with an exponent field of all ones: infinities and NaNs.
template <int UNORDERED>
[[gnu::noinline]] int compare64_edge(uint32_t ha, uint32_t la, uint32_t hb, uint32_t lb) {
    if (make64(ha & 0x7fffffffu, la) > F64_INF || make64(hb & 0x7fffffffu, lb) > F64_INF) {
        return UNORDERED;
    }
    return order64(ha, la, hb, lb);
}
template <int UNORDERED> inline int compare64(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    uint32_t ha = hi_word(ua), la = lo_word(ua), hb = hi_word(ub), lb = lo_word(ub);
    if (ha << 1 >= 0xffe00000u || hb << 1 >= 0xffe00000u) {
        return compare64_edge<UNORDERED>(ha, la, hb, lb);
    }
    return order64(ha, la, hb, lb);
}

// 0 when a == b, else 1 (a NaN included): equal bits unless a NaN, or two
// zeros.
int equal32(float a, float b) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    if (ua == ub) {
        return ua << 1 > F32_INF << 1;
    }
    return (ua | ub) << 1 != 0;
}
int equal64(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    if (ua == ub) {
        return (ua & 0x7fffffffffffffffu) > F64_INF;
    }
    return ((hi_word(ua | ub) << 1) | lo_word(ua | ub)) != 0;
}

} // namespace

extern "C" {

int SF_NAME(eqsf2)(float a, float b) {
    return equal32(a, b);
}
int SF_NAME(nesf2)(float a, float b) {
    return equal32(a, b);
}
int SF_NAME(ltsf2)(float a, float b) {
    return compare32(a, b, 1);
}
int SF_NAME(lesf2)(float a, float b) {
    return compare32(a, b, 1);
}
int SF_NAME(gtsf2)(float a, float b) {
    return compare32(a, b, -1);
}
int SF_NAME(gesf2)(float a, float b) {
    return compare32(a, b, -1);
}
int SF_NAME(unordsf2)(float a, float b) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    return (ua & 0x7fffffffu) > F32_INF || (ub & 0x7fffffffu) > F32_INF;
}

int SF_NAME(eqdf2)(double a, double b) {
    return equal64(a, b);
}
int SF_NAME(nedf2)(double a, double b) {
    return equal64(a, b);
}
int SF_NAME(ltdf2)(double a, double b) {
    return compare64<1>(a, b);
}
int SF_NAME(ledf2)(double a, double b) {
    return compare64<1>(a, b);
}
int SF_NAME(gtdf2)(double a, double b) {
    return compare64<-1>(a, b);
}
int SF_NAME(gedf2)(double a, double b) {
    return compare64<-1>(a, b);
}
int SF_NAME(unorddf2)(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    return (ua & 0x7fffffffffffffffu) > F64_INF || (ub & 0x7fffffffffffffffu) > F64_INF;
}
}
