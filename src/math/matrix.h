// Points and 4x4 matrices. Matrices are stored row by row and applied to
// column vectors (p' = M p), translation in column 3. Everything works in
// single precision on caller storage; nothing allocates.
#pragma once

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

float ScalarProduct(const float* a, const float* b, uint32_t n);
float Norm(const float* v, uint32_t n);
void IdentityMatrix(Matrix* M);
// out must be distinct from A and B.
void MultiplyMatrices(const Matrix* A, const Matrix* B, Matrix* out);
// out must be distinct from v.
void MultiplyMatrixVector(const Matrix* M, const Vector4* v, Vector4* out);
void MultiplyVectorMatrix(const Vector4* v, const Matrix* M, Vector4* out);
// Affine transform with an implied w of 1; out may be p.
void MultiplyMatrixVector2(const Matrix* M, const Point* p, Point* out);
void TransposeMatrix(const Matrix* src, Matrix* dst);
void NewTranslationMatrix(const Point* t, Matrix* M);
void TranslationMatrix(const Matrix* M, Matrix* T);
void InverseTranslationMatrix(const Matrix* M, Matrix* T);
void RotationMatrix(const Matrix* M, Matrix* R);
void InverseRotationMatrix(const Matrix* M, Matrix* R);
// Inverse of a rigid transformation (rotation and translation only).
void InverseMatrix(const Matrix* M, Matrix* inv);
void PointCopy(Point* dst, const Point* src);
void PointSwapXY(Point* p);
void PointSwapXZ(Point* p);
void PointSwapYZ(Point* p);
// n = 0 prints nothing.
void PrintVector(const float* v, uint32_t n);
// n > 4 prints nothing.
void PrintMatrix(const Matrix* m, uint32_t n);
