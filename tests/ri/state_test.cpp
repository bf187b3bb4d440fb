// Option, attribute and transformation calls: copy-on-write, the in-place
// calls, the matrix updates, and calls made without a job.
#include <cmath>
#include <functional>
#include <vector>

#include "math/basis.h"
#include "math/matrix.h"
#include "ri_job.h"

namespace {

using State = RiJob;

// Checks how the Ri state calls change the renderer's current records and what each writes to the
// RIB echo. A typical test opens a job with Begin(), makes its calls, then reads the result
// through pG and compares the whole echo from Rib(). A record's address taken before a call tells
// whether that call installed a new record or wrote into the current one, which matters because
// older pointers may still refer to it. Matrix tests send points through the current matrix with
// Apply, so the order of transformations shows up as coordinates. The last test makes its calls
// outside a job.
Point Apply(const Matrix* m, Point p) {
    Point out;
    MultiplyMatrixVector2(m, &p, &out);
    return out;
}

// A negative aspect gives a pixel aspect of 1, zero keeps the current one, and a positive value is
// taken as it is. The frame aspect follows as x * pixel aspect / y, so 640 x 480 with the
// inherited 2 gives 1280 / 480, about 2.67. The echo holds the argument as passed, -1 or 0, not
// the value it resolved to.
TEST_F(State, FormatAspectRules) {
    struct Case {
        RtInt x, y;
        RtFloat aspect;
        float pixel_aspect, frame_aspect;
        const char* rib;
    };
    // each case starts from the one before, so 0 inherits the 2 of the previous call
    const Case cases[] = {
        {800, 600, -1.0f, 1.0f, 800.0f / 600.0f, "Format 800 600 -1\n"},
        {800, 600, 2.0f, 2.0f, 800.0f * 2.0f / 600.0f, "Format 800 600 2\n"},
        {640, 480, 0.0f, 2.0f, 640.0f * 2.0f / 480.0f, "Format 640 480 0\n"},
    };
    Begin();
    std::string rib;
    for (const Case& c : cases) {
        const OptionRecord* before = pG->options;
        // A copy by value, so that a write through the old record shows up even though `before`
        // still points at it.
        const OptionRecord copy = *before;
        RiFormat(c.x, c.y, c.aspect);
        EXPECT_NE(pG->options, before);
        EXPECT_EQ(before->xresolution, copy.xresolution);
        EXPECT_EQ(before->pixel_aspect, copy.pixel_aspect);
        EXPECT_EQ(pG->options->xresolution, c.x);
        EXPECT_EQ(pG->options->yresolution, c.y);
        EXPECT_EQ(pG->options->pixel_aspect, c.pixel_aspect);
        EXPECT_EQ(pG->options->frame_aspect, c.frame_aspect);
        rib += c.rib;
    }
    EXPECT_EQ(Rib(), rib);
}

TEST_F(State, ProjectionTakesTheFovTokenByPointerOnly) {
    Begin();
    RtFloat f = 45.0f;
    RiProjection(RI_PERSPECTIVE, RI_FOV, &f, RI_NULL);
    EXPECT_EQ(pG->options->projection, RI_PERSPECTIVE);
    EXPECT_EQ(pG->options->fov, 45.0f);
    // Same letters as RI_FOV but another address. Tokens are matched by address here, so the 10 is
    // not taken, the field of view stays 45 and the echo drops the parameter.
    char other_fov[] = "fov";
    RtFloat g = 10.0f;
    RiProjection(RI_PERSPECTIVE, static_cast<RtToken>(other_fov), &g, RI_NULL);
    EXPECT_EQ(pG->options->fov, 45.0f);
    EXPECT_EQ(Rib(), "Projection \"perspective\" \"fov\" [45]\nProjection \"perspective\"\n");
}

TEST_F(State, WindowsClippingPerspectiveAndDisplay) {
    Begin();
    RiScreenWindow(-2.0f, 2.0f, -1.5f, 1.5f);
    RiCropWindow(0.25f, 0.75f, 0.0f, 0.5f);
    RiFrameAspectRatio(1.5f);
    // Taken after the three window calls, so the pointer comparison below covers only RiClipping
    // and RiPerspective.
    const OptionRecord* o = pG->options;
    RiClipping(0.001f, 1e38f);
    RiPerspective(30.0f);
    // the in-place calls change the current record itself
    EXPECT_EQ(pG->options, o);
    EXPECT_EQ(o->clip_near, 0.001f);
    EXPECT_EQ(o->clip_far, 1e38f);
    EXPECT_EQ(o->fov, 30.0f);
    EXPECT_EQ(o->screen_left, -2.0f);
    EXPECT_EQ(o->screen_top, 1.5f);
    EXPECT_EQ(o->crop_xmin, 0.25f);
    EXPECT_EQ(o->crop_ymax, 0.5f);
    EXPECT_EQ(o->frame_aspect, 1.5f);
    RiDisplay("out.tif", RI_FRAMEBUFFER, RI_RGB, RI_NULL);
    EXPECT_STREQ(pG->options->display_name, "out.tif");
    EXPECT_EQ(pG->options->display_type, RI_FRAMEBUFFER);
    EXPECT_EQ(pG->options->display_mode, RI_RGB);
    // A null name is echoed as an empty string, so the request keeps its three arguments.
    RiDisplay(nullptr, RI_FILE, RI_RGBA, RI_NULL);
    EXPECT_EQ(Rib(),
              "ScreenWindow -2 2 -1.5 1.5\nCropWindow 0.25 0.75 0 0.5\nFrameAspectRatio 1.5\n"
              "Clipping 0.001 1e+38\nPerspective 30\n"
              "Display \"out.tif\" \"framebuffer\" \"rgb\"\nDisplay \"\" \"file\" \"rgba\"\n");
}

// The sphere holds a pointer to the attribute record that was current when it was made. RiSides
// writes into that record, so the finished sphere becomes two-sided too; RiColor installs a copy
// first, so the sphere stays white while the copy carries the 2 sides along.
TEST_F(State, ColorCopiesButSidesChangesTheObjectsRecord) {
    Begin();
    RiWorldBegin();
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    const Object* sphere = static_cast<const Object*>(pW->objects->data);
    const AttributeRecord* record = sphere->attr;
    RiSides(2);
    EXPECT_EQ(pG->attributes, record);
    EXPECT_EQ(sphere->attr->sides, 2);
    RtColor grey = {0.5f, 0.5f, 0.5f};
    RiColor(grey);
    EXPECT_NE(pG->attributes, record);
    EXPECT_EQ(pG->attributes->color[0], 0.5f);
    EXPECT_EQ(pG->attributes->sides, 2);
    EXPECT_EQ(sphere->attr->color[0], 1.0f);
    EXPECT_EQ(sphere->attr->color[1], 1.0f);
    EXPECT_EQ(sphere->attr->color[2], 1.0f);
    EXPECT_EQ(Rib(), "WorldBegin\nSphere 1 -1 1 360\nSides 2\nColor [0.5 0.5 0.5]\n");
}

TEST_F(State, BasisOnlyInsideAWorldBlock) {
    Begin();
    const AttributeRecord* a = pG->attributes;
    testing::internal::CaptureStderr();
    // B-spline differs from the Bezier default, so a call that got through would change ubasis.
    // Being refused, it leaves no echo either.
    RiBasis(RiBSplineBasis, 1, RiBSplineBasis, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiBasis(): Invalid context!\n");
    EXPECT_EQ(pG->attributes, a);
    EXPECT_EQ(a->ubasis, RiBezierBasis);
    EXPECT_EQ(Rib(), "");

    RiWorldBegin();
    // The u and v arguments differ in both basis and step, so swapping the directions would fail.
    RiBasis(RiBezierBasis, 3, RiCatmullRomBasis, 1);
    EXPECT_EQ(pG->attributes->ubasis, RiBezierBasis);
    EXPECT_EQ(pG->attributes->vbasis, RiCatmullRomBasis);
    EXPECT_EQ(pG->attributes->ustep, 3);
    EXPECT_EQ(pG->attributes->vstep, 1);
}

TEST_F(State, TranslateThenScaleAppliesTheScaleFirst) {
    Begin();
    RiIdentity();
    RiTranslate(1.0f, 2.0f, 3.0f);
    Point p = Apply(pG->current_matrix, {0, 0, 0});
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    RiIdentity();
    RiTranslate(1.0f, 0.0f, 0.0f);
    // The point x = 1 is scaled to 2, then moved to 3. The opposite order would give (1 + 1) * 2 =
    // 4.
    RiScale(2.0f, 2.0f, 2.0f);
    p = Apply(pG->current_matrix, {1, 0, 0});
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(State, RotateNormalisesTheAxisButEchoesItAsGiven) {
    Begin();
    RiRotate(90.0f, 0.0f, 0.0f, 1.0f);
    const Point a = Apply(pG->current_matrix, {1, 0, 0});
    RiIdentity();
    // Five times the unit axis must give the same rotation, x onto y; only the echo keeps the 5.
    // Results are compared with a tolerance because the sine and cosine of 90 degrees are not
    // exact in floating point.
    RiRotate(90.0f, 0.0f, 0.0f, 5.0f);
    const Point b = Apply(pG->current_matrix, {1, 0, 0});
    for (const Point& p : {a, b}) {
        EXPECT_NEAR(p.x, 0.0f, 1e-6f);
        EXPECT_NEAR(p.y, 1.0f, 1e-6f);
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    }
    // a rotation about y by 90 turns z onto x
    RiIdentity();
    RiRotate(90.0f, 0.0f, 1.0f, 0.0f);
    const Point c = Apply(pG->current_matrix, {0, 0, 1});
    EXPECT_NEAR(c.x, 1.0f, 1e-6f);
    EXPECT_NEAR(c.z, 0.0f, 1e-6f);
    EXPECT_EQ(Rib(), "Rotate 90 0 0 1\nIdentity\nRotate 90 0 0 5\nIdentity\nRotate 90 0 1 0\n");
}

TEST_F(State, TransformAndConcatTransform) {
    Begin();
    // The translation sits in the fourth column, and RiTransform stores the elements without
    // transposing them.
    RtMatrix m = {{1, 2, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
    RiTransform(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pG->current_matrix->m[r][c], m[r][c]);
    // The product is m times m: element [0][3] is 1*1 + 2*2 + 0*3 + 1*1 = 6. Small whole numbers
    // are exact in float, so plain equality works.
    RiConcatTransform(m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[r][k] * m[k][c];
            EXPECT_EQ(pG->current_matrix->m[r][c], sum) << r << "," << c;
        }
    }
    EXPECT_EQ(Rib(), "Transform [ 1 2 0 1 0 1 0 2 0 0 1 3 0 0 0 1]\n"
                     "ConcatTransform [ 1 2 0 1 0 1 0 2 0 0 1 3 0 0 0 1]\n");
}

TEST_F(State, TransformationsPushACopy) {
    Begin();
    const TransformRecord* before = pG->xform;
    RiTranslate(1.0f, 0.0f, 0.0f);
    EXPECT_NE(pG->xform, before);
    EXPECT_EQ(before->matrix[2].m[0][3], 0.0f);
    // current_matrix must follow to the new record; left behind, it would make later
    // transformations write into the old one.
    EXPECT_EQ(pG->current_matrix, &pG->xform->matrix[XFORM_CAMERA]);
}

TEST_F(State, IgnoredCallsChangeNothing) {
    Begin();
    const TransformRecord* xf = pG->xform;
    RiSkew(45.0f, 1, 0, 0, 0, 1, 0);
    RiCoordinateSystem("world");
    RiCoordSysTransform("world");
    RtPoint pts[1] = {{1, 2, 3}};
    EXPECT_EQ(RiTransformPoints("a", "b", 1, pts), nullptr);
    EXPECT_EQ(pG->xform, xf);
    EXPECT_EQ(Rib(), "");
}

TEST_F(State, CallsWithoutAJobAreRefused) {
    RtColor c = {0.5f, 0.5f, 0.5f};
    RtMatrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    RtFloat fov = 45.0f;
    // Starts switched on, so the RiIlluminate call with 0 below would be seen if it took effect.
    LightData handle = {1, 1};
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Format", [] { RiFormat(1, 1, 1.0f); }},
        {"FrameAspectRatio", [] { RiFrameAspectRatio(1.0f); }},
        {"ScreenWindow", [] { RiScreenWindow(0, 1, 0, 1); }},
        {"CropWindow", [] { RiCropWindow(0, 1, 0, 1); }},
        {"Projection", [&] { RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL); }},
        {"Display", [] { RiDisplay("x", RI_FILE, RI_RGBA, RI_NULL); }},
        {"Clipping", [] { RiClipping(1, 2); }},
        {"Perspective", [] { RiPerspective(30); }},
        {"Color", [&] { RiColor(c); }},
        {"ShadingRate", [] { RiShadingRate(1); }},
        {"Sides", [] { RiSides(2); }},
        {"Identity", [] { RiIdentity(); }},
        {"Transform", [&] { RiTransform(m); }},
        {"ConcatTransform", [&] { RiConcatTransform(m); }},
        {"Translate", [] { RiTranslate(1, 2, 3); }},
        {"Scale", [] { RiScale(1, 2, 3); }},
        {"Rotate", [] { RiRotate(1, 0, 0, 1); }},
        {"LightSource", [] { EXPECT_EQ(RiLightSource("distantlight", RI_NULL), nullptr); }},
        {"Illuminate", [&] { RiIlluminate(&handle, 0); }},
        {"Surface", [] { RiSurface("matte", RI_NULL); }},
        {"Displacement", [] { RiDisplacement("dented", RI_NULL); }},
    };
    // before the first job, and after one has ended
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            // Captured per call, so one call's missing message cannot be hidden by another's.
            testing::internal::CaptureStderr();
            call();
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "RiBegin() not declared previously!\n");
        }
        EXPECT_EQ(handle.on, 1);
        EXPECT_EQ(engine.lights.light_count, 0);
        // An empty job makes the second round run after a job has ended; the one in that round
        // does the same for the RiBasis call below.
        Begin();
        RiEnd();
        EXPECT_EQ(engine.rib_out, nullptr); // RiEnd closed this run's file
    }
    testing::internal::CaptureStderr();
    // Kept out of the table because RiBasis reports its own message when there is no job.
    RiBasis(RiBezierBasis, 3, RiBezierBasis, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiBasis(): Invalid context!\n");
    EXPECT_EQ(Rib(), "");
}

} // namespace
