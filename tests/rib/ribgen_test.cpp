// RIB text: the demo's sequence of calls byte for byte, and the writers with
// their own forms.
#include <cstdio>
#include <string>

#include "math/basis.h"
#include "../ri/ri_job.h"
#include "rib/ribgen.h"

namespace {

using RibText = RiJob;

// Formats with %g, so six significant digits at most, trailing zeros dropped and a negative zero
// kept as "-0". The expected mesh text is built with it, so it must give the same digits as the
// writer under test: 0.1273f * kK comes out as 0.0703058.
std::string G(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

// The demo's surface of revolution.
const float kProfile[10][2] = {
    {0, 1.5f},        {0.0703f, 1.5f}, {0.1273f, 1.4293f}, {0.1273f, 1.3727f}, {0.1273f, 1.23f},
    {0.0899f, 1.16f}, {0.0899f, 1.0f}, {0.0899f, 0.75f},   {0.41f, 0.678f},    {0.125f, 0}};
constexpr float kK = 0.5522847f;
// Twelve control points make four cubic segments that share their ends, (1,0) to (0,1) being the
// first, and the periodic mesh closes the last one back onto point 0. Halfway along the first
// segment x is (1 + 3 + 3 * 0.5522847) / 8 = 0.707107, which lies on the unit circle.
const float kCircle[12][2] = {{1, 0},  {1, kK},   {kK, 1},   {0, 1},  {-kK, 1}, {-1, kK},
                              {-1, 0}, {-1, -kK}, {-kK, -1}, {0, -1}, {kK, -1}, {1, -kK}};

// Makes the calls of one frame in the order that DemoSequenceByteForByte spells out again as text,
// so a call added, dropped or moved here needs the same change in the expected string there. The
// mesh is the caller's and serves both frames.
void DemoFrame(int frame, RtPoint* mesh) {
    RiFrameBegin(frame);
    char name[32];
    // The precision .3 pads with zeros to three digits, so frame 1 gives R:\ri001.tif with a
    // single backslash.
    std::snprintf(name, sizeof name, "R:\\ri%.3d.tif", frame);
    RiDisplay(name, RI_FRAMEBUFFER, RI_RGBA, RI_NULL);
    RtPoint from = {0, 1, -4};
    RtPoint to = {0, -2, 10};
    PlaceCamera(from, to, 0.0f);
    RiWorldBegin();
    RiSurface("matte", RI_NULL);
    // The step is 14.4 degrees a frame, worked out in double and narrowed once: 0 for frame 0 and
    // 14.4 for frame 1.
    RiRotate(static_cast<float>(frame * 360.0 / 25.0), 0.0f, 1.0f, 0.0f);
    RtColor color = {0.9f, 0.9f, 0.5f};
    RiColor(color);
    RiRotate(-90.0f, 1.0f, 0.0f, 0.0f);
    RiBasis(RiBezierBasis, 3, RiBezierBasis, 3);
    // Twelve points run around (periodic) and ten along the profile. With the basis step of 3 that
    // makes 12 / 3 = 4 patches around and (10 - 4) / 3 + 1 = 3 along, so both counts must keep
    // fitting the step.
    RiPatchMesh(RI_BICUBIC, 12, RI_PERIODIC, 10, RI_NONPERIODIC, RI_P, mesh, RI_NULL);
    RtColor sphere_color = {0.6f, 0.8f, 0.2f};
    RiColor(sphere_color);
    RiTransformBegin();
    RiTranslate(0.0f, 0.5f, 0.0f);
    RiDisplacement("dented", RI_NULL);
    RiSphere(0.5f, -0.5f, 0.5f, 360.0f, RI_NULL);
    RiTransformEnd();
    RiWorldEnd();
    RiFrameEnd();
}

TEST_F(RibText, DemoSequenceByteForByte) {
    // Ten profile rows of twelve circle points, stored row after row at 12 * i + j, the order in
    // which the mesh call takes them.
    RtPoint mesh[120];
    std::string points;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 12; ++j) {
            const float r = kProfile[i][0];
            const float h = kProfile[i][1];
            mesh[12 * i + j][0] = r * kCircle[j][0];
            mesh[12 * i + j][1] = r * kCircle[j][1];
            mesh[12 * i + j][2] = h;
            // Repeats the same float products that went into the mesh, so rounding and the sign of
            // zero agree with what the writer prints. Each number brings its own leading space,
            // which is why the array text below opens with a bare "[".
            for (float f : {r * kCircle[j][0], r * kCircle[j][1], h}) {
                points += ' ';
                points += G(f);
            }
        }
    }

    Begin();
    // The declaration leaves no line in the text: the expected output starts with ShadingRate.
    RiDeclare("Qarn", "uniform string");
    RiShadingRate(20.0f);
    RiFormat(800, 600, -1.0f);
    RiTransformBegin();
    RtLightHandle light = RiLightSource("distantlight", RI_NULL);
    RiTransformEnd();
    RiIlluminate(light, 1);
    RiCropWindow(0.0f, 1.0f, 0.0f, 1.0f);
    // Writes two requests, Projection and FrameAspectRatio. The field of view is taken over the
    // shorter side, half of 600 against the distance 800.
    FrameCamera2(800.0f, 800.0f, 600.0f);
    RiClipping(0.001f, 1e38f);
    // Capturing spans just the two frames, since the statistics checked below are printed while
    // they run; whatever RiEnd prints stays out of it.
    testing::internal::CaptureStdout();
    DemoFrame(0, mesh);
    DemoFrame(1, mesh);
    const std::string stats = testing::internal::GetCapturedStdout();
    RiEnd();

    // fov = 2 atan(300 / 800) in degrees with 3.14159 for pi; aspect 800 / 600
    std::string want = "ShadingRate 20\n"
                       "Format 800 600 -1\n"
                       "TransformBegin\n"
                       "LightSource \"distantlight\" 1\n"
                       "TransformEnd\n"
                       "Illuminate 1 1\n"
                       "CropWindow 0 1 0 1\n"
                       "Projection \"perspective\" \"fov\" [41.1121]\n"
                       "FrameAspectRatio 1.33333\n"
                       "Clipping 0.001 1e+38\n";
    for (int frame = 0; frame < 2; ++frame) {
        char head[96];
        std::snprintf(head, sizeof head,
                      "FrameBegin %d\nDisplay \"R:\\ri%03d.tif\" \"framebuffer\" \"rgba\"\n", frame,
                      frame);
        want += head;
        // looking down: minus atan(2 / 10) in degrees about x, no heading, then the
        // eye negated (0 becomes -0)
        want += "Identity\nRotate -11.3099 1 0 0\nTranslate -0 -1 4\n";
        want += "WorldBegin\n";
        want += "Surface \"matte\"\n";
        want += frame == 0 ? "Rotate 0 0 1 0\n" : "Rotate 14.4 0 1 0\n";
        want += "Color [0.9 0.9 0.5]\n";
        want += "Rotate -90 1 0 0\n";
        want += "Basis \"bezier\" 3 \"bezier\" 3\n";
        want += "PatchMesh \"bicubic\" 12 \"periodic\" 10 \"nonperiodic\" \"P\" [";
        want += points;
        want += " ]\n";
        want += "Color [0.6 0.8 0.2]\n";
        want += "TransformBegin\nTranslate 0 0.5 0\nDisplacement \"dented\"\n";
        want += "Sphere 0.5 -0.5 0.5 360\n";
        want += "TransformEnd\nWorldEnd\nFrameEnd\n";
    }
    // One comparison of the whole text, so an extra, missing or reordered line fails as surely as
    // a wrong number.
    EXPECT_EQ(Rib(), want);

    // per frame: the mesh and the sphere, then the counters
    const std::string block =
        "Scene contains 2 objects\n  1 lights\n  0 polygons\n  0 patches\n  1 patchmeshes\n"
        "  1 spheres\n  0 curves\n  0 vertices\n";
    // The time lines and counters are searched for, not compared whole, because measured times
    // differ from run to run.
    EXPECT_NE(stats.find("Time statistics for patchmesh [1]\n"), std::string::npos);
    EXPECT_NE(stats.find("Time statistics for sphere [2]\n"), std::string::npos);
    for (const char* frame : {"Frame # 0\n", "Frame # 1\n"}) {
        // Joining the heading and the counters demands that they stand directly together. Both
        // frames must show 2 objects, so the counts start afresh each frame, while the light made
        // before the frames is counted in both.
        std::string lines = frame;
        lines += block;
        EXPECT_NE(stats.find(lines), std::string::npos) << frame;
    }
}

TEST_F(RibText, ParameterFragments) {
    Begin();
    RiWorldBegin();
    float s[3] = {1.0f, 2.5f, 1e-07f};
    // A polygon may be written without "P": the count 3 alone says how many values of "s" to
    // print, and 1e-07 keeps its exponent form.
    RiPolygon(3, RI_S, s, RI_NULL);
    RtPoint quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RtPoint normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0.5f, 1}, {0, 0, -1}};
    RtInt nv[1] = {4};
    RtInt idx[4] = {0, 1, 2, 3};
    RiPointsPolygons(1, nv, idx, RI_P, quad, RI_N, normals, RI_NULL);
    RiPointsPolygons(1, nv, idx, RI_N, normals, RI_P, quad, RI_NULL);
    // keywords with no parameters end without a line end
    RiPatch(RI_BILINEAR, RI_NULL);
    RiPolygon(4, RI_NULL);
    RtColor c = {0.6f, 0.8f, 0.2f};
    RiSphere(1, -1, 1, 180, RI_CS, c, RI_NULL);
    EXPECT_EQ(Rib(), "WorldBegin\n"
                     "Polygon \"s\" [ 1 2.5 1e-07 ]\n"
                     "PointsPolygons [ 4 ] [ 0 1 2 3 ]\n"
                     " \"P\" [ 0 0 0 1 0 0 1 1 0 0 1 0 ]\n"
                     // the normals as they were given
                     " \"N\" [ 0 0 1 0 0 1 0 0.5 1 0 0 -1 ]\n"
                     "PointsPolygons \"N\" [ ]\n [ 4 ] [ 0 1 2 3 ]\n"
                     " \"P\" [ 0 0 0 1 0 0 1 1 0 0 1 0 ]\n"
                     "Patch \"bilinear\"Polygon"
                     "Sphere 1 -1 1 180\n \"Cs\" [ 0.6 0.8 0.2 ]\n");
}

TEST_F(RibText, UnsupportedParameterTypes) {
    Begin();
    ASSERT_NE(RiDeclare("label", "uniform string"), nullptr);
    ASSERT_NE(RiDeclare("count", "uniform integer"), nullptr);
    const char* text = "x";
    RtInt n = 3;
    float f = 2.0f;
    testing::internal::CaptureStderr();
    // The declared string and integer are each reported and left out, yet the float after them is
    // still written, so an unhandled type must not end the walk through the list.
    RiLightSource("spotlight", "label", text, "count", &n, RI_S, &f, RI_NULL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RibgenPrintArgs(): Type handling of \"string\" not implemented!\n"
              "RibgenPrintArgs(): Type handling of \"integer\" not implemented!\n");
    EXPECT_EQ(Rib(), "LightSource \"spotlight\" 1\n \"s\" [ 2 ]\n");
}

TEST_F(RibText, BasisNames) {
    Begin();
    RiWorldBegin();
    RtBasis own = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    RiBasis(RiBezierBasis, 3, RiCatmullRomBasis, 1);
    // The matrix built here is not written out as numbers: it appears under the name "bezier",
    // with its own step of 2 kept.
    RiBasis(own, 2, RiBSplineBasis, 1);
    RiBasis(RiHermiteBasis, 2, RiPowerBasis, 4);
    EXPECT_EQ(Rib(), "WorldBegin\n"
                     "Basis \"bezier\" 3 \"catmull-rom\" 1\n"
                     "Basis \"bezier\" 2 \"b-spline\" 1\n"
                     "Basis \"hermite\" 2 \"power\" 4\n");
}

TEST_F(RibText, BlockAndAttributeKeywords) {
    Begin();
    RiFrameBegin(12);
    RiAttributeBegin();
    RiShadingRate(0.5f);
    RiSides(2);
    RiIdentity();
    RiScale(1, 2, 3);
    RiAttributeEnd();
    RiPerspective(45.0f);
    RiFrameEnd();
    EXPECT_EQ(Rib(), "FrameBegin 12\nAttributeBegin\nShadingRate 0.5\nSides 2\nIdentity\n"
                     "Scale 1 2 3\nAttributeEnd\nPerspective 45\nFrameEnd\n");
}

TEST_F(RibText, DisplayParametersAreWrittenAsText) {
    Begin();
    const char* v = "on";
    // The name and value follow the mode with no space before them, and the value is quoted
    // without brackets, unlike the float parameters of other requests.
    RiDisplay("a.tif", RI_FILE, RI_RGBA, "compression", v, RI_NULL);
    EXPECT_EQ(Rib(), "Display \"a.tif\" \"file\" \"rgba\"\"compression\" \"on\"\n");
}

TEST_F(RibText, NullStreamWritesNothing) {
    // A zeroed engine has no stream to write to, so the writers must return before touching it or
    // their other arguments; the sphere call even passes null for its object. No Begin is needed.
    Engine quiet = {};
    Ribgen_FrameBegin(&quiet, 1);
    Ribgen_Sphere(&quiet, nullptr, 1, -1, 1, 360, 0, nullptr, nullptr);
    Var v = {};
    v.etype = VAR_TYPE_STRING;
    v.type = "string";
    testing::internal::CaptureStderr();
    // A string variable is a type that otherwise draws a "not implemented" message. Without a
    // stream even that must stay silent.
    RibgenPrintVars(&quiet, &v, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
