// Aiming transforms: a viewing matrix from an eye point at a target with a
// roll, a rotation about the axis through two points, and the angle between
// two vectors.
#include "math/aim.h"

#include <math.h>
#include <stdio.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

float Length(float sum_of_squares) {
    return static_cast<float>(sqrt(static_cast<double>(sum_of_squares)));
}

// column-vector rotation about z by the given cosine and sine
void RotationZ(float c, float s, Matrix* M) {
    IdentityMatrix(M);
    M->m[0][0] = c;
    M->m[1][1] = c;
    M->m[0][1] = -s;
    M->m[1][0] = s;
}

} // namespace

void AimCamera(const Point* eye, const Point* target, float roll, Matrix* out) {
    Matrix T, Ti;
    NewTranslationMatrix(eye, &T);
    InverseTranslationMatrix(&T, &Ti);

    const float dx = target->x - eye->x;
    const float dy = target->y - eye->y;
    const float dz = target->z - eye->z;
    const float sxz = Length(dx * dx + dz * dz);
    const float len = Length(dz * dz + (dy * dy + dx * dx));

    // turn about y so the target lies in the y-z plane
    Matrix Ry;
    IdentityMatrix(&Ry);
    if (sxz != 0.0f) {
        Ry.m[0][0] = dz / sxz;
        Ry.m[2][2] = dz / sxz;
        Ry.m[0][2] = dx / sxz;
        Ry.m[2][0] = -dx / sxz;
    }
    // then about x so it lies on the z axis
    Matrix Rx;
    IdentityMatrix(&Rx);
    if (dy != 0.0f && len != 0.0f) {
        Rx.m[1][1] = sxz / len;
        Rx.m[2][2] = sxz / len;
        Rx.m[1][2] = dy / len;
        Rx.m[2][1] = -dy / len;
    }
    const float theta = static_cast<float>(static_cast<double>(roll) * 3.14159265359 / 180.0);
    Matrix Rz;
    RotationZ(static_cast<float>(cos(static_cast<double>(theta))),
              static_cast<float>(sin(static_cast<double>(theta))), &Rz);

    Matrix Tit, Rzt, M1, M2;
    TransposeMatrix(&Ti, &Tit);
    TransposeMatrix(&Rz, &Rzt);
    MultiplyMatrices(&Ry, &Rx, &M1);
    MultiplyMatrices(&M1, &Rzt, &M2);
    MultiplyMatrices(&Tit, &M2, out);
}

void BuildTransformationMatrix(const Point* from, const Point* to, float angle, Matrix* out) {
    Matrix T, Ti;
    NewTranslationMatrix(from, &T);
    InverseTranslationMatrix(&T, &Ti);

    float dx = to->x - from->x;
    float dy = to->y - from->y;
    float dz = to->z - from->z;
    const float syz = Length(dy * dy + dz * dz);
    const float len = Length(dz * dz + (dy * dy + dx * dx));
    // the same rotation about the reversed axis keeps dz non-negative
    if (dz < 0.0f) {
        dx = -dx;
        dy = -dy;
        dz = -dz;
        angle = -angle;
    }
    Matrix Rx;
    IdentityMatrix(&Rx);
    if (syz != 0.0f) {
        Rx.m[1][1] = dz / syz;
        Rx.m[2][2] = dz / syz;
        Rx.m[1][2] = dy / syz;
        Rx.m[2][1] = -dy / syz;
    }
    Matrix Ry;
    IdentityMatrix(&Ry);
    if (len != 0.0f) {
        Ry.m[0][0] = syz / len;
        Ry.m[2][2] = syz / len;
        Ry.m[0][2] = dx / len;
        Ry.m[2][0] = -dx / len;
    }
    Matrix Rz;
    RotationZ(static_cast<float>(cos(static_cast<double>(angle))),
              static_cast<float>(sin(static_cast<double>(angle))), &Rz);

    Matrix Ryt, Rxt, tmp;
    TransposeMatrix(&Ry, &Ryt);
    TransposeMatrix(&Rx, &Rxt);
    // T * Rx * Ry * Rz * Ry^T * Rx^T * Ti, left to right
    MultiplyMatrices(&T, &Rx, &tmp);
    MultiplyMatrices(&tmp, &Ry, out);
    MultiplyMatrices(out, &Rz, &tmp);
    MultiplyMatrices(&tmp, &Ryt, out);
    MultiplyMatrices(out, &Rxt, &tmp);
    MultiplyMatrices(&tmp, &Ti, out);
}

float AngleBetweenVectors(const float* a, const float* b, uint32_t n) {
    float dot = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        dot = dot + a[i] * b[i];
    }
    const float c = dot / (Norm(a, n) * Norm(b, n));
    const float angle = static_cast<float>(acos(static_cast<double>(c)));
    printf("Winkel = %g\n", static_cast<double>(angle) * 180.0 / kPi);
    return angle;
}
