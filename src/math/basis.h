// The standard cubic basis matrices and curve interpolation.
#pragma once

#include <cstdint>

#include "math/matrix.h"

// Row-major like Matrix: row 0 yields the t^3 coefficient. The same symbols are
// declared as RtBasis in the public header.
extern "C" {
extern float RiBezierBasis[4][4];
extern float RiBSplineBasis[4][4];
extern float RiCatmullRomBasis[4][4];
extern float RiHermiteBasis[4][4];
extern float RiPowerBasis[4][4];
}

// Evaluates cubic segments of n control points (stride points apart within a
// segment, step points between segment starts) at m samples each over t0..t1.
// With ctrl, out or basis null, writes nothing and returns the count a full
// evaluation would write.
uint32_t Interpolate_cubic(const Point* ctrl, uint32_t n, Point* out, uint32_t m, float t0,
                           float t1, const float (*basis)[4], uint32_t step, uint32_t stride);
// The parameters Interpolate_cubic evaluates at, m samples from t0 to t1:
// t, t^2 and t^3 of sample s in powers[3s], powers[3s+1], powers[3s+2], formed
// as it forms them.
void Interpolate_cubic_powers(uint32_t m, float t0, float t1, float* powers);
// Interpolate_cubic at the parameters of Interpolate_cubic_powers(m, t0, t1):
// the same points, for a caller that evaluates many curves at the same
// parameters (a patch's rows, or its columns).
uint32_t Interpolate_cubic_with(const Point* ctrl, uint32_t n, Point* out, uint32_t m,
                                const float* powers, const float (*basis)[4], uint32_t step,
                                uint32_t stride);
// Interpolate_cubic_with with products of zeros skipped where that is exact
// (Skip; the rules of MultiplyMatrixVector2Shaped): the same bits. The plain
// function skips them on soft-float builds only (kSoftFloat).
template <bool Skip>
uint32_t Interpolate_cubic_with_shaped(const Point* ctrl, uint32_t n, Point* out, uint32_t m,
                                       const float* powers, const float (*basis)[4],
                                       uint32_t step, uint32_t stride);
// n points evenly spaced from a to b inclusive; n = 1 writes a.
void Interpolate_linear(const Point* a, const Point* b, Point* out, uint32_t n);
// x, y, z of the blend go to out[0], out[3], out[6].
void Interpolate_linear_u(const Point* a, const Point* b, float* out, float t);
