// A bare MIPS-I program for counting the instructions of one soft-float
// routine: it calls the routine selected by SF_ROUTINE over 1000 operands of
// the renderer's usual kind (normal numbers of moderate exponent, small
// integers) and exits. Built by softfloat_count.sh.
#include <stdint.h>

#include "board/softfloat/softfloat.h"

namespace {

uint32_t state = 0x12345678u;
uint32_t harness_next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
float harness_f32(uint32_t u) {
    float f;
    __builtin_memcpy(&f, &u, 4);
    return f;
}
double harness_f64(uint64_t u) {
    double d;
    __builtin_memcpy(&d, &u, 8);
    return d;
}
// sign and mantissa random, exponent within 2^-20 .. 2^20
float harness_typical32() {
    uint32_t r = harness_next();
    return harness_f32((r & 0x807fffffu) | (107u + harness_next() % 41u) << 23);
}
double harness_typical64() {
    uint32_t r = harness_next();
    return harness_f64(
        static_cast<uint64_t>((r & 0x800fffffu) | (1003u + harness_next() % 41u) << 20) << 32 |
        harness_next());
}
int32_t harness_typical_int() {
    return static_cast<int32_t>(harness_next() % 2000001u) - 1000000;
}

volatile uint32_t sink;

} // namespace

extern "C" [[noreturn]] void _start() {
    for (int i = 0; i < 1000; ++i) {
        float a = harness_typical32(), b = harness_typical32();
        double c = harness_typical64(), d = harness_typical64();
        int32_t n = harness_typical_int();
        uint32_t r = 0;
        (void)a, (void)b, (void)c, (void)d, (void)n;
// the result's first word, so that the call is not optimised away
#define F(x) __builtin_memcpy(&r, &x, 4)
        switch (SF_ROUTINE) {
        case 1: {
            float x = __mulsf3(a, b);
            F(x);
            break;
        }
        case 2: {
            float x = __addsf3(a, b);
            F(x);
            break;
        }
        case 3: {
            float x = __subsf3(a, b);
            F(x);
            break;
        }
        case 4: {
            float x = __divsf3(a, b);
            F(x);
            break;
        }
        case 5: {
            double x = __muldf3(c, d);
            F(x);
            break;
        }
        case 6: {
            double x = __adddf3(c, d);
            F(x);
            break;
        }
        case 7: {
            double x = __subdf3(c, d);
            F(x);
            break;
        }
        case 8: {
            double x = __divdf3(c, d);
            F(x);
            break;
        }
        case 9:
            r = static_cast<uint32_t>(__eqsf2(a, b));
            break;
        case 10:
            r = static_cast<uint32_t>(__ltsf2(a, b));
            break;
        case 11:
            r = static_cast<uint32_t>(__gtsf2(a, b));
            break;
        case 12:
            r = static_cast<uint32_t>(__eqdf2(c, d));
            break;
        case 13:
            r = static_cast<uint32_t>(__ltdf2(c, d));
            break;
        case 14:
            r = static_cast<uint32_t>(__gtdf2(c, d));
            break;
        case 15: {
            double x = __extendsfdf2(a);
            F(x);
            break;
        }
        case 16: {
            float x = __truncdfsf2(c);
            F(x);
            break;
        }
        case 17:
            r = static_cast<uint32_t>(__fixsfsi(a));
            break;
        case 18:
            r = static_cast<uint32_t>(__fixdfsi(c));
            break;
        case 19: {
            float x = __floatsisf(n);
            F(x);
            break;
        }
        case 20: {
            double x = __floatsidf(n);
            F(x);
            break;
        }
        case 21:
            r = __fixunssfsi(a);
            break;
        case 22:
            r = __fixunsdfsi(c);
            break;
        case 23: {
            float x = __floatunsisf(static_cast<uint32_t>(n));
            F(x);
            break;
        }
        case 24: {
            double x = __floatunsidf(static_cast<uint32_t>(n));
            F(x);
            break;
        }
        }
        sink = r;
    }
    // exit(0) through the o32 Linux system call, for the user-mode emulator
    asm volatile("li $2, 4001\n\tmove $4, $0\n\tsyscall" ::: "$2", "$4", "memory");
    for (;;) {
    }
}
