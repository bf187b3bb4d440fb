// Screen mapping and projection.
#include "render/screen.h"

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

} // namespace

void Render_vertex_pixel(const RenderContext* ctx, const Point* camera, CornerPixel* out) {
    out->x = 0;
    out->y = 0;
    out->beyond = !Render_depth_in_range(camera);
    out->drawable = !out->beyond && in_front_pixel(ctx, camera, &out->x, &out->y);
}

void Render_project_row(const RenderContext* ctx, const Point* world_row, uint32_t nu,
                        CornerPixel* out, double* z) {
    const Matrix* Mc = Render_camera(ctx);
    const MatrixShape shape = MatrixShapeOf(Mc);
    for (uint32_t c = 0; c < nu; ++c) {
        Point camera;
        MultiplyMatrixVector2Shaped(Mc, shape, &world_row[c], &camera);
        Render_vertex_pixel(ctx, &camera, &out[c]);
        if (z != nullptr) {
            z[c] = static_cast<double>(camera.z);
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
