// Points and 4x4 matrices: products, translation and rotation parts, the
// inverse of a rigid transformation, cofactors for normals and points,
// and console printers for debugging.
#include "math/matrix.h"

#include <math.h>
#include <stdio.h>

// Matrix and point arithmetic on storage the caller supplies, with no state kept between calls.
// The rigid inverse is composed from the simpler routines here: it splits a matrix into rotation
// and translation, inverts each part and multiplies them in reverse order. The general point
// inverse goes through the cofactors instead, so it also copes with scale and shear. Routines that
// gather their inputs into locals first can work in place; the product, transpose and cofactor
// routines write while still reading and need a separate output.
void IdentityMatrix(Matrix* M) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            M->m[r][c] = (r == c) ? 1.0f : 0.0f;
        }
    }
}

void MultiplyMatrices(const Matrix* A, const Matrix* B, Matrix* out) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // The sum builds up in out itself, so an out shared with A or B would lose entries
            // that later sums still read.
            out->m[i][j] = 0.0f;
            for (int k = 0; k < 4; k++) {
                out->m[i][j] = out->m[i][j] + A->m[i][k] * B->m[k][j];
            }
        }
    }
}

// Treats v as a row, so a translation in column 3 feeds w and not x, y, z: (1, 0, 0, 1) with 5 in
// m[0][3] gives w = 1 * 5 + 1 = 6.
void MultiplyVectorMatrix(const Vector4* v, const Matrix* M, Vector4* out) {
    const float in[4] = {v->x, v->y, v->z, v->w};
    float res[4];
    for (int j = 0; j < 4; j++) {
        float sum = 0.0f;
        for (int k = 0; k < 4; k++) {
            sum = sum + in[k] * M->m[k][j];
        }
        res[j] = sum;
    }
    *out = Vector4{res[0], res[1], res[2], res[3]};
}

// In place, the upper triangle would be overwritten before it is read, so dst must not be src.
void TransposeMatrix(const Matrix* src, Matrix* dst) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            dst->m[i][j] = src->m[j][i];
        }
    }
}

void NewTranslationMatrix(const Point* t, Matrix* M) {
    IdentityMatrix(M);
    M->m[0][3] = t->x;
    M->m[1][3] = t->y;
    M->m[2][3] = t->z;
}

void TranslationMatrix(const Matrix* M, Matrix* T) {
    // Read before IdentityMatrix overwrites T, which lets T be M.
    const float tx = M->m[0][3], ty = M->m[1][3], tz = M->m[2][3];
    IdentityMatrix(T);
    T->m[0][3] = tx;
    T->m[1][3] = ty;
    T->m[2][3] = tz;
}

void InverseTranslationMatrix(const Matrix* M, Matrix* T) {
    const float tx = M->m[0][3], ty = M->m[1][3], tz = M->m[2][3];
    IdentityMatrix(T);
    T->m[0][3] = -tx;
    T->m[1][3] = -ty;
    T->m[2][3] = -tz;
}

void RotationMatrix(const Matrix* M, Matrix* R) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++) {
            R->m[i][j] = M->m[i][j];
        }
    }
    R->m[0][3] = 0.0f;
    R->m[1][3] = 0.0f;
    R->m[2][3] = 0.0f;
    R->m[3][3] = M->m[3][3];
}

// The transpose inverts only an orthonormal rotation without translation; a column 3 translation
// would land in the bottom row.
void InverseRotationMatrix(const Matrix* M, Matrix* R) {
    TransposeMatrix(M, R);
}

void InverseMatrix(const Matrix* M, Matrix* inv) {
    Matrix R, Rt, T, Ti;
    RotationMatrix(M, &R);
    TransposeMatrix(&R, &Rt);
    TranslationMatrix(M, &T);
    InverseTranslationMatrix(&T, &Ti);
    // M is T * R, so its inverse is R^T * T^-1. A quarter turn about z with translation (5, 0, 0)
    // gives the translation (0, 5, 0), which M carries back to the origin.
    MultiplyMatrices(&Rt, &Ti, inv);
}

void CofactorMatrix(const Matrix* M, Matrix* out) {
    const float(*a)[4] = M->m;
    IdentityMatrix(out);
    // The alternating cofactor signs are folded into the order of each subtraction. A diagonal of
    // 2, 3, 4 gives 12, 8, 6.
    out->m[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    out->m[0][1] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    out->m[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    out->m[1][0] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    out->m[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    out->m[1][2] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    out->m[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    out->m[2][1] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    out->m[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
}

bool InverseTransformPoint(const Matrix* M, const Point* p, Point* out) {
    Matrix C;
    CofactorMatrix(M, &C);
    // det(A) along the first row; A^-1 = C^T / det(A)
    const float det = (M->m[0][0] * C.m[0][0] + M->m[0][1] * C.m[0][1]) + M->m[0][2] * C.m[0][2];
    const float inv = 1.0f / det;
    // The reciprocal test also rejects a NaN and a determinant so small that 1 / det overflows,
    // such as 1e-39.
    if (det == 0.0f || !isfinite(inv)) {
        return false;
    }
    const float d[3] = {p->x - M->m[0][3], p->y - M->m[1][3], p->z - M->m[2][3]};
    float res[3];
    for (int i = 0; i < 3; i++) {
        // C is indexed column first, which applies its transpose.
        res[i] = ((C.m[0][i] * d[0] + C.m[1][i] * d[1]) + C.m[2][i] * d[2]) * inv;
    }
    // The products can overflow even with a finite inv; testing before the first store keeps out
    // unchanged on failure.
    if (!isfinite(res[0]) || !isfinite(res[1]) || !isfinite(res[2])) {
        return false;
    }
    out->x = res[0];
    out->y = res[1];
    out->z = res[2];
    return true;
}

void PointCopy(Point* dst, const Point* src) {
    dst->x = src->x;
    dst->y = src->y;
    dst->z = src->z;
}

void PointSwapXY(Point* p) {
    const float t = p->x;
    p->x = p->y;
    p->y = t;
}

void PointSwapXZ(Point* p) {
    const float t = p->x;
    p->x = p->z;
    p->z = t;
}

void PointSwapYZ(Point* p) {
    const float t = p->y;
    p->y = p->z;
    p->z = t;
}

// rounding residues such as 1e-08 print as a plain 0
static double Printable(float v) {
    const double d = static_cast<double>(v);
    // A NaN fails the comparison and is printed as it is.
    return fabs(d) < 1e-06 ? 0.0 : d;
}

void PrintVector(const float* v, uint32_t n) {
    // With n = 0 the index n - 1 below would wrap.
    if (n == 0) {
        return;
    }
    printf("\n\t ( ");
    for (uint32_t i = 0; i + 1 < n; i++) {
        printf("%g, ", Printable(v[i]));
    }
    printf("%g )\n", Printable(v[n - 1]));
}

void PrintMatrix(const Matrix* m, uint32_t n) {
    if (n > 4) {
        return;
    }
    printf("\n");
    for (uint32_t r = 0; r < n; r++) {
        printf("\t( ");
        for (uint32_t c = 0; c + 1 < n; c++) {
            printf("%9.6g\t", Printable(m->m[r][c]));
        }
        printf("%9.6g )\n", Printable(m->m[r][n - 1]));
    }
    printf("\n");
}
