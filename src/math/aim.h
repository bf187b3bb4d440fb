// Aiming transforms: a viewing matrix from eye and target, a rotation about an
// axis through two points, and the angle between two vectors.
#pragma once

#include <cstdint>

#include "math/matrix.h"

// Row-vector matrix: p * out moves eye to the origin and target onto +z.
void AimCamera(const Point* eye, const Point* target, float roll, Matrix* out);
void BuildTransformationMatrix(const Point* from, const Point* to, float angle, Matrix* out);
// Prints "Winkel = %g\n" with the angle in degrees; returns it in radians.
float AngleBetweenVectors(const float* a, const float* b, uint32_t n);
