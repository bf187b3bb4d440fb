// A small render context for the renderer's tests: an image with its own
// store, a sample buffer, an identity camera and object matrix, and objects
// built by hand. With xscale = yscale = 1 and a W x H image, the camera-space
// point (x, y, 1) lands at (W (x + 0.5), H (y + 0.5)); at_pixel() inverts that
// exactly for W and H powers of two.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/var.h"
#include "image/image.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "render/render.h"
#include "render/samples.h"
#include "ri.h"
#include "ri/gstate.h"
#include "scene/object.h"

namespace render_test {

// The options of a 640 x 480 picture with a 90-degree view.
inline OptionRecord default_options() {
    OptionRecord opt{};
    opt.fov = 90.0f;
    opt.xresolution = 640;
    opt.yresolution = 480;
    opt.frame_aspect = 1.0f;
    opt.screen_left = -1.33f;
    opt.screen_right = 1.33f;
    opt.screen_bottom = -1.0f;
    opt.screen_top = 1.0f;
    return opt;
}


class RenderFixture : public testing::Test {
  protected:
    void SetUp() override { setup_context(64, 64); }
    ~RenderFixture() override { SampleBuffer_free(&samples); }

    void setup_context(uint32_t width, uint32_t height) {
        pixels.assign(static_cast<size_t>(width) * height, 0u);
        image = Image{width, height, width * height, 4, pixels.data()};
        SampleBuffer_free(&samples);
        ASSERT_TRUE(SampleBuffer_init(&samples, width, height));
        for (auto& m : xform.matrix) {
            IdentityMatrix(&m);
        }
        IdentityMatrix(&object_matrix);
        gstate = GraphicsState{};
        gstate.xform = &xform;
        attr = AttributeRecord{{1.0f, 1.0f, 1.0f}, 20.0f, RiBezierBasis, RiBezierBasis, 3, 3, 2};
        ctx = RenderContext{&image, 1.0f, 1.0f, 2.0f, 2.0f, &gstate, nullptr, &samples, nullptr};
    }

    Matrix& camera() { return xform.matrix[XFORM_CAMERA]; }

    // The camera-space x (or y) at depth 1 whose pixel is p.
    float at_pixel_x(float p) const { return p / static_cast<float>(image.width) - 0.5f; }
    float at_pixel_y(float p) const { return p / static_cast<float>(image.height) - 0.5f; }

    uint32_t pixel(uint32_t x, uint32_t y) const { return pixels[y * image.width + x]; }
    // The sample (x, y); one never written reads as empty.
    const Sample& sample(uint32_t x, uint32_t y) const {
        static const Sample empty{SAMPLE_EMPTY_DEPTH, 0u};
        const Sample* s = SampleBuffer_at(&samples, x, y);
        return s != nullptr ? *s : empty;
    }
    bool written(uint32_t x, uint32_t y) const { return !Sample_empty(&sample(x, y)); }
    size_t lit_pixels() const {
        size_t n = 0;
        for (uint32_t p : pixels) {
            n += p != 0 ? 1u : 0u;
        }
        return n;
    }

    // A bilinear patch with the four corners (u0v0, u1v0, u0v1, u1v1).
    void make_bilinear(Object* obj, const Point (&corners)[4]) {
        Patch_init(obj, 1, RI_BILINEAR);
        Var* p = VarListDeclare(&obj->vars, "P", "vertex", "point");
        VarSet(p, corners, 4);
        obj->xform = &object_matrix;
        obj->attr = &attr;
    }

    Image image{};
    std::vector<uint32_t> pixels;
    SampleBuffer samples{};
    TransformRecord xform{};
    Matrix object_matrix{};
    GraphicsState gstate{};
    AttributeRecord attr{};
    RenderContext ctx{};
};

inline uint32_t rgb_word(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// Two runs of vertices with the same bits (the edges two parts share).
inline bool same_points(const std::vector<Point>& a, const std::vector<Point>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const Point& p, const Point& q) {
               return p.x == q.x && p.y == q.y && p.z == q.z;
           });
}

} // namespace render_test
