// The quadrics besides the sphere: bounds and diced grids against the
// parametric definitions, written out here on their own in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/var.h"
#include "grid/grid.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "ri/gstate.h"
#include "scene/dice.h"
#include "scene/quadric.h"

namespace {

// Compares six kinds of quadric with formulas evaluated in double precision. Each row of the case
// table is used twice: make passes its numbers to the constructor, and surface evaluates the same
// numbers at a given u and v. The fixture builds one object per case, with an identity matrix and
// fixed attributes, and the test body dices it, which creates obj.grid. The tests then read P, Ng,
// u and v from that grid and check positions, bounds, normals and a partial window.
constexpr double kPi = 3.14159265358979323846;

struct P3 {
    double x, y, z;
};

// A new kind needs a branch in both surface and make, which have to read Case::a in the same
// layout.
enum Kind { CYLINDER, CONE, DISK, HYPERBOLOID, PARABOLOID, TORUS };

struct Case {
    const char* name;
    Kind kind;
    // Cylinder: radius and the two z ends. Cone: height, radius. Disk: height, radius.
    // Hyperboloid: two end points of three numbers each. Paraboloid: radius at the second z, then
    // the two z ends. Torus: major and minor radius, then the two phi limits in degrees. Unused
    // places are 0.
    float a[6]; // the call's numbers before thetamax, as the call takes them
    float thetamax;
    // the expected bound, or all zero where only containment is checked
    float bound[6];
    // A separate flag is needed because an all-zero box can be a real expectation, as for the
    // paraboloid with zmax 0.
    bool check_bound;
    // the normal points away from the z axis (+1), towards it (-1), or the
    // surface is degenerate and has no normal to check (0)
    int outward;
};

double rad(double degrees) {
    return degrees * kPi / 180.0;
}

// The definitions: u turns the profile point at v about z through thetamax.
P3 surface(const Case& c, double u, double v) {
    // Only the hyperboloid sets y; the other profiles lie in the xz plane.
    double x = 0.0, y = 0.0, z = 0.0;
    const double a0 = c.a[0], a1 = c.a[1], a2 = c.a[2];
    switch (c.kind) {
    case CYLINDER:
        x = a0;
        z = a1 + v * (a2 - a1);
        break;
    case CONE:
        x = a1 * (1.0 - v);
        z = v * a0;
        break;
    case DISK:
        x = a1 * (1.0 - v);
        z = a0;
        break;
    case HYPERBOLOID:
        x = (1.0 - v) * c.a[0] + v * c.a[3];
        y = (1.0 - v) * c.a[1] + v * c.a[4];
        z = (1.0 - v) * c.a[2] + v * c.a[5];
        break;
    case PARABOLOID:
        z = a1 + v * (a2 - a1);
        // With a2 = 0 the ratio is 0 / 0, a NaN, which fails the comparison and gives radius 0.
        // Otherwise the radius grows with the root of z: for {2, 1, 4} at v = 0 it is 2 * sqrt(1 /
        // 4) = 1.
        x = z / a2 > 0.0 ? a0 * std::sqrt(z / a2) : 0.0;
        break;
    case TORUS: {
        // v runs linearly in phi. For limits 0 and 180, v = 0.5 is phi 90 degrees, the top of the
        // tube at x = a0 and z = a1.
        const double phi = rad(c.a[2]) + v * (rad(c.a[3]) - rad(c.a[2]));
        x = a0 + a1 * std::cos(phi);
        z = a1 * std::sin(phi);
        break;
    }
    }
    // A negative thetamax turns the other way, which also reverses the u derivative and so the
    // normal.
    const double t = u * rad(c.thetamax);
    return {x * std::cos(t) - y * std::sin(t), x * std::sin(t) + y * std::cos(t), z};
}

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

// test names carry the case's name; so do failure messages
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const Case kCases[] = {
    {"cylinder full", CYLINDER, {1, -1, 1}, 360, {-1, 1, -1, 1, -1, 1}, true, 1},
    {"cylinder quarter", CYLINDER, {2, 0, 3}, 90, {0, 2, 0, 2, 0, 3}, true, 1},
    {"cylinder eighth", CYLINDER, {2, 0, 1}, 45, {1.4142135f, 2, 0, 1.4142135f, 0, 1}, true, 1},
    {"cylinder negative height", CYLINDER, {1, 1, -1}, 360, {-1, 1, -1, 1, -1, 1}, true, -1},
    {"cylinder negative sweep", CYLINDER, {1, 0, 1}, -90, {0, 1, -1, 0, 0, 1}, true, -1},
    {"cylinder negative radius", CYLINDER, {-1, 0, 1}, 90, {-1, 0, -1, 0, 0, 1}, true, 1},
    {"cylinder radius 0", CYLINDER, {0, 0, 1}, 360, {0, 0, 0, 0, 0, 1}, true, 0},
    {"cone full", CONE, {2, 1}, 360, {-1, 1, -1, 1, 0, 2}, true, 1},
    {"cone half", CONE, {1, 1}, 180, {-1, 1, 0, 1, 0, 1}, true, 1},
    {"cone negative height", CONE, {-2, 1}, 360, {-1, 1, -1, 1, -2, 0}, true, -1},
    {"cone radius 0", CONE, {1, 0}, 360, {0, 0, 0, 0, 0, 1}, true, 0},
    {"disk full", DISK, {0.5f, 1}, 360, {-1, 1, -1, 1, 0.5f, 0.5f}, true, 1},
    {"disk three quarters", DISK, {0, 2}, 270, {-2, 2, -2, 2, 0, 0}, true, 1},
    {"disk radius 0", DISK, {1, 0}, 360, {0, 0, 0, 0, 1, 1}, true, 0},
    {"hyperboloid twisted", HYPERBOLOID, {1, 0, -1, 0, 1, 1}, 360, {-1, 1, -1, 1, -1, 1}, true, 1},
    {"hyperboloid partial", HYPERBOLOID, {0.5f, 0.5f, 0, -1, 0, 2}, 120, {}, false, 1},
    {"hyperboloid downwards", HYPERBOLOID, {1, 0, 1, 1, 0, -1}, 360, {-1, 1, -1, 1, -1, 1}, true, -1},
    {"paraboloid full", PARABOLOID, {1, 0, 2}, 360, {-1, 1, -1, 1, 0, 2}, true, 1},
    {"paraboloid cut", PARABOLOID, {2, 1, 4}, 90, {0, 2, 0, 2, 1, 4}, true, 1},
    {"paraboloid zmax 0", PARABOLOID, {1, 0, 0}, 360, {0, 0, 0, 0, 0, 0}, true, 0},
    {"torus full", TORUS, {1, 0.25f, 0, 360}, 360, {-1.25f, 1.25f, -1.25f, 1.25f, -0.25f, 0.25f}, true, 1},
    {"torus upper half, quarter", TORUS, {1, 0.25f, 0, 180}, 90, {0, 1.25f, 0, 1.25f, 0, 0.25f}, true, 1},
    {"torus inner half", TORUS, {2, 0.5f, 90, 270}, 360, {-2, 2, -2, 2, -0.5f, 0.5f}, true, 1},
    {"torus negative minor", TORUS, {1, -0.25f, 0, 360}, 360, {-1.25f, 1.25f, -1.25f, 1.25f, -0.25f, 0.25f}, true, 1},
};
// clang-format on

class QuadricCase : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        IdentityMatrix(&matrix);
        attr = AttributeRecord{{1.0f, 1.0f, 1.0f}, 1.0f, RiBezierBasis, RiBezierBasis, 3, 3, 1};
        make(&obj, GetParam());
        // The object points at members of the fixture, which still exist when TearDown frees it.
        obj.xform = &matrix;
        obj.attr = &attr;
    }
    void TearDown() override { Quadric_free(&obj); }
    // Reads obj.grid, so Quadric_dice must have run first. The cast suits point variables only; u
    // and v are floats and are fetched separately.
    const Point* var(const char* name) {
        return static_cast<const Point*>(VarGetByName(&obj.grid->vars, name));
    }

    Object obj{};
    Matrix matrix{};
    AttributeRecord attr{};
};

TEST_P(QuadricCase, BoundHoldsTheGridAndMeetsTheDefinition) {
    const Case& c = GetParam();
    Quadric_bound_update(&obj);
    // The boxes fit the swept part and not the whole turn. Radius 2 over 45 degrees spans x from 2
    // * cos 45 = 1.414 to 2, and y from 0 to 1.414.
    if (c.check_bound) {
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(obj.bound[i], c.bound[i], 1e-5f) << c.name << " bound " << i;
    }
    // The arguments count cells, so 16 by 12 gives 17 by 13 vertices.
    Quadric_dice(&obj, 16, 12);
    ASSERT_NE(obj.grid, nullptr);
    ASSERT_EQ(obj.grid->nu, 17u);
    ASSERT_EQ(obj.grid->nv, 13u);
    const Point* P = var("P");
    const float* u = static_cast<const float*>(VarGetByName(&obj.grid->vars, "u"));
    const float* v = static_cast<const float*>(VarGetByName(&obj.grid->vars, "v"));
    ASSERT_NE(P, nullptr);
    for (uint32_t i = 0; i < obj.grid->nverts; ++i) {
        // The definition is evaluated at the grid's own u and v, so the check does not depend on
        // how the vertices are spaced.
        const P3 want = surface(c, static_cast<double>(u[i]), static_cast<double>(v[i]));
        ASSERT_NEAR(P[i].x, want.x, 2e-6) << c.name << " vertex " << i;
        ASSERT_NEAR(P[i].y, want.y, 2e-6) << c.name << " vertex " << i;
        ASSERT_NEAR(P[i].z, want.z, 2e-6) << c.name << " vertex " << i;
        // Containment is checked for each case, including the one without an expected box. The
        // small margin allows for float rounding at the rim.
        ASSERT_GE(P[i].x, obj.bound[BOUND_XMIN] - 1e-6f) << c.name << " vertex " << i;
        ASSERT_LE(P[i].x, obj.bound[BOUND_XMAX] + 1e-6f) << c.name << " vertex " << i;
        ASSERT_GE(P[i].y, obj.bound[BOUND_YMIN] - 1e-6f) << c.name << " vertex " << i;
        ASSERT_LE(P[i].y, obj.bound[BOUND_YMAX] + 1e-6f) << c.name << " vertex " << i;
        ASSERT_GE(P[i].z, obj.bound[BOUND_ZMIN] - 1e-6f) << c.name << " vertex " << i;
        ASSERT_LE(P[i].z, obj.bound[BOUND_ZMAX] + 1e-6f) << c.name << " vertex " << i;
    }
    // the grid's corners are the surface's: u and v run exactly from 0 to 1
    const uint32_t last = obj.grid->nverts - 1;
    EXPECT_EQ(u[0], 0.0f);
    EXPECT_EQ(v[0], 0.0f);
    // The far end is allowed some rounding, while the start has to be exactly 0.
    EXPECT_NEAR(u[last], 1.0f, 1e-6f);
    EXPECT_NEAR(v[last], 1.0f, 1e-6f);
}

TEST_P(QuadricCase, NormalIsDerivativeCrossProductWithTheExpectedSense) {
    const Case& c = GetParam();
    Quadric_dice(&obj, 16, 12);
    ASSERT_NE(obj.grid, nullptr);
    const Point* P = var("P");
    const Point* Ng = var("Ng");
    ASSERT_NE(Ng, nullptr);
    const float* u = static_cast<const float*>(VarGetByName(&obj.grid->vars, "u"));
    const float* v = static_cast<const float*>(VarGetByName(&obj.grid->vars, "v"));
    // inner vertices away from the rims, where the differences are central
    for (uint32_t r = 2; r + 2 < obj.grid->nv; ++r) {
        // Skipping two rows and columns on each side leaves 9 rows of 13 vertices. Adding 2 on the
        // left avoids an unsigned subtraction that could wrap.
        for (uint32_t col = 2; col + 2 < obj.grid->nu; ++col) {
            const uint32_t i = r * obj.grid->nu + col;
            const double uu = static_cast<double>(u[i]), vv = static_cast<double>(v[i]);
            // The differences are not divided by 2h, since only the sign of the dot product
            // matters later. The cross product therefore carries a factor of (2h)^2 = 4e-8, which
            // is why the limit for a degenerate surface is as small as 1e-9.
            const double h = 1e-4;
            const P3 pu0 = surface(c, uu - h, vv), pu1 = surface(c, uu + h, vv);
            const P3 pv0 = surface(c, uu, vv - h), pv1 = surface(c, uu, vv + h);
            const P3 du = {pu1.x - pu0.x, pu1.y - pu0.y, pu1.z - pu0.z};
            const P3 dv = {pv1.x - pv0.x, pv1.y - pv0.y, pv1.z - pv0.z};
            // The order is u derivative cross v derivative. On a cylinder at u = 0 these point
            // along +y and +z, so the normal is +x, outwards. Swapping the z ends turns the second
            // into -z and the normal inwards, hence -1 for the negative height case.
            const P3 n = {du.y * dv.z - du.z * dv.y, du.z * dv.x - du.x * dv.z,
                          du.x * dv.y - du.y * dv.x};
            const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (c.outward == 0) {
                // a degenerate surface has no area and so no direction
                EXPECT_LT(len, 1e-9) << c.name;
                continue;
            }
            const double dot = n.x * Ng[i].x + n.y * Ng[i].y + n.z * Ng[i].z;
            // This tests the side the normal lies on, not its exact direction or its length.
            EXPECT_GT(dot, 0.0) << c.name << " vertex " << i;
            // away from the axis: the radial direction of the point; for a
            // disk +z; for a torus away from the tube's centre line
            const Point& p = P[i];
            double away[3] = {static_cast<double>(p.x), static_cast<double>(p.y), 0.0};
            if (c.kind == DISK) {
                away[0] = away[1] = 0.0;
                away[2] = 1.0;
            } else if (c.kind == TORUS) {
                // The nearest point of the centre line is a0 from the axis in the vertex's
                // direction. With a0 = 1, a vertex at (1.25, 0, 0) leaves (0.25, 0, 0), pointing
                // out of the tube.
                const double rho = std::hypot(away[0], away[1]);
                away[0] -= c.a[0] * away[0] / rho;
                away[1] -= c.a[0] * away[1] / rho;
                away[2] = static_cast<double>(p.z);
            }
            const double radial = away[0] * Ng[i].x + away[1] * Ng[i].y + away[2] * Ng[i].z;
            // A product of exactly 0 counts as -1.
            EXPECT_EQ(radial > 0.0 ? 1 : -1, c.outward) << c.name << " vertex " << i;
        }
    }
}

// A part of the range (the dice window) is diced over its own u and v: its
// vertices are the definition's there, and its corners are exactly the
// surface points at the window's corners, which a neighbouring part shares.
TEST_P(QuadricCase, PartFollowsTheDefinitionOverItsWindow) {
    const Case& c = GetParam();
    // The order is first u, last u, first v, last v. The window has to be in place before dicing.
    const float w[4] = {0.25f, 0.6f, 0.3f, 1.0f};
    std::copy(w, w + 4, obj.dice_window);
    Quadric_dice(&obj, 7, 5);
    ASSERT_NE(obj.grid, nullptr);
    Grid* g = obj.grid;
    const Point* P = var("P");
    const float* u = static_cast<const float*>(VarGetByName(&g->vars, "u"));
    const float* v = static_cast<const float*>(VarGetByName(&g->vars, "v"));
    for (uint32_t i = 0; i < g->nverts; ++i) {
        ASSERT_GE(u[i], w[0]);
        ASSERT_LE(u[i], w[1] + 1e-6f);
        const P3 want = surface(c, static_cast<double>(u[i]), static_cast<double>(v[i]));
        ASSERT_NEAR(P[i].x, want.x, 2e-6) << c.name << " vertex " << i;
        ASSERT_NEAR(P[i].y, want.y, 2e-6) << c.name << " vertex " << i;
        ASSERT_NEAR(P[i].z, want.z, 2e-6) << c.name << " vertex " << i;
    }
    // In row order, 7 by 5 cells make 8 by 6 vertices, so the corners are 0, 7, 40 and 47.
    const uint32_t corners[4] = {0, g->nu - 1, g->nverts - g->nu, g->nverts - 1};
    for (uint32_t k = 0; k < 4; ++k) {
        Point at;
        // Bit 0 of k picks the end in u and bit 1 the end in v. For k = 2 that is u = 0.25 and v =
        // 1, matching vertex 40.
        Quadric_point(&obj, w[k & 1u], w[2 + (k >> 1)], &at);
        const Point& p = P[corners[k]];
        // There is no tolerance here, because a rounding difference between neighbouring parts
        // would leave a crack. Comparing with == still treats 0 and -0 as equal.
        EXPECT_TRUE(p.x == at.x && p.y == at.y && p.z == at.z) << c.name << " corner " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Quadrics, QuadricCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             // GoogleTest wants names of letters, digits and underscores, so
                             // "cylinder full" becomes cylinder_full. Names must also be unique,
                             // so two cases must not differ in punctuation alone.
                             std::string s = param.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

} // namespace
