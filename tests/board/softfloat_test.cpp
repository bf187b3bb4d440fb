// The board's soft-float routines, compiled for the host, held bit for bit
// against the host's SSE arithmetic: every pair of a table of edge values
// (zeros, subnormals, the normal range's ends, infinities, NaNs, halfway
// and rounding boundaries), then random operands drawn to reach every
// exponent range, cancellation, and the overflow and underflow boundaries of
// each operation.
//
// MICROREYES_SOFTFLOAT_COUNT sets the number of random operands (or pairs)
// per routine; the unary routines over 32-bit inputs walk all 2^32 inputs
// when it is 4294967296 or more.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../optional_tools.h"
#include "../program_run.h"
#include "board/softfloat/softfloat.h"
#include "softfloat_cases.h"

namespace {

#if defined(__x86_64__)

using namespace sfcases;

// An unset or empty variable gives 4,000,000. Text that does not begin with a number parses as 0,
// and the random loops then run no iterations, leaving the edge values as the whole check.
uint64_t random_count() {
    const char* s = std::getenv("MICROREYES_SOFTFLOAT_COUNT");
    if (s != nullptr && *s != '\0') {
        return std::strtoull(s, nullptr, 10);
    }
    return 4000000;
}

// The 49 magnitudes with both signs give 98 values, so the pair loops below make 98 * 98 = 9604
// calls to each routine.
std::vector<uint32_t> edges32() {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < EDGES32; ++i) {
        v.push_back(edge32(i));
    }
    return v;
}
// 53 magnitudes with both signs: 106 values, or 11236 ordered pairs.
std::vector<uint64_t> edges64() {
    std::vector<uint64_t> v;
    for (uint32_t i = 0; i < EDGES64; ++i) {
        v.push_back(edge64(i));
    }
    return v;
}

// Counts mismatches and keeps the first few for the failure message.
struct Mismatches {
    uint64_t count = 0;
    std::string first;
    // fmt must consume exactly four 64-bit arguments. Narrower patterns are widened by the
    // parameters, so FMT32 and FMT64 both work here. The post-increment keeps count exact while
    // text is kept for the first five mismatches; a FMT64 line is 82 characters and fits the
    // buffer.
    void add(const char* fmt, uint64_t a, uint64_t b, uint64_t got, uint64_t want) {
        if (count++ < 5) {
            char line[160];
            std::snprintf(line, sizeof line, fmt, a, b, got, want);
            first += line;
        }
    }
};

// The 8 is a minimum width: a 32-bit pattern widened to 64 bits still prints as eight digits.
const char* const FMT32 = "  %08" PRIx64 ", %08" PRIx64 ": got %08" PRIx64 ", want %08" PRIx64 "\n";
const char* const FMT64 =
    "  %016" PRIx64 ", %016" PRIx64 ": got %016" PRIx64 ", want %016" PRIx64 "\n";

using Soft32 = float (*)(float, float);
using Soft64 = double (*)(double, double);

// soft and hard share one signature, so the tests can feed both the same bits and compare what
// comes back.
struct Binary32Case {
    const char* name;
    Soft32 soft, hard;
    // Steers random_pair alone. Subtraction uses Op::Add because the generator gives the second
    // operand a random sign, so sums and differences meet the same alignment and cancellation
    // cases.
    Op op;
};
struct Binary64Case {
    const char* name;
    Soft64 soft, hard;
    Op op;
};

// The names must match the entries of SOFTFLOAT_ROUTINE_LIST: they become the test suffixes, and
// the list test at the end compares them.
const Binary32Case BINARY32[] = {
    {"mulsf3", softfloat_mulsf3, hw_mul32, Op::Mul},
    {"addsf3", softfloat_addsf3, hw_add32, Op::Add},
    {"subsf3", softfloat_subsf3, hw_sub32, Op::Add},
    {"divsf3", softfloat_divsf3, hw_div32, Op::Div},
};
const Binary64Case BINARY64[] = {
    {"muldf3", softfloat_muldf3, hw_mul64, Op::Mul},
    {"adddf3", softfloat_adddf3, hw_add64, Op::Add},
    {"subdf3", softfloat_subdf3, hw_sub64, Op::Add},
    {"divdf3", softfloat_divdf3, hw_div64, Op::Div},
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the case type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Binary32Case& c, std::ostream* os) {
    *os << c.name;
}
class Binary32 : public ::testing::TestWithParam<Binary32Case> {};
void PrintTo(const Binary64Case& c, std::ostream* os) {
    *os << c.name;
}
class Binary64 : public ::testing::TestWithParam<Binary64Case> {};

// The full square of edges puts each pair through in both orders, which matters for subtraction,
// division and the choice between two NaN operands.
TEST_P(Binary32, EdgePairsMatchHardware) {
    const Binary32Case& c = GetParam();
    Mismatches bad;
    std::vector<uint32_t> e = edges32();
    for (uint32_t a : e) {
        for (uint32_t b : e) {
            // The results are compared as bits, not as floats: a float comparison would accept -0
            // for +0 and would reject a correct NaN, since a NaN is unequal to itself. NaN
            // payloads and signs have to agree too.
            uint32_t got = bits_of(c.soft(float_of(a), float_of(b))),
                     want = bits_of(c.hard(float_of(a), float_of(b)));
            if (got != want) {
                bad.add(FMT32, a, b, got, want);
            }
        }
    }
    // One expectation after the loops, so a broken routine gives one failure with a total and a
    // few samples instead of thousands of reports.
    EXPECT_EQ(bad.count, 0u) << c.name << ":\n" << bad.first;
}

TEST_P(Binary32, RandomOperandsMatchHardware) {
    const Binary32Case& c = GetParam();
    // The seed is fixed, so a failure recurs on the next run, and a larger count extends the same
    // sequence. Addition and subtraction have the same op and therefore draw the same pairs.
    Rng rng{0x5eed0000u + static_cast<uint64_t>(c.op)};
    Mismatches bad;
    uint64_t n = random_count();
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a64, b64;
        random_pair(rng, F32, c.op, a64, b64);
        // Nothing is lost in the narrowing: F32 patterns have their sign at bit 31 and zeros above
        // it.
        uint32_t a = static_cast<uint32_t>(a64), b = static_cast<uint32_t>(b64);
        // random_pair places b relative to a, so swapping every other pair also tries the placed
        // operand first. For division with exponent fields 50 and 177 the quotient's field is
        // about 50 - 177 + 127 = 0, at the underflow end; swapped it is 177 - 50 + 127 = 254, at
        // the overflow end.
        if (i & 1) {
            std::swap(a, b);
        }
        uint32_t got = bits_of(c.soft(float_of(a), float_of(b))),
                 want = bits_of(c.hard(float_of(a), float_of(b)));
        if (got != want) {
            bad.add(FMT32, a, b, got, want);
        }
    }
    EXPECT_EQ(bad.count, 0u) << c.name << " over " << n << " pairs:\n" << bad.first;
}

TEST_P(Binary64, EdgePairsMatchHardware) {
    const Binary64Case& c = GetParam();
    Mismatches bad;
    std::vector<uint64_t> e = edges64();
    for (uint64_t a : e) {
        for (uint64_t b : e) {
            uint64_t got = bits_of(c.soft(double_of(a), double_of(b))),
                     want = bits_of(c.hard(double_of(a), double_of(b)));
            if (got != want) {
                bad.add(FMT64, a, b, got, want);
            }
        }
    }
    EXPECT_EQ(bad.count, 0u) << c.name << ":\n" << bad.first;
}

TEST_P(Binary64, RandomOperandsMatchHardware) {
    const Binary64Case& c = GetParam();
    // A different base from the single-precision seed, again offset by the operation's enum value:
    // 0 for Add, 1 for Mul, 2 for Div.
    Rng rng{0xd0b1e000u + static_cast<uint64_t>(c.op)};
    Mismatches bad;
    uint64_t n = random_count();
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        // For doubles the generator's wide-offset case moves b's exponent by -56 to +56 before
        // clamping, so alignment shifts reach past the whole 53-bit significand in both
        // directions.
        random_pair(rng, F64, c.op, a, b);
        if (i & 1) {
            std::swap(a, b);
        }
        uint64_t got = bits_of(c.soft(double_of(a), double_of(b))),
                 want = bits_of(c.hard(double_of(a), double_of(b)));
        if (got != want) {
            bad.add(FMT64, a, b, got, want);
        }
    }
    EXPECT_EQ(bad.count, 0u) << c.name << " over " << n << " pairs:\n" << bad.first;
}

// The returned text becomes the last part of the test's name, as in
// SoftFloat/Binary32.EdgePairsMatchHardware/mulsf3. googletest needs these suffixes to be unique
// within a suite and made of letters, digits and underscores.
std::string case_name32(const ::testing::TestParamInfo<Binary32Case>& info) {
    return info.param.name;
}
std::string case_name64(const ::testing::TestParamInfo<Binary64Case>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(SoftFloat, Binary32, ::testing::ValuesIn(BINARY32), case_name32);
INSTANTIATE_TEST_SUITE_P(SoftFloat, Binary64, ::testing::ValuesIn(BINARY64), case_name64);

// Comparisons: each routine's result, read the way the compiler reads it,
// must give the relation the hardware gives, unordered pairs included.
struct CompareCase {
    // The stem of two routine names: the list test appends sf2 for soft32 and df2 for soft64.
    const char* name;
    int (*soft32)(float, float);
    int (*soft64)(double, double);
    // Turns the routine's int into the relation. Just its sign or its being zero counts, so the
    // tests compare the two bools and leave the routine free in its exact value.
    bool (*holds)(int result);
    bool (*relation32)(float, float);
    bool (*relation64)(double, double);
};

// With a NaN operand the hardware relations other than ne and unord are false, and that fixes what
// each routine may return: nonzero for eq, zero or more for lt, above zero for le, zero or less
// for gt, below zero for ge. So le and ge need opposite answers for the same unordered pair, and
// one shared three-way result cannot serve both.
const CompareCase COMPARES[] = {
    {"eq", softfloat_eqsf2, softfloat_eqdf2, [](int r) { return r == 0; },
     [](float a, float b) { return a == b; }, [](double a, double b) { return a == b; }},
    {"ne", softfloat_nesf2, softfloat_nedf2, [](int r) { return r != 0; },
     [](float a, float b) { return a != b; }, [](double a, double b) { return a != b; }},
    {"lt", softfloat_ltsf2, softfloat_ltdf2, [](int r) { return r < 0; },
     [](float a, float b) { return a < b; }, [](double a, double b) { return a < b; }},
    {"le", softfloat_lesf2, softfloat_ledf2, [](int r) { return r <= 0; },
     [](float a, float b) { return a <= b; }, [](double a, double b) { return a <= b; }},
    {"gt", softfloat_gtsf2, softfloat_gtdf2, [](int r) { return r > 0; },
     [](float a, float b) { return a > b; }, [](double a, double b) { return a > b; }},
    {"ge", softfloat_gesf2, softfloat_gedf2, [](int r) { return r >= 0; },
     [](float a, float b) { return a >= b; }, [](double a, double b) { return a >= b; }},
    {"unord", softfloat_unordsf2, softfloat_unorddf2, [](int r) { return r != 0; },
     [](float a, float b) { return a != a || b != b; },
     [](double a, double b) { return a != a || b != b; }},
};

void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << c.name;
}
class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, SinglePrecisionMatchesHardware) {
    const CompareCase& c = GetParam();
    Mismatches bad;
    // got and want are bools and print as 0 or 1 in the message; a and b print as bit patterns.
    auto check = [&](uint32_t a, uint32_t b) {
        bool got = c.holds(c.soft32(float_of(a), float_of(b))),
             want = c.relation32(float_of(a), float_of(b));
        if (got != want) {
            bad.add(FMT32, a, b, got, want);
        }
    };
    std::vector<uint32_t> e = edges32();
    for (uint32_t a : e) {
        for (uint32_t b : e) {
            check(a, b);
        }
    }
    Rng rng{0xc0de32u};
    uint64_t n = random_count();
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        // Op::Add places many second operands at or near the first one's exponent, where the
        // significand has to decide the comparison.
        random_pair(rng, F32, Op::Add, a, b);
        check(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
        // Independent draws are rarely equal, so the equal case is forced here. When a is a NaN
        // the same call checks that it is unordered with itself.
        check(static_cast<uint32_t>(a), static_cast<uint32_t>(a));
    }
    EXPECT_EQ(bad.count, 0u) << c.name << ":\n" << bad.first;
}

TEST_P(Compare, DoublePrecisionMatchesHardware) {
    const CompareCase& c = GetParam();
    Mismatches bad;
    auto check = [&](uint64_t a, uint64_t b) {
        bool got = c.holds(c.soft64(double_of(a), double_of(b))),
             want = c.relation64(double_of(a), double_of(b));
        if (got != want) {
            bad.add(FMT64, a, b, got, want);
        }
    };
    std::vector<uint64_t> e = edges64();
    for (uint64_t a : e) {
        for (uint64_t b : e) {
            check(a, b);
        }
    }
    Rng rng{0xc0de64u};
    uint64_t n = random_count();
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t a, b;
        random_pair(rng, F64, Op::Add, a, b);
        check(a, b);
        // equal high words, different low words
        check(a, a ^ (rng.next() & 0xffffffffu));
    }
    EXPECT_EQ(bad.count, 0u) << c.name << ":\n" << bad.first;
}

std::string compare_name(const ::testing::TestParamInfo<CompareCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(SoftFloat, Compare, ::testing::ValuesIn(COMPARES), compare_name);

// Conversions from a 32-bit input (a float's bits or an integer), both
// results as bit patterns. With the count at 2^32 or more every input is
// visited; below it an odd stride spreads the inputs over the whole range.
struct From32Case {
    const char* name;
    uint64_t (*soft)(uint32_t);
    uint64_t (*hard)(uint32_t);
};

// Signed results pass through uint32_t first, so -1 is held as 00000000ffffffff and not
// sign-extended. The float-to-integer references use the hw_ functions because a C++ cast of an
// out-of-range value is undefined, while the instruction has a fixed result. hw_fixuns32 converts
// to 64 bits and keeps the low half: -1.0f gives ffffffff and 2^32 gives 0.
const From32Case FROM32[] = {
    {"extendsfdf2", [](uint32_t u) { return bits_of(softfloat_extendsfdf2(float_of(u))); },
     [](uint32_t u) { return bits_of(static_cast<double>(float_of(u))); }},
    {"fixsfsi",
     [](uint32_t u) { return uint64_t{static_cast<uint32_t>(softfloat_fixsfsi(float_of(u)))}; },
     [](uint32_t u) { return uint64_t{static_cast<uint32_t>(hw_fix32(float_of(u)))}; }},
    {"fixunssfsi", [](uint32_t u) { return uint64_t{softfloat_fixunssfsi(float_of(u))}; },
     [](uint32_t u) { return uint64_t{hw_fixuns32(float_of(u))}; }},
    {"negsf2", [](uint32_t u) { return uint64_t{bits_of(softfloat_negsf2(float_of(u)))}; },
     [](uint32_t u) { return uint64_t{bits_of(-float_of(u))}; }},
    {"sqrtf", [](uint32_t u) { return uint64_t{bits_of(softfloat_sqrtf(float_of(u)))}; },
     [](uint32_t u) { return uint64_t{bits_of(hw_sqrt32(float_of(u)))}; }},
    {"floatsisf",
     [](uint32_t u) { return uint64_t{bits_of(softfloat_floatsisf(static_cast<int32_t>(u)))}; },
     [](uint32_t u) { return uint64_t{bits_of(static_cast<float>(static_cast<int32_t>(u)))}; }},
    {"floatunsisf", [](uint32_t u) { return uint64_t{bits_of(softfloat_floatunsisf(u))}; },
     [](uint32_t u) { return uint64_t{bits_of(static_cast<float>(u))}; }},
    {"floatsidf", [](uint32_t u) { return bits_of(softfloat_floatsidf(static_cast<int32_t>(u))); },
     [](uint32_t u) { return bits_of(static_cast<double>(static_cast<int32_t>(u))); }},
    {"floatunsidf", [](uint32_t u) { return bits_of(softfloat_floatunsidf(u)); },
     [](uint32_t u) { return bits_of(static_cast<double>(u)); }},
};

void PrintTo(const From32Case& c, std::ostream* os) {
    *os << c.name;
}
class From32 : public ::testing::TestWithParam<From32Case> {};

TEST_P(From32, MatchesHardware) {
    const From32Case& c = GetParam();
    Mismatches bad;
    auto check = [&](uint32_t u) {
        uint64_t got = c.soft(u), want = c.hard(u);
        if (got != want) {
            // The conversions take one operand, so the second column is a constant 0. FMT64 is
            // used even for 32-bit results because some rows return doubles.
            bad.add(FMT64, u, 0, got, want);
        }
    };
    for (uint32_t u : edges32()) {
        check(u);
        // Adjacent patterns are adjacent floats: one below 0x3f800000 (1.0) is 0x3f7fffff, the
        // largest float under 1. At pattern 0 the subtraction wraps to 0xffffffff, which is also a
        // valid input.
        check(u - 1);
        check(u + 1);
    }
    uint64_t n = random_count();
    if (n >= (uint64_t{1} << 32)) {
        // The counter must be 64 bits wide: a uint32_t would wrap to 0 and never reach the bound.
        for (uint64_t u = 0; u < (uint64_t{1} << 32); ++u) {
            check(static_cast<uint32_t>(u));
        }
    } else {
        // For the default count this is 4294967296 / 4000001 = 1073. An odd stride shares no
        // factor with 2^32, so the n products stay distinct after the cut to 32 bits. Dividing by
        // n + 1 also keeps a count of 0 from dividing by zero. from32_stream uses the same
        // formula.
        uint32_t stride = static_cast<uint32_t>((uint64_t{1} << 32) / (n + 1)) | 1u;
        for (uint64_t i = 0; i < n; ++i) {
            check(static_cast<uint32_t>(i * stride));
        }
    }
    EXPECT_EQ(bad.count, 0u) << c.name << ":\n" << bad.first;
}

std::string from32_name(const ::testing::TestParamInfo<From32Case>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(SoftFloat, From32, ::testing::ValuesIn(FROM32), from32_name);

// Conversions from a double: edge values and random doubles, a third of
// them in the float range and a third near the 32- and 64-bit integer ranges.
struct From64Case {
    const char* name;
    // The argument is a raw pattern: the row decides whether to read it as a double or as a signed
    // 64-bit integer.
    uint64_t (*soft)(uint64_t);
    uint64_t (*hard)(uint64_t);
};

// floatdisf's reference converts straight from the integer, so it rounds once. A routine going
// through double can round twice: 2^62 + 2^38 + 1 becomes 2^62 + 2^38 as a double, then ties down
// to 2^62 as a float, where the right answer is 2^62 + 2^39.
const From64Case FROM64[] = {
    {"truncdfsf2", [](uint64_t u) { return uint64_t{bits_of(softfloat_truncdfsf2(double_of(u)))}; },
     [](uint64_t u) { return uint64_t{bits_of(static_cast<float>(double_of(u)))}; }},
    {"fixdfsi",
     [](uint64_t u) { return uint64_t{static_cast<uint32_t>(softfloat_fixdfsi(double_of(u)))}; },
     [](uint64_t u) { return uint64_t{static_cast<uint32_t>(hw_fix64(double_of(u)))}; }},
    {"fixunsdfsi", [](uint64_t u) { return uint64_t{softfloat_fixunsdfsi(double_of(u))}; },
     [](uint64_t u) { return uint64_t{hw_fixuns64(double_of(u))}; }},
    {"negdf2", [](uint64_t u) { return bits_of(softfloat_negdf2(double_of(u))); },
     [](uint64_t u) { return bits_of(-double_of(u)); }},
    {"fixdfdi", [](uint64_t u) { return static_cast<uint64_t>(softfloat_fixdfdi(double_of(u))); },
     [](uint64_t u) { return static_cast<uint64_t>(hw_fixdi64(double_of(u))); }},
    // from 64-bit integers, over the same patterns taken as integers
    {"floatdisf",
     [](uint64_t u) { return uint64_t{bits_of(softfloat_floatdisf(static_cast<int64_t>(u)))}; },
     [](uint64_t u) { return uint64_t{bits_of(static_cast<float>(static_cast<int64_t>(u)))}; }},
    {"floatdidf", [](uint64_t u) { return bits_of(softfloat_floatdidf(static_cast<int64_t>(u))); },
     [](uint64_t u) { return bits_of(static_cast<double>(static_cast<int64_t>(u))); }},
};

void PrintTo(const From64Case& c, std::ostream* os) {
    *os << c.name;
}
class From64 : public ::testing::TestWithParam<From64Case> {};

TEST_P(From64, MatchesHardware) {
    const From64Case& c = GetParam();
    Mismatches bad;
    auto check = [&](uint64_t u) {
        uint64_t got = c.soft(u), want = c.hard(u);
        if (got != want) {
            bad.add(FMT64, u, 0, got, want);
        }
    };
    for (uint64_t u : edges64()) {
        check(u);
        check(u - 1);
        check(u + 1);
    }
    // patterns that are small integers and the rounding boundaries of
    // integers to float and double: 2^k and its neighbours, and ties at
    // 24 and 53 bits, of either sign
    for (uint32_t k = 0; k < 64; ++k) {
        // k = 63 gives the pattern of the most negative int64_t. For k = 0, p - 2 wraps to all
        // ones, which is -1 as an integer.
        const uint64_t p = uint64_t{1} << k;
        // p | p >> 24 has its ones 24 places apart, exactly halfway between two floats; p >> 25
        // falls below halfway, and adding 1 to the tie goes above it once k exceeds 24. For k =
        // 25, 0x2000002 ties to the even 0x2000000, while 0x2000003 rounds up to 0x2000004. The
        // shifts by 53 and 54 do the same for double. For small k the shifted part is 0 and the
        // entry repeats p.
        for (const uint64_t v : {p - 2, p - 1, p, p + 1, p + 2, p | p >> 24, p | p >> 25,
                                 (p | p >> 24) + 1, p | p >> 53, p | p >> 54, (p | p >> 53) + 1}) {
            check(v);
            // Unsigned negation gives the two's complement pattern of -v without signed overflow;
            // 2^63 maps to itself.
            check(0 - v);
        }
    }
    Rng rng{0xf64f64u};
    uint64_t n = random_count();
    for (uint64_t i = 0; i < n; ++i) {
        // The loop index selects the kind of operand by i % 3. Evenly drawn doubles would mostly
        // overflow or vanish as floats or integers, so one kind keeps its exponent within 2^-152
        // to 2^129 and another within 2^-1 to 2^66.
        const uint64_t u = random_from64(rng, i);
        check(u);
    }
    EXPECT_EQ(bad.count, 0u) << c.name << ":\n" << bad.first;
}

std::string from64_name(const ::testing::TestParamInfo<From64Case>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(SoftFloat, From64, ::testing::ValuesIn(FROM64), from64_name);

// Every routine of the list is held against the hardware here once, and has
// one stream in the board's run: a routine added to the list without its
// cases fails here.
TEST(SoftFloat, EveryRoutineOfTheListHasItsCasesAndItsBoardStream) {
    // Multisets ignore order but count duplicates, so a routine entered twice fails just as a
    // missing one does.
    std::multiset<std::string> host;
    for (const Binary32Case& c : BINARY32) {
        host.insert(c.name);
    }
    for (const Binary64Case& c : BINARY64) {
        host.insert(c.name);
    }
    for (const CompareCase& c : COMPARES) {
        host.insert(std::string(c.name) + "sf2");
        host.insert(std::string(c.name) + "df2");
    }
    for (const From32Case& c : FROM32) {
        host.insert(c.name);
    }
    for (const From64Case& c : FROM64) {
        host.insert(c.name);
    }
    std::multiset<std::string> board;
    // A count of 0 skips the random operands; the edge loops still run, but their digests are
    // dropped and just the names are collected.
    all_streams<Hardware>(0, [&board](const char* name, StreamDigest) { board.insert(name); });
    const std::multiset<std::string> list{SOFTFLOAT_ROUTINE_LIST(SF_LIST_NAME)};
    // Each side is compared with the list separately, so the failure shows whether the host tables
    // or the board streams are out of step.
    EXPECT_EQ(host, list);
    EXPECT_EQ(board, list);
}

#else

// On other hosts the suite reports one skipped test with its reason instead of silently having
// none.
TEST(SoftFloat, NeedsAnX86Host) {
    GTEST_SKIP() << "the soft-float routines are checked against x86-64 SSE arithmetic";
}

#endif // __x86_64__

// Compiled for the board, the routines must call nothing: no other support
// routine (a float operation slipped into them would call itself on the
// board, a 64-bit shift a routine of its own), and they must carry the
// compiler's names (the square root the C library's).
TEST(SoftFloatBoard, CompiledForTheBoardTheyCallNothingAndCarryTheSupportNames) {
    REQUIRE_TOOL(tools::mips_gxx, "g++-mips-linux-gnu");
    REQUIRE_TOOL(tools::mips_nm, "binutils-mips-linux-gnu");
    REQUIRE_TOOL(tools::mips_objdump, "binutils-mips-linux-gnu");
    const std::string src = MICROREYES_SOURCE_DIR "/src";
    const std::string dir = MICROREYES_BINARY_DIR "/softfloat-board";
    // -p accepts a directory left by an earlier run.
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    // Each path is added quoted and with a leading space, so the string can be appended directly
    // to the nm and objdump commands.
    std::string objects;
    // The modules that together must define the whole list. A routine put in a new source file
    // needs that file named here, or the symbol check at the end will not find it.
    for (const char* module : {"single", "double", "compare", "convert"}) {
        const std::string obj = dir + "/" + module + ".o";
        // -msoft-float turns a float operation left in the sources into a call to a support
        // routine, which is what the checks look for. With -mno-abicalls and -fno-pic such calls
        // are direct jumps, recorded as the R_MIPS_26 relocations searched for below.
        const std::string cmd =
            tools::mips_gxx + " -std=c++20 -O2 -march=mips1 -EB -msoft-float -mno-abicalls "
            "-fno-pic -G0 -ffp-contract=off -fno-exceptions -fno-rtti -ffreestanding -I'" +
            src + "' -c '" + src + "/board/softfloat/" + module + ".cpp' -o '" + obj + "'";
        // An ASSERT, because the symbol checks below need all the objects to exist.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        objects += " '" + obj + "'";
    }
    // nm lists undefined symbols per object, so a call from one of these modules to another fails
    // here as well; grep drops the file-name headings. A call to a symbol defined in the same
    // object would not show as undefined, hence the relocation search that follows.
    EXPECT_EQ(shell_output(tools::mips_nm + " -u" + objects + " | grep ' U '"), "");
    // jumps and calls to a support routine, defined here or not
    EXPECT_EQ(shell_output(tools::mips_objdump + " -r" + objects + " | grep 'R_MIPS_26 *__'"), "");
    const std::string defined = shell_output(tools::mips_nm + " --defined-only" + objects);
    for (const char* name : {SOFTFLOAT_ROUTINE_LIST(SF_LIST_BOARD_NAME)}) {
        // The T requires a global function in the text section. The leading space and the newline
        // make the whole name match, so a longer name that merely contains this one does not
        // count.
        EXPECT_NE(defined.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
    }
}

} // namespace
