// Geometry, lights, shaders and declarations: what each call copies into its
// objects, the failure messages, and the two forms of a parameter list.
#include <cstring>
#include <functional>
#include <vector>

#include "core/jmalloc.h"
#include "ri_job.h"

namespace {

// Checks what the Ri calls leave behind in a running job. A test opens the job with Begin(), often
// through BeginWorld(), makes its calls and then compares the object lists and counters behind pW
// and pL, the text on stderr, and the RIB echo returned by Rib(). The list helpers read pW
// directly, so they need an open job. Differences in nmallocs show whether a refused call released
// what it had built. Job() runs one scene through either parameter form so that the two results
// can be compared.
class Geometry : public RiJob {
  protected:
    // The job has to be open first, as RiWorldBegin() needs one. Tests of the state outside a
    // world call Begin() alone.
    void BeginWorld() {
        Begin();
        RiWorldBegin();
    }
    // Needs at least one object in the list: the node found is read without a null check. New
    // objects go to the end, so this is the latest one made.
    static Object* Last() { return static_cast<Object*>(LinkedList_find_last(pW->objects)->data); }
    // Walks the list and does not read pW->total, so a test can check the list and the counter
    // independently.
    static int Count() {
        int n = 0;
        for (LinkedList* l = LinkedList_find_first(pW->objects); l != nullptr; l = l->next)
            ++n;
        return n;
    }
};

TEST_F(Geometry, GeometryOutsideAWorldBlockIsRefused) {
    RtInt nv[1] = {3};
    RtInt idx[3] = {0, 1, 2};
    // RiPointsPolygons() reports under RiPolygon's name, so its entry expects the same text as the
    // one before it.
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[] { RiSphere(1, -1, 1, 360, RI_NULL); }, "RiSphere(): Invalid context!\n"},
        {[] { RiPatch(RI_BILINEAR, RI_NULL); }, "RiPatch(): Invalid context!\n"},
        {[] { RiPatchMesh(RI_BILINEAR, 2, RI_NONPERIODIC, 2, RI_NONPERIODIC, RI_NULL); },
         "RiPatchMesh(): Invalid context!\n"},
        {[] { RiPolygon(3, RI_NULL); }, "RiPolygon(): Invalid context!\n"},
        {[&] { RiPointsPolygons(1, nv, idx, RI_NULL); }, "RiPolygon(): Invalid context!\n"},
        {[&] { RiCurves(RI_CUBIC, 1, nv, RI_NONPERIODIC, RI_NULL); },
         "RiCurves(): Invalid context!\n"},
    };
    // The first pass runs with no job at all, the second inside a job and a frame but still
    // outside a world. The messages must be the same in both.
    for (int with_job = 0; with_job < 2; ++with_job) {
        if (with_job) {
            Begin();
            RiFrameBegin(0);
        }
        for (const auto& [call, message] : cases) {
            SCOPED_TRACE(message);
            testing::internal::CaptureStderr();
            call();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
        }
        // pW may be null on the pass without a job, so the total is read only behind the check.
        EXPECT_EQ(pW != nullptr ? pW->total : 0, 0);
        EXPECT_EQ(engine.world.spheres + engine.world.polygons + engine.world.curves, 0);
    }
    // Refused calls are not echoed: the frame opened on the second pass is the whole text.
    EXPECT_EQ(Rib(), "FrameBegin 0\n");
}

TEST_F(Geometry, SphereCopiesOneValuePerParameter) {
    BeginWorld();
    RtColor cs = {0.25f, 0.5f, 0.75f};
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_CS, cs, RI_NULL);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(pW->spheres, 1);
    Object* s = Last();
    EXPECT_EQ(s->type, OBJECT_TYPE_SPHERE);
    EXPECT_EQ(static_cast<SphereData*>(s->data)->id, 1);
    // Compared as pointers: the object refers to the current matrix and attributes and holds no
    // copies of them.
    EXPECT_EQ(s->xform, pG->current_matrix);
    EXPECT_EQ(s->attr, pG->attributes);
    EXPECT_EQ(s->level, CONTEXT_WORLD);
    Var* v = VarListFindByName(&s->vars, RI_CS);
    ASSERT_NE(v, nullptr);
    // The count is in values of the parameter's type, not in floats: one colour of three floats
    // counts as 1.
    EXPECT_EQ(v->count, 1u);
    const float* got = static_cast<float*>(v->data);
    // A different address with equal contents shows that the value was copied, so the caller may
    // reuse its array after the call.
    EXPECT_NE(got, cs);
    EXPECT_EQ(got[0], 0.25f);
    EXPECT_EQ(got[2], 0.75f);
}

TEST_F(Geometry, UndeclaredTokenAbandonsTheObjectButKeepsTheCount) {
    BeginWorld();
    RtColor cs = {1, 1, 1};
    float x = 1.0f;
    const std::string rib_before = Rib();
    struct Case {
        std::function<void()> call;
        const char* message;
        const int32_t* counter;
    };
    static RtPoint pts[16];
    static RtInt nv[2] = {2, 2};
    static RtInt idx[4] = {0, 1, 1, 0};
    // Known tokens stand before "bogus" in these entries, so the failure comes in a list that also
    // holds good values.
    const Case cases[] = {
        {[&] { RiSphere(1, -1, 1, 360, RI_CS, cs, "bogus", &x, RI_NULL); },
         "RiSphere(): Variable \"bogus\" not found!\n", &pW->spheres},
        {[&] { RiPatch(RI_BICUBIC, RI_P, pts, "bogus", &x, RI_NULL); },
         "RiPatch(): Variable \"bogus\" not found!\n", &pW->patches},
        // the mesh reports under RiPatch's name
        {[&] {
             RiPatchMesh(RI_BICUBIC, 4, RI_NONPERIODIC, 4, RI_NONPERIODIC, RI_P, pts, "bogus", &x,
                         RI_NULL);
         },
         "RiPatch(): Variable \"bogus\" not found!\n", &pW->patchmeshes},
        {[&] { RiPolygon(3, RI_P, pts, "bogus", &x, RI_NULL); },
         "RiPolygon(): Variable \"bogus\" not found!\n", &pW->polygons},
        {[&] { RiCurves(RI_LINEAR, 2, nv, RI_NONPERIODIC, RI_P, pts, "bogus", &x, RI_NULL); },
         "RiCurves(): Variable \"bogus\" not found!\n", &pW->curves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Both snapshots are taken anew for each case, so a case is measured only against its own
        // start.
        const int32_t count = *c.counter;
        const int32_t blocks = nmallocs;
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(pW->total, 0);
        // Only a rise is required, not a fixed step. The counter hands out the object's number,
        // and an abandoned object does not give it back.
        EXPECT_GT(*c.counter, count);
        // the partly built objects and the temporary arrays are released
        EXPECT_EQ(nmallocs, blocks);
    }
    // RiPointsPolygons takes only "P" and ignores other tokens
    RiPointsPolygons(2, nv, idx, "bogus", &x, RI_NULL);
    // nv asks for two polygons, and both are made although neither gets any points.
    EXPECT_EQ(Count(), 2);
    // The five abandoned calls add nothing to the echo. The last call adds its bare name, with no
    // parameter and no line end.
    EXPECT_EQ(Rib(), rib_before + "PointsPolygons");
}

TEST_F(Geometry, PatchAndPatchMeshValueCounts) {
    BeginWorld();
    RtPoint pts[28] = {};
    // x holds the point's own index, so the last point alone shows whether the copy reached the
    // end of the array.
    for (int i = 0; i < 28; ++i)
        pts[i][0] = static_cast<float>(i);
    RiPatch(RI_BICUBIC, RI_P, pts, RI_NULL);
    // The patch type fixes the count: a bicubic patch takes 4 x 4 = 16 points and a bilinear one 2
    // x 2 = 4, however long the caller's array is.
    EXPECT_EQ(VarListFindByName(&Last()->vars, RI_P)->count, 16u);
    EXPECT_EQ(static_cast<PatchData*>(Last()->data)->patch_type, RI_BICUBIC);
    RiPatch(RI_BILINEAR, RI_P, pts, RI_NULL);
    EXPECT_EQ(VarListFindByName(&Last()->vars, RI_P)->count, 4u);
    // A mesh takes nu x nv points, here 4 x 7 = 28, which is all of pts. The periodic direction
    // adds none.
    RiPatchMesh(RI_BICUBIC, 4, RI_PERIODIC, 7, RI_NONPERIODIC, RI_P, pts, RI_NULL);
    Object* mesh = Last();
    Var* p = VarListFindByName(&mesh->vars, RI_P);
    ASSERT_EQ(p->count, 28u);
    // The data is a flat float array with three floats a point, so the x of point 27 is at 27 * 3
    // = 81.
    EXPECT_EQ(static_cast<float*>(p->data)[27 * 3], 27.0f);
    const PatchmeshData* d = static_cast<PatchmeshData*>(mesh->data);
    EXPECT_EQ(d->nu, 4);
    EXPECT_EQ(d->nv, 7);
    EXPECT_EQ(d->uwrap, RI_PERIODIC);
    EXPECT_EQ(d->vwrap, RI_NONPERIODIC);
    // negative sizes copy nothing
    RiPatchMesh(RI_BICUBIC, -4, RI_PERIODIC, 7, RI_NONPERIODIC, RI_P, pts, RI_NULL);
    // The parameter is still present, only empty. The object is made and counted too, which gives
    // the second mesh below.
    EXPECT_EQ(VarListFindByName(&Last()->vars, RI_P)->count, 0u);
    EXPECT_EQ(pW->patches, 2);
    EXPECT_EQ(pW->patchmeshes, 2);
}

TEST_F(Geometry, PolygonCopiesItsVertexCount) {
    BeginWorld();
    RtPoint pts[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RiPolygon(4, RI_P, pts, RI_NULL);
    EXPECT_EQ(static_cast<PolygonData*>(Last()->data)->nvertices, 4);
    // The count can only come from the first argument, as the call is not told the length of pts.
    EXPECT_EQ(VarListFindByName(&Last()->vars, RI_P)->count, 4u);
}

TEST_F(Geometry, PointsPolygonsGathersThroughTheIndices) {
    BeginWorld();
    RtPoint pts[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    RtInt nv[2] = {3, 3};
    RtInt idx[6] = {0, 1, 2, 2, 1, 3};
    // Taken after BeginWorld(), so the blocks of the job and the world are not in the difference.
    const int32_t blocks = nmallocs;
    RiPointsPolygons(2, nv, idx, RI_P, pts, RI_NULL);
    ASSERT_EQ(Count(), 2);
    // two polygon records and two "P" arrays; the temporary array is gone
    EXPECT_EQ(nmallocs - blocks, 4);
    // The index list is cut by nv: the first polygon takes idx[0..2], the second idx[3..5]. For i
    // = 1 and k = 2 this gives index 3, the point (1, 1, 0).
    const int expect[2][3] = {{0, 1, 2}, {2, 1, 3}};
    LinkedList* n = LinkedList_find_first(pW->objects);
    for (int i = 0; i < 2; ++i, n = n->next) {
        Object* o = static_cast<Object*>(n->data);
        // Numbers start at 1 and follow the order of the list.
        EXPECT_EQ(static_cast<PolygonData*>(o->data)->id, i + 1);
        Var* p = VarListFindByName(&o->vars, RI_P);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->count, 3u);
        const Point* got = static_cast<Point*>(p->data);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got[k].x, pts[expect[i][k]][0]);
            EXPECT_EQ(got[k].y, pts[expect[i][k]][1]);
        }
    }
    // "P" through another string at another address is not the standard token
    char other_p[] = "P";
    RiPointsPolygons(2, nv, idx, static_cast<RtToken>(other_p), pts, RI_NULL);
    // The unmatched token is no error: two more polygons join the list, only without points.
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(VarListFindByName(&Last()->vars, RI_P), nullptr);
    EXPECT_EQ(pW->polygons, 4);
}

TEST_F(Geometry, CurvesSplitTheValuesAcrossCurves) {
    BeginWorld();
    // Widths count up from 0 and the y of the points from 10, so a value shows both its position
    // and the array it came from.
    float w[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    RtPoint pts[8] = {};
    for (int i = 0; i < 8; ++i)
        pts[i][1] = static_cast<float>(10 + i);
    // The second curve's values start where the first curve's end, at offset 4.
    RtInt nv[2] = {4, 4};
    RiCurves(RI_CUBIC, 2, nv, RI_NONPERIODIC, RI_P, pts, RI_WIDTH, w, RI_NULL);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(pW->curves, 2);
    LinkedList* n = LinkedList_find_first(pW->objects);
    for (int c = 0; c < 2; ++c, n = n->next) {
        Object* o = static_cast<Object*>(n->data);
        const CurveData* d = static_cast<CurveData*>(o->data);
        EXPECT_EQ(d->id, c + 1);
        EXPECT_EQ(d->nvertices, 4);
        EXPECT_EQ(d->curve_type, RI_CUBIC);
        EXPECT_EQ(d->wrap, RI_NONPERIODIC);
        const float* wv = static_cast<float*>(VarListFindByName(&o->vars, RI_WIDTH)->data);
        const Point* pv = static_cast<Point*>(VarListFindByName(&o->vars, RI_P)->data);
        for (int k = 0; k < 4; ++k) {
            // For c = 1 and k = 2 the width is 4 * 1 + 2 = 6 and the y below is 16.
            EXPECT_EQ(wv[k], static_cast<float>(4 * c + k));
            EXPECT_EQ(pv[k].y, static_cast<float>(10 + 4 * c + k));
        }
    }
}

TEST_F(Geometry, LightSourceAndIlluminate) {
    Begin();
    RtLightHandle h = RiLightSource("distantlight", RI_NULL);
    ASSERT_NE(h, nullptr);
    // The handle is the address of the light's LightData, so the on flag can be watched through
    // it.
    LightData* l = static_cast<LightData*>(h);
    EXPECT_EQ(l->id, 1);
    EXPECT_EQ(l->on, 1);
    RiIlluminate(h, 0);
    EXPECT_EQ(l->on, 0);
    RiIlluminate(h, 1);
    EXPECT_EQ(l->on, 1);
    // A null handle is ignored: the echo checked at the end has no line for it.
    RiIlluminate(nullptr, 1);
    const Object* o = static_cast<const Object*>(pL->objects->data);
    // The listed object points at the same record as the handle, so switching the light through
    // the handle is seen from the list as well.
    EXPECT_EQ(o->data, h);
    EXPECT_EQ(o->type, OBJECT_TYPE_LIGHT);
    EXPECT_EQ(o->xform, pG->current_matrix);

    float intensity = 0.5f;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RiLightSource("spotlight", "intensity", &intensity, RI_NULL), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiLightSource(): Variable \"intensity\" not found!\n");
    // The refused spotlight used up number 2 but is not in the list, so the count and the total
    // differ.
    EXPECT_EQ(pL->light_count, 2);
    EXPECT_EQ(pL->total, 1);
    EXPECT_EQ(Rib(), "LightSource \"distantlight\" 1\nIlluminate 1 0\nIlluminate 1 1\n");
}

TEST_F(Geometry, ShadersCheckTheirTokens) {
    Begin();
    float k = 1.0f;
    testing::internal::CaptureStderr();
    RiSurface("matte", "Kd", &k, RI_NULL);
    RiDisplacement("dented", "Km", &k, RI_NULL);
    // RiDisplacement() reports under RiSurface's name. One capture holds both messages, which also
    // checks their order.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiSurface(): Variable \"Kd\" not found!\nRiSurface(): Variable \"Km\" not found!\n");
    // A refused shader is not echoed.
    EXPECT_EQ(Rib(), "");
    // RI_S is a known token and passes the check, but the echo below shows only the shader's name.
    RiSurface("matte", RI_S, &k, RI_NULL);
    RiDisplacement("dented", RI_NULL);
    EXPECT_EQ(Rib(), "Surface \"matte\"\nDisplacement \"dented\"\n");
}

TEST_F(Geometry, Declare) {
    Begin();
    // The declaration is split at its first space into class and type. The pointer returned is the
    // Var that a later lookup in engine.declared finds.
    Var* v = static_cast<Var*>(RiDeclare("Qarn", "uniform string"));
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, "Qarn");
    EXPECT_STREQ(v->class_, "uniform");
    EXPECT_STREQ(v->type, "string");
    // The lookup ignores case: the name in lower case finds the same entry.
    EXPECT_EQ(VarListFindByName(&engine.declared, "qarn"), v);

    // The five refusals below may leave at most four blocks between them, so not even one block
    // per refusal is allowed.
    const int32_t blocks = nmallocs;
    struct Case {
        const char* name;
        const char* decl;
        const char* message;
    };
    // These messages have no line end. A duplicate is refused even when its declaration is
    // identical. In "uniform  float" the second space stays with the type, giving " float".
    const Case cases[] = {
        {"Qarn", "uniform string", "Variable \"Qarn\" is already declared!"},
        // no space: the whole text is the class and the type is empty
        {"Nospace", "uniform", "Unknown type \"\" for variable!"},
        {"Twospaces", "uniform  float", "Unknown type \" float\" for variable!"},
        {"Array", "varying float[2]", "Unknown type \"float[2]\" for variable!"},
        {"Badclass", "sometimes float", "Unknown class \"sometimes\" for variable!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RiDeclare(c.name, c.decl), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // only the names of the refused declarations stay allocated
    EXPECT_LE(nmallocs - blocks, 4);
    float a[3] = {1, 2, 3};
    ASSERT_NE(RiDeclare("amount", "varying float"), nullptr);
    RiWorldBegin();
    // The type is a single float, so the sphere keeps only the first of the three values and the
    // echo shows [ 1 ]. The declarations themselves are not echoed.
    RiSphere(1, -1, 1, 360, "amount", a, RI_NULL);
    EXPECT_EQ(VarListFindByName(&Last()->vars, "amount")->count, 1u);
    EXPECT_EQ(Rib(), "WorldBegin\nSphere 1 -1 1 360\n \"amount\" [ 1 ]\n");
}

// The same job through the variadic and the array forms.
void Job(bool arrays) {
    static RtPoint pts[16];
    // A 4 x 4 grid: i % 4 is the column, i / 4 the row, and z rises by 0.5 a point. Point 6 is (2,
    // 1, 3).
    for (int i = 0; i < 16; ++i) {
        pts[i][0] = static_cast<float>(i % 4);
        pts[i][1] = static_cast<float>(i / 4);
        pts[i][2] = 0.5f * static_cast<float>(i);
    }
    static RtColor cs = {0.1f, 0.2f, 0.3f};
    // a patch takes 16 values of every parameter, a polygon one per vertex
    static RtColor csv[16];
    for (int i = 0; i < 16; ++i) {
        csv[i][0] = 0.1f;
        csv[i][1] = 0.01f * static_cast<float>(i);
        csv[i][2] = 0.3f;
    }
    static float w[4] = {1, 2, 3, 4};
    static RtInt nv[2] = {2, 2};
    static RtInt idx[4] = {0, 1, 2, 3};
    RtFloat fov = 30.0f;
    // The token at an index names the value pointer at the same index. The array calls take the
    // number of pairs and need no RI_NULL at the end.
    RtToken t_fov[] = {RI_FOV};
    RtPointer v_fov[] = {&fov};
    // Calls that pass this list with a count of 1 use only its "P" pair.
    RtToken t_p[] = {RI_P, RI_CS};
    RtPointer v_p[] = {pts, csv};
    RtToken t_cs[] = {RI_CS};
    RtPointer v_cs[] = {cs};
    RtToken t_w[] = {RI_P, RI_WIDTH};
    RtPointer v_w[] = {pts, w};
    // Both branches must make the same calls in the same order with the same values, or the texts
    // compared below differ for no fault of the interface. Change them together.
    if (arrays) {
        RiProjectionV(RI_PERSPECTIVE, 1, t_fov, v_fov);
        // The count of 0 with null arrays stands for the lone RI_NULL of the other form.
        RiDisplayV("x.tif", RI_FILE, RI_RGB, 0, nullptr, nullptr);
        RiLightSourceV("pointlight", 1, t_cs, v_cs);
        RiWorldBegin();
        RiSurfaceV("matte", 0, nullptr, nullptr);
        RiDisplacementV("dented", 0, nullptr, nullptr);
        RiSphereV(1, -1, 1, 360, 1, t_cs, v_cs);
        RiPatchV(RI_BICUBIC, 2, t_p, v_p);
        RiPatchMeshV(RI_BILINEAR, 4, RI_NONPERIODIC, 2, RI_PERIODIC, 1, t_p, v_p);
        RiPolygonV(3, 2, t_p, v_p);
        RiPointsPolygonsV(2, nv, idx, 1, t_p, v_p);
        RiCurvesV(RI_LINEAR, 2, nv, RI_NONPERIODIC, 2, t_w, v_w);
    } else {
        RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
        RiDisplay("x.tif", RI_FILE, RI_RGB, RI_NULL);
        RiLightSource("pointlight", RI_CS, cs, RI_NULL);
        RiWorldBegin();
        RiSurface("matte", RI_NULL);
        RiDisplacement("dented", RI_NULL);
        RiSphere(1, -1, 1, 360, RI_CS, cs, RI_NULL);
        RiPatch(RI_BICUBIC, RI_P, pts, RI_CS, csv, RI_NULL);
        RiPatchMesh(RI_BILINEAR, 4, RI_NONPERIODIC, 2, RI_PERIODIC, RI_P, pts, RI_NULL);
        RiPolygon(3, RI_P, pts, RI_CS, csv, RI_NULL);
        RiPointsPolygons(2, nv, idx, RI_P, pts, RI_NULL);
        RiCurves(RI_LINEAR, 2, nv, RI_NONPERIODIC, RI_P, pts, RI_WIDTH, w, RI_NULL);
    }
}

TEST_F(Geometry, BothFormsGiveTheSameObjectsAndRib) {
    std::string rib[2];
    int objects[2];
    // Index 0 is the variadic form and 1 the array form. Both results are read before Reset(),
    // while the job is still open.
    for (int arrays = 0; arrays < 2; ++arrays) {
        Begin();
        Job(arrays != 0);
        objects[arrays] = Count();
        rib[arrays] = Rib();
        Reset();
    }
    // One sphere, one patch, one mesh, one polygon, two polygons from the point list and two
    // curves: 8 objects.
    EXPECT_EQ(objects[0], 8);
    EXPECT_EQ(objects[0], objects[1]);
    EXPECT_EQ(rib[0], rib[1]);
    // Two empty texts would be equal too, so parts of the text are checked as well. The two curves
    // are separate objects but share one Curves line.
    EXPECT_NE(rib[0].find("Patch \"bicubic\" \"P\" ["), std::string::npos);
    // every curve's values
    EXPECT_NE(rib[0].find("Curves \"linear\" [ 2 2 ] \"nonperiodic\" \"P\" [ 0 0 0 1 0 0.5 2 0 1 "
                          "3 0 1.5 ]\n \"width\" [ 1 2 3 4 ]\n"),
              std::string::npos);
}

TEST_F(Geometry, LongParameterListsAreGatheredWhole) {
    BeginWorld();
    // more pairs than the gatherer keeps inline
    float v[20];
    // The longest name, "v19", needs 4 of the 8 bytes with its terminator.
    char names[20][8];
    for (int i = 0; i < 20; ++i) {
        v[i] = static_cast<float>(i);
        std::snprintf(names[i], sizeof names[i], "v%d", i);
        // Declared first, since a single unknown token would make RiSphere() drop the whole
        // object.
        ASSERT_NE(RiDeclare(names[i], "uniform float"), nullptr);
    }
    // The list carries no count: it is read in pairs until RI_NULL, which must therefore stay
    // last.
    RiSphere(1, -1, 1, 360, names[0], &v[0], names[1], &v[1], names[2], &v[2], names[3], &v[3],
             names[4], &v[4], names[5], &v[5], names[6], &v[6], names[7], &v[7], names[8], &v[8],
             names[9], &v[9], names[10], &v[10], names[11], &v[11], names[12], &v[12], names[13],
             &v[13], names[14], &v[14], names[15], &v[15], names[16], &v[16], names[17], &v[17],
             names[18], &v[18], names[19], &v[19], RI_NULL);
    for (int i = 0; i < 20; ++i) {
        // Finding value i under name i shows that no pair was lost or shifted.
        Var* var = VarListFindByName(&Last()->vars, names[i]);
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(*static_cast<float*>(var->data), static_cast<float>(i));
    }
}

} // namespace
