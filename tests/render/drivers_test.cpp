// Coverage, dicing counts and the primitive drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/var.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "render/screen.h"
#include "scene/dice.h"
#include "render_fixture.h"
#include "scene/patchmesh.h"

namespace {

using render_test::RenderFixture;
using render_test::same_points;
using render_test::rgb_word;

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(DiceCounts, FollowTheCoverageAndTheRate) {
    struct Case {
        float cx, cy, rate;
        uint32_t patch_u, patch_v, sphere_u, sphere_v;
    } cases[] = {
        {100, 50, 20, 5, 2, 7, 7},
        {10, 10, 20, 1, 1, 1, 1},   // below one unit: at least one micropolygon
        {-5, 100, 20, 1, 5, 15, 1}, // negative coverage
        {100, 50, -20, 1, 1, 1, 1}, // negative rate
        {0, 0, 0, 1, 1, 1, 1},      // 0 / 0
        {1024 * 20, 1023.5f * 20, 20, 1024, 1023, 3215, 1454}, // beyond one grid: split
        {4096 * 20, 4095.5f * 20, 20, 4096, 4095, 4096, 4096},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        uint32_t nu = 0;
        uint32_t nv = 0;
        Render_patch_counts("test", c.cx, c.cy, c.rate, &nu, &nv);
        EXPECT_EQ(nu, c.patch_u) << c.cx << " " << c.cy << " " << c.rate;
        EXPECT_EQ(nv, c.patch_v) << c.cx << " " << c.cy << " " << c.rate;
        Render_sphere_counts("test", c.cx, c.cy, c.rate, &nu, &nv);
        EXPECT_EQ(nu, c.sphere_u) << c.cx << " " << c.cy << " " << c.rate;
        EXPECT_EQ(nv, c.sphere_v) << c.cx << " " << c.cy << " " << c.rate;
    }
    // only the sphere of the last case clamps
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test(): Dicing count clamped to 4096!\n");

    // a rate of 0 makes both quotients infinite: one line for the pair
    testing::internal::CaptureStderr();
    uint32_t nu = 0;
    uint32_t nv = 0;
    Render_patch_counts("Render_patch", 100, 50, 0, &nu, &nv);
    EXPECT_EQ(nu, RENDER_MAX_DICE * RENDER_SPLIT_LIMIT);
    EXPECT_EQ(nv, RENDER_MAX_DICE * RENDER_SPLIT_LIMIT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Render_patch(): Dicing count clamped to 4096!\n");
}

class DriverTest : public RenderFixture {
  protected:
    void SetUp() override {
        setup_context(100, 100);
        obj = Object{};
    }
    void TearDown() override {
        if (obj.type == OBJECT_TYPE_PATCH) {
            Patch_free(&obj);
        } else if (obj.type == OBJECT_TYPE_SPHERE) {
            Sphere_free(&obj);
        } else if (obj.type == OBJECT_TYPE_PATCHMESH) {
            Patchmesh_free(&obj);
        } else if (obj.type == OBJECT_TYPE_POLYGON) {
            Polygon_free(&obj);
        }
    }
    Object obj{};
};

// The box projects to x 0..100 and y 25..75 at its near face (z = 1).
TEST_F(DriverTest, CoverageOfABoxAndThePatchCounts) {
    const Point corners[4] = {
        {-0.5f, -0.25f, 1}, {0.5f, -0.25f, 1}, {-0.5f, 0.25f, 1}, {0.5f, 0.25f, 1}};
    make_bilinear(&obj, corners);
    const float bound[6] = {-0.5f, 0.5f, -0.25f, 0.25f, 1.0f, 2.0f};
    std::copy(bound, bound + 6, obj.bound);
    float cx = 0;
    float cy = 0;
    Render_calc_pixel_coverage(&ctx, &obj, &cx, &cy);
    EXPECT_EQ(cx, 100.0f);
    EXPECT_EQ(cy, 50.0f);

    Render_patch(&ctx, &obj);
    ASSERT_NE(obj.grid, nullptr);
    EXPECT_EQ(obj.grid->nu, 6u); // counts (5, 2)
    EXPECT_EQ(obj.grid->nv, 3u);
    EXPECT_GT(lit_pixels(), 0u);
}

TEST_F(DriverTest, SphereCountsCrossTheExtents) {
    Sphere_init(&obj, 1, 0.5f, -0.5f, 0.5f, 360.0f);
    object_matrix.m[1][1] = 0.5f;
    object_matrix.m[2][3] = 1.5f;
    obj.xform = &object_matrix;
    obj.attr = &attr;
    Render_sphere(&ctx, &obj);
    ASSERT_NE(obj.grid, nullptr);
    EXPECT_EQ(obj.grid->nu, 8u); // 50 pi / 20 = 7.85
    EXPECT_EQ(obj.grid->nv, 8u); // 100 * 1.42 / 20 = 7.1
}

TEST_F(DriverTest, SphereBehindTheCameraDrawsNothing) {
    Sphere_init(&obj, 1, 0.5f, -0.5f, 0.5f, 360.0f);
    object_matrix.m[2][3] = -5.0f;
    obj.xform = &object_matrix;
    obj.attr = &attr;
    testing::internal::CaptureStderr();
    Render_sphere(&ctx, &obj);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(obj.grid, nullptr);
    EXPECT_EQ(obj.grid->nverts, 4u);
    EXPECT_EQ(lit_pixels(), 0u);
}

// Near corners a hair in front of the camera plane give a huge coverage, the
// far ones are behind it: the count is clamped once, the parts are diced and
// released, and nothing is drawn.
TEST_F(DriverTest, PatchThroughTheCameraPlaneClampsOnce) {
    const Point corners[4] = {{-0.5f, 0, -1}, {0.5f, 0, -1}, {-0.5f, 0, 1e-12f}, {0.5f, 0, 1e-12f}};
    make_bilinear(&obj, corners);
    testing::internal::CaptureStderr();
    Render_patch(&ctx, &obj);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "Render_patch(): Dicing count clamped to 4096!\n"), 1u) << err;
    EXPECT_EQ(obj.grid, nullptr);
    EXPECT_EQ(lit_pixels(), 0u);
}

TEST_F(DriverTest, PatchMeshWithoutPatchesDrawsNothing) {
    Patchmesh_init(&obj, 1, RI_BICUBIC, 1, RI_NONPERIODIC, 4, RI_NONPERIODIC);
    const Point P[4] = {{0, 0, 1}, {0, 0.1f, 1}, {0, 0.2f, 1}, {0, 0.3f, 1}};
    VarSet(VarListDeclare(&obj.vars, "P", "vertex", "point"), P, 4);
    obj.xform = &object_matrix;
    obj.attr = &attr;
    Render_patchmesh(&ctx, &obj);
    EXPECT_EQ(obj.grid, nullptr);
    EXPECT_EQ(obj.dice_time, 0.0);
    EXPECT_EQ(obj.transform_time, 0.0);
    EXPECT_EQ(obj.shade_time, 0.0);
    EXPECT_EQ(lit_pixels(), 0u);
}

TEST_F(DriverTest, BilinearMeshIsDrawnPatchByPatch) {
    // 3 x 2 points: two patches side by side, x at pixels 12, 50, 87 and y at 25, 75;
    // the patches are cut with the declared "P" of a begun interface
    RiBegin(RI_NULL);
    Patchmesh_init(&obj, 1, RI_BILINEAR, 3, RI_NONPERIODIC, 2, RI_NONPERIODIC);
    const Point P[6] = {{-0.375f, -0.25f, 1}, {0, -0.25f, 1}, {0.375f, -0.25f, 1},
                        {-0.375f, 0.25f, 1},  {0, 0.25f, 1},  {0.375f, 0.25f, 1}};
    VarSet(VarListDeclare(&obj.vars, "P", "vertex", "point"), P, 6);
    obj.xform = &object_matrix;
    obj.attr = &attr;
    Render_patchmesh(&ctx, &obj);
    EXPECT_EQ(obj.grid, nullptr); // the mesh itself is never diced
    EXPECT_GE(obj.dice_time, 0.0);
    EXPECT_NE(pixel(12, 30), 0u); // left edge of patch 0
    EXPECT_NE(pixel(50, 30), 0u); // the shared edge
    EXPECT_NE(pixel(87, 30), 0u); // right edge of patch 1
    EXPECT_EQ(pixel(88, 30), 0u);
    // every patch takes the counts of the whole mesh: 75 / 20 gives 3 micropolygons
    // across each patch, so row 30 crosses the columns 12, 25, 37, 50, 62, 75, 87;
    // counts from one patch's own 37.5 pixels would give only 12, 50 and 87
    uint32_t crossed = 0;
    for (uint32_t x = 0; x < image.width; ++x) {
        crossed += pixel(x, 30) != 0u ? 1u : 0u;
    }
    EXPECT_EQ(crossed, 7u);
    Patchmesh_free(&obj);
    obj = Object{};
    RiEnd();
}

class PolygonTest : public RenderFixture {
  protected:
    void make(const std::vector<Point>& pixel_points, const std::vector<Point>& colours) {
        Polygon_init(&obj, 1, static_cast<int32_t>(pixel_points.size()));
        std::vector<Point> P;
        for (const Point& p : pixel_points) {
            P.push_back({at_pixel_x(p.x), at_pixel_y(p.y), p.z});
        }
        VarSet(VarListDeclare(&obj.vars, "P", "vertex", "point"), P.data(),
               static_cast<uint32_t>(P.size()));
        if (!colours.empty()) {
            VarSet(VarListDeclare(&obj.vars, "Cs", "varying", "color"), colours.data(),
                   static_cast<uint32_t>(colours.size()));
        }
        obj.xform = &object_matrix;
        obj.attr = &attr;
    }
    void TearDown() override { Polygon_free(&obj); }
    Object obj{};
};

TEST_F(PolygonTest, EachEdgeTakesTheColourOfItsEndVertex) {
    make({{10, 10, 1}, {30, 10, 1}, {10, 30, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    RenderWire_polygon(&ctx, &obj);
    const uint32_t red = rgb_word(255, 0, 0);
    const uint32_t green = rgb_word(0, 255, 0);
    const uint32_t blue = rgb_word(0, 0, 255);
    EXPECT_EQ(pixel(11, 10), green);
    EXPECT_EQ(pixel(30, 10), green); // end of 0 -> 1; 1 -> 2 leaves out its start
    EXPECT_EQ(pixel(20, 20), blue);
    EXPECT_EQ(pixel(10, 30), blue);
    EXPECT_EQ(pixel(10, 20), red);
    EXPECT_EQ(pixel(10, 10), red); // the closing edge ends at vertex 0
    EXPECT_EQ(lit_pixels(), 20u + 20u + 20u);
}

TEST_F(PolygonTest, WithoutColoursTheAttributeColourIsUsed) {
    attr.color[0] = 0.5f;
    attr.color[1] = 0.0f;
    attr.color[2] = 1.0f;
    make({{10, 10, 1}, {20, 10, 1}}, {});
    RenderWire_polygon(&ctx, &obj);
    EXPECT_EQ(pixel(15, 10), rgb_word(127, 0, 255));
    EXPECT_EQ(lit_pixels(), 11u); // there and back
}

TEST_F(PolygonTest, SingleVertexDrawsNothing) {
    make({{10, 10, 1}}, {{1, 1, 1}});
    RenderWire_polygon(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 0u);
}

// Vertex 1 is behind the camera: its two edges go, the closing edge stays.
TEST_F(PolygonTest, EdgesOfAVertexBehindTheCameraAreLeftOut) {
    make({{10, 10, 1}, {30, 10, -1}, {10, 30, 1}}, {});
    RenderWire_polygon(&ctx, &obj);
    EXPECT_EQ(lit_pixels(), 20u);
    EXPECT_NE(pixel(10, 20), 0u);
    EXPECT_EQ(pixel(20, 10), 0u);
}

TEST_F(RenderFixture, BoundOfACubeIsDrawnGrey) {
    Object cube{};
    Patch_init(&cube, 1, RI_BILINEAR);
    cube.xform = &object_matrix;
    object_matrix.m[2][3] = 2.0f;
    cube.attr = &attr;
    const float bound[6] = {-0.25f, 0.25f, -0.25f, 0.25f, -0.5f, 0.5f};
    std::copy(bound, bound + 6, cube.bound);
    RenderBound(&ctx, &cube);
    // the front face (z = 1.5) spans 32 +- 0.25/1.5 * 64 pixels
    const uint32_t grey = rgb_word(127, 127, 127);
    EXPECT_EQ(pixel(32, 42), grey);
    EXPECT_EQ(pixel(21, 32), grey);
    EXPECT_EQ(pixel(32, 32), 0u);
    EXPECT_EQ(attr.color[0], 0.5f);
    EXPECT_EQ(attr.color[1], 0.5f);
    EXPECT_EQ(attr.color[2], 0.5f);
    Patch_free(&cube);
}

TEST(FilledSetting, OffByDefaultAndSwitchable) {
    EXPECT_FALSE(Render_filled());
    Render_set_filled(true);
    EXPECT_TRUE(Render_filled());
    Render_set_filled(false);
    EXPECT_FALSE(Render_filled());
}

} // namespace

namespace {

// What a recording dicer saw of each part: its window, its counts, the
// longest micropolygon edge along u on the screen (the counts along v are the
// same in every dice here) and its outer columns and rows.
struct Part {
    float window[4];
    uint32_t nu, nv;
    double longest;
    std::vector<Point> first_col, last_col, first_row, last_row;
};
std::vector<Part> parts;
const RenderContext* part_ctx = nullptr;

double screen_distance(const RenderContext* ctx, const Point& a, const Point& b) {
    const auto at = [ctx](const Point& p, double* x, double* y) {
        const float r = 1.0f / p.z;
        *x = Render_screen_x(ctx, p.x, r);
        *y = Render_screen_y(ctx, p.y, r);
    };
    double ax = 0, ay = 0, bx = 0, by = 0;
    at(a, &ax, &ay);
    at(b, &bx, &by);
    return std::hypot(ax - bx, ay - by);
}

void recording_sphere_dice(Object* obj, uint32_t nu, uint32_t nv) {
    Sphere_dice(obj, nu, nv);
    Grid* g = obj->grid;
    Part part{{obj->dice_window[0], obj->dice_window[1], obj->dice_window[2], obj->dice_window[3]},
              nu,
              nv,
              0.0,
              {},
              {},
              {},
              {}};
    const Point* P = static_cast<const Point*>(VarGetByName(&g->vars, "P"));
    // the object matrix is a translation along z: camera space is P moved
    const float dz = obj->xform->m[2][3];
    const auto cam = [&](uint32_t c, uint32_t r) {
        Point p = P[r * g->nu + c];
        p.z += dz;
        return p;
    };
    for (uint32_t r = 0; r < g->nv; ++r) {
        for (uint32_t c = 0; c < g->nu; ++c) {
            // edges facing the camera only: the far side is hidden anyway
            if (cam(c, r).z > dz) {
                continue;
            }
            if (c + 1 < g->nu) {
                part.longest =
                    std::max(part.longest, screen_distance(part_ctx, cam(c, r), cam(c + 1, r)));
            }
        }
        part.first_col.push_back(P[r * g->nu]);
        part.last_col.push_back(P[r * g->nu + g->nu - 1]);
    }
    part.first_row.assign(P, P + g->nu);
    part.last_row.assign(P + (g->nv - 1) * g->nu, P + g->nv * g->nu);
    parts.push_back(part);
}

} // namespace

// A sphere filling a 640 x 480 screen at shading rate 1 asks for about 1500 x 900
// micropolygons: beyond one grid, so it is diced in parts of at most 128 x 128
// that tile the parameter range, share their edge vertices exactly and have
// the micropolygons of a whole dice at the asked counts, not of the clamp's.
TEST_F(DriverTest, LargeSphereIsDicedInPartsOfTheAskedSize) {
    setup_context(640, 480);
    Sphere_init(&obj, 1, 0.5f, -0.5f, 0.5f, 360.0f);
    object_matrix.m[2][3] = 1.5f;
    obj.xform = &object_matrix;
    attr.shading_rate = 1.0f;
    obj.attr = &attr;
    Sphere_bound_update(&obj);
    float cx = 0, cy = 0;
    Render_calc_pixel_coverage(&ctx, &obj, &cx, &cy);
    uint32_t nu = 0, nv = 0;
    Render_sphere_counts("test", cx, cy, 1.0f, &nu, &nv);
    ASSERT_GT(nu, RENDER_MAX_DICE);
    ASSERT_GT(nv, 900u);
    const size_t ku = (nu + RENDER_GRID_DICE - 1) / RENDER_GRID_DICE;
    const size_t kv = (nv + RENDER_GRID_DICE - 1) / RENDER_GRID_DICE;

    part_ctx = &ctx;
    parts.clear();
    ASSERT_TRUE(Render_dice_and_draw(&ctx, &obj, RENDER_MAX_DICE, nv, recording_sphere_dice));
    ASSERT_EQ(parts.size(), 1u);
    const double clamped = parts[0].longest;
    parts.clear();
    ASSERT_TRUE(Render_dice_and_draw(&ctx, &obj, 1000, nv, recording_sphere_dice));
    const double whole = parts[0].longest * 1000.0 / nu;

    parts.clear();
    ASSERT_TRUE(Render_dice_and_draw(&ctx, &obj, nu, nv, recording_sphere_dice));
    EXPECT_EQ(obj.grid, nullptr);
    ASSERT_EQ(parts.size(), ku * kv);
    uint32_t su = 0, sv = 0;
    double longest = 0.0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        EXPECT_LE(p.nu, RENDER_GRID_DICE);
        EXPECT_LE(p.nv, RENDER_GRID_DICE);
        longest = std::max(longest, p.longest);
        const size_t i = k % ku, j = k / ku;
        su += j == 0 ? p.nu : 0u;
        sv += i == 0 ? p.nv : 0u;
        EXPECT_EQ(p.window[0], i == 0 ? 0.0f : parts[k - 1].window[1]);
        EXPECT_EQ(p.window[2], j == 0 ? 0.0f : parts[k - ku].window[3]);
        if (i > 0) {
            EXPECT_TRUE(same_points(p.first_col, parts[k - 1].last_col)) << k;
        }
        if (j > 0) {
            EXPECT_TRUE(same_points(p.first_row, parts[k - ku].last_row)) << k;
        }
    }
    EXPECT_EQ(parts.back().window[1], 1.0f);
    EXPECT_EQ(parts.back().window[3], 1.0f);
    EXPECT_EQ(su, nu);
    EXPECT_EQ(sv, nv);
    // the whole dice's estimate scales the 1000-count grid to the asked count
    EXPECT_NEAR(longest, whole, whole * 0.02);
    EXPECT_LT(longest, clamped * 0.7);
    parts.clear();
}
