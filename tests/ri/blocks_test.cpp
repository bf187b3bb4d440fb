// Block calls: nesting rules and their messages, defaults, and the graphics
// state that the End calls restore.
#include <cmath>
#include <functional>
#include <vector>

#include "core/jmalloc.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "ri_job.h"

namespace {

using Blocks = RiJob;

// One wrong call in one situation: the job is begun if asked for, setup brings it to the wanted
// nesting, then call must be refused with exactly this message.
struct MisuseCase {
    const char* name;
    std::function<void()> setup; // runs with a file given to RiBegin, or not at all
    // When false, no job is open, so the test neither asks for the RIB text nor reads the records
    // behind pG.
    bool begin;
    std::function<void()> call;
    const char* message;
};

// Takes a snapshot of the nesting, the records and the RIB text after setup, makes the wrong call,
// and compares. A refused call must leave all of these as they were, and the captured text must
// equal the message in full, so a second message would fail too.
TEST_F(Blocks, MisuseWritesOneMessageAndChangesNothing) {
    const std::vector<MisuseCase> cases = {
        {"end without begin", [] {}, false, [] { RiEnd(); },
         "RiBegin() not declared previously!\n"},
        {"frame without begin", [] {}, false, [] { RiFrameBegin(1); },
         "RiBegin() not declared previously!\n"},
        {"world without begin", [] {}, false, [] { RiWorldBegin(); },
         "RiBegin() not declared previously!\n"},
        {"attribute without begin", [] {}, false, [] { RiAttributeBegin(); },
         "RiBegin() not declared previously!\n"},
        {"transform without begin", [] {}, false, [] { RiTransformBegin(); },
         "RiBegin() not declared previously!\n"},
        {"transform end without begin", [] {}, false, [] { RiTransformEnd(); },
         "RiWorldBegin() not declared previously!\n"},
        {"attribute end without begin", [] {}, false, [] { RiAttributeEnd(); },
         "RiWorldBegin() not declared previously!\n"},
        {"nested begin", [] {}, true, [] { RiBegin(nullptr); }, "RiBegin() cannot be nested!\n"},
        {"nested frame", [] { RiFrameBegin(1); }, true, [] { RiFrameBegin(2); },
         "RiFrameBegin() cannot be nested!\n"},
        {"frame in world", [] { RiWorldBegin(); }, true, [] { RiFrameBegin(2); },
         "RiFrameBegin() is invalid within world block!\n"},
        {"frame end without frame", [] {}, true, [] { RiFrameEnd(); },
         "RiFrameBegin() not declared previously!\n"},
        {"nested world", [] { RiWorldBegin(); }, true, [] { RiWorldBegin(); },
         "RiWorldBegin() cannot be nested!\n"},
        {"world end without world", [] { RiFrameBegin(1); }, true, [] { RiWorldEnd(); },
         "RiWorldBegin() not declared previously!\n"},
        {"attribute end without attribute", [] {}, true, [] { RiAttributeEnd(); },
         "RiAttributeBegin() not declared previously!\n"},
        {"transform end in attribute block", [] { RiAttributeBegin(); }, true,
         [] { RiTransformEnd(); }, "RiTransformBegin() not declared previously!\n"},
        {"attribute end in transform block", [] { RiTransformBegin(); }, true,
         [] { RiAttributeEnd(); }, "RiAttributeBegin() not declared previously!\n"},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.begin)
            Begin();
        // Setup runs before the snapshot and before the capture, so the blocks it opens count as
        // the starting state and its own output cannot mix with the message under test.
        c.setup();
        const std::string rib_before = c.begin ? Rib() : "";
        const uint32_t level = Level();
        const uint32_t block = Block();
        // The records are compared by address: a call that pushed or popped a record before
        // noticing the misuse would show up here as a different pointer.
        const OptionRecord* opt = c.begin ? pG->options : nullptr;
        const TransformRecord* xf = c.begin ? pG->xform : nullptr;
        testing::internal::CaptureStderr();
        c.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(Level(), level);
        EXPECT_EQ(Block(), block);
        if (c.begin) {
            EXPECT_EQ(pG->options, opt);
            EXPECT_EQ(pG->xform, xf);
            EXPECT_EQ(Rib(), rib_before);
        }
        // The cases share one fixture object. Without this, a block opened by one setup would
        // still be open for the next case, and the next Begin would be refused as nested.
        Reset();
    }
}

// Pins the state a program sees if it sets nothing: options, attributes, matrices and standard
// declarations. Changing a default changes the picture of every program that relies on it, so each
// value is spelled out.
TEST_F(Blocks, DefaultsAfterBegin) {
    Begin();
    EXPECT_EQ(Level(), CONTEXT_BEGIN);
    const OptionRecord* o = pG->options;
    EXPECT_STREQ(o->display_name, "ri.pic");
    // The line above compares the text, this one the address: the default name is the shared
    // constant itself, not a copy of it.
    EXPECT_EQ(o->display_name, RI_DEFAULT_FILNAME);
    EXPECT_EQ(o->display_type, RI_FILE);
    EXPECT_EQ(o->display_mode, RI_RGBA);
    EXPECT_EQ(o->projection, RI_PERSPECTIVE);
    EXPECT_EQ(o->fov, 90.0f);
    EXPECT_EQ(o->xresolution, 640);
    EXPECT_EQ(o->yresolution, 480);
    EXPECT_EQ(o->frame_aspect, 1.0f);
    EXPECT_EQ(o->pixel_aspect, 1.0f);
    EXPECT_EQ(o->crop_xmin, 0.0f);
    EXPECT_EQ(o->crop_xmax, 1.0f);
    EXPECT_EQ(o->crop_ymin, 0.0f);
    EXPECT_EQ(o->crop_ymax, 1.0f);
    EXPECT_EQ(o->screen_left, -1.33f);
    EXPECT_EQ(o->screen_right, 1.33f);
    EXPECT_EQ(o->screen_bottom, -1.0f);
    EXPECT_EQ(o->screen_top, 1.0f);
    EXPECT_EQ(o->clip_near, 0.0f);
    EXPECT_EQ(o->clip_far, 0.0f);
    const AttributeRecord* a = pG->attributes;
    EXPECT_EQ(a->color[0], 1.0f);
    EXPECT_EQ(a->color[1], 1.0f);
    EXPECT_EQ(a->color[2], 1.0f);
    EXPECT_EQ(a->shading_rate, 0.0f);
    EXPECT_EQ(a->ubasis, RiBezierBasis);
    EXPECT_EQ(a->vbasis, RiBezierBasis);
    EXPECT_EQ(a->ustep, 3);
    EXPECT_EQ(a->vstep, 3);
    EXPECT_EQ(a->sides, 1);
    EXPECT_EQ(pG->xform_index, XFORM_CAMERA);
    // The current matrix is a pointer into the current transform record, not a separate copy, so
    // it has to be set again whenever the record or the index changes.
    EXPECT_EQ(pG->current_matrix, &pG->xform->matrix[2]);
    for (const Matrix& m : pG->xform->matrix)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    // the twelve standard variables, by name, class and type
    struct Std {
        // The public token, the global that holds the declaration, and the name, class and type
        // that the declaration must carry.
        RtToken token;
        Var* var;
        const char* name;
        const char* vclass;
        const char* type;
    };
    const Std std_vars[] = {
        {RI_P, V_P, "P", "varying", "point"},
        {RI_PZ, V_PZ, "Pz", "varying", "float"},
        {RI_PW, V_PW, "Pw", "varying", "float"},
        {RI_N, V_N, "N", "varying", "point"},
        {RI_NP, V_NP, "Np", "uniform", "point"},
        {RI_CS, V_CS, "Cs", "varying", "color"},
        {RI_OS, V_OS, "Os", "varying", "color"},
        {RI_S, V_S, "s", "varying", "float"},
        {RI_T, V_T, "t", "varying", "float"},
        {RI_ST, V_ST, "st", "varying", "float"},
        {RI_WIDTH, V_WIDTH, "width", "varying", "float"},
        {RI_CONSTANTWIDTH, V_CONSTANTWIDTH, "constantwidth", "constant", "float"},
    };
    for (const Std& s : std_vars) {
        SCOPED_TRACE(s.name);
        // Stops the test here on a missing declaration, as the checks below read through the
        // pointer.
        ASSERT_NE(s.var, nullptr);
        // An address comparison: the token must be the declaration's own name string. The text is
        // checked separately on the next line.
        EXPECT_EQ(s.token, s.var->name);
        EXPECT_STREQ(s.var->name, s.name);
        EXPECT_STREQ(s.var->class_, s.vclass);
        EXPECT_STREQ(s.var->type, s.type);
        // Looking the token up in the engine's list must lead back to the same declaration the
        // global points to, so the two ways of reaching it cannot drift apart.
        EXPECT_EQ(VarListFindByName(&engine.declared, s.token), s.var);
    }
    // RiBegin and RiEnd write no RIB text
    EXPECT_EQ(Rib(), "");
}

// Covers two jobs without a RIB file. With a null name the text goes to stderr; with a path that
// cannot be opened there is no output stream at all, and the calls must still work.
TEST_F(Blocks, BeginWithoutFileEchoesToStderrAndUnopenableFileIsSilent) {
    testing::internal::CaptureStderr();
    RiBegin(nullptr);
    RiFrameBegin(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FrameBegin 3\n");
    // The first job has to be over before the second RiBegin, which would otherwise be refused as
    // nested.
    Reset();

    testing::internal::CaptureStderr();
    RiBegin("/nonexistent-dir/x/y.rib");
    RiFrameBegin(3);
    RiWorldBegin();
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(engine.rib_out, nullptr);
    // The missing output stream stops the text, not the scene: the sphere has still been added and
    // counted.
    EXPECT_EQ(pW->spheres, 1);
}

// A world may be opened straight after RiBegin, and its end then returns to the begin level rather
// than to a frame. The second half ends a frame while its world is still open.
TEST_F(Blocks, WorldWithoutFrameAndFrameEndInsideWorld) {
    Begin();
    RiWorldBegin();
    EXPECT_EQ(Level(), CONTEXT_WORLD);
    EXPECT_EQ(pG->xform_index, XFORM_WORLD);
    // RiWorldEnd prints the scene statistics to stdout; they are captured and dropped here to keep
    // the test log readable.
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Level(), CONTEXT_BEGIN);
    EXPECT_EQ(pG->xform_index, XFORM_CAMERA);

    RiFrameBegin(1);
    RiWorldBegin();
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    const OptionRecord* opt = pG->options;
    const AttributeRecord* attr = pG->attributes;
    const TransformRecord* xf = pG->xform;
    // With the world still open, this first call takes away the world's objects and steps back one
    // level, to the frame. It takes the second call below to leave the frame.
    RiFrameEnd();
    EXPECT_EQ(Level(), CONTEXT_FRAME);
    EXPECT_EQ(pW->total, 0);
    EXPECT_EQ(pW->spheres, 0);
    EXPECT_EQ(pW->objects, nullptr);
    // the graphics state stays as it was
    EXPECT_EQ(pG->options, opt);
    EXPECT_EQ(pG->attributes, attr);
    EXPECT_EQ(pG->xform, xf);
    RiFrameEnd();
    EXPECT_EQ(Level(), CONTEXT_BEGIN);
    // Both RiFrameEnd calls are written out, and no WorldEnd appears for the second world because
    // none was called.
    EXPECT_EQ(Rib(), "WorldBegin\nWorldEnd\nFrameBegin 1\nWorldBegin\nSphere 1 -1 1 360\nFrameEnd\n"
                     "FrameEnd\n");
}

// Objects point to the attribute and matrix records that were current when they were made. Ending
// the block moves the graphics state back to the outer records, but the inner ones must stay alive
// and unchanged for the sphere that still uses them.
TEST_F(Blocks, AttributeBlockRestoresWhileObjectsKeepTheirRecords) {
    Begin();
    RiWorldBegin();
    const AttributeRecord* before = pG->attributes;
    const TransformRecord* xf_before = pG->xform;
    RiAttributeBegin();
    EXPECT_EQ(Block(), CONTEXT_ATTRIBUTE);
    RtColor grey = {0.5f, 0.25f, 0.125f};
    RiColor(grey);
    RiShadingRate(4.0f);
    RiTranslate(1.0f, 2.0f, 3.0f);
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    RiAttributeEnd();
    EXPECT_EQ(Block(), CONTEXT_NONE);
    EXPECT_EQ(pG->attributes, before);
    EXPECT_EQ(pG->xform, xf_before);
    EXPECT_EQ(pG->attributes->color[0], 1.0f);
    EXPECT_EQ(pG->attributes->shading_rate, 0.0f);
    // The current matrix must follow the restored record: the x translation is 0 again, though the
    // block had set it to 1.
    EXPECT_EQ(pG->current_matrix->m[0][3], 0.0f);

    const Object* sphere = static_cast<const Object*>(LinkedList_find_last(pW->objects)->data);
    // Read after the block has ended, so freeing or reusing the popped record at RiAttributeEnd
    // would break these checks.
    EXPECT_EQ(sphere->attr->color[0], 0.5f);
    EXPECT_EQ(sphere->attr->color[1], 0.25f);
    EXPECT_EQ(sphere->attr->color[2], 0.125f);
    EXPECT_EQ(sphere->attr->shading_rate, 4.0f);
    EXPECT_EQ(sphere->xform->m[0][3], 1.0f);
    EXPECT_EQ(sphere->xform->m[1][3], 2.0f);
    EXPECT_EQ(sphere->xform->m[2][3], 3.0f);
}

TEST_F(Blocks, TransformBlockRestoresTheMatrix) {
    Begin();
    RiTranslate(0.0f, 0.0f, 5.0f);
    // A copy of the values is kept beside the pointer, since the pointer alone would not reveal a
    // change written into the outer matrix in place.
    const Matrix before = *pG->current_matrix;
    const Matrix* before_ptr = pG->current_matrix;
    RiTransformBegin();
    RiTranslate(1.0f, 2.0f, 3.0f);
    RiRotate(30.0f, 0.0f, 1.0f, 0.0f);
    // Makes sure the block really changed something before the restore is tested. The translations
    // add up to (1, 2, 8), so the x entry has left its starting value of 0.
    EXPECT_NE(pG->current_matrix->m[0][3], before.m[0][3]);
    RiTransformEnd();
    EXPECT_EQ(pG->current_matrix, before_ptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pG->current_matrix->m[r][c], before.m[r][c]);
    // A transform block changes the block kind but not the level, and its end leaves neither
    // behind.
    EXPECT_EQ(Level(), CONTEXT_BEGIN);
    EXPECT_EQ(Block(), CONTEXT_NONE);
}

// The calls inside the world touch options, attributes and transforms, so a stack that RiWorldEnd
// forgot to pop would be noticed.
TEST_F(Blocks, WorldEndRestoresAllThreeStacksEvenAfterChangesInside) {
    Begin();
    const OptionRecord* opt = pG->options;
    const AttributeRecord* attr = pG->attributes;
    const TransformRecord* xf = pG->xform;
    RiWorldBegin();
    RiFormat(320, 240, 1.0f);
    RtColor c = {0.1f, 0.2f, 0.3f};
    RiColor(c);
    RiShadingRate(2.0f);
    RiTranslate(1.0f, 0.0f, 0.0f);
    RiScale(2.0f, 2.0f, 2.0f);
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
    // Getting the same addresses back shows that the world worked on pushed records. The
    // resolution check at the end adds that the outer record was not written through: it still
    // reads 640, not 320.
    EXPECT_EQ(pG->options, opt);
    EXPECT_EQ(pG->attributes, attr);
    EXPECT_EQ(pG->xform, xf);
    EXPECT_EQ(pG->current_matrix, &xf->matrix[2]);
    EXPECT_EQ(pG->options->xresolution, 640);
}

// Blocks may be closed out of order. Each End must go back to the record that was current before
// its own Begin, however many records were pushed since, so popping a single record is not enough.
TEST_F(Blocks, EndCallsReturnToTheRecordsOfTheirOwnBegin) {
    RtColor red = {1.0f, 0.0f, 0.0f};
    // a world block ended while an attribute block opened in it is still open:
    // every record pushed inside the world block is popped
    Begin();
    const OptionRecord* opt = pG->options;
    const AttributeRecord* attr = pG->attributes;
    const TransformRecord* xf = pG->xform;
    RiWorldBegin();
    RiColor(red);
    RiTranslate(1.0f, 0.0f, 0.0f);
    RiAttributeBegin();
    RiShadingRate(2.0f);
    testing::internal::CaptureStdout();
    // Two attribute records are above the starting one here, one from the world and one from the
    // attribute block; both have to go.
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pG->options, opt);
    EXPECT_EQ(pG->attributes, attr);
    EXPECT_EQ(pG->xform, xf);
    EXPECT_EQ(pG->current_matrix, &xf->matrix[2]);
    Reset();

    // an attribute block ended inside a world block opened within it
    Begin();
    attr = pG->attributes;
    xf = pG->xform;
    RiAttributeBegin();
    RiWorldBegin();
    RiColor(red);
    // The world opened inside has pushed a record of its own on top. Popping just that one would
    // leave the attribute block's record current instead of the one from before it.
    RiAttributeEnd();
    EXPECT_EQ(pG->attributes, attr);
    EXPECT_EQ(pG->xform, xf);
    Reset();

    // the same for a transform block
    Begin();
    xf = pG->xform;
    RiTransformBegin();
    RiWorldBegin();
    RiTranslate(1.0f, 0.0f, 0.0f);
    RiTransformEnd();
    EXPECT_EQ(pG->xform, xf);
}

// Follows one world from creation to deletion: ids and counters while it is open, the report its
// end prints, the empty scene afterwards, and numbering that starts again. The light made outside
// must survive all of it.
TEST_F(Blocks, WorldEndDeletesTheWorldAndRestoresCountersButNotLights) {
    Begin();
    RtLightHandle light = RiLightSource("distantlight", RI_NULL);
    ASSERT_NE(light, nullptr);
    RiFrameBegin(7);
    RiWorldBegin();
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    RiSphere(2.0f, -2.0f, 2.0f, 360.0f, RI_NULL);
    // Two triangles share four points, yet the report counts 6 vertices: corners are added per
    // face, 3 + 3, not per distinct point.
    RtInt nv[2] = {3, 3};
    RtInt idx[6] = {0, 1, 2, 2, 1, 3};
    RtPoint pts[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    RiPointsPolygons(2, nv, idx, RI_P, pts, RI_NULL);
    // Each face of the call becomes an object of its own, so two spheres and two faces give a
    // total of 4.
    EXPECT_EQ(pW->total, 4);
    EXPECT_EQ(pW->spheres, 2);
    EXPECT_EQ(pW->polygons, 2);
    // ids are the scene's running total
    std::vector<int32_t> ids;
    for (LinkedList* n = LinkedList_find_first(pW->objects); n != nullptr; n = n->next)
        ids.push_back(static_cast<Object*>(n->data)->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));

    testing::internal::CaptureStdout();
    RiWorldEnd();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Time statistics for sphere [1]\n"), std::string::npos);
    EXPECT_NE(out.find("Time statistics for polygon [4]\n"), std::string::npos);
    EXPECT_NE(out.find("Frame # 7\nScene contains 4 objects\n  1 lights\n  2 polygons\n"
                       "  0 patches\n  0 patchmeshes\n  2 spheres\n  0 curves\n  6 vertices\n"),
              std::string::npos);

    EXPECT_EQ(pW->objects, nullptr);
    EXPECT_EQ(pW->total, 0);
    EXPECT_EQ(pW->spheres, 0);
    EXPECT_EQ(pW->polygons, 0);
    ASSERT_NE(pL->objects, nullptr);
    EXPECT_EQ(pL->light_count, 1);
    EXPECT_EQ(pL->total, 1);
    // A light handle is the data pointer of the light's object, so the caller's handle stays
    // usable as long as that object is in the light scene.
    EXPECT_EQ(static_cast<Object*>(pL->objects->data)->data, light);

    // a new object after the deletion starts from the restored counters
    RiWorldBegin();
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    // The deleted world had reached id 4; without the restored total this object would be numbered
    // 5.
    EXPECT_EQ(static_cast<Object*>(pW->objects->data)->id, 1);
    EXPECT_EQ(static_cast<SphereData*>(static_cast<Object*>(pW->objects->data)->data)->id, 1);
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
}

// A light made in a world block leaves with the world; its handle is then
// refused. One made outside stays.
TEST_F(Blocks, LightsOfAWorldLeaveAtItsEnd) {
    Begin();
    RtLightHandle outside = RiLightSource("distantlight", RI_NULL);
    RiFrameBegin(1);
    RtLightHandle in_frame = RiLightSource("pointlight", RI_NULL);
    RiWorldBegin();
    RtLightHandle inside = RiLightSource("pointlight", RI_NULL);
    RiAttributeBegin();
    // Made one block deeper than the light above, to check that lights of blocks nested in the
    // world leave with it as well.
    RiLightSource("spotlight", RI_NULL);
    RiAttributeEnd();
    EXPECT_EQ(pL->light_count, 4);
    testing::internal::CaptureStdout();
    RiWorldEnd();
    const std::string out = testing::internal::GetCapturedStdout();
    // The report still counts all four lights, so the statistics have to be printed before the
    // world's lights are removed.
    EXPECT_NE(out.find("  4 lights\n"), std::string::npos) << out;
    EXPECT_EQ(pL->light_count, 2);
    EXPECT_EQ(pL->total, 2);
    std::vector<RtLightHandle> left;
    for (LinkedList* n = LinkedList_find_first(pL->objects); n != nullptr; n = n->next)
        left.push_back(static_cast<Object*>(n->data)->data);
    EXPECT_EQ(left, (std::vector<RtLightHandle>{outside, in_frame}));
    // The list pointer must again stand at the last remaining node. One of the removed nodes was
    // its target before.
    EXPECT_EQ(LinkedList_find_last(pL->objects), pL->objects);
    const std::string rib = Rib();
    // This handle belongs to a light that has left the scene, so the call must add nothing to the
    // RIB text. The next call, with a light that stayed, shows that valid handles still work.
    RiIlluminate(inside, 0);
    EXPECT_EQ(Rib(), rib);
    RiIlluminate(in_frame, 0);
    EXPECT_EQ(Rib(), rib + "Illuminate 2 0\n");
    // the next world's light takes the number the released one had
    RiWorldBegin();
    RiLightSource("pointlight", RI_NULL);
    // The search starts past the text saved earlier, because the released light had written the
    // same line with number 3 and would be found there.
    EXPECT_NE(Rib().find("LightSource \"pointlight\" 3\n", rib.size()), std::string::npos);
    testing::internal::CaptureStdout();
    RiWorldEnd();
    RiFrameEnd();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pL->light_count, 2);
}

// A light refers to the matrix of the transform record that was current when it was made, and
// RiFrameBegin resets the current record in place. The outside light therefore loses its
// translation, while the inside one keeps its own.
TEST_F(Blocks, FrameBeginResetsTheRecordALightPointsTo) {
    Begin();
    RiTranslate(1.0f, 2.0f, 3.0f);
    RiLightSource("outside", RI_NULL);
    RiTransformBegin();
    RiTranslate(4.0f, 5.0f, 6.0f);
    RiLightSource("inside", RI_NULL);
    RiTransformEnd();
    // The list keeps the order of creation, so the last node is the inside light and the one
    // before it the outside light.
    LinkedList* last = LinkedList_find_last(pL->objects);
    const Object* inside = static_cast<Object*>(last->data);
    const Object* outside = static_cast<Object*>(last->prev->data);
    EXPECT_EQ(outside->xform->m[0][3], 1.0f);
    RiFrameBegin(0);
    EXPECT_EQ(outside->xform->m[0][3], 0.0f);
    EXPECT_EQ(outside->xform->m[1][3], 0.0f);
    EXPECT_EQ(outside->xform->m[2][3], 0.0f);
    // This light's matrix lies in the record that RiTransformBegin pushed, which is no longer
    // current and so is not reset. The translations add up: 1 + 4, 2 + 5 and 3 + 6.
    EXPECT_EQ(inside->xform->m[0][3], 5.0f);
    EXPECT_EQ(inside->xform->m[1][3], 7.0f);
    EXPECT_EQ(inside->xform->m[2][3], 9.0f);
}

// Nothing may pass from one job to the next. The same name is declared before a job and within it,
// and must be gone each time a new job begins.
TEST_F(Blocks, EndThenBeginStartsAfresh) {
    // a declaration made before RiBegin is dropped
    testing::internal::CaptureStderr();
    RiDeclare("Qarn", "uniform string");
    testing::internal::GetCapturedStderr();
    Begin();
    EXPECT_EQ(VarListFindByName(&engine.declared, "Qarn"), nullptr);
    ASSERT_NE(RiDeclare("Qarn", "uniform string"), nullptr);
    // Left open on purpose: RiEnd has to bring the level back to none even from inside a frame.
    RiFrameBegin(1);
    RiEnd();
    EXPECT_EQ(Level(), CONTEXT_NONE);
    EXPECT_EQ(engine.context, nullptr);
    EXPECT_EQ(engine.declared, nullptr);
    EXPECT_EQ(engine.rib_out, nullptr); // RiEnd closed this run's file

    Begin();
    EXPECT_EQ(Level(), CONTEXT_BEGIN);
    EXPECT_EQ(VarListFindByName(&engine.declared, "Qarn"), nullptr);
    int n = 0;
    for (LinkedList* l = LinkedList_find_first(engine.declared); l != nullptr; l = l->next)
        ++n;
    // Just the twelve standard declarations: a leftover from the first job, or a second set of the
    // standard ones, would raise the count.
    EXPECT_EQ(n, 12);
    EXPECT_EQ(pG->options->xresolution, 640);
}

TEST_F(Blocks, JobReleasesWhatItAllocated) {
    // every tracked block of a job is released by RiEnd except the names of
    // its declarations (never released). The first job of the process keeps
    // the twelve standard names and later jobs share them, so a job runs
    // first: whatever ran before this test, the count starts from there.
    Begin();
    RiEnd();
    // The count is compared as a difference, since earlier jobs in the process may already hold
    // blocks.
    const int32_t before = nmallocs;
    // The job declares no names, as each would stay allocated and shift the count. It does cover a
    // light, a sphere and the records pushed by frame, world and attribute blocks.
    Begin();
    RtLightHandle l = RiLightSource("distantlight", RI_NULL);
    RiFrameBegin(0);
    RiWorldBegin();
    RiAttributeBegin();
    RtColor c = {0.5f, 0.5f, 0.5f};
    RiColor(c);
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    RiAttributeEnd();
    testing::internal::CaptureStdout();
    RiWorldEnd();
    testing::internal::GetCapturedStdout();
    RiFrameEnd();
    RiEnd();
    // only the light's record, which the light scene keeps
    EXPECT_EQ(nmallocs - before, 1);
    // The handle can still be read after RiEnd because the light's record is the one block that
    // was kept. Its id of 1 shows that light numbering started anew with this job.
    EXPECT_EQ(static_cast<LightData*>(l)->id, 1);
}

} // namespace
