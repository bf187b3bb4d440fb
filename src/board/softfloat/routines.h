// The board's soft-float routines, one entry each: the declarations of
// softfloat.h, the board tests' and the link checks' lists of names and the
// instruction-count tool (tools/softfloat_count.sh reads this file) all come
// from it. Each entry is X(name, naming, result, parameters): the routine's
// name without prefix, SF_NAME for a compiler support routine (__name on the
// board) or SF_LIBM_NAME for a C library routine (name on the board), and its
// C signature. Keep one entry on each line: the scripts read them so.
#pragma once

#define SOFTFLOAT_ROUTINE_LIST(X)                                                                  \
    X(mulsf3, SF_NAME, float, (float a, float b))                                                  \
    X(addsf3, SF_NAME, float, (float a, float b))                                                  \
    X(subsf3, SF_NAME, float, (float a, float b))                                                  \
    X(divsf3, SF_NAME, float, (float a, float b))                                                  \
    X(negsf2, SF_NAME, float, (float a))                                                           \
    X(sqrtf, SF_LIBM_NAME, float, (float a))                                                       \
    X(muldf3, SF_NAME, double, (double a, double b))                                               \
    X(adddf3, SF_NAME, double, (double a, double b))                                               \
    X(subdf3, SF_NAME, double, (double a, double b))                                               \
    X(divdf3, SF_NAME, double, (double a, double b))                                               \
    X(negdf2, SF_NAME, double, (double a))                                                         \
    X(eqsf2, SF_NAME, int, (float a, float b))                                                     \
    X(nesf2, SF_NAME, int, (float a, float b))                                                     \
    X(ltsf2, SF_NAME, int, (float a, float b))                                                     \
    X(lesf2, SF_NAME, int, (float a, float b))                                                     \
    X(gtsf2, SF_NAME, int, (float a, float b))                                                     \
    X(gesf2, SF_NAME, int, (float a, float b))                                                     \
    X(unordsf2, SF_NAME, int, (float a, float b))                                                  \
    X(eqdf2, SF_NAME, int, (double a, double b))                                                   \
    X(nedf2, SF_NAME, int, (double a, double b))                                                   \
    X(ltdf2, SF_NAME, int, (double a, double b))                                                   \
    X(ledf2, SF_NAME, int, (double a, double b))                                                   \
    X(gtdf2, SF_NAME, int, (double a, double b))                                                   \
    X(gedf2, SF_NAME, int, (double a, double b))                                                   \
    X(unorddf2, SF_NAME, int, (double a, double b))                                                \
    X(extendsfdf2, SF_NAME, double, (float a))                                                     \
    X(truncdfsf2, SF_NAME, float, (double a))                                                      \
    X(fixsfsi, SF_NAME, int32_t, (float a))                                                        \
    X(fixdfsi, SF_NAME, int32_t, (double a))                                                       \
    X(floatsisf, SF_NAME, float, (int32_t i))                                                      \
    X(floatsidf, SF_NAME, double, (int32_t i))                                                     \
    X(fixunssfsi, SF_NAME, uint32_t, (float a))                                                    \
    X(fixunsdfsi, SF_NAME, uint32_t, (double a))                                                   \
    X(floatunsisf, SF_NAME, float, (uint32_t i))                                                   \
    X(floatunsidf, SF_NAME, double, (uint32_t i))                                                  \
    X(fixdfdi, SF_NAME, int64_t, (double a))                                                       \
    X(floatdisf, SF_NAME, float, (int64_t i))                                                      \
    X(floatdidf, SF_NAME, double, (int64_t i))

// The name a routine carries on the board, as a string literal: "__mulsf3",
// "sqrtf".
#define SF_BOARD_NAME(name, naming) naming##_ON_BOARD(name)
#define SF_NAME_ON_BOARD(name) "__" #name
#define SF_LIBM_NAME_ON_BOARD(name) #name

// For the list's users: SOFTFLOAT_ROUTINE_LIST(SF_LIST_BOARD_NAME) is the
// board names, SOFTFLOAT_ROUTINE_LIST(SF_LIST_NAME) the plain names
// ("mulsf3", "sqrtf"), each followed by a comma.
#define SF_LIST_BOARD_NAME(name, naming, result, parameters) SF_BOARD_NAME(name, naming),
#define SF_LIST_NAME(name, naming, result, parameters) #name,
