// Grids: flags, parametric coordinates, derivatives, normals, copies, release.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/jmalloc.h"
#include "grid/grid.h"
#include "math/matrix.h"

namespace {

// A grid of nu x nv micropolygons with u, v and P(c, r) = (sx c, sy r, 0).
class GridTest : public testing::Test {
  protected:
    void make(uint32_t nu, uint32_t nv, float sx = 1.0f, float sy = 1.0f) {
        Grid_create(&g, nu, nv);
        Grid_InitUV(&g);
        Var* P = VarListDeclare(&g.vars, "P", "varying", "point");
        auto* p = static_cast<Point*>(VarAlloc(P, g.nverts));
        for (uint32_t r = 0; r < g.nv; ++r)
            for (uint32_t c = 0; c < g.nu; ++c)
                p[r * g.nu + c] = {sx * static_cast<float>(c), sy * static_cast<float>(r), 0.0f};
    }
    Point* pts(const char* name) { return static_cast<Point*>(VarGetByName(&g.vars, name)); }
    float* flt(const char* name) { return static_cast<float*>(VarGetByName(&g.vars, name)); }
    int count_named(const char* name) {
        int k = 0;
        for (LinkedList* n = LinkedList_find_first(g.vars); n != nullptr; n = n->next)
            if (std::string(static_cast<Var*>(n->data)->name) == name)
                ++k;
        return k;
    }
    void TearDown() override { Grid_free(&g); }
    Grid g{};
};

void expect_point(const Point& p, float x, float y, float z, uint32_t i) {
    EXPECT_EQ(p.x, x) << "vertex " << i;
    EXPECT_EQ(p.y, y) << "vertex " << i;
    EXPECT_EQ(p.z, z) << "vertex " << i;
}

} // namespace

TEST_F(GridTest, CreateSetsCountsAndFlags) {
    Grid_create(&g, 2, 1);
    EXPECT_EQ(g.nu, 3u);
    EXPECT_EQ(g.nv, 2u);
    EXPECT_EQ(g.nverts, 6u);
    EXPECT_EQ(g.vars, nullptr);
    ASSERT_NE(g.faces, nullptr);
    const int quad[6] = {1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.faces[i].visible, 1) << i;
        EXPECT_EQ(g.faces[i].is_quad, quad[i]) << i;
    }
}

TEST_F(GridTest, InitUVOfThreeByThree) {
    Grid_create(&g, 2, 2);
    Grid_InitUV(&g);
    const float* u = flt("u");
    const float* v = flt("v");
    ASSERT_TRUE(u && v);
    const float steps[3] = {0.0f, 0.5f, 1.0f};
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(u[r * 3 + c], steps[c]);
            EXPECT_EQ(v[r * 3 + c], steps[r]);
        }
    }
    EXPECT_EQ(*flt("du"), 0.5f);
    EXPECT_EQ(*flt("dv"), 0.5f);
    Var* vu = VarListFindByName(&g.vars, "u");
    Var* vdu = VarListFindByName(&g.vars, "du");
    EXPECT_EQ(vu->eclass, VAR_CLASS_VARYING);
    EXPECT_EQ(vu->etype, VAR_TYPE_FLOAT);
    EXPECT_EQ(vu->count, 9u);
    EXPECT_EQ(vdu->eclass, VAR_CLASS_UNIFORM);
    EXPECT_EQ(vdu->count, 1u);
}

TEST_F(GridTest, InitUVAccumulatesInSinglePrecision) {
    Grid_create(&g, 3, 0);
    Grid_InitUV(&g);
    const float du = 1.0f / 3.0f;
    EXPECT_EQ(*flt("du"), du);
    EXPECT_EQ(flt("u")[3], du + du + du);
    // a single row: the step is infinite and the row holds v = 0
    EXPECT_EQ(*flt("dv"), std::numeric_limits<float>::infinity());
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(flt("v")[c], 0.0f);
}

TEST_F(GridTest, DerivativesAndNormalOfAPlane) {
    make(3, 3);
    Grid_assign_derivs(&g);
    Grid_calc_normal(&g, "Ng");
    const Point* dpdu = pts("dpdu");
    const Point* dpdv = pts("dpdv");
    const Point* Ng = pts("Ng");
    ASSERT_TRUE(dpdu && dpdv && Ng);
    for (uint32_t i = 0; i < 16; ++i) {
        expect_point(dpdu[i], 3, 0, 0, i);
        expect_point(dpdv[i], 0, 3, 0, i);
        expect_point(Ng[i], 0, 0, 9, i);
    }
    Var* vng = VarListFindByName(&g.vars, "Ng");
    EXPECT_EQ(vng->etype, VAR_TYPE_POINT);
    EXPECT_EQ(vng->eclass, VAR_CLASS_VARYING);
}

TEST_F(GridTest, LastColumnAndRowAreExtrapolated) {
    // P.x = c*c along u, P.y = 2r along v: forward differences grow by 2 per column
    make(3, 2);
    auto* p = pts("P");
    for (uint32_t r = 0; r < g.nv; ++r)
        for (uint32_t c = 0; c < g.nu; ++c)
            p[r * g.nu + c].x = static_cast<float>(c * c);
    Grid_assign_derivs(&g);
    const Point* dpdu = pts("dpdu");
    // inv = 1 / (1/3) = 3: differences 1, 3, 5 give 3, 9, 15; last = 2*15 - 9
    const float along_u[4] = {3, 9, 15, 21};
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(dpdu[4 + c].x, along_u[c]) << c;
}

TEST_F(GridTest, DerivativesTwiceAreRecomputedInPlace) {
    make(3, 3);
    Grid_assign_derivs(&g);
    const Point* first = pts("dpdu");
    auto* p = pts("P");
    for (uint32_t i = 0; i < g.nverts; ++i)
        p[i].x *= 2.0f;
    const int32_t before = nmallocs;
    Grid_assign_derivs(&g);
    EXPECT_EQ(nmallocs, before);
    EXPECT_EQ(count_named("dpdu"), 1);
    EXPECT_EQ(count_named("dpdv"), 1);
    EXPECT_EQ(pts("dpdu"), first);
    for (uint32_t i = 0; i < g.nverts; ++i)
        expect_point(pts("dpdu")[i], 6, 0, 0, i);
}

// Fewer than three vertices in a direction: the last column (row) copies the
// one before it, and a single column (row) has zero derivatives.
TEST_F(GridTest, SmallGridsStayInsideTheirArrays) {
    struct Case {
        uint32_t nu, nv;
        Point dpdu, dpdv;
    };
    // P = (2c, 5r, 0): with two vertices du = 1 and the difference is the derivative
    const Case cases[] = {
        {0, 0, {0, 0, 0}, {0, 0, 0}}, {1, 0, {2, 0, 0}, {0, 0, 0}},  {0, 1, {0, 0, 0}, {0, 5, 0}},
        {1, 1, {2, 0, 0}, {0, 5, 0}}, {1, 3, {2, 0, 0}, {0, 15, 0}}, {3, 1, {6, 0, 0}, {0, 5, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "counts " << k.nu << " x " << k.nv);
        make(k.nu, k.nv, 2.0f, 5.0f);
        Grid_assign_derivs(&g);
        Grid_calc_normal(&g, "Ng");
        const Point* dpdu = pts("dpdu");
        const Point* dpdv = pts("dpdv");
        const Point* Ng = pts("Ng");
        ASSERT_TRUE(dpdu && dpdv && Ng);
        const float nz = k.dpdu.x * k.dpdv.y;
        for (uint32_t i = 0; i < g.nverts; ++i) {
            expect_point(dpdu[i], k.dpdu.x, k.dpdu.y, k.dpdu.z, i);
            expect_point(dpdv[i], k.dpdv.x, k.dpdv.y, k.dpdv.z, i);
            expect_point(Ng[i], 0, 0, nz, i);
        }
        Grid_free(&g);
    }
}

TEST_F(GridTest, CopyVarByName) {
    make(1, 1);
    auto copy = [&](const char* dst, const char* src) {
        testing::internal::CaptureStderr();
        Grid_CopyVarByName(&g, dst, src);
        return testing::internal::GetCapturedStderr();
    };

    // a new destination takes the source's class, type and values
    EXPECT_EQ(copy("Porig", "P"), "");
    Var* po = VarListFindByName(&g.vars, "Porig");
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(po->class_, VAR_CLASSES[2]);
    EXPECT_EQ(po->type, VAR_TYPES[1]);
    EXPECT_EQ(po->count, 4u);
    ASSERT_NE(po->data, pts("P"));
    for (uint32_t i = 0; i < 4; ++i)
        expect_point(pts("Porig")[i], pts("P")[i].x, pts("P")[i].y, 0, i);

    // an existing destination of the same type and size is overwritten
    pts("P")[3].z = 7.0f;
    EXPECT_EQ(copy("Porig", "P"), "");
    EXPECT_EQ(pts("Porig")[3].z, 7.0f);

    // a float onto a point: refused, destination unchanged
    pts("Porig")[0].x = -1.0f;
    EXPECT_EQ(copy("Porig", "u"), "Grid_CopyVar(): Variables are not of same type!\n");
    EXPECT_EQ(pts("Porig")[0].x, -1.0f);

    // same type, different count: refused
    Var* small = VarListDeclare(&g.vars, "Psmall", "varying", "point");
    VarSet(small, nullptr, 2);
    EXPECT_EQ(copy("Psmall", "P"), "Grid_CopyVar(): Variables are not of same size!\n");
    EXPECT_EQ(pts("Psmall")[1].z, 0.0f);
    EXPECT_EQ(small->count, 2u);
}

TEST_F(GridTest, FreeReleasesFacesValuesAndNames) {
    const int32_t before = nmallocs;
    Grid_create(&g, 2, 2);
    Grid_InitUV(&g);
    // four names and four value arrays
    EXPECT_EQ(nmallocs - before, 8);
    Grid_free(&g);
    EXPECT_EQ(g.faces, nullptr);
    EXPECT_EQ(g.vars, nullptr);
    // a grid owns the names of its variables, so nothing stays
    EXPECT_EQ(nmallocs - before, 0);
}

namespace {

// A curved grid of nu x nv micropolygons with "Ng" from the dicer's calls.
void make_curved(Grid* g, uint32_t nu, uint32_t nv) {
    Grid_create(g, nu, nv);
    Grid_InitUV(g);
    auto* p =
        static_cast<Point*>(VarAlloc(VarListDeclare(&g->vars, "P", "varying", "point"), g->nverts));
    for (uint32_t i = 0; i < g->nverts; ++i) {
        const float t = static_cast<float>(i);
        p[i] = {t * 0.37f - t * t * 0.01f, t * t * 0.003f + 1.0f, 1.0f / (t + 0.7f)};
    }
    Grid_assign_derivs(g);
    Grid_calc_normal(g, "Ng");
}

std::vector<uint8_t> bytes_of(Grid* g, const char* name) {
    Var* v = VarListFindByName(&g->vars, name);
    if (v == nullptr)
        return {};
    const auto* b = static_cast<const uint8_t*>(v->data);
    return std::vector<uint8_t>(b, b + size_t{v->count} * v->elem_size);
}

// The one-pass form gives the bits of the two calls it replaces, for every
// grid shape the extrapolation distinguishes and for a normal that is a new
// variable, the existing "Ng", or one of the derivatives themselves.
TEST(GridDerivsAndNormal, SameBitsAsTheTwoCalls) {
    const uint32_t shapes[][2] = {{1, 1}, {1, 2}, {2, 1}, {4, 3}, {7, 9}, {0, 3}, {3, 0}};
    const char* const targets[] = {"Ng", "N2", "dpdu", "dpdv"};
    for (const auto& shape : shapes) {
        for (const char* target : targets) {
            Grid a{}, b{};
            make_curved(&a, shape[0], shape[1]);
            make_curved(&b, shape[0], shape[1]);
            Grid_assign_derivs(&a);
            Grid_calc_normal(&a, target);
            Grid_derivs_and_normal(&b, target);
            for (const char* name : {"P", "dpdu", "dpdv", "Ng", "N2"}) {
                EXPECT_EQ(bytes_of(&a, name), bytes_of(&b, name))
                    << shape[0] << " x " << shape[1] << ", normal in " << target << ": " << name;
            }
            Grid_free(&a);
            Grid_free(&b);
        }
    }
}

// A normal or derivative name that is a float variable is left alone instead
// of being overwritten with points that do not fit it.
TEST(GridDerivsAndNormal, FloatVariablesAreNotWrittenAsPoints) {
    for (const char* name : {"u", "du"}) {
        Grid g{};
        make_curved(&g, 4, 3);
        const std::vector<uint8_t> before = bytes_of(&g, name);
        const std::vector<uint8_t> dpdu = bytes_of(&g, "dpdu");
        Grid_calc_normal(&g, name);
        Grid_derivs_and_normal(&g, name);
        EXPECT_EQ(bytes_of(&g, name), before) << name;
        EXPECT_EQ(bytes_of(&g, "dpdu"), dpdu) << name;
        Grid_free(&g);
    }
}

} // namespace
