// Comparisons of floats and doubles with the return conventions a soft-float
// compiler tests against 0 (see softfloat.h).
#include "board/softfloat/internal.h"
#include "board/softfloat/softfloat.h"

using namespace softfloat;

namespace {

// The bit pattern turned into a signed integer that orders as the value
// does: negative numbers become the negated magnitude, so both zeros are 0.
int32_t ordered32(uint32_t u) {
    uint32_t m = static_cast<uint32_t>(static_cast<int32_t>(u) >> 31);
    return static_cast<int32_t>(((u & 0x7fffffffu) ^ m) - m);
}
int64_t ordered64(uint64_t u) {
    uint64_t m = static_cast<uint64_t>(static_cast<int64_t>(u) >> 63);
    return static_cast<int64_t>(((u & 0x7fffffffffffffffu) ^ m) - m);
}

// -1, 0 or 1 as a is below, equal to or above b; `unordered` when either is
// a NaN.
int compare32(float a, float b, int unordered) {
    uint32_t ua = bits_of(a), ub = bits_of(b);
    if ((ua & 0x7fffffffu) > F32_INF || (ub & 0x7fffffffu) > F32_INF) {
        return unordered;
    }
    int32_t ia = ordered32(ua), ib = ordered32(ub);
    return (ia > ib) - (ia < ib);
}
int compare64(double a, double b, int unordered) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    if ((ua & 0x7fffffffffffffffu) > F64_INF || (ub & 0x7fffffffffffffffu) > F64_INF) {
        return unordered;
    }
    int64_t ia = ordered64(ua), ib = ordered64(ub);
    return (ia > ib) - (ia < ib);
}

} // namespace

extern "C" {

int SF_NAME(eqsf2)(float a, float b) {
    return compare32(a, b, 1);
}
int SF_NAME(nesf2)(float a, float b) {
    return compare32(a, b, 1);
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
    return compare64(a, b, 1);
}
int SF_NAME(nedf2)(double a, double b) {
    return compare64(a, b, 1);
}
int SF_NAME(ltdf2)(double a, double b) {
    return compare64(a, b, 1);
}
int SF_NAME(ledf2)(double a, double b) {
    return compare64(a, b, 1);
}
int SF_NAME(gtdf2)(double a, double b) {
    return compare64(a, b, -1);
}
int SF_NAME(gedf2)(double a, double b) {
    return compare64(a, b, -1);
}
int SF_NAME(unorddf2)(double a, double b) {
    uint64_t ua = bits_of(a), ub = bits_of(b);
    return (ua & 0x7fffffffffffffffu) > F64_INF || (ub & 0x7fffffffffffffffu) > F64_INF;
}
}
