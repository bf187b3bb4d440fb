// Exact IEEE 754 single and double precision arithmetic in integer code, the
// routines a soft-float compiler calls for float and double operations. On the
// board they carry the compiler support library's names and are linked before
// it; in the host build the same code gets names of its own (softfloat_...),
// so the tests can hold it against the host's hardware without replacing the
// host's routines.
//
// Results are those of the x86-64 host's SSE arithmetic, bit for bit: round to
// nearest even, subnormals kept, a NaN operand comes back quieted (the first
// one when both are NaN), an invalid operation gives the default NaN with the
// sign bit set (0xffc00000, 0xfff8000000000000).
#pragma once

#include <stdint.h>

#if defined(__mips__)
#define SF_NAME(name) __##name
#define SF_LIBM_NAME(name) name
#else
#define SF_NAME(name) softfloat_##name
#define SF_LIBM_NAME(name) softfloat_##name
#endif

extern "C" {

float SF_NAME(addsf3)(float a, float b);
float SF_NAME(subsf3)(float a, float b);
float SF_NAME(mulsf3)(float a, float b);
float SF_NAME(divsf3)(float a, float b);
float SF_NAME(negsf2)(float a);
double SF_NAME(adddf3)(double a, double b);
double SF_NAME(subdf3)(double a, double b);
double SF_NAME(muldf3)(double a, double b);
double SF_NAME(divdf3)(double a, double b);
double SF_NAME(negdf2)(double a);

// The C library's square root of a float, in place of the math library's
// bit-at-a-time one on the board: correctly rounded, a negative operand gives
// the default NaN, -0 stays -0. errno is left alone (nothing reads it).
float SF_LIBM_NAME(sqrtf)(float a);

// Comparisons return a value whose relation to 0 is the relation of a to b:
// eq/ne give 0 when a == b; lt < 0 when a < b; le <= 0 when a <= b; gt > 0
// when a > b; ge >= 0 when a >= b. Unordered operands (a NaN) make every one
// of these relations false (ne true): eq and ne return 1, lt and le 1, gt and
// ge -1. unord returns non-zero when either operand is a NaN.
int SF_NAME(eqsf2)(float a, float b);
int SF_NAME(nesf2)(float a, float b);
int SF_NAME(ltsf2)(float a, float b);
int SF_NAME(lesf2)(float a, float b);
int SF_NAME(gtsf2)(float a, float b);
int SF_NAME(gesf2)(float a, float b);
int SF_NAME(unordsf2)(float a, float b);
int SF_NAME(eqdf2)(double a, double b);
int SF_NAME(nedf2)(double a, double b);
int SF_NAME(ltdf2)(double a, double b);
int SF_NAME(ledf2)(double a, double b);
int SF_NAME(gtdf2)(double a, double b);
int SF_NAME(gedf2)(double a, double b);
int SF_NAME(unorddf2)(double a, double b);

// Conversions. Float to integer truncates toward zero. Where C leaves the
// result undefined the routines give what the x86-64 host build computes for
// the same conversion, so host and board agree: to int, a NaN or a value out
// of range gives INT32_MIN (cvttss2si); to unsigned, the value is truncated
// to a 64-bit signed integer and its low 32 bits are kept, and a NaN or a
// magnitude of 2^63 or more gives 0 (cvttss2si with a 64-bit result); to a
// 64-bit int, a NaN or a value out of range gives INT64_MIN (cvttsd2si with
// a 64-bit result). From a 64-bit int the result is rounded to nearest even.
double SF_NAME(extendsfdf2)(float a);
float SF_NAME(truncdfsf2)(double a);
int32_t SF_NAME(fixsfsi)(float a);
int32_t SF_NAME(fixdfsi)(double a);
uint32_t SF_NAME(fixunssfsi)(float a);
uint32_t SF_NAME(fixunsdfsi)(double a);
float SF_NAME(floatsisf)(int32_t i);
double SF_NAME(floatsidf)(int32_t i);
float SF_NAME(floatunsisf)(uint32_t i);
double SF_NAME(floatunsidf)(uint32_t i);
int64_t SF_NAME(fixdfdi)(double a);
float SF_NAME(floatdisf)(int64_t i);
double SF_NAME(floatdidf)(int64_t i);
}
