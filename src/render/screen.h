// Screen mapping and projection, under the primitive drivers and both
// rasterisers: the camera matrix, camera space to screen positions and pixels,
// and the projection of grid vertices.
#pragma once

#include <cstdint>

#include "grid/grid.h"
#include "image/image.h"
#include "math/matrix.h"
#include "render/render.h"
#include "scene/object.h"

// Screen mapping. Mc is the camera matrix, slot 2 of the current transform
// record; camera_from_object = Mc * Mo.
const Matrix* Render_camera(const RenderContext* ctx);
void Render_camera_from_object(const RenderContext* ctx, const Object* obj, Matrix* out);

// Screen position of camera-space x (or y) with r = 1/z: the scale product in
// single precision, the offset and the scaling by the picture size in double.
inline double Render_screen_x(const RenderContext* ctx, float x, float r) {
    return static_cast<double>(ctx->image->width) *
           (static_cast<double>(ctx->xscale * x * r) + 0.5);
}
inline double Render_screen_y(const RenderContext* ctx, float y, float r) {
    return static_cast<double>(ctx->image->height) *
           (static_cast<double>(ctx->yscale * y * r) + 0.5);
}

// The pixel of a screen position, truncated toward zero. False (off-screen)
// when the position is not finite or does not fit in 32 bits.
inline bool Render_pixel(double s, int32_t* out) {
    if (!(s > -2147483649.0 && s < 2147483648.0)) {
        return false;
    }
    *out = static_cast<int32_t>(s);
    return true;
}

// Render_pixel(size * (f + 0.5)) with size and f widened to double, the same
// result without double arithmetic where that arithmetic is exact: for a size
// below 2^20 and f zero or 2^-9 <= |f| < 2^31, f + 0.5 = a / 2^k with an
// integer |a| < 2^33, so size * a is an integer below 2^53, which a double
// holds: the double operations round nothing and the pixel is the exact
// quotient truncated. Elsewhere the double operations themselves. Double
// arithmetic is a chain of routine calls on the board; with hardware
// arithmetic the two double operations are cheaper than the integer path
// (Integer false).
template <bool Integer = kSoftFloat>
inline bool Render_screen_pixel(uint32_t size, float f, int32_t* out) {
    if constexpr (!Integer) {
        return Render_pixel(static_cast<double>(size) * (static_cast<double>(f) + 0.5), out);
    }
    uint32_t u;
    __builtin_memcpy(&u, &f, sizeof u);
    const uint32_t field = u >> 23 & 0xffu;
    const bool zero = u << 1 == 0;
    if (size == 0 || size >= (1u << 20) || !(zero || (field >= 118 && field <= 157))) {
        return Render_pixel(static_cast<double>(size) * (static_cast<double>(f) + 0.5), out);
    }
    int64_t a = 1;
    uint32_t k = 1;
    if (!zero) {
        const int32_t e = static_cast<int32_t>(field) - 150;
        const int64_t m = static_cast<int64_t>((u & 0x7fffffu) | 0x800000u);
        const int64_t signed_m = u >> 31 != 0 ? -m : m;
        if (e >= -1) {
            a = signed_m * (int64_t{1} << (e + 1)) + 1;
        } else {
            k = static_cast<uint32_t>(-e);
            a = signed_m + (int64_t{1} << (k - 1));
        }
    }
    const int64_t p = static_cast<int64_t>(size) * a;
    const int64_t t = p >= 0 ? p >> k : -((-p) >> k);
    if (t < INT32_MIN || t > INT32_MAX) {
        return false;
    }
    *out = static_cast<int32_t>(t);
    return true;
}

// trunc(x0 + (step + 0.5)) with x0 and step widened to double (the filled
// rasteriser's edge on a row), without double arithmetic where that is exact:
// for |x0| < 2^20 and step zero or 2^-8 <= |step| < 2^20, step is a multiple
// of 2^-31 and so are both sums, whose magnitudes stay below 2^22: 53 bits
// hold them, nothing rounds, and the value is x0 + step + 0.5 truncated, here
// in 64-bit fixed point. False elsewhere (the caller takes the doubles).
inline bool Render_edge_pixel(int32_t x0, float step, int64_t* out) {
    uint32_t u;
    __builtin_memcpy(&u, &step, sizeof u);
    const uint32_t field = u >> 23 & 0xffu;
    const bool zero = u << 1 == 0;
    if (x0 <= -(1 << 20) || x0 >= (1 << 20) || !(zero || (field >= 119 && field <= 146))) {
        return false;
    }
    // (x0 + step + 0.5) * 2^31
    int64_t f = static_cast<int64_t>(x0) * (int64_t{1} << 31) + (int64_t{1} << 30);
    if (!zero) {
        const int64_t m = static_cast<int64_t>(((u & 0x7fffffu) | 0x800000u)) << (field - 119);
        f += u >> 31 != 0 ? -m : m;
    }
    *out = f >= 0 ? f >> 31 : -((-f) >> 31);
    return true;
}

// False for a camera-space corner whose depth lies beyond +-1e38.
bool Render_depth_in_range(const Point* camera);

// A grid vertex as a pixel: not drawable when it lies at or behind the camera
// plane, beyond +-1e38 in depth, or off any 32-bit position. A vertex is a
// corner of up to four micropolygons, so the rasterisers project every vertex
// once and report a corner beyond the depth range each time a micropolygon
// meets it.
struct CornerPixel {
    int32_t x, y;
    uint8_t drawable; // the corner can be drawn at (x, y)
    uint8_t beyond;   // the depth lies beyond +-1e38
};
void Render_vertex_pixel(const RenderContext* ctx, const Point* camera, CornerPixel* out);

// Projects row r of the grid's world-space "P" through the camera matrix into
// out (nu entries), keeping each vertex's camera-space depth in z when it is
// not null. The rasterisers keep two such rows, the micropolygons' top and
// bottom corners, instead of a projected copy of the whole grid.
void Render_project_row(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                        CornerPixel* out, float* z);

// Render_project_row for row v of a grid of nv rows whose faces are `faces`,
// where it may leave out the vertices that are no corner of a drawn
// micropolygon (a quad that is visible): their entries of out and z are then
// not written. Vertex c is a corner of the micropolygons at columns c - 1 and
// c of rows v - 1 and v.
void Render_project_grid_row(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                             const GridFace* faces, uint32_t v, uint32_t nv, CornerPixel* out,
                             float* z);

// A grid vertex at its screen position, for the sub-sample rasteriser: not
// drawable where Render_vertex_pixel's corner is not.
struct CornerScreen {
    double x, y, z; // screen position, camera-space depth
    uint8_t drawable;
    uint8_t beyond;
};
void Render_project_row_screen(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                               CornerScreen* out);
