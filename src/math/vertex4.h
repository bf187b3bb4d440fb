// Four grid vertices at a time for the per-vertex passes of a host with SSE2:
// the coordinates of four points in one register each, and the float
// operations of the scalar code lane by lane (IEEE single precision either
// way, in the same order, so every lane holds the scalar code's bits). The
// board and other hosts use the scalar code.
#pragma once

#include "math/matrix.h"

#if defined(__SSE2__) && !defined(__mips__)
#include <emmintrin.h>
#define MICROREYES_VERTEX4 1

// x, y and z of four points.
struct Vertex4 {
    __m128 x, y, z;
};

// Points p[0..3].
inline Vertex4 Vertex4_load(const Point* p) {
    const float* f = &p->x;
    const __m128 a = _mm_loadu_ps(f);     // x0 y0 z0 x1
    const __m128 b = _mm_loadu_ps(f + 4); // y1 z1 x2 y2
    const __m128 c = _mm_loadu_ps(f + 8); // z2 x3 y3 z3
    const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 x = _mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0));
    const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                    _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                                    _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                    _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                                    _MM_SHUFFLE(2, 0, 2, 0));
    return {x, y, z};
}

// The twelve floats of the four points in memory order (the inverse of
// Vertex4_of_floats), three registers in `out`.
inline void Vertex4_floats(const Vertex4& v, __m128* out) {
    const __m128 a = _mm_shuffle_ps(_mm_unpacklo_ps(v.x, v.y),
                                    _mm_shuffle_ps(v.z, v.x, _MM_SHUFFLE(1, 1, 0, 0)),
                                    _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 b = _mm_shuffle_ps(_mm_shuffle_ps(v.y, v.z, _MM_SHUFFLE(1, 1, 1, 1)),
                                    _mm_shuffle_ps(v.x, v.y, _MM_SHUFFLE(2, 2, 2, 2)),
                                    _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 c = _mm_shuffle_ps(_mm_shuffle_ps(v.z, v.x, _MM_SHUFFLE(3, 3, 2, 2)),
                                    _mm_shuffle_ps(v.y, v.z, _MM_SHUFFLE(3, 3, 3, 3)),
                                    _MM_SHUFFLE(2, 0, 2, 0));
    out[0] = a;
    out[1] = b;
    out[2] = c;
}

// Twelve floats in memory order into p[0..3].
inline void Vertex4_store_floats(const __m128* f, Point* p) {
    float* out = &p->x;
    _mm_storeu_ps(out, f[0]);
    _mm_storeu_ps(out + 4, f[1]);
    _mm_storeu_ps(out + 8, f[2]);
}

// Stores the four points into p[0..3].
inline void Vertex4_store(const Vertex4& v, Point* p) {
    __m128 f[3];
    Vertex4_floats(v, f);
    Vertex4_store_floats(f, p);
}

// A point repeated four times as twelve floats in memory order.
inline void Vertex4_point_floats(const Point& p, __m128* out) {
    out[0] = _mm_setr_ps(p.x, p.y, p.z, p.x);
    out[1] = _mm_setr_ps(p.y, p.z, p.x, p.y);
    out[2] = _mm_setr_ps(p.z, p.x, p.y, p.z);
}

inline __m128 Vertex4_splat(float f) {
    return _mm_set1_ps(f);
}

// The entries of a matrix's top three rows, each in every lane: formed once
// per pass, outside the loop (the loop's stores could otherwise change the
// matrix for the compiler).
struct Matrix4 {
    __m128 m[3][4];
};

inline Matrix4 Matrix4_of(const Matrix* M) {
    Matrix4 out;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) {
            out.m[i][k] = Vertex4_splat(M->m[i][k]);
        }
    }
    return out;
}

// MultiplyMatrixVector2 lane by lane: ((m3 + m2 z) + m1 y) + m0 x.
inline Vertex4 Vertex4_affine(const Matrix4& M, const Vertex4& p) {
    __m128 r[3];
    for (int i = 0; i < 3; ++i) {
        __m128 s = _mm_add_ps(M.m[i][3], _mm_mul_ps(M.m[i][2], p.z));
        s = _mm_add_ps(s, _mm_mul_ps(M.m[i][1], p.y));
        r[i] = _mm_add_ps(s, _mm_mul_ps(M.m[i][0], p.x));
    }
    return {r[0], r[1], r[2]};
}

// MultiplyCofactorNormal lane by lane: (c0 x + c1 y) + c2 z.
inline Vertex4 Vertex4_cofactor(const Matrix4& C, const Vertex4& n) {
    __m128 r[3];
    for (int i = 0; i < 3; ++i) {
        __m128 s = _mm_add_ps(_mm_mul_ps(C.m[i][0], n.x), _mm_mul_ps(C.m[i][1], n.y));
        r[i] = _mm_add_ps(s, _mm_mul_ps(C.m[i][2], n.z));
    }
    return {r[0], r[1], r[2]};
}

// ScalarProduct(a, b, 3) lane by lane: ((0 + ax bx) + ay by) + az bz.
inline __m128 Vertex4_dot(const Vertex4& a, const Vertex4& b) {
    __m128 s = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(a.x, b.x));
    s = _mm_add_ps(s, _mm_mul_ps(a.y, b.y));
    return _mm_add_ps(s, _mm_mul_ps(a.z, b.z));
}

#endif
