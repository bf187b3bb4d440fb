// Parameter lists of the Ri calls: the variadic forms gather their token and
// value pairs into arrays and call the array forms, and the geometry and
// light calls copy a list into an object's variables with one walk.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "ri.h"
#include "scene/object.h"

struct ParamList {
    RtInt n;
    bool complete; // false when the heap could not hold a long list
    RtToken* tokens;
    RtPointer* values;
    // most lists are short; longer ones go to the heap
    RtToken token_store[16];
    RtPointer value_store[16];
};

// Reads token/value pairs from ap up to the null token.
void ParamList_gather(ParamList* pl, va_list ap);
void ParamList_release(ParamList* pl);
// False (after "<call>(): Not enough memory!\n") when the list could not be
// gathered: the call is then not made.
bool ParamList_ok(const ParamList* pl, const char* call);

// clang warns when the parameter before `...` is a float (RiSphere's thetamax),
// which the interface's signatures fix. va_start only needs that parameter's
// position, which both compilers' builtin takes from the signature on every
// ABI we build for; the pairs that follow are pointers and are read as such.
#if defined(__clang__)
#define RI_GATHER_VA_START(ap, last)                                                               \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wvarargs\"")             \
        va_start(ap, last);                                                                        \
    _Pragma("clang diagnostic pop")
#else
#define RI_GATHER_VA_START(ap, last) va_start(ap, last)
#endif

// Gathers the pairs that follow `last` in a variadic call.
#define RI_GATHER(pl, last)                                                                        \
    do {                                                                                           \
        va_list ri_ap_;                                                                            \
        RI_GATHER_VA_START(ri_ap_, last);                                                          \
        ParamList_gather(&(pl), ri_ap_);                                                           \
        va_end(ri_ap_);                                                                            \
    } while (0)

// Number of pairs of an array-form list: up to n, ending early at a null
// token. Negative n or a null token array is an empty list.
RtInt Params_count(RtInt n, const RtToken tokens[]);

// Adds a copy of each token's declaration to obj->vars holding `count`
// values from the caller's array. On an undeclared token writes
// "<call>(): Variable \"<token>\" not found!\n" and returns false; when the
// heap cannot hold a copy, returns false and sets *no_memory, or without
// no_memory says Ri_no_memory(call). The variables added before a failure
// stay in obj->vars for the caller's release.
bool Params_copy(Object* obj, RtInt n, RtToken tokens[], RtPointer values[], uint32_t count,
                 const char* call, bool* no_memory = nullptr);

// A count from the caller; negative counts copy nothing.
inline uint32_t Params_nonneg(int64_t v) {
    if (v <= 0)
        return 0;
    if (v > static_cast<int64_t>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// "<call>(): Not enough memory!\n": an allocation made for the caller failed
// and the call changes nothing.
void Ri_no_memory(const char* call);

// False (after "<call>(): Null array!\n") when `p` is null: a call that needs
// an array's data changes nothing without it.
bool Ri_have_array(const void* p, const char* call);

// False (after "RiBegin() not declared previously!\n") when there is no
// graphics state: before RiBegin or after RiEnd.
bool Ri_have_state();

// True between RiBegin and RiEnd; says nothing.
bool Ri_in_job();

// For a call that nothing implements: false outside a job (after the message
// of Ri_have_state); else true, having said "<call>(): not supported\n" if it
// is the call's first time in the job. The caller then only echoes itself.
bool Ri_unsupported(const char* call);
void Ri_unsupported_begin_job();
