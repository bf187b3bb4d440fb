// Displacement, the constant shader and the lighting shader.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/linkedlist.h"
#include "core/var.h"
#include "grid/grid.h"
#include "grid/shade.h"
#include "math/matrix.h"
#include "ri/gstate.h"
#include "scene/object.h"

namespace {

// Light objects at given positions with given colours, in one list.
class Lights {
  public:
    void add(Point at, Point colour) {
        auto m = std::make_unique<Matrix>();
        IdentityMatrix(m.get());
        m->m[0][3] = at.x;
        m->m[1][3] = at.y;
        m->m[2][3] = at.z;
        auto a = std::make_unique<AttributeRecord>();
        a->color[0] = colour.x;
        a->color[1] = colour.y;
        a->color[2] = colour.z;
        Object light{};
        light.type = OBJECT_TYPE_LIGHT;
        light.xform = m.get();
        light.attr = a.get();
        list = LinkedList_add(list, 1, &light, sizeof light);
        matrices.push_back(std::move(m));
        attrs.push_back(std::move(a));
    }
    ~Lights() { LinkedList_free(list); }
    LinkedList* list = nullptr;

  private:
    std::vector<std::unique_ptr<Matrix>> matrices;
    std::vector<std::unique_ptr<AttributeRecord>> attrs;
};

// A 2 x 2 grid facing +z at the origin, seen along -z, colour Cs.
class ShadeTest : public testing::Test {
  protected:
    void SetUp() override {
        Grid_create(&g, 1, 1);
        Grid_InitUV(&g);
        set("P", "point", {0, 0, 0});
        set("Ng", "point", {0, 0, 1});
        set("I", "vector", {0, 0, -1});
        Var* cs = VarListDeclare(&g.vars, "Cs", "uniform", "color");
        const Point colour = {0.5f, 0.25f, 1.0f};
        VarSet(cs, &colour, 1);
    }
    void TearDown() override { Grid_free(&g); }
    void set(const char* name, const char* type, Point value) {
        Var* v = VarListFindByName(&g.vars, name);
        if (v == nullptr) {
            v = VarListDeclare(&g.vars, name, "varying", type);
        }
        auto* p = static_cast<Point*>(VarAlloc(v, g.nverts));
        for (uint32_t i = 0; i < g.nverts; ++i) {
            p[i] = value;
        }
    }
    const Point& ci(uint32_t i) {
        return static_cast<const Point*>(VarGetByName(&g.vars, "Ci"))[i];
    }
    Grid g{};
    Lights lights;
};

void expect_colour(const Point& c, float r, float g, float b, float eps = 1e-5f) {
    EXPECT_NEAR(c.x, r, eps);
    EXPECT_NEAR(c.y, g, eps);
    EXPECT_NEAR(c.z, b, eps);
}

TEST_F(ShadeTest, NoLightGivesBlack) {
    Grid_shade(&g, lights.list);
    for (uint32_t i = 0; i < g.nverts; ++i) {
        expect_colour(ci(i), 0, 0, 0, 0);
    }
}

TEST_F(ShadeTest, LightAlongTheNormalSeenHeadOnAddsTheHighlight) {
    lights.add({0, 0, 5}, {1, 1, 1});
    Grid_shade(&g, lights.list);
    for (uint32_t i = 0; i < g.nverts; ++i) {
        expect_colour(ci(i), 0.5f + 0.4f, 0.25f + 0.4f, 1.0f + 0.4f);
    }
}

TEST_F(ShadeTest, LightBehindTheSurfaceGivesNothing) {
    lights.add({1, 0, -5}, {1, 1, 1});
    const Point N = {0, 0, 1}, P = {0, 0, 0}, I = {0, 0, -1};
    const float* d = Diffuse(lights.list, &N, &P);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[2], 0.0f);
    Grid_shade(&g, lights.list);
    expect_colour(ci(0), 0, 0, 0, 1e-6f);
    // straight behind: the half vector vanishes, still no light
    Lights behind;
    behind.add({0, 0, -5}, {1, 1, 1});
    const float* s = Specular(behind.list, &N, &P, &I, 0.01f);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_FALSE(std::isnan(s[1]));
}

TEST_F(ShadeTest, TwoColouredLightsAtOnePlaceAdd) {
    lights.add({3, 0, 4}, {1, 0, 0});
    lights.add({3, 0, 4}, {0, 0, 1});
    const Point N = {0, 0, 2}, P = {0, 0, 0};
    const float* d = Diffuse(lights.list, &N, &P);
    EXPECT_NEAR(d[0], 0.8f, 1e-6f); // cos of the angle to (3, 0, 4)
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_NEAR(d[2], 0.8f, 1e-6f);
}

TEST_F(ShadeTest, DiffuseAndSpecularKeepSeparateResults) {
    lights.add({0, 0, 5}, {1, 1, 1});
    const Point N = {0, 0, 1}, P = {0, 0, 0}, I = {0, 0, -1};
    const float* d = Diffuse(lights.list, &N, &P);
    const float* s = Specular(lights.list, &N, &P, &I, 0.5f);
    EXPECT_NE(d, s);
    EXPECT_NEAR(d[0], 1.0f, 1e-6f);
    EXPECT_NEAR(s[0], 1.0f, 1e-6f);
    const Point away = {0, 0, -1};
    Diffuse(lights.list, &away, &P);
    EXPECT_EQ(d[0], 0.0f); // reset at every call
    EXPECT_NEAR(s[0], 1.0f, 1e-6f);
}

// The lit grid is each vertex by Diffuse and Specular on its own, bit for
// bit, whatever the grid's length (vertices go four at a time where the host
// can): random normals, positions and incident directions, zero ones among
// them, hidden vertices, two lights, highlights strong and faint.
TEST(ShadeGrid, EachVertexAsDiffuseAndSpecularGiveIt) {
    Lights lights;
    lights.add({0.5f, 2.0f, 5.0f}, {1.0f, 0.75f, 0.5f});
    lights.add({-3.0f, 0.25f, 1.0f}, {0.25f, 0.5f, 1.0f});
    uint64_t state = 0x243f6a8885a308d3u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const uint32_t k = static_cast<uint32_t>(state >> 20);
        return k % 16 == 0 ? 0.0f
                           : static_cast<float>(static_cast<int32_t>(k % 2001) - 1000) / 500.0f;
    };
    for (uint32_t n : {1u, 2u, 3u, 6u, 40u}) {
        Grid g{};
        ASSERT_TRUE(Grid_create(&g, n, 3));
        const char* names[3] = {"P", "Ng", "I"};
        Point* values[3];
        for (int v = 0; v < 3; ++v) {
            Var* var = VarListDeclare(&g.vars, names[v], "varying", "point");
            values[v] = static_cast<Point*>(VarAlloc(var, g.nverts));
            for (uint32_t i = 0; i < g.nverts; ++i) {
                values[v][i] = {next(), next(), next()};
            }
        }
        // many normals along the light's half vector: strong highlights
        for (uint32_t i = 0; i < g.nverts; i += 3) {
            values[1][i] = {0.1f * next(), 0.4f + 0.1f * next(), 1.0f};
            values[2][i] = {0.0f, 0.0f, -1.0f};
        }
        for (uint32_t i = 0; i < g.nverts; i += 5) {
            g.faces[i].visible = 0;
        }
        const Point cs = {0.5f, 0.25f, 1.0f};
        VarSet(VarListDeclare(&g.vars, "Cs", "uniform", "color"), &cs, 1);
        Grid_shade(&g, lights.list);
        const Point* Ci = static_cast<const Point*>(VarGetByName(&g.vars, "Ci"));
        for (uint32_t i = 0; i < g.nverts; ++i) {
            Point want = {0.0f, 0.0f, 0.0f};
            if (g.faces[i].visible) {
                float D[3];
                float S[3];
                std::memcpy(D, Diffuse(lights.list, &values[1][i], &values[0][i]), sizeof D);
                std::memcpy(
                    S, Specular(lights.list, &values[1][i], &values[0][i], &values[2][i], 0.01f),
                    sizeof S);
                want = {cs.x * D[0] + S[0] * 0.4f, cs.y * D[1] + S[1] * 0.4f,
                        cs.z * D[2] + S[2] * 0.4f};
            }
            ASSERT_EQ(std::bit_cast<uint32_t>(Ci[i].x), std::bit_cast<uint32_t>(want.x))
                << n << " " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(Ci[i].y), std::bit_cast<uint32_t>(want.y))
                << n << " " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(Ci[i].z), std::bit_cast<uint32_t>(want.z))
                << n << " " << i;
        }
        Grid_free(&g);
    }
}

// No direction to normalise: the vertex gets no light and nothing is NaN.
TEST_F(ShadeTest, ZeroNormalOrLightOnTheVertexGivesNoLight) {
    lights.add({0, 0, 0}, {1, 1, 1});
    Grid_shade(&g, lights.list);
    expect_colour(ci(0), 0, 0, 0, 0);

    Lights far;
    far.add({0, 0, 5}, {1, 1, 1});
    set("Ng", "point", {0, 0, 0});
    Grid_shade(&g, far.list);
    expect_colour(ci(0), 0, 0, 0, 0);
}

TEST_F(ShadeTest, ConstantShaderPaintsOnlyVisibleVertices) {
    g.faces[1].visible = 0;
    Grid_shadeConstant(&g);
    expect_colour(ci(0), 0.5f, 0.25f, 1.0f, 0);
    expect_colour(ci(1), 0, 0, 0, 0);
    for (uint32_t i = 0; i < g.nverts; ++i) {
        g.faces[i].visible = 0;
    }
    Grid_shadeConstant(&g);
    for (uint32_t i = 0; i < g.nverts; ++i) {
        EXPECT_NE(ci(i).x, 0.5f) << i;
    }
}

TEST(Displace, PositionsStayAndNormalIsRecomputed) {
    Grid g{};
    Grid_create(&g, 3, 3);
    Grid_InitUV(&g);
    auto* P = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "P", "varying", "point"), 16));
    auto* Ng = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "Ng", "varying", "point"), 16));
    for (uint32_t i = 0; i < 16; ++i) {
        P[i] = {static_cast<float>(i % 4), static_cast<float>(i / 4), 0.0f};
        Ng[i] = {1.0f, 2.0f, 3.0f};
    }
    Ng[5] = {0, 0, 0}; // no direction: this vertex must not become NaN
    Grid_displace(&g);
    P = static_cast<Point*>(VarGetByName(&g.vars, "P"));
    Ng = static_cast<Point*>(VarGetByName(&g.vars, "Ng"));
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(P[i].x, static_cast<float>(i % 4)) << i;
        EXPECT_EQ(P[i].y, static_cast<float>(i / 4)) << i;
        EXPECT_EQ(P[i].z, 0.0f) << i;
        // dpdu = (3, 0, 0), dpdv = (0, 3, 0)
        EXPECT_NEAR(Ng[i].x, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(Ng[i].y, 0.0f, 1e-4f) << i;
        EXPECT_NEAR(Ng[i].z, 9.0f, 1e-4f) << i;
    }
    Grid_free(&g);
}

// Coordinates that a zero sum keeps (non-zero numbers, infinities, quiet NaNs,
// +0, which either zero keeps) keep their bits; a signalling NaN comes back
// quiet, as the sum gives it.
TEST(Displace, ZeroDisplacementKeepsTheBitsASumKeeps) {
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {
        {0x3f800000u, 0x3f800000u}, {0xbf800000u, 0xbf800000u}, {0x00000001u, 0x00000001u},
        {0x7f800000u, 0x7f800000u}, {0xff800000u, 0xff800000u}, {0x7fc00001u, 0x7fc00001u},
        {0x7f800001u, 0x7fc00001u}, {0xff800002u, 0xffc00002u}, {0x00000000u, 0x00000000u},
    };
    Grid g{};
    Grid_create(&g, 2, 2);
    Grid_InitUV(&g);
    auto* P = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "P", "varying", "point"), 9));
    auto* Ng = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "Ng", "varying", "point"), 9));
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 9; ++i) {
            P[i] = {std::bit_cast<float>(c.in), 2.0f, std::bit_cast<float>(c.in)};
            Ng[i] = {0.0f, 0.0f, 1.0f};
        }
        Grid_displace(&g);
        P = static_cast<Point*>(VarGetByName(&g.vars, "P"));
        Ng = static_cast<Point*>(VarGetByName(&g.vars, "Ng"));
        for (uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(std::bit_cast<uint32_t>(P[i].x), c.out) << std::hex << c.in << " " << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(P[i].z), c.out) << std::hex << c.in << " " << i;
            EXPECT_EQ(P[i].y, 2.0f);
        }
    }
    Grid_free(&g);
}

// Positions that did not move keep the derivatives and normal the grid holds
// while they are the grid's own; otherwise they are made again from P.
TEST(Displace, UnmovedPositionsKeepTheGridsOwnNormal) {
    Grid g{};
    Grid_create(&g, 3, 3);
    Grid_InitUV(&g);
    auto* P = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "P", "varying", "point"), 16));
    for (uint32_t i = 0; i < 16; ++i) {
        P[i] = {static_cast<float>(i % 4) + 1.0f, static_cast<float>(i / 4) + 1.0f, 1.0f};
    }
    EXPECT_FALSE(g.derivs_current);
    Grid_derivs_and_normal(&g, "Ng");
    EXPECT_TRUE(g.derivs_current);
    auto* Ng = static_cast<Point*>(VarGetByName(&g.vars, "Ng"));
    const Point made = Ng[5];
    Grid_displace(&g);
    EXPECT_EQ(std::memcmp(&Ng[5], &made, sizeof made), 0);
    // a normal written by other means is not the grid's own: made again
    Grid_CopyVarByName(&g, "Ng", "P");
    EXPECT_FALSE(g.derivs_current);
    Grid_displace(&g);
    EXPECT_TRUE(g.derivs_current);
    EXPECT_EQ(std::memcmp(&Ng[5], &made, sizeof made), 0);
    Grid_free(&g);
}

// The zero displacement leaves the sign of a zero position to the cosine: a
// -0 stays -0 where cos(u * frequency) is negative and becomes +0 where it is
// positive. Each vertex follows its own u, also where u differs down a column.
TEST(Displace, EveryVertexUsesItsOwnU) {
    Grid g{};
    Grid_create(&g, 2, 2);
    Grid_InitUV(&g);
    auto* P = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "P", "varying", "point"), 9));
    auto* Ng = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "Ng", "varying", "point"), 9));
    auto* u = static_cast<float*>(VarGetByName(&g.vars, "u"));
    // u = 0.1 puts the cosine at pi, -1; u = 0 and 0.2 at +1
    const float column_u[9] = {0.0f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f, 0.0f, 0.2f, 0.1f};
    for (uint32_t i = 0; i < 9; ++i) {
        P[i] = {-0.0f, static_cast<float>(i), 1.0f};
        Ng[i] = {1.0f, 0.0f, 0.0f};
        u[i] = column_u[i];
    }
    Grid_displace(&g);
    P = static_cast<Point*>(VarGetByName(&g.vars, "P"));
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(std::signbit(P[i].x), column_u[i] == 0.1f) << i;
        EXPECT_EQ(P[i].x, 0.0f) << i;
    }
    Grid_free(&g);
}

// Grid_shade gives every vertex Cs * Diffuse + Specular * 0.4 to the bit,
// whatever the normal, incident direction and light positions, degenerate
// ones included.
TEST(Shade, GridShadeIsDiffuseAndSpecularOfEachVertex) {
    Lights lights;
    lights.add({2.0f, 3.0f, 4.0f}, {1.0f, 0.5f, 0.25f});
    lights.add({-1.0f, 0.5f, 2.0f}, {0.3f, 0.9f, 0.7f});
    lights.add({0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}); // on vertex 0
    Grid g{};
    Grid_create(&g, 3, 2);
    const struct {
        Point P, Ng, I;
    } vertices[12] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, -1}},
        {{0.1f, 0.2f, 0.3f}, {0, 0, 0}, {0, 0, -1}},          // no normal
        {{0.4f, -0.2f, 0.1f}, {0.3f, 0.2f, 0.9f}, {0, 0, 0}}, // no incident direction
        {{1, 1, 1}, {-1, -1, -1}, {1, 1, 1}},                 // facing away
        {{0.5f, 0.5f, 0}, {0.1f, 0.7f, 0.2f}, {-0.3f, 0.1f, -2}},
        {{-0.5f, 0.25f, 1}, {1e-20f, 0, 1e-20f}, {0.2f, 0.2f, -1}}, // too short to normalise
        {{2, 3, 3}, {0, 0, 1}, {0, 0, 1}},                          // light just above
        {{0.7f, -0.1f, 0.3f}, {0.2f, -0.4f, 0.8f}, {-0.7f, 0.1f, -0.3f}},
        {{3, 1, 0.5f}, {-0.6f, 0.1f, 0.3f}, {1e30f, 1e30f, 1e30f}}, // overflow in the length
        {{-2, 0.5f, 1.5f}, {0.9f, 0.1f, -0.2f}, {-0.1f, -0.8f, 0.4f}},
        {{0.3f, 0.3f, 0.3f}, {0, 1, 0}, {0, -1, 0}},
        {{-1, 0.5f, 2.5f}, {0, 0, -1}, {0, 0, 1}}, // eye and light opposite
    };
    Point* P = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "P", "varying", "point"), 12));
    Point* Ng =
        static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "Ng", "varying", "point"), 12));
    Point* I = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "I", "varying", "vector"), 12));
    for (uint32_t i = 0; i < 12; ++i) {
        P[i] = vertices[i].P;
        Ng[i] = vertices[i].Ng;
        I[i] = vertices[i].I;
    }
    const Point colour = {0.9f, 0.6f, 0.3f};
    VarSet(VarListDeclare(&g.vars, "Cs", "uniform", "color"), &colour, 1);
    g.faces[4].visible = 0;
    Grid_shade(&g, lights.list);
    const Point* Ci = static_cast<const Point*>(VarGetByName(&g.vars, "Ci"));
    for (uint32_t i = 0; i < 12; ++i) {
        if (i == 4) {
            EXPECT_EQ(Ci[i].x, 0.0f); // not visible: not shaded
            continue;
        }
        const float* D = Diffuse(lights.list, &Ng[i], &P[i]);
        const float* S = Specular(lights.list, &Ng[i], &P[i], &I[i], 0.01f);
        const float want[3] = {colour.x * D[0] + S[0] * 0.4f, colour.y * D[1] + S[1] * 0.4f,
                               colour.z * D[2] + S[2] * 0.4f};
        const float got[3] = {Ci[i].x, Ci[i].y, Ci[i].z};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::bit_cast<uint32_t>(got[k]), std::bit_cast<uint32_t>(want[k]))
                << "vertex " << i << " channel " << k << ": " << got[k] << " vs " << want[k];
        }
    }
    Grid_free(&g);
}

TEST(VectorOps, NormalizeNegateMinMax) {
    Point v = {3, 0, 4};
    Normalize(&v, &v);
    EXPECT_NEAR(v.x, 0.6f, 1e-7f);
    EXPECT_NEAR(v.z, 0.8f, 1e-7f);
    const Point zero = {0, 0, 0};
    Point out = {1, 1, 1};
    Normalize(&zero, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_FALSE(std::isnan(out.y));
    Negate(&zero, &out);
    EXPECT_TRUE(std::signbit(out.x));
    EXPECT_EQ(smin(1.0, 2.0), 1.0);
    EXPECT_EQ(smin(2.0, 1.0), 1.0);
    EXPECT_EQ(smax(1.0, 2.0), 2.0);
    EXPECT_EQ(smax(2.0, 1.0), 2.0);
}

} // namespace

// A u that is not finite makes the displacement a NaN (its cosine is one),
// which reaches every coordinate, +0 ones too: only finite u give the zero.
TEST(Displace, UThatIsNotFiniteDisplacesByANaN) {
    Grid g{};
    Grid_create(&g, 2, 2);
    Grid_InitUV(&g);
    auto* P = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "P", "varying", "point"), 9));
    auto* Ng = static_cast<Point*>(VarAlloc(VarListDeclare(&g.vars, "Ng", "varying", "point"), 9));
    auto* u = static_cast<float*>(VarGetByName(&g.vars, "u"));
    for (uint32_t i = 0; i < 9; ++i) {
        P[i] = {0.0f, 1.0f, 2.0f};
        Ng[i] = {1.0f, 1.0f, 1.0f};
        u[i] = i == 4 ? INFINITY : 0.5f;
    }
    Grid_displace(&g);
    P = static_cast<Point*>(VarGetByName(&g.vars, "P"));
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(std::isnan(P[i].x), i == 4) << i;
        EXPECT_EQ(std::isnan(P[i].z), i == 4) << i;
    }
    Grid_free(&g);
}

namespace {

// The highlight's power is the float of pow's result for every base a
// highlight meets: zero, the bounds of the products' range and the numbers
// either side, a stride through all the floats up to just above 1 (the
// results from float subnormals to 1 among them), and other exponents.
TEST(ShadePower, TheFloatOfPow) {
    std::vector<float> bases = {
        0.0f, std::nextafter(0x1p-8f, 0.0f), 0x1p-8f, std::nextafter(0x1p-8f, 1.0f),
        1.0f, std::nextafter(1.0f, 2.0f),    2.0f,    std::nextafter(2.0f, 3.0f),
        3.0f};
    for (uint32_t bits = std::bit_cast<uint32_t>(0x1p-10f); bits <= std::bit_cast<uint32_t>(1.01f);
         bits += 61) {
        bases.push_back(std::bit_cast<float>(bits));
    }
    int mismatches = 0;
    for (double e : {100.0, 99.0, 2.0}) {
        for (float b : bases) {
            const double base = static_cast<double>(b);
            const float want = static_cast<float>(std::pow(base, e));
            const float got = Shade_power(base, e);
            if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(want) && ++mismatches < 5) {
                ADD_FAILURE() << "base " << b << " e " << e << ": " << got << ", want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
