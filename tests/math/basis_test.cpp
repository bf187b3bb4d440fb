// Tests of the basis tables and the cubic and linear interpolation.
#include "math/basis.h"

// the public header declares the same tables; both must agree in one unit
#include "ri.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the cubic basis tables and the routines that sample curves and lines with them.
// Interpolate_cubic is tested first on curves with known points, on its counting mode and on
// degenerate counts. It then serves as the reference for Interpolate_cubic_with, which takes
// powers of the parameter computed beforehand by Interpolate_cubic_powers. The last test compares
// the two variants of Interpolate_cubic_with_shaped with each other on pseudo-random input.
// Outputs are often filled with 42 beforehand so that a stray write shows.
TEST(Basis, TablesHoldTheStandardValues) {
    const float sixth = 1.0f / 6.0f;
    const float twothirds = 2.0f / 3.0f;
    // The expected fractions are computed in float, and these checks make sure they round to the
    // decimal constants, because the tables are compared exactly.
    EXPECT_EQ(sixth, 0.16666667f);
    EXPECT_EQ(twothirds, 0.6666667f);
    struct Case {
        const char* name;
        const float (*table)[4];
        float expect[4][4];
    };
    // Rows belong to the powers of t from the cube down to the constant, columns to the control
    // points. At t = 0 only the last row counts: {1, 0, 0, 0} for Bezier gives the first control
    // point, {0, 1, 0, 0} for Catmull-Rom the second.
    const Case cases[] = {
        {"bezier", RiBezierBasis, {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}}},
        {"bspline",
         RiBSplineBasis,
         {{-sixth, 0.5f, -0.5f, sixth},
          {0.5f, -1, 0.5f, 0},
          {-0.5f, 0, 0.5f, 0},
          {sixth, twothirds, sixth, 0}}},
        {"catmull-rom",
         RiCatmullRomBasis,
         {{-0.5f, 1.5f, -1.5f, 0.5f}, {1, -2.5f, 2, -0.5f}, {-0.5f, 0, 0.5f, 0}, {0, 1, 0, 0}}},
        {"hermite", RiHermiteBasis, {{2, 1, -2, 1}, {-3, -2, 3, -1}, {0, 1, 0, 0}, {1, 0, 0, 0}}},
        {"power", RiPowerBasis, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r = 0; r < 4; r++) {
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(c.table[r][k], c.expect[r][k]) << r << "," << k;
            }
        }
    }
    // the public RtBasis name and this header's name are one object
    RtBasis* pub = &RiBezierBasis;
    // Equal addresses, not just equal values, show that no second copy of the table exists.
    EXPECT_EQ(&(*pub)[0][0], &RiBezierBasis[0][0]);
}

TEST(Basis, CubicBezierOnALine) {
    const Point ctrl[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    Point out[4];
    // Evenly spaced control points make x = 3t, so the samples at t = 0, 1/3, 2/3 and 1 land on 0,
    // 1, 2 and 3.
    ASSERT_EQ(Interpolate_cubic(ctrl, 4, out, 4, 0.0f, 1.0f, RiBezierBasis, 3, 1), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(out[i].x, static_cast<float>(i));
        EXPECT_EQ(out[i].y, 0.0f);
        EXPECT_EQ(out[i].z, 0.0f);
    }
}

TEST(Basis, CubicCountingMode) {
    const Point ctrl[7] = {};
    Point out[1];
    struct Case {
        bool null_ctrl, null_out, null_basis;
        uint32_t n, m, step;
        uint32_t expect;
    };
    // A null control array, output or basis asks only for the number of points, ((n - 4) / step +
    // 1) * m in whole division. For n = 7, m = 9 a step of 3 gives 2 * 9 = 18 and a step of 1
    // gives 4 * 9 = 36. For n = 6 the leftover points don't make a second segment.
    const Case cases[] = {
        {true, false, false, 4, 9, 3, 9},
        {true, false, false, 7, 9, 3, 18},
        {false, true, false, 7, 9, 3, 18},
        {false, false, true, 7, 9, 1, 36},
        {true, false, false, 6, 5, 3, 5},
        // too few points or no step: no segment rather than a wrapped count
        {true, false, false, 3, 9, 3, 0},
        {true, false, false, 0, 9, 1, 0},
        {true, false, false, 7, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " step=" << c.step);
        // The output has room for one point while counts go up to 36, so counting must not write
        // at all.
        out[0] = Point{42.0f, 42.0f, 42.0f};
        EXPECT_EQ(Interpolate_cubic(c.null_ctrl ? nullptr : ctrl, c.n, c.null_out ? nullptr : out,
                                    c.m, 0.0f, 1.0f, c.null_basis ? nullptr : RiBezierBasis, c.step,
                                    1),
                  c.expect);
        EXPECT_EQ(out[0].x, 42.0f);
    }
}

TEST(Basis, CubicDegenerateCountsWriteNothing) {
    const Point ctrl[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    Point out[2] = {{42, 42, 42}, {42, 42, 42}};
    // All pointers are valid here, so these calls are not in counting mode: three points, a zero
    // step and zero samples must each return 0 by themselves.
    EXPECT_EQ(Interpolate_cubic(ctrl, 3, out, 2, 0.0f, 1.0f, RiBezierBasis, 3, 1), 0u);
    EXPECT_EQ(Interpolate_cubic(ctrl, 4, out, 2, 0.0f, 1.0f, RiBezierBasis, 0, 1), 0u);
    EXPECT_EQ(Interpolate_cubic(ctrl, 4, out, 0, 0.0f, 1.0f, RiBezierBasis, 3, 1), 0u);
    EXPECT_EQ(out[0].x, 42.0f);
    EXPECT_EQ(out[1].x, 42.0f);
}

TEST(Basis, CubicOneSampleIsT0) {
    const Point ctrl[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    Point out[1];
    // With one sample the spacing (t1 - t0) / (m - 1) would divide by zero, so the sample must be
    // taken at t0: x = 3 * 0.5 = 1.5.
    EXPECT_EQ(Interpolate_cubic(ctrl, 4, out, 1, 0.5f, 1.0f, RiBezierBasis, 3, 1), 1u);
    EXPECT_EQ(out[0].x, 1.5f);
}

TEST(Basis, CubicTwoSegmentsWithStep3) {
    // a Bezier chain of two segments along x: 0..3 then 3..6; y marks the segment
    Point ctrl[7];
    for (int i = 0; i < 7; i++) {
        ctrl[i] = Point{static_cast<float>(i), i < 3 ? 0.0f : 1.0f, 0.0f};
    }
    // Point 3 ends the first segment and starts the second. Its own y of 0.5 makes the joint
    // recognizable in both.
    ctrl[3].y = 0.5f;
    // One point more than the 2 * 9 that are written, to catch an overrun.
    std::vector<Point> out(19, Point{42, 42, 42});
    ASSERT_EQ(Interpolate_cubic(ctrl, 7, out.data(), 9, 0.0f, 1.0f, RiBezierBasis, 3, 1), 18u);
    for (int s = 0; s < 9; s++) {
        // Nine samples include both ends, so they are 1 / 8 apart.
        const float t = 0.125f * static_cast<float>(s);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(s)].x, 3.0f * t) << s;
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(9 + s)].x, 3.0f + 3.0f * t) << s;
    }
    EXPECT_EQ(out[0].y, 0.0f);
    // The joint is written twice, as the last sample of one segment and the first of the next; it
    // is not merged.
    EXPECT_EQ(out[8].y, 0.5f);
    EXPECT_EQ(out[9].y, 0.5f);
    EXPECT_EQ(out[17].y, 1.0f);
    EXPECT_EQ(out[18].x, 42.0f);
}

TEST(Basis, CubicStrideSpacesTheControlPoints) {
    // control points of one segment taken every other point
    Point ctrl[7];
    for (int i = 0; i < 7; i++) {
        // The even entries hold 0, 1, 2, 3 and the odd ones 100, so reading a wrong entry throws
        // the curve far off.
        ctrl[i] = Point{i % 2 ? 100.0f : static_cast<float>(i / 2), 0.0f, 0.0f};
    }
    Point out[3];
    // n counts control points, not array entries: 4 points at stride 2 reach entry 3 * 2 = 6, the
    // last of the array.
    ASSERT_EQ(Interpolate_cubic(ctrl, 4, out, 3, 0.0f, 1.0f, RiBezierBasis, 1, 2), 3u);
    EXPECT_FLOAT_EQ(out[0].x, 0.0f);
    EXPECT_FLOAT_EQ(out[1].x, 1.5f);
    EXPECT_FLOAT_EQ(out[2].x, 3.0f);
}

TEST(Basis, CubicPowerBasisIsAPolynomial) {
    const Point ctrl[4] = {{2, -1, 0.5f}, {-3, 4, 1}, {1, 0, -2}, {5, 7, 3}};
    Point out[5];
    // The power basis is the identity, so the control points themselves are the coefficients, the
    // cubic one first. The range -1 to 1 checks that t is not confined to 0 to 1.
    ASSERT_EQ(Interpolate_cubic(ctrl, 4, out, 5, -1.0f, 1.0f, RiPowerBasis, 3, 1), 5u);
    for (int s = 0; s < 5; s++) {
        // The reference is evaluated in double, so the tolerance covers the float rounding of the
        // tested code. For s = 0, x is -2 - 3 - 1 + 5 = -1.
        const double t = -1.0 + 0.5 * s;
        auto poly = [t](float c0, float c1, float c2, float c3) {
            return c0 * t * t * t + c1 * t * t + c2 * t + c3;
        };
        EXPECT_NEAR(out[s].x, poly(2, -3, 1, 5), 1e-5) << s;
        EXPECT_NEAR(out[s].y, poly(-1, 4, 0, 7), 1e-5) << s;
        EXPECT_NEAR(out[s].z, poly(0.5f, 1, -2, 3), 1e-5) << s;
    }
}

TEST(Basis, LinearInterpolation) {
    const Point a{0, 0, 0}, b{1, 2, 4};
    Point out[3];
    // Three points divide the line into two steps, so the middle one is at exactly one half.
    Interpolate_linear(&a, &b, out, 3);
    const Point expect[3] = {{0, 0, 0}, {0.5f, 1, 2}, {1, 2, 4}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(out[i].x, expect[i].x) << i;
        EXPECT_EQ(out[i].y, expect[i].y) << i;
        EXPECT_EQ(out[i].z, expect[i].z) << i;
    }
}

TEST(Basis, LinearEndsAndDegenerateCounts) {
    // end points whose difference is exact, so i * d + a lands on b
    const Point a{0.5f, -1.25f, 8.0f}, b{3.75f, 2.0f, -6.0f};
    Point out[3] = {{42, 42, 42}, {42, 42, 42}, {42, 42, 42}};
    // A count of 2 gives just the end points; the third entry must keep its 42.
    Interpolate_linear(&a, &b, out, 2);
    EXPECT_EQ(out[0].x, a.x);
    EXPECT_EQ(out[0].y, a.y);
    EXPECT_EQ(out[0].z, a.z);
    EXPECT_EQ(out[1].x, b.x);
    EXPECT_EQ(out[1].y, b.y);
    EXPECT_EQ(out[1].z, b.z);
    EXPECT_EQ(out[2].x, 42.0f);

    out[0] = Point{42, 42, 42};
    Interpolate_linear(&a, &b, out, 0);
    EXPECT_EQ(out[0].x, 42.0f);

    // A count of 1 writes only the start. out[1] still holds b from the first call, which shows
    // that it was not touched.
    Interpolate_linear(&a, &b, out, 1);
    EXPECT_EQ(out[0].x, a.x);
    EXPECT_EQ(out[0].y, a.y);
    EXPECT_EQ(out[0].z, a.z);
    EXPECT_EQ(out[1].x, b.x);
}

TEST(Basis, LinearUWritesThreeApart) {
    const Point a{0, 10, -4}, b{4, 20, 4};
    float out[9];
    for (float& f : out) {
        f = 42.0f;
    }
    // The coordinates go to entries 0, 3 and 6: 0 + 0.25 * 4 = 1, 10 + 0.25 * 10 = 12.5 and -4 +
    // 0.25 * 8 = -2. The entries between them must be left alone.
    Interpolate_linear_u(&a, &b, out, 0.25f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 12.5f);
    EXPECT_EQ(out[6], -2.0f);
    for (int i : {1, 2, 4, 5, 7, 8}) {
        EXPECT_EQ(out[i], 42.0f) << i;
    }
}

} // namespace

namespace {

// With the powers formed once, the curves are the same points to the bit as
// Interpolate_cubic's, for any basis, segment count, stride and range.
TEST(Basis, CubicWithPowersGivesTheSamePoints) {
    // The farthest point read is in the case with 10 points at stride 4, entry 9 * 4 = 36, so 40
    // are enough. A new case must stay within this.
    Point ctrl[40];
    for (int i = 0; i < 40; ++i) {
        const float f = static_cast<float>(i);
        // Most of these values are not exact in float, so a different order of operations would be
        // likely to show in the last bits.
        ctrl[i] = {f * 0.31f - 2.0f, 1.0f / (f + 0.3f), f * f * 0.017f};
    }
    const struct {
        uint32_t n, m;
        float t0, t1;
        const float (*basis)[4];
        uint32_t step, stride;
    } cases[] = {
        {4, 7, 0.0f, 1.0f, RiBezierBasis, 3, 1},       {4, 1, 0.0f, 1.0f, RiBezierBasis, 3, 1},
        {10, 13, 0.0f, 1.0f, RiBezierBasis, 3, 4},     {7, 5, 0.25f, 0.8f, RiBSplineBasis, 1, 1},
        {9, 33, -1.0f, 2.0f, RiCatmullRomBasis, 1, 4}, {4, 2, 0.0f, 1.0f, RiHermiteBasis, 2, 3},
        {13, 17, 0.0f, 1.0f, RiPowerBasis, 4, 2},      {3, 5, 0.0f, 1.0f, RiBezierBasis, 3, 1},
    };
    for (const auto& c : cases) {
        // The largest case, 9 points at step 1 with 33 samples, writes 6 * 33 = 198 points. Both
        // vectors start out equal, so their unused tails compare equal unless something is written
        // there.
        std::vector<Point> want(200), got(200);
        // Three floats are kept for each sample; the constant term needs none.
        std::vector<float> powers(3 * c.m);
        const uint32_t a =
            Interpolate_cubic(ctrl, c.n, want.data(), c.m, c.t0, c.t1, c.basis, c.step, c.stride);
        // The powers depend on m, t0 and t1 only, not on the control points or the basis, so they
        // must be formed with the same m that the next call gets.
        Interpolate_cubic_powers(c.m, c.t0, c.t1, powers.data());
        const uint32_t b = Interpolate_cubic_with(ctrl, c.n, got.data(), c.m, powers.data(),
                                                  c.basis, c.step, c.stride);
        EXPECT_EQ(a, b) << c.n << " " << c.m;
        // Comparing memory is stricter than ==, which would accept 0 for -0. In the case with 3
        // points nothing may be written, and the vectors must still be equal.
        EXPECT_EQ(std::memcmp(want.data(), got.data(), sizeof(Point) * want.size()), 0)
            << c.n << " points, " << c.m << " samples";
    }
}

} // namespace

namespace {

// The same bits, or both NaNs: which of two NaN operands a sum passes on is
// the compiler's choice (it may swap the operands), here as in the dicing.
bool differ(float a, float b) {
    uint32_t ua;
    uint32_t ub;
    // The bits are copied because float comparison can't tell the two zeros apart, and because
    // reading a float through an integer pointer is undefined.
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return !(std::isnan(a) && std::isnan(b)) && ua != ub;
}

} // namespace

// With the zero products skipped the points are the same bits, for every
// basis: control points full of zeros of both signs (whole components zero,
// so that coefficients vanish), with infinities and NaNs among them, at the
// dicing's parameters and at powers with zeros, negative zeros and
// non-finite values.
TEST(Basis, CubicWithShortcutsGivesTheSameBits) {
    const float (*bases[])[4] = {RiBezierBasis, RiBSplineBasis, RiCatmullRomBasis, RiHermiteBasis,
                                 RiPowerBasis};
    // Kept as bit patterns and copied into a float when used, so that values such as a particular
    // NaN can be given exactly.
    const uint32_t specials[] = {0x00000000u, 0x80000000u, 0x3f800000u, 0xbf800000u,
                                 0x7f800000u, 0xff800000u, 0x7fc00000u, 0x7fa00000u,
                                 0x00000001u, 0x7f7fffffu};
    // The fixed seed makes a reported round repeatable. It must not be zero, since the shifts and
    // xors below would then yield zero forever.
    uint64_t state = 0x243f6a8885a308d3u;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // a value: mostly ordinary, often a zero, sometimes special
    auto value = [&](uint64_t r) {
        // The low four bits choose the kind: 4 of 16 are zero, 1 is negative zero, 1 is special
        // and 10 are ordinary. The other uses take higher bits, so the value does not depend on
        // the kind.
        switch (r % 16) {
        case 0: case 1: case 2: case 3: return 0.0f;
        case 4: return -0.0f;
        case 5: {
            const uint32_t u = specials[(r >> 8) % 10];
            float f;
            std::memcpy(&f, &u, sizeof f);
            return f;
        }
        // The top 24 bits, shifted to be centred on zero, fit a float exactly. Divided by 4096
        // they cover -2048 up to just below 2048.
        default: return static_cast<float>(static_cast<int64_t>(r >> 40) - (1 << 23)) / 4096.0f;
        }
    };
    constexpr uint32_t kPoints = 7; // two segments with step 3
    constexpr uint32_t kSamples = 9;
    int mismatches = 0;
    for (int round = 0; round < 6000; ++round) {
        Point ctrl[kPoints];
        // One number steers the whole round: bits 0 to 2 fix a component, bit 3 selects the
        // powers, and the bits from 4 up pick the basis.
        const uint64_t pattern = next();
        for (uint32_t i = 0; i < kPoints; ++i) {
            // a component that is zero at every control point in some rounds
            ctrl[i].x = (pattern & 1) != 0 ? 0.0f : value(next());
            ctrl[i].y = (pattern & 2) != 0 ? -0.0f : value(next());
            // A constant nonzero component also makes coefficients vanish where a basis row sums
            // to zero, as in Bezier's -1 + 3 - 3 + 1.
            ctrl[i].z = (pattern & 4) != 0 ? 1.5f : value(next());
        }
        float powers[3 * kSamples];
        if ((pattern & 8) != 0) {
            Interpolate_cubic_powers(kSamples, 0.0f, 1.0f, powers);
        } else {
            // These values need not be powers of any one t; the two variants must agree on
            // whatever they are given.
            for (float& p : powers) {
                p = value(next());
            }
        }
        const float(*basis)[4] = bases[(pattern >> 4) % 5];
        Point plain[2 * kSamples];
        Point shaped[2 * kSamples];
        // The variant with false is the reference and the one with true takes the shortcuts;
        // everything else passed to them is the same.
        Interpolate_cubic_with_shaped<false>(ctrl, kPoints, plain, kSamples, powers, basis, 3, 1);
        Interpolate_cubic_with_shaped<true>(ctrl, kPoints, shaped, kSamples, powers, basis, 3, 1);
        for (uint32_t k = 0; k < 2 * kSamples; ++k) {
            // The count goes up only when a component differs, because && stops early. Only the
            // first four mismatches are printed, but all of them are counted for the final check.
            if ((differ(plain[k].x, shaped[k].x) || differ(plain[k].y, shaped[k].y) ||
                 differ(plain[k].z, shaped[k].z)) &&
                ++mismatches < 5) {
                ADD_FAILURE() << "round " << round << " sample " << k << ": " << shaped[k].x
                              << " " << shaped[k].y << " " << shaped[k].z << ", want "
                              << plain[k].x << " " << plain[k].y << " " << plain[k].z;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
