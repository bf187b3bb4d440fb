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

// Shortcuts that give the very bits of the operations they stand for. A
// board without a floating-point unit pays a routine call for each
// operation, so these are worth their integer tests there (and only there:
// with hardware arithmetic the branches cost more than they save):
// - 0 + t is t, but +0 for a zero t (t a product, so never a signalling NaN);
// - s + z for a zero z is s for any s but a zero (the sign may change) and a
//   signalling NaN (the sum quiets it);
// - m * v is a zero when one is a zero and both are finite; 1 * v is v;
// - z + t for a zero z is t, but for a zero t the zero that is negative only
//   when both are (t not a signalling NaN).
#if defined(__mips_soft_float) || defined(__SOFTFP__)
inline constexpr bool kSoftFloat = true;
#else
inline constexpr bool kSoftFloat = false;
#endif

namespace matrix_detail {

inline uint32_t bits_of(float f) {
    uint32_t u;
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}
inline bool is_finite(uint32_t u) {
    return (u & 0x7f800000u) != 0x7f800000u;
}
inline bool keeps_zero_sum(float s) {
    const uint32_t u = bits_of(s);
    const bool signalling = (u & 0x7fc00000u) == 0x7f800000u && (u & 0x3fffffu) != 0;
    return u << 1 != 0 && !signalling;
}
// 0 + t for a product t
inline float zero_plus(float t) {
    return bits_of(t) << 1 == 0 ? 0.0f : t;
}
inline float first_sum(float t) {
    if constexpr (kSoftFloat) {
        return zero_plus(t);
    } else {
        return 0.0f + t;
    }
}
// s + t for a zero s and a t that is no signalling NaN: t, but for a zero t
// the zero that is negative only when both are
inline float zero_plus_term(float s, float t) {
    const uint32_t u = bits_of(t);
    if (u << 1 != 0) {
        return t;
    }
    const uint32_t sign = bits_of(s) & u;
    float r;
    __builtin_memcpy(&r, &sign, sizeof r);
    return r;
}
// s + m * v; zero: m * v is a zero (one of them a zero, both finite); one: m
// is 1 and v finite
inline float add_term(float s, float m, float v, bool zero, bool one) {
    if (bits_of(s) << 1 == 0) {
        // a zero sum so far (a zero translation, a skipped first product)
        // becomes the term itself; m * v is a product, quiet when a NaN
        if (zero) {
            const uint32_t sign = (bits_of(m) ^ bits_of(v)) & 0x80000000u;
            float t;
            __builtin_memcpy(&t, &sign, sizeof t);
            return zero_plus_term(s, t);
        }
        return zero_plus_term(s, one ? v : m * v);
    }
    if (zero && keeps_zero_sum(s)) {
        return s;
    }
    if (one) {
        return s + v;
    }
    return s + m * v;
}

// a * b, a zero times a finite number (either way round) without the
// operation: the zero of the operands' signs
inline float product_of(float a, float b) {
    const uint32_t ua = bits_of(a);
    const uint32_t ub = bits_of(b);
    if ((ua << 1 == 0 && is_finite(ub)) || (ub << 1 == 0 && is_finite(ua))) {
        const uint32_t sign = (ua ^ ub) & 0x80000000u;
        float r;
        __builtin_memcpy(&r, &sign, sizeof r);
        return r;
    }
    return a * b;
}

} // namespace matrix_detail

// x - y with the operations that cannot change the result skipped (Skip):
// x - z for a zero z is x (x neither a zero nor a signalling NaN); z - y for a
// zero z is -y (y neither a zero nor a NaN); two zeros give the zero that is
// negative only when x is and y is not.
template <bool Skip = kSoftFloat>
inline float Difference(float x, float y) {
    using namespace matrix_detail;
    if constexpr (!Skip) {
        return x - y;
    }
    const uint32_t ux = bits_of(x);
    const uint32_t uy = bits_of(y);
    const bool y_zero = uy << 1 == 0;
    if (y_zero && keeps_zero_sum(x)) {
        return x;
    }
    const bool x_zero = ux << 1 == 0;
    uint32_t r;
    if (x_zero && y_zero) {
        r = ux & ~uy & 0x80000000u;
    } else if (x_zero && (uy & 0x7fffffffu) <= 0x7f800000u) {
        r = uy ^ 0x80000000u;
    } else {
        return x - y;
    }
    float f;
    __builtin_memcpy(&f, &r, sizeof f);
    return f;
}

// a * b - c * d (a cross product's component), with the operations that
// cannot change the result skipped (Skip): a zero times a finite number is a
// zero, and Difference's rules.
template <bool Skip = kSoftFloat>
inline float DifferenceOfProducts(float a, float b, float c, float d) {
    if constexpr (!Skip) {
        return a * b - c * d;
    }
    return Difference<true>(matrix_detail::product_of(a, b), matrix_detail::product_of(c, d));
}

// a * b with a zero times a finite number skipped (Skip).
template <bool Skip = kSoftFloat>
inline float Product(float a, float b) {
    if constexpr (!Skip) {
        return a * b;
    }
    return matrix_detail::product_of(a, b);
}

// x > 0 (false for a NaN), by the bits on soft-float builds (Skip).
template <bool Skip = kSoftFloat>
inline bool AboveZero(float x) {
    if constexpr (!Skip) {
        return x > 0.0f;
    }
    const uint32_t u = matrix_detail::bits_of(x);
    return static_cast<int32_t>(u) > 0 && u <= 0x7f800000u;
}

// The per-vertex operations are defined here so that the loops over a grid's
// vertices can inline them; the order of the float operations is the same
// wherever they are used.
inline float ScalarProduct(const float* a, const float* b, uint32_t n) {
    if (n == 0) {
        return 0.0f;
    }
    float sum = matrix_detail::first_sum(a[0] * b[0]);
    for (uint32_t i = 1; i < n; i++) {
        sum = sum + a[i] * b[i];
    }
    return sum;
}

// The sum of squares in single precision, its square root in double.
inline float Norm(const float* v, uint32_t n) {
    float sum = n > 0 ? matrix_detail::first_sum(v[0] * v[0]) : 0.0f;
    for (uint32_t i = 1; i < n; i++) {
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
        float sum = matrix_detail::first_sum(M->m[i][0] * in[0]);
        for (int k = 1; k < 4; k++) {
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

// Which entries of a matrix are zeros (either sign), which are 1 and which
// are finite: bit r * 4 + c of each mask.
struct MatrixShape {
    uint32_t zero, one, finite;
};

inline MatrixShape MatrixShapeOf(const Matrix* M) {
    MatrixShape shape = {0, 0, 0};
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            const uint32_t u = matrix_detail::bits_of(M->m[r][c]);
            const uint32_t bit = 1u << (r * 4 + c);
            shape.zero |= u << 1 == 0 ? bit : 0;
            shape.one |= u == 0x3f800000u ? bit : 0;
            shape.finite |= matrix_detail::is_finite(u) ? bit : 0;
        }
    }
    return shape;
}

// MultiplyMatrixVector2 with the shape of M: the same bits, the products of
// zero and one entries skipped where that is exact (Skip). out may be p.
template <bool Skip = kSoftFloat>
inline void MultiplyMatrixVector2Shaped(const Matrix* M, const MatrixShape& shape,
                                        const Point* p, Point* out) {
    using namespace matrix_detail;
    if constexpr (!Skip) {
        (void)shape;
        MultiplyMatrixVector2(M, p, out);
        return;
    }
    const float x = p->x, y = p->y, z = p->z;
    const bool finite = is_finite(bits_of(x)) && is_finite(bits_of(y)) && is_finite(bits_of(z));
    const uint32_t zero = finite ? shape.zero : 0;
    const uint32_t one = finite ? shape.one : 0;
    float res[3];
    for (int i = 0; i < 3; i++) {
        const uint32_t b = 1u << (i * 4);
        // ((m3 + m2 z) + m1 y) + m0 x
        float sum = add_term(M->m[i][3], M->m[i][2], z, zero & (b << 2), one & (b << 2));
        sum = add_term(sum, M->m[i][1], y, zero & (b << 1), one & (b << 1));
        res[i] = add_term(sum, M->m[i][0], x, zero & b, one & b);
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
// MultiplyCofactorNormal with the shape of C (MatrixShapeOf): the same bits,
// the products of zero and one entries skipped where that is exact (Skip).
// out may be n.
template <bool Skip = kSoftFloat>
inline void MultiplyCofactorNormalShaped(const Matrix* C, const MatrixShape& shape,
                                         const Point* n, Point* out) {
    using namespace matrix_detail;
    if constexpr (!Skip) {
        (void)shape;
        MultiplyCofactorNormal(C, n, out);
        return;
    }
    const float x = n->x, y = n->y, z = n->z;
    const bool finite = is_finite(bits_of(x)) && is_finite(bits_of(y)) && is_finite(bits_of(z));
    const uint32_t zero = finite ? shape.zero : 0;
    const uint32_t one = finite ? shape.one : 0;
    float res[3];
    for (int i = 0; i < 3; i++) {
        const uint32_t b = 1u << (i * 4);
        // (c0 x + c1 y) + c2 z; a zero entry's product is the zero of the
        // operands' signs
        float sum;
        if (zero & b) {
            const uint32_t sign = (bits_of(C->m[i][0]) ^ bits_of(x)) & 0x80000000u;
            __builtin_memcpy(&sum, &sign, sizeof sum);
        } else {
            sum = one & b ? x : C->m[i][0] * x;
        }
        sum = add_term(sum, C->m[i][1], y, zero & (b << 1), one & (b << 1));
        res[i] = add_term(sum, C->m[i][2], z, zero & (b << 2), one & (b << 2));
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
