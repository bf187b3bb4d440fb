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
void segment_coefficients(const Point* first, uint32_t stride, const float (*basis)[4],
                          float (*c)[4]) {
    for (int comp = 0; comp < 3; comp++) {
        const float Point::*f = kComponents[comp];
        const float g0 = first[0].*f;
        const float g1 = first[static_cast<size_t>(stride)].*f;
        const float g2 = first[static_cast<size_t>(2) * stride].*f;
        const float g3 = first[static_cast<size_t>(3) * stride].*f;
        for (int i = 0; i < 4; i++) {
            c[comp][i] = (((0.0f + basis[i][0] * g0) + basis[i][1] * g1) + basis[i][2] * g2) +
                         basis[i][3] * g3;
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

uint32_t Interpolate_cubic_with(const Point* ctrl, uint32_t n, Point* out, uint32_t m,
                                const float* powers, const float (*basis)[4], uint32_t step,
                                uint32_t stride) {
    const uint32_t nseg = segment_count(n, step);
    if (ctrl == nullptr || out == nullptr || basis == nullptr || powers == nullptr) {
        return nseg * m;
    }
    Point* dst = out;
    for (uint32_t k = 0; k < nseg; k++) {
        float c[3][4];
        segment_coefficients(ctrl + static_cast<size_t>(k) * step, stride, basis, c);
        for (uint32_t s = 0; s < m; s++) {
            evaluate(c, powers[3 * s], powers[3 * s + 1], powers[3 * s + 2], dst);
            dst++;
        }
    }
    return nseg * m;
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
