// The quadrics drawn: each seen down its axis from the eye at the origin, its
// near end 5 units away, so that a point at angle a and screen radius s (x/z)
// lands on a known pixel. Probes check the covered ring or disk, the hole
// inside it, the silhouette outside and the cut of a partial sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/linkedlist.h"
#include "render/drivers.h"
#include "render_fixture.h"
#include "scene/quadric.h"

namespace {

using render_test::RenderFixture;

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

void make(Object* obj, const Case& c) {
    switch (c.kind) {
    case CYLINDER:
        Cylinder_init(obj, 1, c.a[0], c.a[1], c.a[2], c.thetamax);
        break;
    case CONE:
        Cone_init(obj, 1, c.a[0], c.a[1], c.thetamax);
        break;
    case DISK:
        Disk_init(obj, 1, c.a[0], c.a[1], c.thetamax);
        break;
    case HYPERBOLOID:
        Hyperboloid_init(obj, 1, &c.a[0], &c.a[3], c.thetamax);
        break;
    case PARABOLOID:
        Paraboloid_init(obj, 1, c.a[0], c.a[1], c.a[2], c.thetamax);
        break;
    case TORUS:
        Torus_init(obj, 1, c.a[0], c.a[1], c.a[2], c.a[3], c.thetamax);
        break;
    }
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

// The counts are the object's lengths in pixels over the rate: a unit tube
// 2 long whose bound's largest side (2) covers 100 pixels.
TEST_F(QuadricDriver, CountsFollowTheLengthsInPixels) {
    Cylinder_init(&obj, 1, 1.0f, 0.0f, 2.0f, 360.0f);
    Quadric_bound_update(&obj);
    uint32_t nu = 0, nv = 0;
    Render_quadric_counts("test", &obj, 100.0f, 60.0f, 1.0f, &nu, &nv);
    EXPECT_EQ(nu, 314u); // 2 pi * 50
    EXPECT_EQ(nv, 100u);
    Render_quadric_counts("test", &obj, 100.0f, 60.0f, 4.0f, &nu, &nv);
    EXPECT_EQ(nu, 78u);
    EXPECT_EQ(nv, 25u);
    // a quarter sweep a quarter as many round
    Quadric_free(&obj);
    Cylinder_init(&obj, 1, 1.0f, 0.0f, 2.0f, 90.0f);
    Quadric_bound_update(&obj);
    Render_quadric_counts("test", &obj, 100.0f, 100.0f, 1.0f, &nu, &nv);
    EXPECT_EQ(nu, 78u); // pi / 2 * 50
    EXPECT_EQ(nv, 100u);
    // a degenerate tube has no size: one micropolygon each way
    Quadric_free(&obj);
    Cylinder_init(&obj, 1, 0.0f, 1.0f, 1.0f, 360.0f);
    Quadric_bound_update(&obj);
    Render_quadric_counts("test", &obj, 0.0f, 0.0f, 1.0f, &nu, &nv);
    EXPECT_EQ(nu, 1u);
    EXPECT_EQ(nv, 1u);
}

// A quadric is diced in one grid, so its counts stop at the one-grid limit,
// said once with that limit.
TEST_F(QuadricDriver, CountsStopAtTheOneGridLimitWithOneMessage) {
    Cylinder_init(&obj, 1, 1.0f, 0.0f, 2.0f, 360.0f);
    Quadric_bound_update(&obj);
    uint32_t nu = 0, nv = 0;
    testing::internal::CaptureStderr();
    Render_quadric_counts("test", &obj, 1e6f, 1e6f, 1.0f, &nu, &nv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test(): Dicing count clamped to 1024!\n");
    EXPECT_EQ(nu, 1024u);
    EXPECT_EQ(nv, 1024u);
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

} // namespace
