// The standard cubic basis matrices and the evaluation of cubic and linear
// curves at evenly spaced parameter values.
#include "math/basis.h"

#include <stddef.h>

extern "C" {
// clang-format off
float RiBezierBasis[4][4] = {
    {-1.0f,  3.0f, -3.0f, 1.0f},
    { 3.0f, -6.0f,  3.0f, 0.0f},
    {-3.0f,  3.0f,  0.0f, 0.0f},
    { 1.0f,  0.0f,  0.0f, 0.0f},
};
float RiBSplineBasis[4][4] = {
    {-0.16666667f,  0.5f,       -0.5f,        0.16666667f},
    { 0.5f,        -1.0f,        0.5f,        0.0f},
    {-0.5f,         0.0f,        0.5f,        0.0f},
    { 0.16666667f,  0.6666667f,  0.16666667f, 0.0f},
};
float RiCatmullRomBasis[4][4] = {
    {-0.5f,  1.5f, -1.5f,  0.5f},
    { 1.0f, -2.5f,  2.0f, -0.5f},
    {-0.5f,  0.0f,  0.5f,  0.0f},
    { 0.0f,  1.0f,  0.0f,  0.0f},
};
float RiHermiteBasis[4][4] = {
    { 2.0f,  1.0f, -2.0f,  1.0f},
    {-3.0f, -2.0f,  3.0f, -1.0f},
    { 0.0f,  1.0f,  0.0f,  0.0f},
    { 1.0f,  0.0f,  0.0f,  0.0f},
};
float RiPowerBasis[4][4] = {
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
};
// clang-format on
}

namespace {
constexpr float Point::*kComponents[3] = {&Point::x, &Point::y, &Point::z};
}

namespace {

// The polynomial coefficients of each component of the segment at first.
template <bool Skip = kSoftFloat>
void segment_coefficients(const Point* first, uint32_t stride, const float (*basis)[4],
                          float (*c)[4]) {
    using namespace matrix_detail;
    for (int comp = 0; comp < 3; comp++) {
        const float Point::*f = kComponents[comp];
        const float g[4] = {first[0].*f, first[static_cast<size_t>(stride)].*f,
                            first[static_cast<size_t>(2) * stride].*f,
                            first[static_cast<size_t>(3) * stride].*f};
        if constexpr (Skip) {
            // matrix.h's shortcuts: a zero entry's product with a finite value
            // is a zero, a one entry's is the value
            const bool finite = is_finite(bits_of(g[0])) && is_finite(bits_of(g[1])) &&
                                is_finite(bits_of(g[2])) && is_finite(bits_of(g[3]));
            for (int i = 0; i < 4; i++) {
                const float* b = basis[i];
                const bool zero0 = finite && bits_of(b[0]) << 1 == 0;
                const bool one0 = finite && bits_of(b[0]) == 0x3f800000u;
                float sum = zero0 ? 0.0f : first_sum(one0 ? g[0] : b[0] * g[0]);
                for (int k = 1; k < 4; k++) {
                    sum = add_term(sum, b[k], g[k], finite && bits_of(b[k]) << 1 == 0,
                                   finite && bits_of(b[k]) == 0x3f800000u);
                }
                c[comp][i] = sum;
            }
        } else {
            for (int i = 0; i < 4; i++) {
                c[comp][i] = (((0.0f + basis[i][0] * g[0]) + basis[i][1] * g[1]) +
                              basis[i][2] * g[2]) +
                             basis[i][3] * g[3];
            }
        }
    }
}

// One sample from t, t^2 and t^3.
inline void evaluate(const float (*c)[4], float t, float tt, float ttt, Point* dst) {
    for (int comp = 0; comp < 3; comp++) {
        const float* cc = c[comp];
        float a = t * cc[2] + cc[3];
        a = a + tt * cc[1];
        dst->*kComponents[comp] = ttt * cc[0] + a;
    }
}

// evaluate with the zero products skipped where that is exact (matrix.h's
// add_term): a product of a zero and a finite number is a zero, adding a zero
// to a sum that keeps it leaves the sum, and a zero sum becomes the term.
// zero and finite: bit 4 * comp + i for coefficient c[comp][i] (zero and
// finite), bits 0 to 2 of pzero and pfinite for t, tt and ttt.
inline void evaluate_shaped(const float (*c)[4], uint32_t zero, uint32_t finite, const float* p,
                            uint32_t pzero, uint32_t pfinite, Point* dst) {
    using namespace matrix_detail;
    // the products of power k with coefficient 2 - k that are zeros
    const uint32_t spread_zero = (pzero & 1u) << 2 | (pzero & 2u) | (pzero & 4u) >> 2;
    const uint32_t spread_finite = (pfinite & 1u) << 2 | (pfinite & 2u) | (pfinite & 4u) >> 2;
    for (int comp = 0; comp < 3; comp++) {
        const float* cc = c[comp];
        const uint32_t cz = zero >> (4 * comp) & 7u;
        const uint32_t cf = finite >> (4 * comp) & 7u;
        // bit j: the product with coefficient j is a zero
        const uint32_t products = (cz & spread_finite) | (spread_zero & cf);
        // t c2 + c3, + tt c1, ttt c0 + that
        float a = add_term(cc[3], cc[2], p[0], (products & 4u) != 0, false);
        a = add_term(a, cc[1], p[1], (products & 2u) != 0, false);
        dst->*kComponents[comp] = add_term(a, cc[0], p[2], (products & 1u) != 0, false);
    }
}

// The zero and finite bits of a segment's coefficients for evaluate_shaped.
void coefficient_shape(const float (*c)[4], uint32_t* zero, uint32_t* finite) {
    *zero = 0;
    *finite = 0;
    for (int comp = 0; comp < 3; comp++) {
        for (int i = 0; i < 4; i++) {
            const uint32_t u = matrix_detail::bits_of(c[comp][i]);
            const uint32_t bit = 1u << (4 * comp + i);
            *zero |= u << 1 == 0 ? bit : 0;
            *finite |= matrix_detail::is_finite(u) ? bit : 0;
        }
    }
}

uint32_t segment_count(uint32_t n, uint32_t step) {
    // fewer than four points or a zero step make no segment (the unsigned
    // count would otherwise wrap or divide by zero)
    if (n < 4 || step == 0) {
        return 0;
    }
    return (n - 4) / step + 1;
}

} // namespace

uint32_t Interpolate_cubic(const Point* ctrl, uint32_t n, Point* out, uint32_t m, float t0,
                           float t1, const float (*basis)[4], uint32_t step, uint32_t stride) {
    const uint32_t nseg = segment_count(n, step);
    if (ctrl == nullptr || out == nullptr || basis == nullptr) {
        return nseg * m;
    }
    // with one sample per segment only t0 is evaluated, so dt is never used
    const float dt = (m > 1) ? (t1 - t0) / static_cast<float>(m - 1) : 0.0f;

    Point* dst = out;
    for (uint32_t k = 0; k < nseg; k++) {
        float c[3][4];
        segment_coefficients(ctrl + static_cast<size_t>(k) * step, stride, basis, c);
        float t = t0;
        for (uint32_t s = 0; s < m; s++) {
            const float tt = t * t;
            evaluate(c, t, tt, t * tt, dst);
            dst++;
            if (s + 1 < m) {
                t = t + dt;
            }
        }
    }
    return nseg * m;
}

void Interpolate_cubic_powers(uint32_t m, float t0, float t1, float* powers) {
    const float dt = (m > 1) ? (t1 - t0) / static_cast<float>(m - 1) : 0.0f;
    float t = t0;
    for (uint32_t s = 0; s < m; s++) {
        const float tt = t * t;
        powers[3 * s] = t;
        powers[3 * s + 1] = tt;
        powers[3 * s + 2] = t * tt;
        if (s + 1 < m) {
            t = t + dt;
        }
    }
}

template <bool Skip>
uint32_t Interpolate_cubic_with_shaped(const Point* ctrl, uint32_t n, Point* out, uint32_t m,
                                       const float* powers, const float (*basis)[4],
                                       uint32_t step, uint32_t stride) {
    const uint32_t nseg = segment_count(n, step);
    if (ctrl == nullptr || out == nullptr || basis == nullptr || powers == nullptr) {
        return nseg * m;
    }
    Point* dst = out;
    for (uint32_t k = 0; k < nseg; k++) {
        float c[3][4];
        segment_coefficients<Skip>(ctrl + static_cast<size_t>(k) * step, stride, basis, c);
        if constexpr (Skip) {
            uint32_t zero = 0;
            uint32_t finite = 0;
            coefficient_shape(c, &zero, &finite);
            for (uint32_t s = 0; s < m; s++) {
                const float* p = powers + 3 * s;
                uint32_t pzero = 0;
                uint32_t pfinite = 0;
                for (uint32_t j = 0; j < 3; j++) {
                    const uint32_t u = matrix_detail::bits_of(p[j]);
                    pzero |= u << 1 == 0 ? 1u << j : 0;
                    pfinite |= matrix_detail::is_finite(u) ? 1u << j : 0;
                }
                evaluate_shaped(c, zero, finite, p, pzero, pfinite, dst);
                dst++;
            }
        } else {
            for (uint32_t s = 0; s < m; s++) {
                evaluate(c, powers[3 * s], powers[3 * s + 1], powers[3 * s + 2], dst);
                dst++;
            }
        }
    }
    return nseg * m;
}

template uint32_t Interpolate_cubic_with_shaped<true>(const Point*, uint32_t, Point*, uint32_t,
                                                      const float*, const float (*)[4], uint32_t,
                                                      uint32_t);
template uint32_t Interpolate_cubic_with_shaped<false>(const Point*, uint32_t, Point*, uint32_t,
                                                       const float*, const float (*)[4],
                                                       uint32_t, uint32_t);

uint32_t Interpolate_cubic_with(const Point* ctrl, uint32_t n, Point* out, uint32_t m,
                                const float* powers, const float (*basis)[4], uint32_t step,
                                uint32_t stride) {
    return Interpolate_cubic_with_shaped<kSoftFloat>(ctrl, n, out, m, powers, basis, step,
                                                     stride);
}

void Interpolate_linear(const Point* a, const Point* b, Point* out, uint32_t n) {
    if (n == 0) {
        return;
    }
    if (n == 1) {
        // a single point has no spacing; it is the start point
        out[0] = *a;
        return;
    }
    const float nf = static_cast<float>(n - 1);
    const float dx = (b->x - a->x) / nf;
    const float dy = (b->y - a->y) / nf;
    const float dz = (b->z - a->z) / nf;
    for (uint32_t i = 0; i < n; i++) {
        const float fi = static_cast<float>(i);
        out[i].x = fi * dx + a->x;
        out[i].y = fi * dy + a->y;
        out[i].z = fi * dz + a->z;
    }
}

void Interpolate_linear_u(const Point* a, const Point* b, float* out, float t) {
    const float w = 1.0f - t;
    out[0] = w * a->x + t * b->x;
    out[3] = w * a->y + t * b->y;
    out[6] = w * a->z + t * b->z;
}
