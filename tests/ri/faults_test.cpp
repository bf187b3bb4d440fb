// Calls made when the heap runs out or without the arrays they need: each
// refuses with one line naming the call, and nothing changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/jmalloc.h"
#include "core/var.h"
#include "ri_job.h"

namespace {

// What a refused call must leave as it was.
struct Snapshot {
    int32_t blocks;
    int32_t world_total, lights_total, polygons, curves, spheres;
    LinkedList* objects;
    Stack *options, *attributes, *xform, *context;
    uint32_t level, block;

    static Snapshot Take() {
        return {nmallocs,
                engine.world.total,
                engine.lights.total,
                engine.world.polygons,
                engine.world.curves,
                engine.world.spheres,
                engine.world.objects,
                engine.gstate.option_stack,
                engine.gstate.attribute_stack,
                engine.gstate.xform_stack,
                engine.context_stack,
                Engine_context_get(&engine, CONTEXT_SLOT_LEVEL),
                Engine_context_get(&engine, CONTEXT_SLOT_BLOCK)};
    }
    void ExpectSame(const Snapshot& now) const {
        EXPECT_EQ(now.blocks, blocks);
        EXPECT_EQ(now.world_total, world_total);
        EXPECT_EQ(now.lights_total, lights_total);
        EXPECT_EQ(now.polygons, polygons);
        EXPECT_EQ(now.curves, curves);
        EXPECT_EQ(now.spheres, spheres);
        EXPECT_EQ(now.objects, objects);
        EXPECT_EQ(now.options, options);
        EXPECT_EQ(now.attributes, attributes);
        EXPECT_EQ(now.xform, xform);
        EXPECT_EQ(now.context, context);
        EXPECT_EQ(now.level, level);
        EXPECT_EQ(now.block, block);
    }
};

class Faults : public RiJob {
  protected:
    void TearDown() override {
        jmalloc_fail_after(-1);
        RiJob::TearDown();
    }
};

RtPoint quad[4] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
RtPoint mesh[16] = {};
RtFloat widths[8] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
RtInt two_quads[2] = {4, 4};
RtInt indices[8] = {0, 1, 2, 3, 3, 2, 1, 0};
RtInt two_curves[2] = {4, 4};
RtMatrix shear = {{1, 0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

struct Call {
    const char* name;
    bool in_world;
    std::function<void()> call;
};

// Every allocation such a call makes fails in turn, from the first to the
// last one it needs: each time the call is refused with its one line and
// leaves the job as it was; with enough memory it succeeds.
TEST_F(Faults, EachAllocationOfACallMayFail) {
    RtColor red = {1, 0, 0};
    const Call calls[] = {
        {"RiSphere", true, [] { RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_CS, widths, RI_NULL); }},
        {"RiPatch", true, [] { RiPatch(RI_BILINEAR, RI_P, quad, RI_NULL); }},
        {"RiPatchMesh", true,
         [] {
             RiPatchMesh(RI_BICUBIC, 4, RI_NONPERIODIC, 4, RI_NONPERIODIC, RI_P, mesh, RI_NULL);
         }},
        {"RiPolygon", true, [] { RiPolygon(4, RI_P, quad, RI_NULL); }},
        {"RiPointsPolygons", true,
         [] { RiPointsPolygons(2, two_quads, indices, RI_P, quad, RI_NULL); }},
        {"RiCurves", true,
         [] {
             RiCurves(RI_CUBIC, 2, two_curves, RI_NONPERIODIC, RI_P, mesh, RI_WIDTH, widths,
                      RI_NULL);
         }},
        {"RiLightSource", false, [] { RiLightSource("ambientlight", RI_NULL); }},
        {"RiColor", false, [&red] { RiColor(red); }},
        {"RiShadingRate", false, [] { RiShadingRate(2.0f); }},
        {"RiBasis", true, [] { RiBasis(RiBSplineBasis, 1, RiBezierBasis, 3); }},
        {"RiFormat", false, [] { RiFormat(32, 32, 1.0f); }},
        {"RiDisplay", false, [] { RiDisplay("x.tif", RI_FILE, RI_RGB, RI_NULL); }},
        {"RiTransform", false, [] { RiTransform(shear); }},
        {"RiTranslate", false, [] { RiTranslate(0.0f, 0.0f, 1.0f); }},
        {"RiAttributeBegin", false, [] { RiAttributeBegin(); }},
        {"RiTransformBegin", false, [] { RiTransformBegin(); }},
        {"RiWorldBegin", false, [] { RiWorldBegin(); }},
        {"RiFrameBegin", false, [] { RiFrameBegin(2); }},
        {"RiDeclare", false, [] { RiDeclare("roughness", "uniform float"); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        bool done = false;
        for (int64_t k = 0; k < 64 && !done; ++k) {
            Begin();
            if (c.in_world)
                RiWorldBegin();
            const std::string rib = Rib();
            const Snapshot before = Snapshot::Take();
            testing::internal::CaptureStderr();
            jmalloc_fail_after(k);
            c.call();
            jmalloc_fail_after(-1);
            const std::string err = testing::internal::GetCapturedStderr();
            if (err.empty()) {
                done = true; // enough memory: the call was made
                // RiDeclare is the one call without RIB text
                if (std::string(c.name) != "RiDeclare") {
                    EXPECT_NE(Rib(), rib);
                }
            } else {
                SCOPED_TRACE(testing::Message() << "allocation " << k << " fails");
                EXPECT_EQ(err, std::string(c.name) + "(): Not enough memory!\n");
                EXPECT_EQ(Rib(), rib);
                before.ExpectSame(Snapshot::Take());
            }
            testing::internal::CaptureStdout();
            RiEnd();
            testing::internal::GetCapturedStdout();
            Reset();
        }
        EXPECT_TRUE(done);
    }
}

// A job that cannot begin leaves no job behind and takes nothing.
TEST_F(Faults, RiBeginWithoutMemory) {
    for (int64_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int32_t blocks = nmallocs;
        testing::internal::CaptureStderr();
        jmalloc_fail_after(k);
        RiBegin(RI_NULL);
        jmalloc_fail_after(-1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiBegin(): Not enough memory!\n");
        EXPECT_EQ(Level(), CONTEXT_NONE);
        EXPECT_LE(nmallocs, blocks + static_cast<int32_t>(k));
    }
}

// Counts so large that the temporary array of objects cannot be had are
// refused as the allocation fails, before a single object is made.
TEST_F(Faults, HugeCountsAreRefusedWhenTheirArrayCannotBeHad) {
    static const std::vector<RtInt> zeros(1000000, 0);
    Begin();
    RiWorldBegin();
    const Snapshot before = Snapshot::Take();
    testing::internal::CaptureStderr();
    jmalloc_fail_after(0);
    RtInt* counts = const_cast<RtInt*>(zeros.data());
    RiPointsPolygons(1000000, counts, indices, RI_NULL);
    RiCurves(RI_LINEAR, 1000000, counts, RI_NONPERIODIC, RI_NULL);
    jmalloc_fail_after(-1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiPointsPolygons(): Not enough memory!\nRiCurves(): Not enough memory!\n");
    before.ExpectSame(Snapshot::Take());
}

// A null where the call needs data: one line naming the call, no change and
// no RIB text.
TEST_F(Faults, NullArraysAreRefusedWithOneLine) {
    const Call calls[] = {
        {"RiColor", false, [] { RiColor(nullptr); }},
        {"RiTransform", false, [] { RiTransform(nullptr); }},
        {"RiConcatTransform", false, [] { RiConcatTransform(nullptr); }},
        {"AimZ", false, [] { AimZ(nullptr); }},
        {"PlaceCamera", false, [] { PlaceCamera(nullptr, nullptr, 0.0f); }},
        {"PlaceCamera", false, [] { PlaceCamera(quad[0], nullptr, 0.0f); }},
        {"RiBasis", true, [] { RiBasis(nullptr, 3, RiBezierBasis, 3); }},
        {"RiBasis", true, [] { RiBasis(RiBezierBasis, 3, nullptr, 3); }},
        {"RiPointsPolygons", true, [] { RiPointsPolygons(1, nullptr, nullptr, RI_NULL); }},
        {"RiPointsPolygons", true,
         [] { RiPointsPolygons(2, two_quads, nullptr, RI_P, quad, RI_NULL); }},
        {"RiCurves", true, [] { RiCurves(RI_LINEAR, 1, nullptr, RI_NONPERIODIC, RI_NULL); }},
        {"RiDeclare", false, [] { RiDeclare(nullptr, nullptr); }},
        {"RiDeclare", false, [] { RiDeclare("x", nullptr); }},
        {"RiLightSource", false, [] { RiLightSource(nullptr, RI_NULL); }},
        {"RiSurface", false, [] { RiSurface(nullptr, RI_NULL); }},
        {"RiDisplacement", false, [] { RiDisplacement(nullptr, RI_NULL); }},
        {"RiProjection", false, [] { RiProjection(nullptr, RI_NULL); }},
        {"RiTransformPoints", false,
         [] { EXPECT_EQ(RiTransformPoints(RI_NULL, RI_NULL, 2, nullptr), nullptr); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        Begin();
        if (c.in_world)
            RiWorldBegin();
        const std::string rib = Rib();
        const Snapshot before = Snapshot::Take();
        const RtToken p = RI_P;
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.name) + "(): Null array!\n");
        EXPECT_EQ(Rib(), rib);
        before.ExpectSame(Snapshot::Take());
        EXPECT_EQ(RI_P, p);
        testing::internal::CaptureStdout();
        RiEnd();
        testing::internal::GetCapturedStdout();
        Reset();
    }
    // no data is needed for no polygons, curves or points
    Begin();
    RiWorldBegin();
    testing::internal::CaptureStderr();
    RiPointsPolygons(0, nullptr, nullptr, RI_NULL);
    RiCurves(RI_LINEAR, 0, nullptr, RI_NONPERIODIC, RI_NULL);
    EXPECT_EQ(RiTransformPoints(RI_NULL, RI_NULL, 0, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The declarations' index finds what the two walks find: the very name
// first, then the first name equal but for case, among many.
TEST_F(Faults, DeclarationLookupKeepsItsOrderAmongMany) {
    Begin();
    char name[32];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(name, sizeof name, "decl%d", i);
        ASSERT_NE(RiDeclare(name, "uniform float"), nullptr);
    }
    Var* v = VarListFindByName(&engine.declared, "DECL1234");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, "decl1234");
    EXPECT_EQ(VarListFindByName(&engine.declared, v->name), v);
    EXPECT_EQ(VarListFindByName(&engine.declared, "decl3000"), nullptr);
    EXPECT_EQ(VarListFindByName(&engine.declared, RI_P), V_P);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RiDeclare("Decl7", "uniform float"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Variable \"Decl7\" is already declared!");

    // a list's own walk agrees with the index on a list with equal names
    VarList list;
    VarListInit(&list);
    Var* lower = VarListDeclare(&list, "w", "uniform", "float");
    Var copy = *lower;
    Var* second = VarListAdd(&list, &copy);
    VarListIndex(&list);
    EXPECT_EQ(VarListFindByName(&list, "W"), lower);
    EXPECT_EQ(VarListFindByName(&list, lower->name), lower);
    VarListIndex(&engine.declared);
    EXPECT_EQ(VarListFindByName(&list, "W"), lower);
    (void)second;
    VarListFree(&list);

    // the next job starts from the standard names alone, with the same copies
    const RtToken p = RI_P;
    RiEnd();
    Reset();
    Begin();
    EXPECT_EQ(VarListFindByName(&engine.declared, "decl1"), nullptr);
    EXPECT_EQ(RI_P, p);
    EXPECT_EQ(VarListFindByName(&engine.declared, "p"), V_P);
}

} // namespace

// A frame whose rendering runs out of memory at any allocation (a patch cut
// from a mesh, its points, a grid's shading variables) draws what it can and
// ends the world without a crash.
TEST_F(Faults, RenderingAWorldSurvivesEachAllocationFailing) {
    RtPoint points[16];
    for (int i = 0; i < 16; ++i) {
        points[i][0] = static_cast<float>(i % 4) - 1.5f;
        points[i][1] = static_cast<float>(i / 4) - 1.5f;
        points[i][2] = 6.0f;
    }
    // a job first, so the standard names it keeps are not counted below
    Begin();
    RiEnd();
    for (int64_t k = 0; k < 400; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " of the world's end fails");
        const int32_t before = nmallocs;
        Begin();
        RiFormat(32, 24, 1.0f);
        RiShadingRate(4.0f);
        RiWorldBegin();
        RiPatchMesh(RI_BICUBIC, 4, RI_NONPERIODIC, 4, RI_NONPERIODIC, RI_P, points, RI_NULL);
        RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        jmalloc_fail_after(k);
        RiWorldEnd();
        jmalloc_fail_after(-1);
        RiEnd();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Level(), CONTEXT_NONE);
        // records popped when the heap had no room to list them are released too
        EXPECT_EQ(nmallocs, before);
    }
}
