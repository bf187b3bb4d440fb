// The filled rasteriser: spans, depths, edge order and whole micropolygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "core/linkedlist.h"
#include "render/filled.h"
#include "render/samples.h"
#include "render_fixture.h"
#include "scene/dice.h"

namespace {

using render_test::RenderFixture;

class FillTest : public RenderFixture {
  protected:
    void quad(std::vector<ProjectedCorner> corners, double r, double g = 0.0, double b = 0.0) {
        const double colour[3] = {r, g, b};
        Render_fill_quad(&ctx, corners.data(), colour);
    }
    const Sample& at(uint32_t x, uint32_t y) const { return sample(x, y); }
    static uint32_t word_of(double r) {
        const double colour[3] = {r, 0.0, 0.0};
        return ImagePixelWord(colour);
    }
    size_t written_count() const {
        size_t n = 0;
        for (uint32_t x = 0; x < image.width; ++x) {
            for (uint32_t y = 0; y < image.height; ++y) {
                n += written(x, y) ? 1u : 0u;
            }
        }
        return n;
    }
};

TEST_F(FillTest, SquareFillsElevenByElevenWithTwoDepths) {
    quad({{10, 10, 1.0}, {20, 10, 2.0}, {20, 20, 3.0}, {10, 20, 4.0}}, 0.5);
    EXPECT_EQ(written_count(), 121u);
    for (uint32_t y = 10; y <= 20; ++y) {
        for (uint32_t x = 10; x <= 20; ++x) {
            ASSERT_TRUE(written(x, y)) << x << "," << y;
            EXPECT_EQ(at(x, y).depth, y == 10 ? 1.0 : 2.0) << x << "," << y;
            EXPECT_EQ(at(x, y).word, word_of(0.5));
        }
    }
}

TEST_F(FillTest, NearerDepthWinsWhicheverComesFirst) {
    const std::vector<ProjectedCorner> far = {{10, 10, 5}, {20, 10, 5}, {20, 20, 5}, {10, 20, 5}};
    const std::vector<ProjectedCorner> near = {{15, 15, 3}, {25, 15, 3}, {25, 25, 3}, {15, 25, 3}};
    quad(far, 0.1);
    quad(near, 0.9);
    EXPECT_EQ(at(17, 17).word, word_of(0.9));
    EXPECT_EQ(at(12, 12).word, word_of(0.1));
    EXPECT_EQ(at(22, 22).word, word_of(0.9));

    setup_context(64, 64);
    quad(near, 0.9);
    quad(far, 0.1);
    EXPECT_EQ(at(17, 17).word, word_of(0.9));
    EXPECT_EQ(at(17, 17).depth, 3.0);

    // equal depths: the first one drawn stays
    setup_context(64, 64);
    quad(far, 0.1);
    quad({{15, 15, 5}, {25, 15, 5}, {25, 25, 5}, {15, 25, 5}}, 0.9);
    EXPECT_EQ(at(17, 17).word, word_of(0.1));
    EXPECT_EQ(at(22, 22).word, word_of(0.9));
}

// All four corners on one pixel: the four horizontal edges write it in turn,
// so it ends with the nearest of the corners' depths (the first of equal ones),
// over whatever nearer or farther sample it held.
TEST_F(FillTest, QuadOnOnePixelTakesTheNearestCornerDepth) {
    const struct {
        int32_t x, y;
        float z[4];
        float before; // depth already held, 0 for none
        bool written;
        float depth;
    } cases[] = {
        {7, 7, {5, 3, 4, 2}, 0, true, 2},   {7, 7, {1, 3, 4, 2}, 0, true, 1},
        {7, 7, {5, 3, 3, 9}, 0, true, 3},   {0, 63, {2, 2, 2, 2}, 0, true, 2},
        {7, 7, {5, 3, 4, 2}, 2.5, true, 2}, {7, 7, {5, 3, 4, 2}, 1.5, true, 1.5},
        {-1, 7, {1, 1, 1, 1}, 0, false, 0}, {64, 7, {1, 1, 1, 1}, 0, false, 0},
        {7, -1, {1, 1, 1, 1}, 0, false, 0}, {7, 64, {1, 1, 1, 1}, 0, false, 0},
    };
    for (const auto& c : cases) {
        setup_context(64, 64);
        if (c.before != 0) {
            quad({{c.x, c.y, c.before},
                  {c.x, c.y, c.before},
                  {c.x, c.y, c.before},
                  {c.x, c.y, c.before}},
                 0.25);
        }
        quad({{c.x, c.y, c.z[0]}, {c.x, c.y, c.z[1]}, {c.x, c.y, c.z[2]}, {c.x, c.y, c.z[3]}},
             0.75);
        EXPECT_EQ(written_count(), c.written ? 1u : 0u) << c.x << "," << c.y;
        if (c.written) {
            const uint32_t x = static_cast<uint32_t>(c.x), y = static_cast<uint32_t>(c.y);
            EXPECT_EQ(at(x, y).depth, c.depth) << c.z[0] << " " << c.before;
            EXPECT_EQ(at(x, y).word, word_of(c.depth == c.before ? 0.25 : 0.75));
        }
    }
}

TEST_F(FillTest, SpanBeyondAnEdgeIsDroppedWhole) {
    quad({{50, 10, 1}, {64, 10, 1}, {64, 20, 1}, {50, 20, 1}}, 1.0); // x = 64 is one too far
    EXPECT_EQ(written_count(), 0u);
    quad({{50, 10, 1}, {63, 10, 1}, {63, 20, 1}, {50, 20, 1}}, 1.0);
    EXPECT_EQ(written_count(), 14u * 11u);
    setup_context(64, 64);
    quad({{-2, 10, 1}, {5, 10, 1}, {5, 20, 1}, {-2, 20, 1}}, 1.0);
    EXPECT_EQ(written_count(), 0u);
    // x = -1 + 0.5 truncates toward zero: rows 11 to 20 start at column 0
    quad({{-1, 10, 1}, {5, 10, 1}, {5, 20, 1}, {-1, 20, 1}}, 1.0);
    EXPECT_EQ(written_count(), 6u * 10u);
    EXPECT_FALSE(written(0, 10));
    EXPECT_TRUE(written(0, 11));
}

// A triangle-shaped quad: only the rows whose span stays inside are written.
TEST_F(FillTest, OnlyRowsInsideTheImageAreWritten) {
    quad({{40, 0, 1}, {80, 40, 1}, {40, 40, 1}, {40, 20, 1}}, 1.0);
    for (uint32_t y = 1; y < 40; ++y) {
        if (40 + y <= 63) {
            EXPECT_TRUE(written(40 + y, y)) << y;
        }
        EXPECT_EQ(written(40, y), 40 + y <= 63) << y;
    }
    EXPECT_TRUE(written(40, 0));
}

// Corners far above the image: the rows there are skipped, not walked.
TEST_F(FillTest, TallQuadFromFarAboveTheImage) {
    quad({{10, -2000000000, 1}, {20, -2000000000, 1}, {20, 10, 1}, {10, 10, 1}}, 1.0);
    EXPECT_EQ(written_count(), 11u * 11u);
    EXPECT_TRUE(written(10, 0));
    EXPECT_TRUE(written(20, 10));
}

// Micropolygons on one, two or three rows near and over the image's edges,
// three at a time in different colours and with depths that tie: the
// shortcuts give the samples of the scan conversion by edges.
TEST_F(FillTest, ShortcutsGiveTheSamplesOfTheEdges) {
    uint32_t seed = 12345u;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % n);
    };
    const float depths[3] = {1.0f, 2.0f, 2.5f};
    for (int trial = 0; trial < 20000; ++trial) {
        const int32_t x0 = next(10) - 2;
        const int32_t y0 = next(8) - 2;
        const int32_t rows = 1 + next(3);
        const int32_t width = 1 + next(3);
        std::vector<ProjectedCorner> quads[3];
        for (auto& q : quads) {
            for (int i = 0; i < 4; ++i) {
                q.push_back({x0 + next(static_cast<uint32_t>(width)),
                             y0 + next(static_cast<uint32_t>(rows)), depths[next(3)]});
            }
        }
        Sample by_edges[8][6];
        for (int pass = 0; pass < 2; ++pass) {
            setup_context(8, 6);
            for (int k = 0; k < 3; ++k) {
                const double colour[3] = {0.25 * k, 0.5, 0.0};
                if (pass == 0) {
                    Render_fill_quad_by_edges(&ctx, quads[k].data(), colour);
                } else {
                    Render_fill_quad(&ctx, quads[k].data(), colour);
                }
            }
            for (uint32_t x = 0; x < 8; ++x) {
                for (uint32_t y = 0; y < 6; ++y) {
                    if (pass == 0) {
                        by_edges[x][y] = at(x, y);
                        continue;
                    }
                    ASSERT_EQ(std::bit_cast<uint32_t>(at(x, y).depth),
                              std::bit_cast<uint32_t>(by_edges[x][y].depth))
                        << "trial " << trial << " at " << x << "," << y;
                    ASSERT_EQ(at(x, y).word, by_edges[x][y].word) << "trial " << trial;
                }
            }
        }
    }
}

TEST(EdgeSort, StableByYmin) {
    Edge edges[4] = {};
    const int32_t ymin[4] = {4, 2, 2, 0};
    for (int i = 0; i < 4; ++i) {
        edges[i].ymin = ymin[i];
    }
    Edge* order[4];
    edge_sort(edges, order, 4);
    EXPECT_EQ(order[0], &edges[3]);
    EXPECT_EQ(order[1], &edges[1]);
    EXPECT_EQ(order[2], &edges[2]);
    EXPECT_EQ(order[3], &edges[0]);
    edge_sort(edges, order, 0);
}

TEST(Sign, OfNegativeZeroPositive) {
    EXPECT_EQ(sgn(-7), -1);
    EXPECT_EQ(sgn(0), 0);
    EXPECT_EQ(sgn(12), 1);
    EXPECT_EQ(sgn(INT32_MIN), -1);
}

class FilledGridTest : public FillTest {
  protected:
    void make(float zfar) {
        const float a = at_pixel_x(10), b = at_pixel_x(20);
        const float c = at_pixel_y(10), d = at_pixel_y(20);
        const Point corners[4] = {{a, c, 1}, {b, c, 1}, {a, d, zfar}, {b, d, zfar}};
        make_bilinear(&obj, corners);
        Patch_dice(&obj, 1, 1);
    }
    void TearDown() override { Patch_free(&obj); }
    Object obj{};
};

TEST_F(FilledGridTest, GridIsLitAndTimed) {
    make(1.0f);
    Matrix light_matrix;
    IdentityMatrix(&light_matrix);
    light_matrix.m[2][3] = -10.0f; // on the camera's side
    AttributeRecord light_attr = attr;
    Object light{};
    light.type = OBJECT_TYPE_LIGHT;
    light.xform = &light_matrix;
    light.attr = &light_attr;
    ctx.lights = LinkedList_add(nullptr, 1, &light, sizeof light);
    obj.dice_time = -1.0;
    RenderGridPatchesFilled(&ctx, &obj);
    LinkedList_free(ctx.lights);
    EXPECT_EQ(written_count(), 121u);
    // the patch faces +z, away from the light: no diffuse, no highlight
    EXPECT_EQ(at(15, 15).word, word_of(0.0));
    EXPECT_EQ(at(15, 15).depth, 1.0);
    EXPECT_EQ(obj.dice_time, -1.0);
    EXPECT_GE(obj.displace_time, 0.0);
    EXPECT_GE(obj.transform_time, 0.0);
    EXPECT_GE(obj.shade_time, 0.0);
    EXPECT_GE(obj.render_time, 0.0);
}

TEST_F(FilledGridTest, LightInFrontGivesColour) {
    attr.sides = 2;
    make(1.0f);
    Matrix light_matrix;
    IdentityMatrix(&light_matrix);
    light_matrix.m[2][3] = 10.0f;
    Object light{};
    light.type = OBJECT_TYPE_LIGHT;
    light.xform = &light_matrix;
    light.attr = &attr;
    ctx.lights = LinkedList_add(nullptr, 1, &light, sizeof light);
    RenderGridPatchesFilled(&ctx, &obj);
    LinkedList_free(ctx.lights);
    EXPECT_GE(at(15, 15).word & 0xffu, word_of(0.9));
}

TEST_F(FilledGridTest, MicropolygonWithACornerBehindTheCameraIsSkipped) {
    make(-1.0f);
    RenderGridPatchesFilled(&ctx, &obj);
    EXPECT_EQ(written_count(), 0u);
}

// Sub-samples: micropolygons at screen positions sampled xs x ys times per
// pixel, resolved through the pixel filter.
class SubSampleTest : public FillTest {
  protected:
    void TearDown() override { SubSampleBuffer_free(&sub); }
    void use(float xs, float ys, float (*filter)(float, float, float, float) = nullptr,
             float width = 1.0f) {
        SubSampleBuffer_free(&sub);
        OptionRecord opt = render_test::default_options();
        opt.pixel_xsamples = xs;
        opt.pixel_ysamples = ys;
        opt.pixel_filter = filter;
        opt.filter_xwidth = width;
        opt.filter_ywidth = width;
        uint32_t nx = 0, ny = 0;
        SubSampleBuffer_wanted(&opt, &nx, &ny);
        ASSERT_TRUE(SubSampleBuffer_init(&sub, image.width, image.height, nx, ny, &opt));
        ctx.subsamples = &sub;
    }
    void quad(const std::vector<CornerScreen>& c, const double* colour) {
        Render_fill_quad_subsampled(&ctx, c.data(), colour);
    }
    static CornerScreen at_screen(double x, double y, double z = 1.0) { return {x, y, z, 1, 0}; }
    SubSampleBuffer sub{};
};

float tent(float x, float y, float xwidth, float ywidth) {
    const float fx = 1.0f - std::fabs(x) / (0.5f * xwidth);
    const float fy = 1.0f - std::fabs(y) / (0.5f * ywidth);
    return fx > 0.0f && fy > 0.0f ? fx * fy : 0.0f;
}

TEST_F(SubSampleTest, WantedForMoreSamplesOrAnotherFilter) {
    const struct {
        float xs, ys;
        float (*filter)(float, float, float, float);
        float width;
        bool wanted;
        uint32_t nx, ny;
    } cases[] = {
        {1.0f, 1.0f, nullptr, 1.0f, false, 1, 1}, {0.0f, -3.0f, nullptr, 0.0f, false, 1, 1},
        {1.4f, 1.0f, nullptr, 1.0f, false, 1, 1}, {4.0f, 4.0f, nullptr, 1.0f, true, 4, 4},
        {2.6f, 1.0f, nullptr, 1.0f, true, 3, 1},  {1.0f, 1.0f, tent, 1.0f, true, 1, 1},
        {1.0f, 1.0f, nullptr, 2.0f, true, 1, 1},  {1e9f, 1.0f, nullptr, 1.0f, true, 64, 1},
        {NAN, 1.0f, nullptr, 1.0f, false, 1, 1},
    };
    for (const auto& c : cases) {
        OptionRecord opt = render_test::default_options();
        opt.pixel_xsamples = c.xs;
        opt.pixel_ysamples = c.ys;
        opt.pixel_filter = c.filter;
        opt.filter_xwidth = c.width;
        opt.filter_ywidth = c.width;
        uint32_t nx = 0, ny = 0;
        EXPECT_EQ(SubSampleBuffer_wanted(&opt, &nx, &ny), c.wanted) << c.xs << " " << c.width;
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(ny, c.ny);
    }
}

// Each sample lies in its own cell of the pixel; the jitter repeats exactly
// and differs between pixels and cells.
TEST_F(SubSampleTest, SamplesAreStratifiedAndJitteredRepeatably) {
    use(4, 3);
    std::vector<double> offsets;
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            for (uint32_t j = 0; j < 3; ++j) {
                for (uint32_t i = 0; i < 4; ++i) {
                    double sx = 0, sy = 0, again_x = 0, again_y = 0;
                    SubSample_position(&sub, x, y, i, j, &sx, &sy);
                    SubSample_position(&sub, x, y, i, j, &again_x, &again_y);
                    EXPECT_EQ(sx, again_x);
                    EXPECT_EQ(sy, again_y);
                    EXPECT_GE(sx, x + i / 4.0);
                    EXPECT_LT(sx, x + (i + 1) / 4.0);
                    EXPECT_GE(sy, y + j / 3.0);
                    EXPECT_LT(sy, y + (j + 1) / 3.0);
                    offsets.push_back(sx - (x + i / 4.0));
                }
            }
        }
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end());
}

// A slanted square at 4 x 4 samples: pixels the edges cross take colours
// between the square's and the background's; the interior keeps exactly the
// colours of the one-sample picture, and so does the background.
TEST_F(SubSampleTest, EdgesTakeIntermediateColoursInteriorStays) {
    const double colour[3] = {1.0, 0.5, 0.25};
    // one sample per pixel through the ordinary path
    ProjectedCorner flat[4] = {{8, 8, 1.0}, {50, 12, 1.0}, {46, 52, 1.0}, {10, 48, 1.0}};
    Render_fill_quad(&ctx, flat, colour);
    SampleBuffer_resolve(&samples, &image);
    const std::vector<uint32_t> one = pixels;

    std::fill(pixels.begin(), pixels.end(), 0u);
    use(4, 4);
    quad({at_screen(8, 8), at_screen(50, 12), at_screen(46, 52), at_screen(10, 48)}, colour);
    SubSampleBuffer_resolve(&sub, &image);

    const uint32_t full = ImagePixelWord(colour);
    size_t between = 0;
    // the one-sample picture reaches up to a pixel further right and down,
    // where its spans end on the pixel of the corner: inside and outside are
    // two pixels from its edges
    for (uint32_t y = 2; y + 2 < image.height; ++y) {
        for (uint32_t x = 2; x + 2 < image.width; ++x) {
            bool inside = true, outside = true;
            for (uint32_t v = y - 2; v <= y + 2; ++v) {
                for (uint32_t u = x - 2; u <= x + 2; ++u) {
                    inside = inside && one[v * image.width + u] == full;
                    outside = outside && one[v * image.width + u] == 0u;
                }
            }
            const uint32_t p = pixel(x, y);
            if (inside || outside) {
                EXPECT_EQ(p, one[y * image.width + x]) << x << "," << y;
                continue;
            }
            if (p != full && p != 0u) {
                ++between;
                // red runs from 0 to 255 with the coverage, green and blue below it
                const uint32_t r = p & 0xffu, g = (p >> 8) & 0xffu;
                EXPECT_GT(r, 0u);
                EXPECT_LT(r, 255u);
                EXPECT_LE(g, r);
            }
        }
    }
    // every row and column the four edges cross holds such pixels
    EXPECT_GT(between, 120u);
}

TEST_F(SubSampleTest, NearerSampleWinsAndDepthIsInterpolated) {
    use(2, 2);
    const double red[3] = {1.0, 0.0, 0.0};
    const double blue[3] = {0.0, 0.0, 1.0};
    // a red square tilted in depth from 1 (left) to 3 (right), a blue one at 2
    quad({at_screen(4, 4, 1), at_screen(40, 4, 3), at_screen(40, 40, 3), at_screen(4, 40, 1)}, red);
    quad({at_screen(4, 4, 2), at_screen(40, 4, 2), at_screen(40, 40, 2), at_screen(4, 40, 2)},
         blue);
    SubSampleBuffer_resolve(&sub, &image);
    EXPECT_EQ(pixel(10, 20), render_test::rgb_word(255, 0, 0));
    EXPECT_EQ(pixel(34, 20), render_test::rgb_word(0, 0, 255));
}

// A filter wider than a pixel reaches beyond the edge; the box of one pixel
// does not; with no sample in reach a pixel is left alone.
TEST_F(SubSampleTest, WideFilterBlursAcrossTheEdge) {
    const double white[3] = {1.0, 1.0, 1.0};
    const std::vector<CornerScreen> half = {at_screen(0, 0), at_screen(32, 0), at_screen(32, 64),
                                            at_screen(0, 64)};
    pixels[40] = 0x123456u;
    use(2, 2);
    quad(half, white);
    SubSampleBuffer_resolve(&sub, &image);
    EXPECT_EQ(pixel(31, 10), 0xffffffu);
    EXPECT_EQ(pixel(32, 10), 0u);
    EXPECT_EQ(pixel(40, 0), 0x123456u);

    std::fill(pixels.begin(), pixels.end(), 0u);
    use(2, 2, tent, 3.0f);
    quad(half, white);
    SubSampleBuffer_resolve(&sub, &image);
    const uint32_t inner = pixel(31, 10) & 0xffu, outer = pixel(32, 10) & 0xffu;
    EXPECT_GT(inner, 128u);
    EXPECT_LT(inner, 255u);
    EXPECT_GT(outer, 0u);
    EXPECT_LT(outer, 128u);
    EXPECT_EQ(pixel(40, 10), 0u);
    EXPECT_EQ(pixel(10, 10), 0xffffffu);
}

// A grid drawn with sub-samples writes them only, never the one-sample buffer.
TEST_F(FilledGridTest, SubSampledGridWritesSubSamples) {
    attr.sides = 2;
    make(1.0f);
    Matrix light_matrix;
    IdentityMatrix(&light_matrix);
    light_matrix.m[2][3] = 10.0f;
    Object light{};
    light.type = OBJECT_TYPE_LIGHT;
    light.xform = &light_matrix;
    light.attr = &attr;
    ctx.lights = LinkedList_add(nullptr, 1, &light, sizeof light);
    SubSampleBuffer sub{};
    OptionRecord opt = render_test::default_options();
    opt.pixel_xsamples = 4;
    opt.pixel_ysamples = 4;
    ASSERT_TRUE(SubSampleBuffer_init(&sub, image.width, image.height, 4, 4, &opt));
    ctx.subsamples = &sub;
    RenderGridPatchesFilled(&ctx, &obj);
    LinkedList_free(ctx.lights);
    SubSampleBuffer_resolve(&sub, &image);
    SubSampleBuffer_free(&sub);
    EXPECT_EQ(written_count(), 0u);
    EXPECT_GT(pixel(15, 15) & 0xffu, 230u);
    EXPECT_EQ(pixel(5, 5), 0u);
    EXPECT_EQ(pixel(25, 25), 0u);
}

} // namespace
