// Screen mapping: camera space to screen positions and pixels.
#include <gtest/gtest.h>

#include "grid/grid.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/frame.h"
#include "render/screen.h"
#include "render_fixture.h"

namespace {

using render_test::default_options;

using render_test::RenderFixture;

TEST_F(RenderFixture, ScreenMappingWithTheDefaultOptions) {
    setup_context(640, 640);
    const OptionRecord opt = default_options();
    ASSERT_TRUE(Render_projection(&opt, &ctx));
    struct Case {
        Point p;
        double sx;
        int32_t px, py;
    } cases[] = {
        {{0, 0, 5}, 320.0, 320, 320},
        {{1, 1, 2}, 440.30075, 440, 480},
        {{-1, -1, 2}, 199.69925, 199, 160},
        {{-3, 0, 2}, -40.902256, -40, 320},
    };
    for (const Case& c : cases) {
        const float r = 1.0f / c.p.z;
        const double sx = Render_screen_x(&ctx, c.p.x, r);
        EXPECT_NEAR(sx, c.sx, 1e-4) << c.p.x;
        int32_t px = 0;
        int32_t py = 0;
        ASSERT_TRUE(Render_pixel(sx, &px));
        ASSERT_TRUE(Render_pixel(Render_screen_y(&ctx, c.p.y, r), &py));
        EXPECT_EQ(px, c.px) << c.p.x;
        EXPECT_EQ(py, c.py) << c.p.y;
    }
    // column -40 is rejected by the pixel writer
    const double white[3] = {1, 1, 1};
    ImageSetPixel(&image, static_cast<uint32_t>(-40), 320, white);
    EXPECT_EQ(lit_pixels(), 0u);
}

TEST(ScreenPixel, PositionsThatDoNotFitAreOffScreen) {
    int32_t p = 7;
    EXPECT_TRUE(Render_pixel(-0.75, &p));
    EXPECT_EQ(p, 0); // truncation toward zero
    EXPECT_TRUE(Render_pixel(2147483647.5, &p));
    EXPECT_EQ(p, 2147483647);
    EXPECT_FALSE(Render_pixel(2147483648.0, &p));
    EXPECT_FALSE(Render_pixel(-2147483649.0, &p));
    EXPECT_FALSE(Render_pixel(1.0 / 0.0, &p));
    EXPECT_FALSE(Render_pixel(0.0 / 0.0, &p));
}

// The pixel without double arithmetic is the pixel of the double operations
// for every size and every float: zeros, the exact range's bounds and the
// numbers either side, and random bit patterns of every exponent.
TEST(ScreenPixel, WithoutDoublesTheSamePixelAsTheDoubleOperations) {
    const uint32_t sizes[] = {0, 1, 2, 3, 599, 600, 799, 800, 4095, (1u << 20) - 1, 1u << 20,
                              4000000000u};
    std::vector<uint32_t> floats = {0x00000000u, 0x80000000u, 0x3f800000u, 0xbf800000u,
                                    0x3f7fffffu, 0xbf7fffffu, 0x4effffffu, 0xceffffffu,
                                    0x4f000000u, 0xcf000000u, 0x7f800000u, 0xff800000u,
                                    0x7fc00000u, 0x00000001u, 0x3f000000u, 0xbf000000u,
                                    0x3b000000u, 0xbb000000u, 0x3affffffu, 0xbaffffffu};
    uint64_t state = 0x2545f4914f6cdd1du;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        floats.push_back(static_cast<uint32_t>(state));
        // most of them in and around the exact range
        const uint32_t field = 110 + static_cast<uint32_t>(state >> 40) % 55;
        floats.push_back((static_cast<uint32_t>(state >> 32) & 0x807fffffu) | field << 23);
    }
    int mismatches = 0;
    for (uint32_t size : sizes) {
        for (uint32_t bits : floats) {
            const float f = std::bit_cast<float>(bits);
            int32_t got = -7, want = -7;
            const bool got_on = Render_screen_pixel<true>(size, f, &got);
            const bool want_on =
                Render_pixel(static_cast<double>(size) * (static_cast<double>(f) + 0.5), &want);
            if (got_on != want_on || got != want) {
                if (++mismatches < 5) {
                    ADD_FAILURE() << "size " << size << " f " << std::hex << bits << std::dec
                                  << ": got " << got_on << " " << got << ", want " << want_on
                                  << " " << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The depth range of the widened double compares, NaN inside.
TEST(ScreenPixel, DepthRangeAsTheDoubleComparesIt) {
    const uint32_t cases[] = {0x00000000u, 0x80000000u, 0x7e967699u, 0xfe967699u, 0x7e96769au,
                              0xfe96769au, 0x7f7fffffu, 0x7f800000u, 0xff800000u, 0x7fc00000u,
                              0xffc00001u, 0x3f800000u};
    for (uint32_t bits : cases) {
        const Point camera = {0.0f, 0.0f, std::bit_cast<float>(bits)};
        const double z = static_cast<double>(camera.z);
        const bool want = !(z < -static_cast<double>(1e38f) || z > static_cast<double>(1e38f));
        EXPECT_EQ(Render_depth_in_range(&camera), want) << std::hex << bits;
    }
}

// A row projected as a whole is each vertex through the camera matrix and
// Render_vertex_pixel: depths behind, on and beyond the camera's range, NaNs
// and infinities, positions off every 32-bit pixel, and rows of every length
// (the rows go four vertices at a time where the host can).
TEST_F(RenderFixture, ProjectedRowIsEachVertexOnItsOwn) {
    setup_context(640, 480);
    const OptionRecord opt = default_options();
    ASSERT_TRUE(Render_projection(&opt, &ctx));
    Matrix& Mc = camera();
    Mc.m[0][1] = 0.25f;
    Mc.m[1][2] = -0.5f;
    Mc.m[2][3] = 1.5f;
    const float specials[] = {0.0f,     -0.0f,  1.0f,  -1.0f, 1e-30f, 2e38f, -2e38f, 9.9e37f,
                              3e9f,     -3e9f,  1e20f, 0.5f,  -7.25f, 3.0f,  1e38f,  -1e38f,
                              INFINITY, -INFINITY, NAN};
    std::vector<Point> row;
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 3000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const auto pick = [&](int shift) {
            const uint32_t k = static_cast<uint32_t>(state >> shift);
            return k % 4 == 0 ? specials[(k >> 2) % (sizeof specials / sizeof specials[0])]
                              : static_cast<float>(static_cast<int32_t>(k >> 8) % 4000) / 100.0f;
        };
        row.push_back({pick(0), pick(21), pick(42)});
    }
    for (uint32_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 3000u}) {
        std::vector<CornerPixel> got(n);
        std::vector<float> depths(n);
        Render_project_row(&ctx, row.data(), n, got.data(), depths.data());
        for (uint32_t c = 0; c < n; ++c) {
            Point cam;
            MultiplyMatrixVector2(&Mc, &row[c], &cam);
            CornerPixel want;
            Render_vertex_pixel(&ctx, &cam, &want);
            ASSERT_EQ(got[c].drawable, want.drawable) << n << " " << c;
            ASSERT_EQ(got[c].beyond, want.beyond) << n << " " << c;
            ASSERT_EQ(got[c].x, want.x) << n << " " << c;
            ASSERT_EQ(got[c].y, want.y) << n << " " << c;
            // a NaN's sign and payload depend on the order of the operands
            // the compiler chose, nothing here tells them apart
            if (!(std::isnan(depths[c]) && std::isnan(cam.z))) {
                ASSERT_EQ(std::bit_cast<uint32_t>(depths[c]), std::bit_cast<uint32_t>(cam.z));
            }
        }
    }
}

// A grid row's projection writes the vertices that are corners of a drawn
// micropolygon (a visible quad) as Render_project_row does, and leaves most
// others alone: rows of 13 vertices (four-lane blocks and a rest) between
// face rows of random visibility, the first and last grid row among them.
TEST_F(RenderFixture, GridRowProjectsTheCornersOfDrawnMicropolygons) {
    setup_context(640, 480);
    const OptionRecord opt = default_options();
    ASSERT_TRUE(Render_projection(&opt, &ctx));
    constexpr uint32_t nu = 13;
    constexpr uint32_t nv = 4;
    Grid grid;
    ASSERT_TRUE(Grid_create(&grid, nu - 1, nv - 1));
    std::vector<Point> P(size_t{nu} * nv);
    for (uint32_t i = 0; i < P.size(); ++i) {
        P[i] = {0.01f * static_cast<float>(i % nu) - 0.05f, 0.02f * static_cast<float>(i / nu),
                1.0f + 0.001f * static_cast<float>(i)};
    }
    uint32_t state = 12345u;
    uint32_t left_out = 0;
    for (int trial = 0; trial < 300; ++trial) {
        for (uint32_t i = 0; i < grid.nverts; ++i) {
            state = state * 1664525u + 1013904223u;
            // mostly hidden, so that whole blocks are left out
            grid.faces[i].visible = (state >> 24) % 5 == 0 ? 1 : 0;
        }
        for (uint32_t v = 0; v < nv; ++v) {
            const Point* row = P.data() + size_t{v} * nu;
            std::vector<CornerPixel> want(nu);
            std::vector<float> want_z(nu);
            Render_project_row(&ctx, row, nu, want.data(), want_z.data());
            const CornerPixel unset = {-7, -7, 9, 9};
            std::vector<CornerPixel> got(nu, unset);
            std::vector<float> got_z(nu, -7.0f);
            Render_project_grid_row(&ctx, row, nu, grid.faces, v, nv, got.data(), got_z.data());
            for (uint32_t c = 0; c < nu; ++c) {
                bool drawn = false;
                for (uint32_t r = v > 0 ? v - 1 : 0; r <= v && r + 1 < nv; ++r) {
                    for (uint32_t k = c > 0 ? c - 1 : 0; k <= c && k + 1 < nu; ++k) {
                        const GridFace& f = grid.faces[r * nu + k];
                        drawn = drawn || (f.visible != 0 && f.is_quad != 0);
                    }
                }
                // a vertex of no drawn micropolygon may be projected with its
                // neighbours
                const bool written = got[c].x != unset.x || got[c].drawable != unset.drawable;
                ASSERT_TRUE(written || !drawn) << trial << " " << v << " " << c;
                const CornerPixel& expect = written ? want[c] : unset;
                ASSERT_EQ(got[c].x, expect.x) << trial << " " << v << " " << c;
                ASSERT_EQ(got[c].y, expect.y) << trial << " " << v << " " << c;
                ASSERT_EQ(got[c].drawable, expect.drawable) << trial << " " << v << " " << c;
                ASSERT_EQ(got[c].beyond, expect.beyond) << trial << " " << v << " " << c;
                ASSERT_EQ(got_z[c], written ? want_z[c] : -7.0f) << trial << " " << v << " " << c;
                left_out += written ? 0 : 1;
            }
        }
    }
    EXPECT_GT(left_out, 1000u);
    Grid_free(&grid);
}

} // namespace

// The filled rasteriser's edge position without doubles is the double
// operations' for every start it takes: the range bounds either side, zeros,
// halves, and random steps of every exponent with random starts; it takes
// most of the steps within its range.
TEST(ScreenPixel, EdgeWithoutDoublesAsTheDoubleOperations) {
    std::vector<int32_t> starts = {0,        1,         -1,         2,          799,
                                   -800,     (1 << 20) - 1, -(1 << 20) + 1, 1 << 20, -(1 << 20),
                                   INT32_MAX, INT32_MIN};
    std::vector<uint32_t> steps = {0x00000000u, 0x80000000u, 0x3f000000u, 0xbf000000u,
                                   0x3b800000u, 0xbb800000u, 0x3b7fffffu, 0xbb7fffffu,
                                   0x497fffffu, 0xc97fffffu, 0x49800000u, 0xc9800000u,
                                   0x3effffffu, 0xbeffffffu, 0x3f000001u, 0xbf000001u,
                                   0x7f800000u, 0x7fc00000u, 0x00000001u};
    uint64_t state = 0x853c49e6748fea9bu;
    for (int i = 0; i < 100000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        starts.push_back(static_cast<int32_t>(state >> 44) - (1 << 19));
        const uint32_t field = 114 + static_cast<uint32_t>(state >> 20) % 38;
        steps.push_back((static_cast<uint32_t>(state) & 0x807fffffu) | field << 23);
    }
    int mismatches = 0;
    uint64_t taken = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        for (size_t j : {i % starts.size(), (i * 7 + 3) % starts.size(), i % 12}) {
            const int32_t x0 = starts[j];
            const float step = std::bit_cast<float>(steps[i]);
            int64_t got = 0;
            if (!Render_edge_pixel(x0, step, &got)) {
                continue;
            }
            ++taken;
            const double want =
                std::trunc(static_cast<double>(x0) + (static_cast<double>(step) + 0.5));
            if (static_cast<double>(got) != want && ++mismatches < 5) {
                ADD_FAILURE() << "x0 " << x0 << " step " << std::hex << steps[i] << std::dec
                              << ": got " << got << ", want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(taken, steps.size());
    int64_t x = 0;
    EXPECT_FALSE(Render_edge_pixel(1 << 20, 1.0f, &x));
    EXPECT_FALSE(Render_edge_pixel(0, 0x1p-9f, &x));
    EXPECT_FALSE(Render_edge_pixel(0, 0x1p20f, &x));
    ASSERT_TRUE(Render_edge_pixel(-3, -0.75f, &x));
    EXPECT_EQ(x, -3); // -3.25 toward zero
}
