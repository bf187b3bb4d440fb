// The quadric calls and the general polygons: the objects they make, their
// refusals, the statistics lines of the quadric kinds, and the outline of a
// polygon with holes drawn from its pieces.
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "image/image.h"
#include "render/drivers.h"
#include "render/render.h"
#include "render/samples.h"
#include "ri_job.h"
#include "scene/quadric.h"

namespace {

class Quadrics : public RiJob {
  protected:
    void BeginWorld() {
        Begin();
        RiWorldBegin();
    }
    static std::vector<Object*> Objects() {
        std::vector<Object*> all;
        for (LinkedList* l = LinkedList_find_first(pW->objects); l != nullptr; l = l->next)
            all.push_back(static_cast<Object*>(l->data));
        return all;
    }
    static const Point* Points(Object* o) {
        return static_cast<const Point*>(VarGetByName(&o->vars, "P"));
    }
};

// A 6 x 6 square with a 2 x 2 hole in its middle, the hole turning the other way.
RtPoint kSquareWithHole[8] = {{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0},
                              {2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};

RtPoint kP1 = {1, 0, 0};
RtPoint kP2 = {0, 1, 1};

TEST_F(Quadrics, GeometryOutsideAWorldBlockIsRefused) {
    RtInt nloops[1] = {1};
    RtInt nv[1] = {3};
    RtInt idx[3] = {0, 1, 2};
    RtPoint tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[] { RiCylinder(1, 0, 1, 360, RI_NULL); }, "RiCylinder(): Invalid context!\n"},
        {[] { RiCone(1, 1, 360, RI_NULL); }, "RiCone(): Invalid context!\n"},
        {[] { RiDisk(0, 1, 360, RI_NULL); }, "RiDisk(): Invalid context!\n"},
        {[] { RiHyperboloid(kP1, kP2, 360, RI_NULL); }, "RiHyperboloid(): Invalid context!\n"},
        {[] { RiParaboloid(1, 0, 1, 360, RI_NULL); }, "RiParaboloid(): Invalid context!\n"},
        {[] { RiTorus(1, 0.25f, 0, 360, 360, RI_NULL); }, "RiTorus(): Invalid context!\n"},
        {[&] { RiGeneralPolygon(1, nv, RI_P, tri, RI_NULL); },
         "RiGeneralPolygon(): Invalid context!\n"},
        {[&] { RiPointsGeneralPolygons(1, nloops, nv, idx, RI_P, tri, RI_NULL); },
         "RiPointsGeneralPolygons(): Invalid context!\n"},
    };
    Begin();
    RiFrameBegin(0);
    for (const auto& [call, message] : cases) {
        SCOPED_TRACE(message);
        testing::internal::CaptureStderr();
        call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    }
    EXPECT_EQ(pW->total, 0);
    EXPECT_EQ(pW->cylinders + pW->cones + pW->disks + pW->hyperboloids + pW->paraboloids +
                  pW->tori + pW->polygons,
              0);
}

TEST_F(Quadrics, EachCallMakesItsObjectWithOneValuePerParameter) {
    BeginWorld();
    // far off and coarse, so that the frame at the world's end dices them small
    RiShadingRate(4);
    RiTranslate(0, 0, 100);
    RtColor cs = {0.25f, 0.5f, 0.75f};
    RiCylinder(1, -1, 1, 360, RI_CS, cs, RI_NULL);
    RiCone(2, 1, 180, RI_CS, cs, RI_NULL);
    RiDisk(0.5f, 1, 90, RI_CS, cs, RI_NULL);
    RiHyperboloid(kP1, kP2, 270, RI_CS, cs, RI_NULL);
    RiParaboloid(1, 0, 2, 360, RI_CS, cs, RI_NULL);
    RiTorus(1, 0.25f, 0, 180, 360, RI_CS, cs, RI_NULL);
    RiTorus(2, 0.5f, -90, 90, 45, RI_CS, cs, RI_NULL);
    const std::vector<Object*> all = Objects();
    ASSERT_EQ(all.size(), 7u);
    const char* types[7] = {OBJECT_TYPE_CYLINDER, OBJECT_TYPE_CONE,       OBJECT_TYPE_DISK,
                            OBJECT_TYPE_HYPERBOLOID, OBJECT_TYPE_PARABOLOID, OBJECT_TYPE_TORUS,
                            OBJECT_TYPE_TORUS};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(all[i]->type, types[i]);
        EXPECT_EQ(all[i]->xform, pG->current_matrix);
        EXPECT_EQ(all[i]->attr, pG->attributes);
        Var* v = VarListFindByName(&all[i]->vars, RI_CS);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->count, 1u);
        EXPECT_EQ(static_cast<float*>(v->data)[2], 0.75f);
    }
    const QuadricData* torus = static_cast<const QuadricData*>(all[6]->data);
    EXPECT_EQ(torus->id, 2);
    EXPECT_FLOAT_EQ(torus->a[2], -1.5707964f);
    EXPECT_FLOAT_EQ(torus->thetamax, 0.7853982f);
    const QuadricData* hyper = static_cast<const QuadricData*>(all[3]->data);
    EXPECT_EQ(hyper->a[4], 1.0f);
    EXPECT_EQ(pW->cylinders, 1);
    EXPECT_EQ(pW->tori, 2);
    EXPECT_EQ(pW->total, 7);
    // the world's end takes them all, and the counts with them
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine.world.total, 0);
    EXPECT_EQ(engine.world.tori + engine.world.cylinders + engine.world.hyperboloids, 0);
}

TEST_F(Quadrics, UndeclaredTokenAbandonsTheQuadric) {
    BeginWorld();
    RtFloat x = 1;
    testing::internal::CaptureStderr();
    RiDisk(0, 1, 360, "nosuch", &x, RI_NULL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiDisk(): Variable \"nosuch\" not found!\n");
    EXPECT_EQ(pW->total, 0);
    // the count keeps the number given, as the sphere's does
    EXPECT_EQ(pW->disks, 1);
}

// A line for a quadric kind only in a frame that holds one.
TEST_F(Quadrics, StatisticsCountTheKindsTheFrameHolds) {
    Begin();
    RiFrameBegin(1);
    RiWorldBegin();
    RiCylinder(1, 0, 1, 360, RI_NULL);
    RiTorus(1, 0.25f, 0, 360, 360, RI_NULL);
    RiTorus(1, 0.25f, 0, 360, 360, RI_NULL);
    testing::internal::CaptureStdout();
    Engine_SceneInfo(&engine);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Time statistics for cylinder [1]\n"), std::string::npos);
    EXPECT_NE(out.find("Time statistics for torus [3]\n"), std::string::npos);
    EXPECT_NE(out.find("Scene contains 3 objects\n"), std::string::npos);
    EXPECT_NE(out.find("  0 curves\n  1 cylinders\n  2 tori\n  0 vertices\n"), std::string::npos)
        << out;
    for (const char* absent : {"cones", "disks", "hyperboloids", "paraboloids"})
        EXPECT_EQ(out.find(absent), std::string::npos) << absent;
}

// The echo: each quadric as the sphere is echoed, with the one value it keeps
// of each parameter; the general polygons with the values as given.
TEST_F(Quadrics, CallsAreEchoed) {
    BeginWorld();
    RtColor cs = {1, 0.5f, 0};
    RiCylinder(1, -1, 1, 270, RI_CS, cs, RI_NULL);
    RiCone(2, 1, 180, RI_NULL);
    RiDisk(0.5f, 1, 90, RI_NULL);
    RiHyperboloid(kP1, kP2, 360, RI_NULL);
    RiParaboloid(1, 0, 2, 360, RI_NULL);
    RiTorus(1, 0.25f, 0, 180, 360, RI_NULL);
    RtInt nverts[2] = {4, 4};
    RiGeneralPolygon(2, nverts, RI_P, kSquareWithHole, RI_NULL);
    RtInt nloops[1] = {1};
    RtInt three[1] = {3};
    RtInt tri[3] = {0, 1, 2};
    RiPointsGeneralPolygons(1, nloops, three, tri, RI_P, kSquareWithHole, RI_NULL);
    const std::string rib = Rib();
    EXPECT_NE(rib.find("Cylinder 1 -1 1 270\n \"Cs\" [ 1 0.5 0 ]\n"), std::string::npos) << rib;
    for (const char* line : {"Cone 2 1 180\n", "Disk 0.5 1 90\n", "Hyperboloid 1 0 0 0 1 1 360\n",
                             "Paraboloid 1 0 2 360\n", "Torus 1 0.25 0 180 360\n",
                             "GeneralPolygon [4 4] \"P\" [ 0 0 0 6 0 0",
                             "PointsGeneralPolygons [1] [3] [0 1 2] \"P\" [ 0 0 0 6 0 0 6 6 0 ]\n"})
        EXPECT_NE(rib.find(line), std::string::npos) << line << " in\n" << rib;
    EXPECT_EQ(rib.find("not supported"), std::string::npos);
}

// Retained and instanced: each instance draws the quadric again.
TEST_F(Quadrics, QuadricsAreInstanced) {
    Begin();
    RtObjectHandle h = RiObjectBegin();
    RiTorus(1, 0.25f, 0, 360, 360, RI_NULL);
    RiObjectEnd();
    RiWorldBegin();
    RiObjectInstance(h);
    RiTranslate(3, 0, 0);
    RiObjectInstance(h);
    EXPECT_EQ(pW->tori, 2);
    EXPECT_EQ(pW->total, 2);
}


TEST_F(Quadrics, GeneralPolygonGoesToTrianglesWithItsVertexValues) {
    BeginWorld();
    RtInt nverts[2] = {4, 4};
    RtColor cs[8];
    for (int i = 0; i < 8; ++i)
        cs[i][0] = cs[i][1] = cs[i][2] = static_cast<float>(i);
    RiGeneralPolygon(2, nverts, RI_P, kSquareWithHole, RI_CS, cs, RI_NULL);
    const std::vector<Object*> pieces = Objects();
    // 8 points and a bridge: 10 in the joined loop, 8 triangles
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_EQ(pW->polygons, 8);
    uint32_t sides = 0;
    for (Object* o : pieces) {
        ASSERT_EQ(o->type, OBJECT_TYPE_POLYGON);
        const PolygonData* pd = static_cast<const PolygonData*>(o->data);
        EXPECT_EQ(pd->nvertices, 3);
        const Point* P = Points(o);
        const Point* C = static_cast<const Point*>(VarGetByName(&o->vars, "Cs"));
        ASSERT_NE(P, nullptr);
        ASSERT_NE(C, nullptr);
        for (int k = 0; k < 3; ++k) {
            // each corner's colour is its own point's
            const int i = static_cast<int>(C[k].x);
            EXPECT_EQ(P[k].x, kSquareWithHole[i][0]);
            EXPECT_EQ(P[k].y, kSquareWithHole[i][1]);
            sides += (pd->inner_edges >> k & 1u) == 0 ? 1u : 0u;
        }
    }
    // the outline's 4 sides and the hole's 4, each on one piece
    EXPECT_EQ(sides, 8u);
}

TEST_F(Quadrics, PointsGeneralPolygonsIndexTheSharedPoints) {
    BeginWorld();
    RiDeclare("tone", "uniform float");
    // the square with its hole, then a triangle on three of the same points
    RtInt nloops[2] = {2, 1};
    RtInt nverts[3] = {4, 4, 3};
    RtInt verts[11] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 6};
    RtFloat tone[2] = {0.25f, 0.75f};
    RiPointsGeneralPolygons(2, nloops, nverts, verts, RI_P, kSquareWithHole, "tone", tone,
                            RI_NULL);
    const std::vector<Object*> pieces = Objects();
    ASSERT_EQ(pieces.size(), 9u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const float* t = static_cast<const float*>(VarGetByName(&pieces[i]->vars, "tone"));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(*t, i < 8 ? 0.25f : 0.75f) << i;
    }
    const Point* last = Points(pieces[8]);
    std::set<float> xs = {last[0].x, last[1].x, last[2].x};
    EXPECT_EQ(xs, (std::set<float>{6.0f, 4.0f}));
    // a polygon with a negative index is left out, the others stay
    RtInt bad[11] = {0, 1, 2, 3, 4, 5, 6, 7, 1, -2, 6};
    RiPointsGeneralPolygons(2, nloops, nverts, bad, RI_P, kSquareWithHole, RI_NULL);
    EXPECT_EQ(Objects().size(), 17u);
}

// The outline of the pieces is that of the loops, pixel for pixel: the cuts
// inside the polygon are not drawn.
TEST_F(Quadrics, PiecesDrawTheOutlineOfTheLoopsAlone) {
    constexpr uint32_t W = 64;
    std::vector<uint32_t> pieces_px(W * W, 0u);
    std::vector<uint32_t> loops_px(W * W, 0u);
    TransformRecord xform{};
    for (auto& m : xform.matrix)
        IdentityMatrix(&m);
    GraphicsState gstate{};
    gstate.xform = &xform;
    auto draw = [&](std::vector<uint32_t>& px) {
        Image image{W, W, W * W, 4, px.data()};
        RenderContext ctx{&image, 1.0f, 1.0f, 2.0f, 2.0f, &gstate, nullptr, nullptr, nullptr};
        for (Object* o : Objects())
            RenderWire_polygon(&ctx, o);
    };
    // the square seen at depth 1, 0.8 wide, a little off the pixel grid
    RtPoint placed[8];
    for (int i = 0; i < 8; ++i) {
        placed[i][0] = kSquareWithHole[i][0] * 0.13f - 0.41f;
        placed[i][1] = kSquareWithHole[i][1] * 0.13f - 0.37f;
        placed[i][2] = 1.0f;
    }
    BeginWorld();
    RtInt nverts[2] = {4, 4};
    RiGeneralPolygon(2, nverts, RI_P, placed, RI_NULL);
    draw(pieces_px);
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
    RiWorldBegin();
    RiPolygon(4, RI_P, placed, RI_NULL);
    RiPolygon(4, RI_P, placed + 4, RI_NULL);
    draw(loops_px);
    size_t lit = 0;
    for (uint32_t p : loops_px)
        lit += p != 0 ? 1u : 0u;
    EXPECT_GT(lit, 200u);
    EXPECT_EQ(pieces_px, loops_px);
}

} // namespace
