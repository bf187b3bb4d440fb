// A bare MIPS-I program for counting the instructions of one soft-float
// routine: it calls the routine SF_ROUTINE (its board name, __mulsf3) over
// 1000 operands of the renderer's usual kind (normal numbers of moderate
// exponent, small integers), chosen by the routine's parameter types, and
// exits. Built by softfloat_count.sh for each routine of
// src/board/softfloat/routines.h.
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

struct Operands {
    float a, b;
    double c, d;
    int32_t n;
};

// the result's first word, so that the call is not optimised away
template <class R> uint32_t harness_first_word(R x) {
    uint32_t r;
    __builtin_memcpy(&r, &x, 4);
    return r;
}
template <class R> uint32_t harness_call(R (*f)(float, float), const Operands& o) {
    return harness_first_word(f(o.a, o.b));
}
template <class R> uint32_t harness_call(R (*f)(double, double), const Operands& o) {
    return harness_first_word(f(o.c, o.d));
}
template <class R> uint32_t harness_call(R (*f)(float), const Operands& o) {
    return harness_first_word(f(o.a));
}
template <class R> uint32_t harness_call(R (*f)(double), const Operands& o) {
    return harness_first_word(f(o.c));
}
template <class R> uint32_t harness_call(R (*f)(int32_t), const Operands& o) {
    return harness_first_word(f(o.n));
}
template <class R> uint32_t harness_call(R (*f)(uint32_t), const Operands& o) {
    return harness_first_word(f(static_cast<uint32_t>(o.n)));
}
template <class R> uint32_t harness_call(R (*f)(int64_t), const Operands& o) {
    return harness_first_word(f(o.n));
}

} // namespace

extern "C" [[noreturn]] void _start() {
    for (int i = 0; i < 1000; ++i) {
        Operands o;
        o.a = harness_typical32();
        o.b = harness_typical32();
        o.c = harness_typical64();
        o.d = harness_typical64();
        o.n = harness_typical_int();
        sink = harness_call(SF_ROUTINE, o);
    }
    // exit(0) through the o32 Linux system call, for the user-mode emulator
    asm volatile("li $2, 4001\n\tmove $4, $0\n\tsyscall" ::: "$2", "$4", "memory");
    for (;;) {
    }
}
