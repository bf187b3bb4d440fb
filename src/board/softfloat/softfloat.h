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

#include "board/softfloat/routines.h"

#if defined(__mips__)
#define SF_NAME(name) __##name
#define SF_LIBM_NAME(name) name
#else
#define SF_NAME(name) softfloat_##name
#define SF_LIBM_NAME(name) softfloat_##name
#endif

// Arithmetic: float SF_NAME(addsf3)(float a, float b), and so on for each
// routine of routines.h.
//
// The C library's square root of a float (sqrtf), in place of the math
// library's bit-at-a-time one on the board: correctly rounded, a negative
// operand gives the default NaN, -0 stays -0. errno is left alone (nothing
// reads it).
//
// Comparisons return a value whose relation to 0 is the relation of a to b:
// eq/ne give 0 when a == b; lt < 0 when a < b; le <= 0 when a <= b; gt > 0
// when a > b; ge >= 0 when a >= b. Unordered operands (a NaN) make every one
// of these relations false (ne true): eq and ne return 1, lt and le 1, gt and
// ge -1. unord returns non-zero when either operand is a NaN.
//
// Conversions. Float to integer truncates toward zero. Where C leaves the
// result undefined the routines give what the x86-64 host build computes for
// the same conversion, so host and board agree: to int, a NaN or a value out
// of range gives INT32_MIN (cvttss2si); to unsigned, the value is truncated
// to a 64-bit signed integer and its low 32 bits are kept, and a NaN or a
// magnitude of 2^63 or more gives 0 (cvttss2si with a 64-bit result); to a
// 64-bit int, a NaN or a value out of range gives INT64_MIN (cvttsd2si with
// a 64-bit result). From a 64-bit int the result is rounded to nearest even.
extern "C" {
#define SF_DECLARE(name, naming, result, parameters) result naming(name) parameters;
SOFTFLOAT_ROUTINE_LIST(SF_DECLARE)
#undef SF_DECLARE
}
