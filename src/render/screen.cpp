// Screen mapping and projection.
#include "render/screen.h"

#include <cstddef>

#include "math/vertex4.h"
#include "ri/gstate.h"

const Matrix* Render_camera(const RenderContext* ctx) {
    return &ctx->gstate->xform->matrix[XFORM_CAMERA];
}

void Render_camera_from_object(const RenderContext* ctx, const Object* obj, Matrix* out) {
    MultiplyMatrices(Render_camera(ctx), obj->xform, out);
}

bool Render_depth_in_range(const Point* camera) {
    // z < -1e38 or z > 1e38 as the widened double compares it (a NaN is in
    // range), by the bits of the magnitude
    uint32_t u;
    __builtin_memcpy(&u, &camera->z, sizeof u);
    const uint32_t magnitude = u & 0x7fffffffu;
    return !(magnitude > 0x7e967699u && magnitude <= 0x7f800000u);
}

namespace {

bool in_front_pixel(const RenderContext* ctx, const Point* camera, int32_t* px, int32_t* py) {
    if (!AboveZero(camera->z)) {
        return false;
    }
    const float r = static_cast<float>(1.0 / static_cast<double>(camera->z));
    return Render_screen_pixel(ctx->image->width, ctx->xscale * camera->x * r, px) &&
           Render_screen_pixel(ctx->image->height, ctx->yscale * camera->y * r, py);
}

// Whether face k of a row of faces (null: none) is a drawn micropolygon.
inline bool face_drawn(const GridFace* row, uint32_t k) {
    return row != nullptr && (row[k].is_quad & row[k].visible) != 0;
}

// Whether vertex c of a grid row is a corner of a drawn micropolygon, of the
// faces row above it or below it.
inline bool vertex_drawn(const GridFace* above, const GridFace* below, uint32_t c) {
    return (c > 0 && (face_drawn(above, c - 1) || face_drawn(below, c - 1))) ||
           face_drawn(above, c) || face_drawn(below, c);
}

#if defined(MICROREYES_VERTEX4)
// Whether one of the faces c - 1 to c + 3 of a row (null: none; c + 4 at
// most the row's length) is drawn: four faces' eight bytes at once, each
// face's flags a 16-bit word on this little-endian host, visible in its low
// byte and is_quad in its high one.
inline bool block_drawn(const GridFace* row, uint32_t c) {
    if (row == nullptr) {
        return false;
    }
    static_assert(sizeof(GridFace) == 2 && offsetof(GridFace, visible) == 0);
    const GridFace* first = c > 0 ? row + c - 1 : row;
    uint64_t w;
    __builtin_memcpy(&w, first, sizeof w);
    return (w & (w >> 8) & 0x0001000100010001u) != 0 || (c > 0 && face_drawn(row, c + 3));
}

// size * (f + 0.5) for two lanes of f in double: the positions, and their
// pixels truncated in the low two lanes of `pixels`.
inline __m128d screen_positions2(__m128d size, __m128d f, __m128i* pixels) {
    const __m128d s = _mm_mul_pd(size, _mm_add_pd(f, _mm_set1_pd(0.5)));
    *pixels = _mm_cvttpd_epi32(s);
    return s;
}

// Render_pixel's test for two lanes of positions: the mask of those that fit.
inline __m128d fits2(__m128d s) {
    return _mm_and_pd(_mm_cmpgt_pd(s, _mm_set1_pd(-2147483649.0)),
                      _mm_cmplt_pd(s, _mm_set1_pd(2147483648.0)));
}

// The lanes of two pairs of positions that fit, as four 32-bit masks.
inline __m128i fits4(__m128d lo, __m128d hi) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(fits2(lo)), _mm_castpd_ps(fits2(hi)),
                                           _MM_SHUFFLE(2, 0, 2, 0)));
}

// The projection of Render_project_row four vertices at a time, by the float
// and double operations of Render_vertex_pixel lane by lane; returns how many
// vertices it did.
uint32_t project4(const RenderContext* ctx, const Matrix* Mc, const Point* world_row, uint32_t nu,
                  CornerPixel* out, float* z, const GridFace* above = nullptr,
                  const GridFace* below = nullptr, bool only_drawn = false) {
    const __m128 xscale = _mm_set1_ps(ctx->xscale);
    const __m128 yscale = _mm_set1_ps(ctx->yscale);
    const __m128d width = _mm_set1_pd(static_cast<double>(ctx->image->width));
    const __m128d height = _mm_set1_pd(static_cast<double>(ctx->image->height));
    const Matrix4 M = Matrix4_of(Mc);
    uint32_t c = 0;
    for (; c + 4 <= nu; c += 4) {
        if (only_drawn && !block_drawn(above, c) && !block_drawn(below, c)) {
            continue;
        }
        const Vertex4 cam = Vertex4_affine(M, Vertex4_load(&world_row[c]));
        // beyond +-1e38 by the bits of the magnitude, as Render_depth_in_range
        const __m128i magnitude =
            _mm_and_si128(_mm_castps_si128(cam.z), _mm_set1_epi32(0x7fffffff));
        const __m128i beyond =
            _mm_andnot_si128(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7f800000)),
                             _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7e967699)));
        const __m128 front = _mm_cmpgt_ps(cam.z, _mm_setzero_ps());
        // r = float(1 / double(z)), which is the float quotient 1 / z: a
        // double has more than twice a float's bits, so rounding the double
        // quotient again gives the rounded quotient (checked for every float)
        const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), cam.z);
        const __m128 fx = _mm_mul_ps(_mm_mul_ps(xscale, cam.x), r);
        const __m128 fy = _mm_mul_ps(_mm_mul_ps(yscale, cam.y), r);
        __m128i px_lo, px_hi, py_lo, py_hi;
        const __m128d sx_lo = screen_positions2(width, _mm_cvtps_pd(fx), &px_lo);
        const __m128d sx_hi =
            screen_positions2(width, _mm_cvtps_pd(_mm_movehl_ps(fx, fx)), &px_hi);
        const __m128d sy_lo = screen_positions2(height, _mm_cvtps_pd(fy), &py_lo);
        const __m128d sy_hi =
            screen_positions2(height, _mm_cvtps_pd(_mm_movehl_ps(fy, fy)), &py_hi);
        const __m128i px_all = _mm_unpacklo_epi64(px_lo, px_hi);
        const __m128i py_all = _mm_unpacklo_epi64(py_lo, py_hi);
        // the truncation gives INT32_MIN for every position that does not
        // fit (and a NaN), and for the few that fit and truncate to it: any
        // other pixel's position fits, and only lanes of INT32_MIN take the
        // compares
        const __m128i least = _mm_set1_epi32(INT32_MIN);
        const __m128i x_least = _mm_cmpeq_epi32(px_all, least);
        const __m128i y_least = _mm_cmpeq_epi32(py_all, least);
        __m128i okx = _mm_xor_si128(x_least, _mm_set1_epi32(-1));
        __m128i oky = _mm_xor_si128(y_least, _mm_set1_epi32(-1));
        if (_mm_movemask_epi8(_mm_or_si128(x_least, y_least)) != 0) {
            okx = fits4(sx_lo, sx_hi);
            oky = fits4(sy_lo, sy_hi);
        }
        // the lanes' masks: x is set once the vertex is in front and its x
        // fits, y once both fit, as in_front_pixel sets them
        const __m128i x_on = _mm_andnot_si128(beyond, _mm_and_si128(_mm_castps_si128(front), okx));
        const __m128i y_on = _mm_and_si128(x_on, oky);
        const __m128i px = _mm_and_si128(x_on, px_all);
        const __m128i py = _mm_and_si128(y_on, py_all);
        // drawable in the flags word's first byte, beyond in its second
        const __m128i flags = _mm_or_si128(_mm_and_si128(y_on, _mm_set1_epi32(1)),
                                           _mm_and_si128(beyond, _mm_set1_epi32(0x100)));
        static_assert(sizeof(CornerPixel) == 12 && offsetof(CornerPixel, drawable) == 8 &&
                      offsetof(CornerPixel, beyond) == 9);
        Vertex4_store({_mm_castsi128_ps(px), _mm_castsi128_ps(py), _mm_castsi128_ps(flags)},
                      reinterpret_cast<Point*>(&out[c]));
        if (z != nullptr) {
            _mm_storeu_ps(&z[c], cam.z);
        }
    }
    return c;
}
#endif

} // namespace

void Render_vertex_pixel(const RenderContext* ctx, const Point* camera, CornerPixel* out) {
    out->x = 0;
    out->y = 0;
    out->beyond = !Render_depth_in_range(camera);
    out->drawable = !out->beyond && in_front_pixel(ctx, camera, &out->x, &out->y);
}

void Render_project_row(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                        CornerPixel* out, float* z) {
    const Matrix* Mc = Render_camera(ctx);
    const MatrixShape shape = MatrixShapeOf(Mc);
    uint32_t c = 0;
#if defined(MICROREYES_VERTEX4)
    if constexpr (!kSoftFloat) {
        c = project4(ctx, Mc, world_row, nu, out, z);
    }
#endif
    for (; c < nu; ++c) {
        Point camera;
        MultiplyMatrixVector2Shaped(Mc, shape, &world_row[c], &camera);
        Render_vertex_pixel(ctx, &camera, &out[c]);
        if (z != nullptr) {
            z[c] = camera.z;
        }
    }
}

void Render_project_grid_row(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                             const GridFace* faces, uint32_t v, uint32_t nv, CornerPixel* out,
                             float* z) {
    const GridFace* above = v > 0 && v - 1 < nv ? faces + size_t{v - 1} * nu : nullptr;
    const GridFace* below = v < nv ? faces + size_t{v} * nu : nullptr;
    const Matrix* Mc = Render_camera(ctx);
    const MatrixShape shape = MatrixShapeOf(Mc);
    uint32_t c = 0;
#if defined(MICROREYES_VERTEX4)
    if constexpr (!kSoftFloat) {
        c = project4(ctx, Mc, world_row, nu, out, z, above, below, true);
    }
#endif
    for (; c < nu; ++c) {
        if (!vertex_drawn(above, below, c)) {
            continue;
        }
        Point camera;
        MultiplyMatrixVector2Shaped(Mc, shape, &world_row[c], &camera);
        Render_vertex_pixel(ctx, &camera, &out[c]);
        if (z != nullptr) {
            z[c] = camera.z;
        }
    }
}

void Render_project_row_screen(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                               CornerScreen* out) {
    const Matrix* Mc = Render_camera(ctx);
    const MatrixShape shape = MatrixShapeOf(Mc);
    for (uint32_t c = 0; c < nu; ++c) {
        Point camera;
        MultiplyMatrixVector2Shaped(Mc, shape, &world_row[c], &camera);
        CornerPixel pixel;
        Render_vertex_pixel(ctx, &camera, &pixel);
        CornerScreen& o = out[c];
        o.drawable = pixel.drawable;
        o.beyond = pixel.beyond;
        o.x = 0.0;
        o.y = 0.0;
        o.z = static_cast<double>(camera.z);
        if (o.drawable) {
            const float r = static_cast<float>(1.0 / static_cast<double>(camera.z));
            o.x = Render_screen_x(ctx, camera.x, r);
            o.y = Render_screen_y(ctx, camera.y, r);
        }
    }
}
