// The quadrics drawn: each seen down its axis from the eye at the origin, its
// near end 5 units away, so that a point at angle a and screen radius s (x/z)
// lands on a known pixel. Probes check the covered ring or disk, the hole
// inside it, the silhouette outside and the cut of a partial sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/linkedlist.h"
#include "core/var.h"
#include "grid/grid.h"
#include "render/drivers.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "scene/dice.h"
#include "scene/quadric.h"

namespace {

using render_test::RenderFixture;
using render_test::same_points;

constexpr uint32_t kSize = 128;

enum Kind { CYLINDER, CONE, DISK, HYPERBOLOID, PARABOLOID, TORUS };

struct Probe {
    float s;       // screen radius, x / z
    float degrees; // angle about the axis
    bool covered;
    const char* what;
};

struct Case {
    const char* name;
    Kind kind;
    float a[6];
    float thetamax;
    Probe probes[6];
};

// test names carry the case's name; so do failure messages
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const Case kCases[] = {
    // a tube from z 5 to 7: a ring from 1/7 to 1/5
    {"cylinder", CYLINDER, {1, 0, 2}, 360,
     {{0.17f, 45, true, "ring"}, {0.17f, 200, true, "ring"}, {0.10f, 45, false, "hole"},
      {0.24f, 45, false, "outside"}, {0.17f, 315, true, "ring"}, {0.0f, 0, false, "centre"}}},
    {"cylinder 270", CYLINDER, {1, 0, 2}, 270,
     {{0.17f, 45, true, "ring"}, {0.17f, 225, true, "ring"}, {0.17f, 315, false, "cut"},
      {0.10f, 45, false, "hole"}, {0.24f, 135, false, "outside"}, {0.17f, 300, false, "cut"}}},
    // base of radius 1 at z 5, apex at 6: a disk to 1/5
    {"cone", CONE, {1, 1}, 360,
     {{0.10f, 45, true, "inside"}, {0.03f, 250, true, "near the apex"}, {0.18f, 100, true, "inside"},
      {0.24f, 45, false, "outside"}, {0.10f, 315, true, "inside"}, {0.3f, 0, false, "outside"}}},
    {"cone 270", CONE, {1, 1}, 270,
     {{0.10f, 45, true, "inside"}, {0.10f, 315, false, "cut"}, {0.18f, 200, true, "inside"},
      {0.24f, 45, false, "outside"}, {0.18f, 330, false, "cut"}, {0.3f, 0, false, "outside"}}},
    {"disk 270", DISK, {0, 1}, 270,
     {{0.10f, 45, true, "inside"}, {0.10f, 315, false, "cut"}, {0.18f, 135, true, "inside"},
      {0.24f, 45, false, "outside"}, {0.03f, 200, true, "near the centre"}, {0.18f, 290, false, "cut"}}},
    // from radius 0.5 at z 5 to 1.5 at z 7: a ring from 0.1 to 0.214
    {"hyperboloid", HYPERBOLOID, {0.5f, 0, 0, 1.5f, 0, 2}, 360,
     {{0.16f, 45, true, "ring"}, {0.16f, 300, true, "ring"}, {0.05f, 45, false, "hole"},
      {0.26f, 45, false, "outside"}, {0.0f, 0, false, "centre"}, {0.19f, 180, true, "ring"}}},
    {"hyperboloid 180", HYPERBOLOID, {0.5f, 0, 0, 1.5f, 0, 2}, 180,
     {{0.16f, 45, true, "ring"}, {0.16f, 270, false, "cut"}, {0.05f, 45, false, "hole"},
      {0.26f, 90, false, "outside"}, {0.16f, 135, true, "ring"}, {0.19f, 315, false, "cut"}}},
    // from radius 0.5 at z 5.25 to 1 at z 6: a ring from 0.095 to 0.167
    {"paraboloid", PARABOLOID, {1, 0.25f, 1}, 360,
     {{0.13f, 45, true, "ring"}, {0.13f, 260, true, "ring"}, {0.05f, 45, false, "hole"},
      {0.20f, 45, false, "outside"}, {0.0f, 0, false, "centre"}, {0.15f, 170, true, "ring"}}},
    {"paraboloid 90", PARABOLOID, {1, 0.25f, 1}, 90,
     {{0.13f, 45, true, "ring"}, {0.13f, 135, false, "cut"}, {0.13f, 225, false, "cut"},
      {0.20f, 45, false, "outside"}, {0.05f, 45, false, "hole"}, {0.13f, 315, false, "cut"}}},
    // the tube about the circle of radius 1 at z 5: a ring from 0.15 to 0.25
    {"torus", TORUS, {1, 0.25f, 0, 360}, 360,
     {{0.20f, 45, true, "ring"}, {0.20f, 200, true, "ring"}, {0.10f, 45, false, "hole"},
      {0.29f, 45, false, "outside"}, {0.0f, 0, false, "centre"}, {0.17f, 300, true, "ring"}}},
    {"torus 270", TORUS, {1, 0.25f, 0, 360}, 270,
     {{0.20f, 45, true, "ring"}, {0.20f, 315, false, "cut"}, {0.10f, 45, false, "hole"},
      {0.29f, 45, false, "outside"}, {0.20f, 225, true, "ring"}, {0.22f, 330, false, "cut"}}},
};
// clang-format on

void make(Object* obj, Kind kind, const float* a, float thetamax) {
    switch (kind) {
    case CYLINDER:
        Cylinder_init(obj, 1, a[0], a[1], a[2], thetamax);
        break;
    case CONE:
        Cone_init(obj, 1, a[0], a[1], thetamax);
        break;
    case DISK:
        Disk_init(obj, 1, a[0], a[1], thetamax);
        break;
    case HYPERBOLOID:
        Hyperboloid_init(obj, 1, &a[0], &a[3], thetamax);
        break;
    case PARABOLOID:
        Paraboloid_init(obj, 1, a[0], a[1], a[2], thetamax);
        break;
    case TORUS:
        Torus_init(obj, 1, a[0], a[1], a[2], a[3], thetamax);
        break;
    }
}

void make(Object* obj, const Case& c) {
    make(obj, c.kind, c.a, c.thetamax);
}

class QuadricPicture : public RenderFixture, public testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        setup_context(kSize, kSize);
        object_matrix.m[2][3] = 5.0f;
        attr.shading_rate = 1.0f;
        make(&obj, GetParam());
        obj.xform = &object_matrix;
        obj.attr = &attr;
    }
    void TearDown() override {
        Render_set_filled(false);
        Quadric_free(&obj);
    }
    static void probe_pixel(const Probe& p, uint32_t* x, uint32_t* y) {
        const double a = static_cast<double>(p.degrees) * 3.14159265358979 / 180.0;
        *x = static_cast<uint32_t>(kSize * (static_cast<double>(p.s) * std::cos(a) + 0.5));
        *y = static_cast<uint32_t>(kSize * (static_cast<double>(p.s) * std::sin(a) + 0.5));
    }
    // any pixel of the outline within one pixel of (x, y)
    bool outline_near(uint32_t x, uint32_t y) const {
        for (uint32_t j = y - 1; j <= y + 1; ++j)
            for (uint32_t i = x - 1; i <= x + 1; ++i)
                if (pixel(i, j) != 0)
                    return true;
        return false;
    }
    Object obj{};
};

TEST_P(QuadricPicture, FilledCoversTheSurfaceAndNothingElse) {
    const Case& c = GetParam();
    Render_set_filled(true);
    Render_quadric(&ctx, &obj);
    for (const Probe& p : c.probes) {
        uint32_t x = 0, y = 0;
        probe_pixel(p, &x, &y);
        EXPECT_EQ(written(x, y), p.covered)
            << c.name << ": " << p.what << " at s " << p.s << ", " << p.degrees << " degrees";
    }
}

TEST_P(QuadricPicture, OutlinesStayOnTheSurface) {
    const Case& c = GetParam();
    Render_quadric(&ctx, &obj);
    for (const Probe& p : c.probes) {
        uint32_t x = 0, y = 0;
        probe_pixel(p, &x, &y);
        // at a shading rate of 1 the outlines of the micropolygons meet
        // every covered pixel's neighbourhood
        EXPECT_EQ(outline_near(x, y), p.covered)
            << c.name << ": " << p.what << " at s " << p.s << ", " << p.degrees << " degrees";
    }
}

// Diced in parts (a maximum of 32 per grid here), the quadric covers the same
// pixels, and no grid is left once the parts are drawn.
TEST_P(QuadricPicture, SplitCoversTheSameSurface) {
    const Case& c = GetParam();
    Render_set_filled(true);
    Render_set_max_dice(32);
    testing::internal::CaptureStderr();
    Render_quadric(&ctx, &obj);
    testing::internal::GetCapturedStderr();
    Render_set_max_dice(0);
    EXPECT_EQ(obj.grid, nullptr);
    for (const Probe& p : c.probes) {
        uint32_t x = 0, y = 0;
        probe_pixel(p, &x, &y);
        EXPECT_EQ(written(x, y), p.covered)
            << c.name << ": " << p.what << " at s " << p.s << ", " << p.degrees << " degrees";
    }
}

// Where the parts' parameters are exactly the whole grid's (counts of powers
// of two), the parts draw the whole grid's picture bit for bit, outlined and
// filled.
TEST_P(QuadricPicture, SplitDrawsTheWholePicture) {
    const Case& c = GetParam();
    for (const bool filled : {false, true}) {
        Render_set_filled(filled);
        const auto draw = [&](uint32_t max_dice) {
            std::fill(pixels.begin(), pixels.end(), 0u);
            SampleBuffer_free(&samples);
            EXPECT_TRUE(SampleBuffer_init(&samples, kSize, kSize));
            Render_set_max_dice(max_dice);
            EXPECT_TRUE(Render_dice_and_draw(&ctx, &obj, 256, 128, Quadric_dice));
            Render_set_max_dice(0);
            std::vector<double> picture(pixels.begin(), pixels.end());
            for (uint32_t y = 0; y < kSize; ++y) {
                for (uint32_t x = 0; x < kSize; ++x) {
                    const Sample& a = sample(x, y);
                    picture.insert(picture.end(),
                                   {static_cast<double>(a.word), static_cast<double>(a.depth)});
                }
            }
            return picture;
        };
        const std::vector<double> whole = draw(0);
        EXPECT_NE(obj.grid, nullptr);
        const std::vector<double> parts = draw(64);
        EXPECT_EQ(obj.grid, nullptr);
        EXPECT_TRUE(whole == parts) << c.name << (filled ? " filled" : " outlined");
    }
}

INSTANTIATE_TEST_SUITE_P(Quadrics, QuadricPicture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string s = param.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

class QuadricDriver : public RenderFixture {
  protected:
    void SetUp() override {
        setup_context(kSize, kSize);
        object_matrix.m[2][3] = 5.0f;
        attr.shading_rate = 1.0f;
    }
    void TearDown() override {
        Render_set_filled(false);
        Quadric_free(&obj);
    }
    Object obj{};
};

// The lattice's steps seen face-on: a disk facing the camera at depth 5
// spans 128 / 5 = 25.6 pixels per unit, so a step round the rim is the chord
// of a sixteenth of the sweep and a step along the radius 1/16 of 25.6. A
// sweep of two turns is measured over one and asks twice as many round.
TEST_F(QuadricDriver, CountsAreTheLongestStepsInPixelsOverTheRate) {
    const double ppu = kSize / 5.0;
    const struct {
        float thetamax, rate;
        double turns;
    } cases[] = {{360, 1, 1}, {360, 4, 1}, {90, 1, 1}, {720, 1, 2}, {-720, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thetamax);
        Quadric_free(&obj);
        Disk_init(&obj, 1, 0.0f, 1.0f, c.thetamax);
        obj.xform = &object_matrix;
        uint32_t nu = 0, nv = 0;
        Render_quadric_counts("test", &ctx, &obj, c.rate, &nu, &nv);
        const double step = std::fabs(c.thetamax) / c.turns * 3.14159265358979 / 180.0 / 16.0;
        const double chord = 2.0 * std::sin(step / 2.0);
        EXPECT_NEAR(nu, 16.0 * c.turns * chord * ppu / c.rate, 1.0);
        EXPECT_NEAR(nv, ppu / c.rate, 1.0);
    }
    // a torus's tube going round eight times asks eight times as many along it
    uint32_t tube[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        Quadric_free(&obj);
        Torus_init(&obj, 1, 1.0f, 0.25f, 0.0f, k == 0 ? 360.0f : 2880.0f, 360.0f);
        obj.xform = &object_matrix;
        uint32_t nu = 0;
        Render_quadric_counts("test", &ctx, &obj, 1.0f, &nu, &tube[k]);
    }
    EXPECT_GT(tube[0], 10u);
    EXPECT_NEAR(tube[1], 8.0 * tube[0], 8.0);
    // a degenerate tube has no size: one micropolygon each way
    Quadric_free(&obj);
    Cylinder_init(&obj, 1, 0.0f, 1.0f, 1.0f, 360.0f);
    obj.xform = &object_matrix;
    testing::internal::CaptureStderr();
    uint32_t nu = 0, nv = 0;
    Render_quadric_counts("test", &ctx, &obj, 1.0f, &nu, &nv);
    EXPECT_EQ(nu, 1u);
    EXPECT_EQ(nv, 1u);
    // a rim a hair in front of the camera plane is huge on the screen: both
    // counts stop at the limit of the split dicing, with one line
    Quadric_free(&obj);
    Cylinder_init(&obj, 1, 1.0f, 0.0f, 2.0f, 360.0f);
    object_matrix.m[2][3] = 1e-4f;
    obj.xform = &object_matrix;
    Render_quadric_counts("test", &ctx, &obj, 1.0f, &nu, &nv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test(): Dicing count clamped to 4096!\n");
    EXPECT_EQ(nu, RENDER_MAX_DICE * RENDER_SPLIT_LIMIT);
    EXPECT_EQ(nv, RENDER_MAX_DICE * RENDER_SPLIT_LIMIT);
}

// Shaded as the sphere is: the torus's near side faces a light at the eye.
TEST_F(QuadricDriver, FilledQuadricIsLit) {
    Torus_init(&obj, 1, 1.0f, 0.25f, 0.0f, 360.0f, 360.0f);
    obj.xform = &object_matrix;
    obj.attr = &attr;
    Matrix light_matrix;
    IdentityMatrix(&light_matrix);
    Object light{};
    light.type = OBJECT_TYPE_LIGHT;
    light.xform = &light_matrix;
    light.attr = &attr;
    ctx.lights = LinkedList_add(nullptr, 1, &light, sizeof light);
    Render_set_filled(true);
    Render_quadric(&ctx, &obj);
    LinkedList_free(ctx.lights);
    const uint32_t x = kSize / 2 + static_cast<uint32_t>(0.2 * kSize);
    EXPECT_TRUE(written(x, kSize / 2));
    // the red byte of a colour above 0.5
    EXPECT_GT(sample(x, kSize / 2).word & 0xffu, 127u);
}

// Seen from its axis a tube shows only its inside, which faces away from the
// outward normals: one-sided, nothing is left.
TEST_F(QuadricDriver, OneSidedTubeSeenFromItsAxisIsCulled) {
    attr.sides = 1;
    Cylinder_init(&obj, 1, 1.0f, 0.0f, 2.0f, 360.0f);
    obj.xform = &object_matrix;
    obj.attr = &attr;
    Render_set_filled(true);
    Render_quadric(&ctx, &obj);
    const uint32_t x = kSize / 2 + static_cast<uint32_t>(0.17 * kSize);
    EXPECT_FALSE(written(x, kSize / 2));
}

// The orientation decides which side a one-sided quadric keeps: the tube's
// inside, seen from its axis, is kept when the orientation turns it round.
TEST_F(QuadricDriver, OrientationDecidesTheSideKept) {
    const struct {
        RtToken* orientation;
        bool kept;
    } cases[] = {
        {&RI_OUTSIDE, false}, {&RI_LH, false}, {&RI_INSIDE, true}, {&RI_RH, true}};
    const uint32_t x = kSize / 2 + static_cast<uint32_t>(0.17 * kSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.orientation);
        SampleBuffer_free(&samples);
        ASSERT_TRUE(SampleBuffer_init(&samples, kSize, kSize));
        attr.sides = 1;
        attr.orientation = *c.orientation;
        Quadric_free(&obj);
        Cylinder_init(&obj, 1, 1.0f, 0.0f, 2.0f, 360.0f);
        obj.xform = &object_matrix;
        obj.attr = &attr;
        Render_set_filled(true);
        Render_quadric(&ctx, &obj);
        EXPECT_EQ(written(x, kSize / 2), c.kept);
    }
}

// How a quadric lies before the eye: its axis toward the camera (a tube seen
// down its axis, its length foreshortened) or across the view (the axis along
// the screen's y), its centre at the depth given.
enum View { TOWARD, ACROSS };

void place(Matrix* m, View view, float depth) {
    IdentityMatrix(m);
    if (view == ACROSS) {
        m->m[1][1] = 0.0f;
        m->m[1][2] = -1.0f;
        m->m[2][1] = 1.0f;
        m->m[2][2] = 0.0f;
    }
    m->m[2][3] = depth;
}

// The longest micropolygon edges of obj's grid on the screen, along u and
// along v.
void longest_edges(const RenderContext* ctx, Object* obj, double* lu, double* lv) {
    Grid* g = obj->grid;
    const Point* P = static_cast<const Point*>(VarGetByName(&g->vars, "P"));
    Matrix M;
    Render_camera_from_object(ctx, obj, &M);
    std::vector<double> xy(2u * g->nverts);
    for (uint32_t i = 0; i < g->nverts; ++i) {
        Point p;
        MultiplyMatrixVector2(&M, &P[i], &p);
        ASSERT_GT(p.z, 0.0f);
        const float r = 1.0f / p.z;
        xy[2 * i] = Render_screen_x(ctx, p.x, r);
        xy[2 * i + 1] = Render_screen_y(ctx, p.y, r);
    }
    const auto len = [&](uint32_t a, uint32_t b) {
        return std::hypot(xy[2 * a] - xy[2 * b], xy[2 * a + 1] - xy[2 * b + 1]);
    };
    *lu = *lv = 0.0;
    for (uint32_t r = 0; r < g->nv; ++r) {
        for (uint32_t c = 0; c < g->nu; ++c) {
            const uint32_t i = r * g->nu + c;
            if (c + 1 < g->nu)
                *lu = std::max(*lu, len(i, i + 1));
            if (r + 1 < g->nv)
                *lv = std::max(*lv, len(i, i + g->nu));
        }
    }
}

struct Placed {
    const char* name;
    Kind kind;
    float a[6];
    float thetamax;
    View view;
    float depth;
};

void PrintTo(const Placed& c, std::ostream* os) {
    *os << c.name;
}

std::string placed_name(const testing::TestParamInfo<Placed>& param) {
    std::string s = param.param.name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}

constexpr uint32_t kLarge = 512;

class QuadricOnScreen : public RenderFixture, public testing::WithParamInterface<Placed> {
  protected:
    void SetUp() override {
        setup_context(kLarge, kLarge);
        const Placed& c = GetParam();
        place(&object_matrix, c.view, c.depth);
        attr.shading_rate = 1.0f;
        make(&obj, c.kind, c.a, c.thetamax);
        obj.xform = &object_matrix;
        obj.attr = &attr;
        Quadric_bound_update(&obj);
    }
    void TearDown() override { Quadric_free(&obj); }
    Object obj{};
};

using QuadricMeasure = QuadricOnScreen;

// Diced at the counts the measure asks, the largest micropolygons on the
// screen are of the rate's size each way, whether the tube is seen across
// or down its axis (where its length is foreshortened and a long thin tube's
// length is no guide to its girth).
TEST_P(QuadricMeasure, LargestMicropolygonsAreOfTheRatesSize) {
    const Placed& c = GetParam();
    uint32_t nu = 0, nv = 0;
    Render_quadric_counts("test", &ctx, &obj, 1.0f, &nu, &nv);
    ASSERT_LE(nu, RENDER_MAX_DICE);
    ASSERT_LE(nv, RENDER_MAX_DICE);
    Quadric_dice(&obj, nu, nv);
    ASSERT_NE(obj.grid, nullptr);
    double lu = 0.0, lv = 0.0;
    longest_edges(&ctx, &obj, &lu, &lv);
    EXPECT_GT(lu, 0.9) << c.name << ", counts " << nu << " x " << nv;
    EXPECT_LT(lu, 1.2) << c.name << ", counts " << nu << " x " << nv;
    EXPECT_GT(lv, 0.9) << c.name << ", counts " << nu << " x " << nv;
    EXPECT_LT(lv, 1.2) << c.name << ", counts " << nu << " x " << nv;
}

// clang-format off
const Placed kMeasured[] = {
    {"cylinder toward", CYLINDER, {1, 0, 2}, 360, TOWARD, 6},
    {"long thin cylinder toward", CYLINDER, {0.1f, 0, 10}, 360, TOWARD, 6},
    {"cone toward", CONE, {1, 1}, 360, TOWARD, 6},
    {"hyperboloid toward", HYPERBOLOID, {0.5f, 0, 0, 1.5f, 0, 2}, 360, TOWARD, 6},
    {"paraboloid toward", PARABOLOID, {1, 0.25f, 1}, 360, TOWARD, 6},
    {"cylinder across", CYLINDER, {1, 0, 2}, 360, ACROSS, 6},
    {"torus across", TORUS, {1, 0.25f, 0, 360}, 360, ACROSS, 6},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Quadrics, QuadricMeasure, testing::ValuesIn(kMeasured), placed_name);

// What a recording dicer saw of each part: its window, its counts, its
// longest micropolygon edges on the screen and its outer columns and rows.
struct Part {
    float window[4];
    uint32_t nu, nv;
    double longest_u, longest_v;
    std::vector<Point> first_col, last_col, first_row, last_row;
};
std::vector<Part> parts;
const RenderContext* part_ctx = nullptr;

void recording_quadric_dice(Object* obj, uint32_t nu, uint32_t nv) {
    Quadric_dice(obj, nu, nv);
    Grid* g = obj->grid;
    Part part{{obj->dice_window[0], obj->dice_window[1], obj->dice_window[2], obj->dice_window[3]},
              nu, nv, 0.0, 0.0, {}, {}, {}, {}};
    longest_edges(part_ctx, obj, &part.longest_u, &part.longest_v);
    const Point* P = static_cast<const Point*>(VarGetByName(&g->vars, "P"));
    for (uint32_t r = 0; r < g->nv; ++r) {
        part.first_col.push_back(P[r * g->nu]);
        part.last_col.push_back(P[r * g->nu + g->nu - 1]);
    }
    part.first_row.assign(P, P + g->nu);
    part.last_row.assign(P + (g->nv - 1) * g->nu, P + g->nv * g->nu);
    parts.push_back(part);
}

using QuadricSplit = QuadricOnScreen;

// Large on the screen at rate 1, each quadric asks for half as many
// micropolygons again as one grid holds round its axis: it is diced in parts
// of at most 128 x 128 that tile the parameter range, share their edge
// vertices exactly and have micropolygons of the rate's size, not the 1.5
// pixels and more of a clamp at one grid.
TEST_P(QuadricSplit, PartsShareTheirEdgesAndKeepTheRatesSize) {
    const Placed& c = GetParam();
    uint32_t nu = 0, nv = 0;
    Render_quadric_counts("test", &ctx, &obj, 1.0f, &nu, &nv);
    ASSERT_GT(nu, RENDER_MAX_DICE * 3 / 2) << c.name;
    ASSERT_LE(nv, RENDER_MAX_DICE) << c.name;
    const size_t ku = (nu + RENDER_GRID_DICE - 1) / RENDER_GRID_DICE;
    const size_t kv = (nv + RENDER_GRID_DICE - 1) / RENDER_GRID_DICE;
    part_ctx = &ctx;
    parts.clear();
    ASSERT_TRUE(Render_dice_and_draw(&ctx, &obj, nu, nv, recording_quadric_dice));
    EXPECT_EQ(obj.grid, nullptr);
    ASSERT_EQ(parts.size(), ku * kv);
    uint32_t su = 0, sv = 0;
    double lu = 0.0, lv = 0.0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        EXPECT_LE(p.nu, RENDER_GRID_DICE);
        EXPECT_LE(p.nv, RENDER_GRID_DICE);
        lu = std::max(lu, p.longest_u);
        lv = std::max(lv, p.longest_v);
        const size_t i = k % ku, j = k / ku;
        su += j == 0 ? p.nu : 0u;
        sv += i == 0 ? p.nv : 0u;
        EXPECT_EQ(p.window[0], i == 0 ? 0.0f : parts[k - 1].window[1]);
        EXPECT_EQ(p.window[2], j == 0 ? 0.0f : parts[k - ku].window[3]);
        if (i > 0) {
            EXPECT_TRUE(same_points(p.first_col, parts[k - 1].last_col)) << c.name << " part " << k;
        }
        if (j > 0) {
            EXPECT_TRUE(same_points(p.first_row, parts[k - ku].last_row)) << c.name << " part " << k;
        }
    }
    EXPECT_EQ(parts.back().window[1], 1.0f);
    EXPECT_EQ(parts.back().window[3], 1.0f);
    EXPECT_EQ(su, nu);
    EXPECT_EQ(sv, nv);
    EXPECT_GT(lu, 0.9) << c.name;
    EXPECT_LT(lu, 1.2) << c.name;
    EXPECT_GT(lv, 0.9) << c.name;
    EXPECT_LT(lv, 1.2) << c.name;
    parts.clear();
}

// clang-format off
const Placed kSplit[] = {
    {"cylinder", CYLINDER, {1, 0, 0.5f}, 360, ACROSS, 2.75f},
    {"cone", CONE, {1, 1}, 360, ACROSS, 2.75f},
    {"disk", DISK, {0, 1}, 360, ACROSS, 2.75f},
    {"hyperboloid", HYPERBOLOID, {0.5f, 0, 0, 1, 0, 0.5f}, 360, ACROSS, 2.75f},
    {"paraboloid", PARABOLOID, {1, 0.25f, 1}, 360, ACROSS, 2.75f},
    {"torus", TORUS, {1, 0.25f, 0, 360}, 360, ACROSS, 2.75f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Quadrics, QuadricSplit, testing::ValuesIn(kSplit), placed_name);

} // namespace
