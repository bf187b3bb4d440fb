// The line drawer and the grid outline rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/var.h"
#include "grid/shade.h"
#include "render/outline.h"
#include "render_fixture.h"
#include "scene/dice.h"

namespace {

using render_test::RenderFixture;
using render_test::rgb_word;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// Collects the coordinate pairs Bresenham writes into a list the tests can compare. The count it
// returns is in points, not in integers, so point i sits at out[2 * i] and out[2 * i + 1].
Points line(const Image& image, std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b) {
    // Room for width + height points. An accepted line has fewer steps than the image is wide or
    // high, so this is enough. The filler 12345 makes a counted but unwritten entry show up as a
    // wrong point.
    std::vector<int32_t> out(2 * (image.width + image.height), 12345);
    const int32_t p0[2] = {a.first, a.second};
    const int32_t p1[2] = {b.first, b.second};
    const uint32_t n = Bresenham(&image, nullptr, p0, p1, out.data());
    Points result;
    for (uint32_t i = 0; i < n; ++i) {
        result.emplace_back(out[2 * i], out[2 * i + 1]);
    }
    return result;
}

TEST(Bresenham, PointSequences) {
    const Image image{100, 100, 10000, 4, nullptr};
    // The expected points leave out the start and include the end. From (0, 0) to (5, 2) there are
    // five steps along x, and y follows 2x/5 rounded: 0.4, 0.8, 1.2, 1.6, 2 give 0, 1, 1, 2, 2.
    // Points left of the image stay in the list, since clipping is not done at this stage.
    struct Case {
        std::pair<int32_t, int32_t> from, to;
        Points points;
    } cases[] = {
        {{0, 0}, {5, 2}, {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{0, 0}, {2, 5}, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {{0, 0}, {3, 3}, {{1, 1}, {2, 2}, {3, 3}}},
        {{2, 2}, {0, 0}, {{1, 1}, {0, 0}}},
        {{-3, 0}, {2, 0}, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}}},
        {{7, 7}, {7, 7}, {}},
        {{100, 0}, {99, 0}, {}}, // start a whole width away: silently nothing
        {{0, -100}, {0, 0}, {}},
        {{50, 50}, {60, 200}, {}}, // dy too long (reported)
    };
    // One capture spans the whole table, so the single expected message also proves that the other
    // cases, including those starting a whole width or height away, print nothing. The one
    // reported line has dY = 200 - 50 = 150.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_EQ(line(image, c.from, c.to), c.points)
            << c.from.first << "," << c.from.second << " -> " << c.to.first << "," << c.to.second;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bresenham(): dY = 150\n");
}

TEST(Bresenham, TooLongLinesAreReported) {
    // Width and height differ so that the two limits can be told apart: dX is measured against 100
    // and dY against 50.
    const Image image{100, 50, 5000, 4, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(line(image, {0, 0}, {100, 0}).empty());
    // The limit applies to the size of the step, but the message keeps its sign: -40 - 10 = -50.
    EXPECT_TRUE(line(image, {10, 10}, {10, -40}).empty());
    // A start at x = -99 is still less than a whole width away, so the line gets as far as the
    // length check instead of being dropped silently. Its dX exceeds the largest int32_t by 99.
    EXPECT_TRUE(line(image, {-99, 0}, {2147483647, 0}).empty());
    // the last dX is 2147483647 - (-99), reported without wrapping round
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Bresenham(): dX = 100\nBresenham(): dY = -50\nBresenham(): dX = 2147483746\n");
    // One less than the width and height is the longest line accepted. The longer axis sets the
    // number of points, here 99.
    EXPECT_EQ(line(image, {0, 0}, {99, 49}).size(), 99u);
}

TEST_F(RenderFixture, LinePointsOffTheImageAreDropped) {
    const double white[3] = {1, 1, 1};
    std::vector<int32_t> buffer(2 * (image.width + image.height));
    // Bresenham yields x = -2 to 2 for this line. The two negative ones are dropped, which leaves
    // pixels 0, 1 and 2.
    const int32_t p0[2] = {-3, 0};
    const int32_t p1[2] = {2, 0};
    Render_draw_line(&image, white, p0, p1, buffer.data());
    EXPECT_EQ(lit_pixels(), 3u);
    EXPECT_NE(pixel(0, 0), 0u);
    EXPECT_NE(pixel(2, 0), 0u);
}

// The line drawer with a pixel word writes exactly what Bresenham's points
// written one by one with ImageSetPixel give, and reports the same lines.
TEST_F(RenderFixture, WordLineDrawsWhatBresenhamAndSetPixelDraw) {
    const struct {
        int32_t x0, y0, x1, y1;
    } lines[] = {
        {3, 4, 40, 10},
        {40, 10, 3, 4},
        {5, 5, 5, 5},
        {10, 0, 12, 63},
        {-3, 0, 2, 0},
        {-10, 5, 20, 5},
        {60, 60, 70, 70},
        {63, 63, 0, 0},
        {0, 0, 64, 0},
        {0, 0, 0, -64},
        {64, 0, 0, 0},
        {0, -64, 0, 0},
        {30, 30, 29, 1},
        {1, 30, 62, 31},
        {-63, -63, -1, -1},
        // single steps, on and off the image
        {5, 5, 6, 6},
        {5, 5, 4, 5},
        {5, 5, 5, 4},
        {0, 0, -1, -1},
        {63, 63, 64, 63},
        {-1, 0, 0, 0},
        {-64, 0, -63, 0},
        {63, 0, 62, 1},
    };
    // The third channel lies above 1, so both routes must also agree on how an out-of-range value
    // is turned into a pixel.
    const double colour[4] = {0.7, 0.2, 1.3, 1.0};
    std::vector<int32_t> buffer(2 * (image.width + image.height));
    for (const auto& l : lines) {
        const int32_t p0[2] = {l.x0, l.y0};
        const int32_t p1[2] = {l.x1, l.y1};
        std::fill(pixels.begin(), pixels.end(), 0u);
        testing::internal::CaptureStderr();
        Render_draw_line(&image, colour, p0, p1, buffer.data());
        const std::string want_err = testing::internal::GetCapturedStderr();
        // This has to be a copy, because the second drawer writes into the same pixels after they
        // are cleared. Without the clearing, pixels left by the first drawer would hide any the
        // second one missed.
        const std::vector<uint32_t> want = pixels;

        std::fill(pixels.begin(), pixels.end(), 0u);
        testing::internal::CaptureStderr();
        Render_draw_line_word(&image, ImagePixelWord(colour), p0, p1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want_err);
        EXPECT_EQ(pixels, want) << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1;
    }
    // random lines in every direction, most of them wholly on the image
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        int32_t v[4];
        for (int32_t& c : v) {
            // Unsigned arithmetic wraps modulo 2^32 by definition, and the seed is fixed, so every
            // run tests the same 400 lines.
            state = state * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat quickly. It is
            // 0 to 255, the remainder 0 to 71, and the coordinate therefore -4 to 67.
            c = static_cast<int32_t>(state >> 24) % 72 - 4;
        }
        const int32_t p0[2] = {v[0], v[1]};
        const int32_t p1[2] = {v[2], v[3]};
        std::fill(pixels.begin(), pixels.end(), 0u);
        testing::internal::CaptureStderr();
        Render_draw_line(&image, colour, p0, p1, buffer.data());
        const std::string want_err = testing::internal::GetCapturedStderr();
        const std::vector<uint32_t> want = pixels;
        std::fill(pixels.begin(), pixels.end(), 0u);
        testing::internal::CaptureStderr();
        Render_draw_line_word(&image, ImagePixelWord(colour), p0, p1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want_err);
        EXPECT_EQ(pixels, want) << v[0] << "," << v[1] << " -> " << v[2] << "," << v[3];
    }
    // images one pixel wide or high: every step is a whole width or height
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{1, 8}, {8, 1}, {1, 1}}) {
        setup_context(w, h);
        const int32_t from[2] = {0, 0};
        // A step right, a step down and a diagonal one. On the 1 x 8 image the step right is a
        // whole width long, while the step down is an ordinary line.
        for (const auto& [x, y] : {std::pair<int32_t, int32_t>{1, 0}, {0, 1}, {1, 1}}) {
            const int32_t to[2] = {x, y};
            std::fill(pixels.begin(), pixels.end(), 0u);
            testing::internal::CaptureStderr();
            Render_draw_line(&image, colour, from, to, buffer.data());
            const std::string want_err = testing::internal::GetCapturedStderr();
            const std::vector<uint32_t> want = pixels;
            std::fill(pixels.begin(), pixels.end(), 0u);
            testing::internal::CaptureStderr();
            Render_draw_line_word(&image, ImagePixelWord(colour), from, to);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), want_err) << w << "x" << h;
            EXPECT_EQ(pixels, want) << w << "x" << h << " to " << x << "," << y;
        }
    }
}

// One micropolygon whose corners land on (10, 10), (20, 10), (20, 20), (10, 20).
class OutlineTest : public RenderFixture {
  protected:
    // The corners are listed with u running fastest: the row at y = 10 from left to right, then
    // the row at y = 20. Dicing 1 x 1 turns the patch into a single micropolygon.
    void make(bool flipped) {
        const float a = at_pixel_x(10), b = at_pixel_x(20);
        const float c = at_pixel_y(10), d = at_pixel_y(20);
        Point corners[4] = {{a, c, 1}, {b, c, 1}, {a, d, 1}, {b, d, 1}};
        if (flipped) {
            // u runs right to left: the normal (+z unflipped, away from the
            // camera at the origin) turns to the camera
            std::swap(corners[0], corners[1]);
            // Both rows must be reversed together. Swapping just one would cross the patch over
            // itself instead of turning its normal.
            std::swap(corners[2], corners[3]);
        }
        make_bilinear(&obj, corners);
        Patch_dice(&obj, 1, 1);
    }
    void TearDown() override { Patch_free(&obj); }
    // The border of a square of 11 x 11 pixels, both ends included: 4 * 11 less the 4 corners
    // counted twice is 40.
    bool on_outline(uint32_t x, uint32_t y) const {
        const bool in = x >= 10 && x <= 20 && y >= 10 && y <= 20;
        return in && (x == 10 || x == 20 || y == 10 || y == 20);
    }
    Object obj{};
};

TEST_F(OutlineTest, OneMicropolygonIsAFortyPixelSquare) {
    attr.color[0] = 1.0f;
    attr.color[1] = 0.5f;
    attr.color[2] = 0.0f;
    make(false);
    // Marker values that a measured time could not have, to show that this call leaves these two
    // fields alone.
    obj.displace_time = -1.0;
    obj.render_time = -1.0;
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 40u);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            // Red is the lowest byte, 0xFF. Green is 0.5 * 255 = 127.5, cut to 0x7F, and blue is
            // 0.
            EXPECT_EQ(pixel(x, y), on_outline(x, y) ? 0x00007FFFu : 0u) << x << "," << y;
        }
    }
    EXPECT_GE(obj.transform_time, 0.0);
    EXPECT_GE(obj.shade_time, 0.0);
    EXPECT_EQ(obj.displace_time, -1.0);
    EXPECT_EQ(obj.render_time, -1.0);
    // "P" is left in world space and "I" added
    EXPECT_NE(VarListFindByName(&obj.grid->vars, "I"), nullptr);
    EXPECT_NE(VarListFindByName(&obj.grid->vars, "Ci"), nullptr);
}

TEST_F(OutlineTest, OneSidedFacingAwayIsCulledTwoSidedIsNot) {
    attr.sides = 1;
    make(false);
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 0u);
    EXPECT_EQ(obj.grid->faces[0].visible, 0);

    // The old patch is released before make() builds another in the same object. The pixels need
    // no clearing here, since the culled square lit none.
    Patch_free(&obj);
    attr.sides = 2;
    make(false);
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 40u);

    // facing the camera survives the one-sided test
    Patch_free(&obj);
    // The square drawn last covers the same 40 pixels, so without clearing them the next count
    // would pass even if nothing were drawn.
    std::fill(pixels.begin(), pixels.end(), 0u);
    attr.sides = 1;
    make(true);
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 40u);
}

// The object matrix moves the square; "I" runs from the eye, the point the
// camera matrix takes to its origin, to each vertex.
TEST_F(OutlineTest, ObjectAndCameraMatricesAreApplied) {
    make(false);
    object_matrix.m[2][3] = 1.0f; // world z = 2
    camera().m[2][3] = -1.0f;     // camera z = world z - 1: the eye at world z = 1
    // The corners end at camera depth 1 + 1 - 1 = 1, where they began, so the square keeps its
    // size and this distance moves it exactly 30 pixels to the right.
    const float shift = at_pixel_x(40) - at_pixel_x(10);
    camera().m[0][3] = shift; // the eye at world x = -shift
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 40u);
    EXPECT_NE(pixel(40, 10), 0u);
    EXPECT_EQ(pixel(10, 10), 0u);
    const Point* P = static_cast<const Point*>(VarGetByName(&obj.grid->vars, "P"));
    const Point* I = static_cast<const Point*>(VarGetByName(&obj.grid->vars, "I"));
    EXPECT_FLOAT_EQ(I[0].x, P[0].x + shift);
    EXPECT_FLOAT_EQ(I[0].z, 1.0f);
}

TEST_F(OutlineTest, CornersBeyondTheDepthRangeAreReported) {
    make(false);
    object_matrix.m[2][2] = 1e38f;
    object_matrix.m[2][3] = 1e38f; // z = 2e38 overflows to infinity
    testing::internal::CaptureStderr();
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "z\nz\nz\nz\n");
    EXPECT_EQ(lit_pixels(), 0u);
}

// A corner beyond the depth range is left out of the outline: its two
// neighbours are joined. Without the first corner nothing is drawn.
TEST_F(OutlineTest, CornerBeyondTheDepthRangeIsLeftOutOfTheOutline) {
    make(false);
    Point* P = static_cast<Point*>(VarGetByName(&obj.grid->vars, "P"));
    // The vertices are stored row by row, two to a row, so index 3 is the second vertex of the
    // second row.
    P[3].z = 2e38f; // corner (c + 1, r + 1), pixel (20, 20)
    testing::internal::CaptureStderr();
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "z\n");
    // (10, 10) -> (20, 10), the diagonal (20, 10) -> (10, 20), then (10, 20) -> (10, 10)
    EXPECT_EQ(lit_pixels(), 30u);
    // The diagonal from (20, 10) to (10, 20) passes through (15, 15). The right and bottom edges,
    // which met at the missing corner, must be gone. Three lines of ten steps make the 30 pixels.
    EXPECT_NE(pixel(15, 15), 0u);
    EXPECT_NE(pixel(10, 20), 0u);
    EXPECT_EQ(pixel(20, 15), 0u);
    EXPECT_EQ(pixel(15, 20), 0u);

    Patch_free(&obj);
    std::fill(pixels.begin(), pixels.end(), 0u);
    make(false);
    // P has to be fetched again, as the earlier pointer belonged to the grid that was freed.
    P = static_cast<Point*>(VarGetByName(&obj.grid->vars, "P"));
    P[0].z = 2e38f;
    testing::internal::CaptureStderr();
    RenderGridPatches(&ctx, &obj);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "z\n");
    EXPECT_EQ(lit_pixels(), 0u);
}

TEST_F(OutlineTest, GridPointsAreTheFirstCornersInObjectSpace) {
    const float a = at_pixel_x(10), b = at_pixel_x(30);
    const float c = at_pixel_y(10), d = at_pixel_y(30);
    const Point corners[4] = {{a, c, 1}, {b, c, 1}, {a, d, 1}, {b, d, 1}};
    make_bilinear(&obj, corners);
    // Vertices fall on pixels 10, 20 and 30 each way, nine in all, but the four micropolygons
    // start at 10 or 20, hence four points.
    Patch_dice(&obj, 2, 2);
    RenderGridPoints(&ctx, &obj); // no "Ci" yet: white
    EXPECT_EQ(lit_pixels(), 4u);
    EXPECT_EQ(pixel(10, 10), 0x00FFFFFFu);
    EXPECT_EQ(pixel(20, 20), 0x00FFFFFFu);
    EXPECT_EQ(pixel(30, 30), 0u); // not the start of a micropolygon
    attr.color[1] = 0.0f;
    Patch_dice(&obj, 2, 2);
    Grid_shadeConstant(obj.grid);
    RenderGridPoints(&ctx, &obj);
    // The pixels were not cleared, so this one was white from the first draw. Finding it without
    // green shows that the second draw took the shaded colour.
    EXPECT_EQ(pixel(20, 10), rgb_word(255, 0, 255));
}

} // namespace
