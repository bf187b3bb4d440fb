// Dicing spheres and patches into grids.
#include <gtest/gtest.h>

#include <cmath>

#include "core/jmalloc.h"
#include "core/var.h"
#include "grid/grid.h"
#include "grid/shade.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "ri.h"
#include "ri/gstate.h"
#include "scene/dice.h"
#include "scene/object.h"

namespace {

// Absolute tolerance: next to a coordinate of 1 it allows about 84 float steps of rounding. Values
// that must come out exactly use EXPECT_EQ instead.
constexpr float kEps = 1e-5f;

// Fixture shared by the tests: a helper fills obj as a sphere or a patch, the test dices it, and
// the accessors read the resulting grid. obj only points at matrix and attr, so both have to live
// as long as it does.
class DiceTest : public testing::Test {
  protected:
    void SetUp() override {
        IdentityMatrix(&matrix);
        // The three colour channels differ, so a swap would show, and each is exact in binary,
        // which lets the Cs test compare without a tolerance.
        attr = AttributeRecord{{0.25f, 0.5f, 0.75f}, 20.0f, RiBezierBasis, RiBezierBasis, 3, 3, 1};
    }
    void TearDown() override {
        if (obj.type == OBJECT_TYPE_SPHERE) {
            Sphere_free(&obj);
        } else if (obj.type == OBJECT_TYPE_PATCH) {
            Patch_free(&obj);
        }
    }
    void sphere(float radius, float zmin, float zmax, float thetamax) {
        Sphere_init(&obj, 1, radius, zmin, zmax, thetamax);
        obj.xform = &matrix;
        obj.attr = &attr;
    }
    // n is the number of points in ctrl and has to suit the type: 4 for bilinear, 16 for bicubic.
    void patch(const char* type, const Point* ctrl, uint32_t n) {
        Patch_init(&obj, 1, type);
        Var* p = VarListDeclare(&obj.vars, "P", "vertex", "point");
        VarSet(p, ctrl, n);
        obj.xform = &matrix;
        obj.attr = &attr;
    }
    const Point* grid_points(const char* name) {
        return static_cast<const Point*>(VarGetByName(&obj.grid->vars, name));
    }
    // Vertices are stored row by row, u fastest. With nu = 5, P(1, 2) reads index 2 * 5 + 1 = 11.
    // Nothing checks the range, and the object must be diced first.
    const Point& P(uint32_t c, uint32_t r) { return grid_points("P")[r * obj.grid->nu + c]; }

    Object obj{};
    Matrix matrix{};
    AttributeRecord attr{};
};

TEST_F(DiceTest, FullSphereRunsFromSouthPoleThroughEquator) {
    sphere(2.0f, -2.0f, 2.0f, 360.0f);
    Sphere_dice(&obj, 4, 2);
    ASSERT_NE(obj.grid, nullptr);
    // The arguments count steps, and n steps need n + 1 vertices: 4 by 2 gives 5 by 3.
    EXPECT_EQ(obj.grid->nu, 5u);
    EXPECT_EQ(obj.grid->nv, 3u);
    for (uint32_t c = 0; c < 5; ++c) {
        EXPECT_NEAR(P(c, 0).z, -2.0f, kEps) << c;
        EXPECT_NEAR(P(c, 0).x, 0.0f, kEps) << c;
        EXPECT_NEAR(P(c, 0).y, 0.0f, kEps) << c;
        EXPECT_EQ(P(c, 1).z, 0.0f) << "equator, column " << c;
        EXPECT_NEAR(std::hypot(P(c, 1).x, P(c, 1).y), 2.0f, kEps) << c;
        EXPECT_NEAR(P(c, 2).z, 2.0f, kEps) << c;
    }
    // u goes around the z axis: a quarter turn per column
    EXPECT_NEAR(P(0, 1).x, 2.0f, kEps);
    EXPECT_NEAR(P(1, 1).y, 2.0f, kEps);
    EXPECT_NEAR(P(2, 1).x, -2.0f, kEps);
    // The last column sits at 360 degrees and repeats column 0 as separate vertices, so the seam
    // must close to within rounding.
    for (uint32_t r = 0; r < 3; ++r) {
        EXPECT_NEAR(P(0, r).x, P(4, r).x, kEps) << r;
        EXPECT_NEAR(P(0, r).y, P(4, r).y, kEps) << r;
        EXPECT_NEAR(P(0, r).z, P(4, r).z, kEps) << r;
    }
}

// The float pole angles lie just beyond +-pi/2: the pole rings close to a
// point, and their normals are the next ring's, outward, also after the
// displacement recomputes them.
TEST_F(DiceTest, PolesCloseToAPointAndTheirNormalsPointOutward) {
    sphere(1.0f, -1.0f, 1.0f, 360.0f);
    Sphere_dice(&obj, 8, 4);
    const uint32_t nu = obj.grid->nu;
    const uint32_t last = obj.grid->nv - 1;
    // Pass 0 checks the normals from dicing, pass 1 those left by Grid_displace.
    for (int pass = 0; pass < 2; ++pass) {
        // Looked up again in each pass, so the check does not rely on Grid_displace leaving the
        // array in place.
        const Point* Ng = grid_points("Ng");
        for (uint32_t r : {0u, last}) {
            for (uint32_t c = 0; c < nu; ++c) {
                // Exact on purpose: the cosine of the float pole angle is about -4e-8, which a
                // tolerance would accept although it puts the ring slightly on the opposite side
                // of the axis.
                EXPECT_EQ(P(c, r).x, 0.0f) << r << "," << c;
                EXPECT_EQ(P(c, r).y, 0.0f) << r << "," << c;
                const Point& n = Ng[r * nu + c];
                const Point& next = Ng[(r == 0 ? 1 : last - 1) * nu + c];
                // The sphere is centred on the origin, so an outward normal has the sign of z at
                // either pole. A zero or NaN normal fails too.
                EXPECT_GT(n.z * P(c, r).z, 0.0f) << "pass " << pass << " at " << r << "," << c;
                EXPECT_EQ(n.x, next.x);
                EXPECT_EQ(n.y, next.y);
                EXPECT_EQ(n.z, next.z);
            }
        }
        Grid_displace(obj.grid);
    }
}

TEST_F(DiceTest, HemisphereStartsAtTheEquator) {
    sphere(1.0f, 0.0f, 1.0f, 360.0f);
    Sphere_dice(&obj, 4, 2);
    for (uint32_t c = 0; c < 5; ++c) {
        EXPECT_EQ(P(c, 0).z, 0.0f) << c;
        EXPECT_NEAR(P(c, 2).z, 1.0f, kEps) << c;
    }
    EXPECT_NEAR(P(0, 0).x, 1.0f, kEps);
}

TEST_F(DiceTest, BilinearPatchIsEvenlySpaced) {
    // The second point steps along x and the third along y, so u maps to x and v to y.
    const Point ctrl[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    patch(RI_BILINEAR, ctrl, 4);
    // Unequal counts expose swapped directions. Spacing is 1/2 in x and 1/4 in y, so P(1, 3) is
    // (0.5, 0.75, 0).
    Patch_dice(&obj, 2, 4);
    ASSERT_EQ(obj.grid->nu, 3u);
    ASSERT_EQ(obj.grid->nv, 5u);
    for (uint32_t r = 0; r < 5; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(P(c, r).x, static_cast<float>(c) / 2.0f) << c << "," << r;
            EXPECT_FLOAT_EQ(P(c, r).y, static_cast<float>(r) / 4.0f) << c << "," << r;
            EXPECT_EQ(P(c, r).z, 0.0f);
        }
    }
}

TEST_F(DiceTest, BezierPatchOnAPlaneHasUnitNormal) {
    Point ctrl[16];
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Control points a third apart make the cubic reproduce its parameter, so x equals u
            // and y equals v, and the vertices are evenly spaced.
            ctrl[4 * j + i] = {static_cast<float>(i) / 3.0f, static_cast<float>(j) / 3.0f, 0.0f};
        }
    }
    patch(RI_BICUBIC, ctrl, 16);
    Patch_dice(&obj, 4, 3);
    ASSERT_EQ(obj.grid->nu, 5u);
    ASSERT_EQ(obj.grid->nv, 4u);
    const Point* Ng = grid_points("Ng");
    ASSERT_NE(Ng, nullptr);
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 5; ++c) {
            EXPECT_NEAR(P(c, r).x, static_cast<float>(c) / 4.0f, kEps);
            EXPECT_NEAR(P(c, r).y, static_cast<float>(r) / 3.0f, kEps);
            EXPECT_NEAR(P(c, r).z, 0.0f, kEps);
            const Point& n = Ng[r * 5 + c];
            EXPECT_NEAR(n.x, 0.0f, 1e-4f);
            EXPECT_NEAR(n.y, 0.0f, 1e-4f);
            // u runs along x and v along y, so their cross product points to +z.
            EXPECT_NEAR(n.z, 1.0f, 1e-4f);
        }
    }
}

TEST_F(DiceTest, ColourIsOneUniformValue) {
    const Point ctrl[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    patch(RI_BILINEAR, ctrl, 4);
    Patch_dice(&obj, 7, 5);
    Var* cs = VarListFindByName(&obj.grid->vars, "Cs");
    ASSERT_NE(cs, nullptr);
    // The grid has 8 by 6 vertices, yet the colour is stored once rather than 48 times.
    EXPECT_EQ(cs->count, 1u);
    EXPECT_STREQ(cs->class_, "uniform");
    const float* c = static_cast<const float*>(cs->data);
    EXPECT_EQ(c[0], 0.25f);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 0.75f);
}

TEST_F(DiceTest, DicingAgainReplacesTheGridAndTheTime) {
    sphere(1.0f, -1.0f, 1.0f, 360.0f);
    // variable names stay allocated by design; everything else of a grid goes with it
    const int32_t before = nmallocs;
    Sphere_dice(&obj, 4, 2);
    Grid_free(obj.grid);
    jfree(obj.grid);
    obj.grid = nullptr;
    // What one dicing leaves behind once its grid is freed; this is the yardstick for the final
    // check.
    const int32_t per_dicing = nmallocs - before;

    // A negative time cannot be a measured duration, so a value of at least 0 shows that dicing
    // wrote it.
    obj.dice_time = -1.0;
    Sphere_dice(&obj, 4, 2);
    EXPECT_GE(obj.dice_time, 0.0);
    obj.dice_time = -1.0;
    // The 4 by 2 grid is still attached here, so this call has to release it.
    Sphere_dice(&obj, 6, 3);
    EXPECT_GE(obj.dice_time, 0.0);
    EXPECT_EQ(obj.grid->nu, 7u);
    EXPECT_EQ(obj.grid->nv, 4u);
    Grid_free(obj.grid);
    jfree(obj.grid);
    obj.grid = nullptr;
    // Three dicings in all, each allowed the same remainder. A leaked grid would push the
    // difference above that.
    EXPECT_EQ(nmallocs - before, 3 * per_dicing) << "the replaced grid was not released";
}

// Counts of 0 give one vertex per direction: no step is taken, nothing is NaN.
TEST_F(DiceTest, CountsOfZeroGiveFinitePositions) {
    sphere(1.0f, -1.0f, 1.0f, 360.0f);
    Sphere_dice(&obj, 0, 0);
    ASSERT_EQ(obj.grid->nverts, 1u);
    EXPECT_NEAR(P(0, 0).z, -1.0f, kEps);
    EXPECT_TRUE(std::isfinite(P(0, 0).x));
    // obj is reused for a patch below, so the sphere must be released first; TearDown then sees
    // only the patch.
    Sphere_free(&obj);

    Point ctrl[16];
    for (int i = 0; i < 16; ++i) {
        ctrl[i] = {static_cast<float>(i % 4), static_cast<float>(i / 4), 1.0f};
    }
    patch(RI_BICUBIC, ctrl, 16);
    Patch_dice(&obj, 0, 0);
    ASSERT_EQ(obj.grid->nverts, 1u);
    // The single vertex is the patch corner, which a Bezier patch takes straight from control
    // point 0: (0, 0, 1).
    EXPECT_EQ(P(0, 0).x, 0.0f);
    EXPECT_EQ(P(0, 0).y, 0.0f);
    EXPECT_EQ(P(0, 0).z, 1.0f);
}

} // namespace
