// Points and 4x4 matrices. Matrices are stored row by row and applied to
// column vectors (p' = M p), translation in column 3. Everything works in
// single precision on caller storage; nothing allocates.
#pragma once

#include <math.h>

#include <cstdint>

struct Point {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

// Element (row r, column c) is m[r][c], float index r*4 + c.
struct Matrix {
    float m[4][4];
};

static_assert(sizeof(Point) == 12);
static_assert(sizeof(Vector4) == 16);
static_assert(sizeof(Matrix) == 64);

// The per-vertex operations are defined here so that the loops over a grid's
// vertices can inline them; the order of the float operations is the same
// wherever they are used.
inline float ScalarProduct(const float* a, const float* b, uint32_t n) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        sum = sum + a[i] * b[i];
    }
    return sum;
}

// The sum of squares in single precision, its square root in double.
inline float Norm(const float* v, uint32_t n) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        sum = sum + v[i] * v[i];
    }
    return static_cast<float>(sqrt(static_cast<double>(sum)));
}

void IdentityMatrix(Matrix* M);
// out must be distinct from A and B.
void MultiplyMatrices(const Matrix* A, const Matrix* B, Matrix* out);

// out must be distinct from v.
inline void MultiplyMatrixVector(const Matrix* M, const Vector4* v, Vector4* out) {
    const float in[4] = {v->x, v->y, v->z, v->w};
    float res[4];
    for (int i = 0; i < 4; i++) {
        float sum = 0.0f;
        for (int k = 0; k < 4; k++) {
            sum = sum + M->m[i][k] * in[k];
        }
        res[i] = sum;
    }
    *out = Vector4{res[0], res[1], res[2], res[3]};
}

void MultiplyVectorMatrix(const Vector4* v, const Matrix* M, Vector4* out);

// Affine transform with an implied w of 1; out may be p.
inline void MultiplyMatrixVector2(const Matrix* M, const Point* p, Point* out) {
    float res[3];
    for (int i = 0; i < 3; i++) {
        res[i] = ((M->m[i][3] + M->m[i][2] * p->z) + M->m[i][1] * p->y) + M->m[i][0] * p->x;
    }
    out->x = res[0];
    out->y = res[1];
    out->z = res[2];
}

void TransposeMatrix(const Matrix* src, Matrix* dst);
void NewTranslationMatrix(const Point* t, Matrix* M);
void TranslationMatrix(const Matrix* M, Matrix* T);
void InverseTranslationMatrix(const Matrix* M, Matrix* T);
void RotationMatrix(const Matrix* M, Matrix* R);
void InverseRotationMatrix(const Matrix* M, Matrix* R);
// Inverse of a rigid transformation (rotation and translation only).
void InverseMatrix(const Matrix* M, Matrix* inv);
// The cofactor matrix of M's 3 x 3 part (det(A) times the inverse transpose of
// A): it carries a normal of a surface under M, as the cross product of the
// carried derivatives. out's translation is 0 and its last row (0, 0, 0, 1);
// out must be distinct from M.
void CofactorMatrix(const Matrix* M, Matrix* out);
// Normal n carried by the cofactor matrix C (its 3 x 3 part); out may be n.
inline void MultiplyCofactorNormal(const Matrix* C, const Point* n, Point* out) {
    float res[3];
    for (int i = 0; i < 3; i++) {
        res[i] = (C->m[i][0] * n->x + C->m[i][1] * n->y) + C->m[i][2] * n->z;
    }
    out->x = res[0];
    out->y = res[1];
    out->z = res[2];
}
// The point x with M x = p for an affine M (bottom row 0, 0, 0, 1), by the
// cofactors of its 3 x 3 part; false, and out untouched, when that part is
// singular. InverseTransformPoint(Mc, origin) is where camera matrix Mc's eye
// lies.
bool InverseTransformPoint(const Matrix* M, const Point* p, Point* out);
void PointCopy(Point* dst, const Point* src);
void PointSwapXY(Point* p);
void PointSwapXZ(Point* p);
void PointSwapYZ(Point* p);
// n = 0 prints nothing.
void PrintVector(const float* v, uint32_t n);
// n > 4 prints nothing.
void PrintMatrix(const Matrix* m, uint32_t n);
