// RIB reader: each request kind reaches its Ri call (seen through the RIB
// echo the call writes), parameter lists are typed and sized by their
// declarations and storage classes, blocks and archives keep their meaning,
// and every error class gives its positioned message while reading resumes
// at the next request.
#include "rib/ribreader.h"

#include "host/ribcapture.h"
#include "rib/ribtarget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../ri/ri_job.h"

namespace {

// Feeds RIB text to the reader and compares what comes out on separate channels: the echo written
// by the Ri calls, the reader's own messages, the error stream and the error count. Read runs each
// text in a fresh job, so one test can go through a table of cases with nothing carried over. The
// target decides what a request does: make the Ri calls, make them and capture their errors, or
// only check. Tests that look into the renderer's state afterwards run the same steps by hand,
// because Read resets the job before it returns.
class RibReaderTest : public RiJob {
  protected:
    struct Out {
        std::string echo; // the RIB text the Ri calls wrote
        std::string diag; // the reader's messages
        std::string ri;   // what the Ri calls said on the error stream
        RibReadResult result;
    };

    // Reads `text` in a job of its own.
    Out Read(const std::string& text, RibTarget* target = RibTarget_ri(),
             const char* name = "t.rib") {
        Out o{};
        Begin();
        FILE* diag = std::tmpfile();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns Out.
        EXPECT_NE(diag, nullptr);
        ::testing::internal::CaptureStderr();
        // The error stream is captured around this call alone, so o.ri holds what was printed
        // while requests were being carried out and nothing from setting up the job.
        o.result = RibReader_read_memory(text.data(), text.size(), name, diag, target);
        o.ri = ::testing::internal::GetCapturedStderr();
        // The reader leaves the file position at the end of its messages; without going back the
        // loop would read nothing.
        std::rewind(diag);
        // c stays an int until it has been compared with EOF, so that a byte 0xff in a message is
        // not taken for the end.
        for (int c = std::fgetc(diag); c != EOF; c = std::fgetc(diag))
            o.diag += static_cast<char>(c);
        std::fclose(diag);
        // The echo has to be fetched while the job still stands. Reset then clears the way for the
        // Begin of the next Read in the same test.
        o.echo = Rib();
        Reset();
        return o;
    }
};

// Gives a bracketed array of n points in rows of seven, all different, so that a misplaced point
// shows. Point 3 is "3 0 0" and point 8 is "1 1 0"; points(4) is the array "0 0 0 1 0 0 2 0 0 3 0
// 0" seen in the echoes.
std::string points(int n) {
    std::string s = "[";
    char buf[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, " %d %d 0", i % 7, i / 7);
        s += buf;
    }
    s += " ]";
    return s;
}

// Requests and their echo: the Ri call was made with the values read.
TEST_F(RibReaderTest, EveryRequestKindReachesItsCall) {
    struct Case {
        std::string rib;
        std::string echo;
    };
    // Primitives are accepted only in an open world, so the cases that draw start with this line,
    // and their echo starts with it too.
    const std::string W = "WorldBegin\n";
    // The echo is in the writer's form, not the input's: -.75 returns as -0.75 and bare colours
    // gain brackets. Light numbers are mapped as well: the file's light 7 is the first one made,
    // so it echoes as 1, and Illuminate 7 must find that same light. For the distant light shining
    // from the origin to (0, 0, 1), the place becomes 10000 units back against that direction,
    // "Translate 0 0 -10000". Shader parameters of surfaces are accepted but leave nothing in the
    // echo.
    const Case cases[] = {
        {"FrameBegin 3 FrameEnd", "FrameBegin 3\nFrameEnd\n"},
        {"AttributeBegin TransformBegin TransformEnd AttributeEnd",
         "AttributeBegin\nTransformBegin\nTransformEnd\nAttributeEnd\n"},
        {"Format 800 600 -1\nFrameAspectRatio 1.5\nScreenWindow -1 1 -.75 .75\n"
         "CropWindow 0 1 0 1\nClipping 0.001 1e+38\nPerspective 45",
         "Format 800 600 -1\nFrameAspectRatio 1.5\nScreenWindow -1 1 -0.75 0.75\n"
         "CropWindow 0 1 0 1\nClipping 0.001 1e+38\nPerspective 45\n"},
        // numbers as bare arguments or as one array
        {"Translate 1 2 3 Rotate [90 0 0 1] Scale 2 2 2",
         "Translate 1 2 3\nRotate 90 0 0 1\nScale 2 2 2\n"},
        {"Projection \"perspective\" \"fov\" [45]\nProjection \"orthographic\"",
         "Projection \"perspective\" \"fov\" [45]\nProjection \"orthographic\"\n"},
        {"Display \"R:\\ri000.tif\" \"framebuffer\" \"rgba\"",
         "Display \"R:\\ri000.tif\" \"framebuffer\" \"rgba\"\n"},
        {"Color [0.6 0.8 0.2] Color 1 0 0 ShadingRate 4 Sides 2",
         "Color [0.6 0.8 0.2]\nColor [1 0 0]\nShadingRate 4\nSides 2\n"},
        {W + "Basis \"catmull-rom\" 1 \"b-spline\" 1",
         "WorldBegin\nBasis \"catmull-rom\" 1 \"b-spline\" 1\n"},
        // a matrix of the file's own is not a standard basis
        {W + "Basis [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1] 3 \"power\" 4",
         "WorldBegin\nBasis \"bezier\" 3 \"power\" 4\n"},
        {"Identity Transform [1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1]\n"
         "ConcatTransform [2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1]",
         "Identity\nTransform [ 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1]\n"
         "ConcatTransform [ 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1]\n"},
        // accepted, and like their Ri calls they write nothing
        {"Skew 45 0 1 0 1 0 0 CoordinateSystem \"a\" CoordSysTransform \"a\"", ""},
        {W + "Sphere 1 -1 1 360", "WorldBegin\nSphere 1 -1 1 360\n"},
        {W + "Sphere 0.5 -0.5 0.5 180 \"Cs\" [1 0 0]",
         "WorldBegin\nSphere 0.5 -0.5 0.5 180\n \"Cs\" [ 1 0 0 ]\n"},
        {W + "Patch \"bilinear\" \"P\" " + points(4),
         "WorldBegin\nPatch \"bilinear\" \"P\" [ 0 0 0 1 0 0 2 0 0 3 0 0 ]\n"},
        {W + "Patch \"bicubic\" \"Pz\" [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16]",
         "WorldBegin\nPatch \"bicubic\" \"Pz\" [ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ]\n"},
        {W + "Patch \"bicubic\"", "WorldBegin\nPatch \"bicubic\""},
        {W + "PatchMesh \"bilinear\" 2 \"nonperiodic\" 2 \"periodic\" \"P\" " + points(4),
         "WorldBegin\nPatchMesh \"bilinear\" 2 \"nonperiodic\" 2 \"periodic\" \"P\" [ 0 0 0 1 0 "
         "0 2 0 0 3 0 0 ]\n"},
        // the vertex count comes from "P"
        {W + "Polygon \"P\" [0 0 0 1 0 0 1 1 0] \"Cs\" [1 0 0 0 1 0 0 0 1]",
         "WorldBegin\nPolygon \"P\" [ 0 0 0 1 0 0 1 1 0 ]\n \"Cs\" [ 1 0 0 0 1 0 0 0 1 ]\n"},
        {W + "PointsPolygons [3 3] [0 1 2 2 1 3] \"P\" " + points(4),
         "WorldBegin\nPointsPolygons [ 3 3 ] [ 0 1 2 2 1 3 ]\n \"P\" [ 0 0 0 1 0 0 2 0 0 3 0 0 "
         "]\n"},
        {W + "Curves \"linear\" [2 2] \"nonperiodic\" \"P\" " + points(4),
         "WorldBegin\nCurves \"linear\" [ 2 2 ] \"nonperiodic\" \"P\" [ 0 0 0 1 0 0 2 0 0 3 0 0 "
         "]\n"},
        {"LightSource \"distantlight\" 7 Illuminate 7 0\nIlluminate 7 1",
         "LightSource \"distantlight\" 1\nIlluminate 1 0\nIlluminate 1 1\n"},
        {"Surface \"matte\" Displacement \"dented\" \"uniform float Km\" 0.5",
         "Surface \"matte\"\nDisplacement \"dented\"\n"},
        // declarations: Declare, a type without a class, and inline
        {W + "Declare \"Kd\" \"uniform float\" Sphere 1 -1 1 360 \"Kd\" [0.7]",
         "WorldBegin\nSphere 1 -1 1 360\n \"Kd\" [ 0.7 ]\n"},
        // a repeated declaration of the same type is quietly accepted
        {W + "Declare \"rough\" \"float\" Declare \"rough\" \"varying float\" "
             "Declare \"Cs\" \"varying color\" Sphere 1 -1 1 360 \"rough\" 0.25",
         "WorldBegin\nSphere 1 -1 1 360\n \"rough\" [ 0.25 ]\n"},
        // an inline declaration holds for its own request; Declare may redeclare
        {W + "Sphere 1 -1 1 360 \"uniform color tint\" [0 0.5 1]\n"
             "Sphere 1 -1 1 360 \"float tint\" [2]",
         "WorldBegin\nSphere 1 -1 1 360\n \"tint\" [ 0 0.5 1 ]\nSphere 1 -1 1 360\n \"tint\" [ 2 "
         "]\n"},
        {W + "Declare \"x\" \"float\" Declare \"X\" \"point\" Sphere 1 -1 1 360 \"x\" [1 2 3]",
         "WorldBegin\nSphere 1 -1 1 360\n \"x\" [ 1 2 3 ]\n"},
        // standard names of lights and shaders, "int" and array types
        // a light's place and colour as the renderer takes them
        {"LightSource \"spotlight\" 1 \"intensity\" 2 \"from\" [0 1 2] \"coneangle\" 0.5",
         "AttributeBegin\nColor [1 1 1]\nTranslate 0 1 2\nLightSource \"spotlight\" 1\n"
         " \"intensity\" [ 2 ]\n \"coneangle\" [ 0.5 ]\nAttributeEnd\n"},
        {"LightSource \"distantlight\" 1 \"from\" [0 0 0] \"to\" [0 0 1] \"lightcolor\" [1 0.5 0]",
         "AttributeBegin\nColor [1 0.5 0]\nTranslate 0 0 -10000\nLightSource \"distantlight\" 1\n"
         "AttributeEnd\n"},
        {"LightSource \"pointlight\" 1 \"intensity\" 3 Illuminate 1 0",
         "LightSource \"pointlight\" 1\n \"intensity\" [ 3 ]\nIlluminate 1 0\n"},
        {"Surface \"plastic\" \"Ks\" .5 \"int count\" 3 \"Kd\" 1", "Surface \"plastic\"\n"},
        // names are matched as the Ri layer matches them, without case
        {W + "Sphere 1 -1 1 360 \"cs\" [1 0 0]",
         "WorldBegin\nSphere 1 -1 1 360\n \"Cs\" [ 1 0 0 ]\n"},
        // comments, requests spread over lines and packed onto one
        {"##RenderMan RIB-Structure 1.1\nversion 3.04\nSides 2", "Sides 2\n"},
        {"# header\nTranslate 1\n 2 # the y\n 3 Identity\n", "Translate 1 2 3\nIdentity\n"},
        // the writer escapes what would read as an escape, and only that
        {"Surface \"a\\\"b\" Surface \"c\\\\\"", "Surface \"a\\\"b\"\nSurface \"c\\\\\"\n"},
        {R"(Surface "C:\\0dir\\" Surface "C:\new")",
         "Surface \"C:\\\\0dir\\\\\"\nSurface \"C:\\new\"\n"},
    };
    // Each case must also be silent: a right echo with a warning or a line on the error stream
    // still fails.
    for (const Case& c : cases) {
        const Out o = Read(c.rib);
        EXPECT_EQ(o.echo, c.echo) << c.rib;
        EXPECT_EQ(o.diag, "") << c.rib;
        EXPECT_EQ(o.ri, "") << c.rib;
        EXPECT_EQ(o.result.errors, 0u) << c.rib;
    }
}

// Storage classes: each parameter holds the values its class asks of the
// primitive, and the call gets them as it copies them.
TEST_F(RibReaderTest, ClassesAndCountsBecomeTheValuesTheCallsCopy) {
    // The echo shows the values after they were spread or reordered, which is where a wrong count
    // for a storage class becomes visible.
    struct Case {
        std::string rib;
        std::string echo;
    };
    const std::string W = "WorldBegin\n";
    // In the first case the faces use points 0 1 2 and 2 1 3, so the second polygon lists 0 1 0, 1
    // 0 0 and 1 1 0, and its one colour is repeated three times. With indices 2 1 0 the vertex
    // values 4 5 6 follow the points and become 6 5 4, while the facevarying 1 2 3 already stand
    // in corner order. For the curves of 2 and 3 vertices, the widths 1 and 2 become 1 1 2 2 2.
    const Case cases[] = {
        // one colour per face: each face its own polygon
        {W + "PointsPolygons [3 3] [0 1 2 2 1 3] \"P\" [0 0 0 1 0 0 0 1 0 1 1 0] "
             "\"uniform color Cs\" [1 0 0 0 0 1]",
         "WorldBegin\nPolygon \"P\" [ 0 0 0 1 0 0 0 1 0 ]\n \"Cs\" [ 1 0 0 1 0 0 1 0 0 ]\n"
         "Polygon \"P\" [ 0 1 0 1 0 0 1 1 0 ]\n \"Cs\" [ 0 0 1 0 0 1 0 0 1 ]\n"},
        // per face corner, per point
        {W + "PointsPolygons [3] [2 1 0] \"P\" [0 0 0 1 0 0 0 1 0] "
             "\"facevarying float s\" [1 2 3] \"vertex float t\" [4 5 6]",
         "WorldBegin\nPolygon \"P\" [ 0 1 0 1 0 0 0 0 0 ]\n \"s\" [ 1 2 3 ]\n \"t\" [ 6 5 4 ]\n"},
        // a constant value fills every vertex
        {W + "Polygon \"P\" [0 0 0 1 0 0 0 1 0] \"constant color Cs\" [1 0.5 0]",
         "WorldBegin\nPolygon \"P\" [ 0 0 0 1 0 0 0 1 0 ]\n \"Cs\" [ 1 0.5 0 1 0.5 0 1 0.5 0 ]\n"},
        // a bicubic patch's four varying corners, between them bilinearly
        {W + "Patch \"bicubic\" \"Pz\" [0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0] \"s\" [0 3 0 3]",
         "WorldBegin\nPatch \"bicubic\" \"Pz\" [ 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ]\n"
         " \"s\" [ 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2 3 ]\n"},
        // hpoints divided through by w, "st" as "s" and "t"
        {W + "Polygon \"Pw\" [0 0 0 2 2 0 0 2 0 2 0 2] \"st\" [0 0 1 0 0 1]",
         "WorldBegin\nPolygon \"P\" [ 0 0 0 1 0 0 0 1 0 ]\n \"s\" [ 0 1 0 ]\n \"t\" [ 0 0 1 ]\n"},
        // a value per curve; varying ones of linear curves per vertex
        {W + "Curves \"linear\" [2 3] \"nonperiodic\" \"P\" [0 0 0 1 0 0 2 0 0 3 0 0 4 0 0] "
             "\"uniform float width\" [1 2] \"Cs\" [1 1 1 2 2 2 3 3 3 4 4 4 5 5 5]",
         "WorldBegin\nCurves \"linear\" [ 2 3 ] \"nonperiodic\" \"P\" [ 0 0 0 1 0 0 2 0 0 3 0 "
         "0 4 0 0 ]\n \"width\" [ 1 1 2 2 2 ]\n \"Cs\" [ 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 ]\n"},
        // per patch of a mesh: 2 x 1 patches of 3 x 2 points
        {W + "PatchMesh \"bilinear\" 3 \"nonperiodic\" 2 \"nonperiodic\" \"Pz\" [0 0 0 0 0 0] "
             "\"varying float s\" [1 2 3 4 5 6]",
         "WorldBegin\nPatchMesh \"bilinear\" 3 \"nonperiodic\" 2 \"nonperiodic\" \"Pz\" [ 0 0 0 "
         "0 0 0 ]\n \"s\" [ 1 2 3 4 5 6 ]\n"},
    };
    for (const Case& c : cases) {
        const Out o = Read(c.rib);
        EXPECT_EQ(o.echo, c.echo) << c.rib;
        EXPECT_EQ(o.diag, "") << c.rib;
        EXPECT_EQ(o.ri, "") << c.rib;
        EXPECT_EQ(o.result.errors, 0u) << c.rib;
    }
}

// What a call cannot keep is one warning per request name, never an error.
TEST_F(RibReaderTest, ValuesTheCallsCannotKeepWarnOnce) {
    const Out o = Read("WorldBegin\nSphere 1 -1 1 360 \"Cs\" [1 0 0 0 1 0 0 0 1 1 1 1]\n"
                       "Sphere 1 -1 1 360 \"Cs\" [0 1 0 0 1 0 0 0 1 1 1 1]\n"
                       "Surface \"s\" \"float[2] pair\" [1 2] \"Kd\" 1\nSurface \"s\" \"float[3] "
                       "c\" [1 2 3]\nDisplay \"a.tif\" \"file\" \"rgba\" \"quantize\" [0 255 0 "
                       "255] \"origin\" [0 0]\nSphere 1 -1 1 360 \"float Cs\" 1\n");
    EXPECT_EQ(o.diag, "t.rib:2:1: warning: Sphere: \"Cs\" has values the call cannot keep; "
                      "approximated here and below\n"
                      "t.rib:4:1: warning: Surface: parameter \"pair\" of type float[2] is not "
                      "kept; such parameters are left out here and below\n"
                      "t.rib:6:1: warning: Display: parameter \"quantize\" is left out: only text "
                      "values are kept\n"
                      "t.rib:7:1: warning: Sphere: \"Cs\" as float is not kept (it is a color); "
                      "left out\n");
    // Warnings are kept apart from errors: four were written and the error count is still zero.
    EXPECT_EQ(o.result.errors, 0u);
    // The requests themselves are all made; only the parameter that does not fit is shortened or
    // left out.
    EXPECT_EQ(o.echo,
              "WorldBegin\nSphere 1 -1 1 360\n \"Cs\" [ 1 0 0 ]\nSphere 1 -1 1 360\n \"Cs\" "
              "[ 0 1 0 ]\nSurface \"s\"\nSurface \"s\"\nDisplay \"a.tif\" \"file\" \"rgba\"\n"
              "Sphere 1 -1 1 360\n");
}

// Blocks the system has no calls for keep their meaning as far as it can.
TEST_F(RibReaderTest, BlocksKeepTheirMeaning) {
    struct Case {
        std::string rib;
        std::string echo;
        std::string diag;
    };
    const std::string W = "WorldBegin\n";
    // Objects are stored and not drawn when defined: the sphere of object 1 stands before
    // WorldBegin, where drawing it would fail, and shows up twice afterwards, once for each
    // instance. In the conditional case the inner IfEnd closes only the inner block, so the Else
    // after it still belongs to the skipped outer one, and ElseIf "1" is not taken either. The
    // ambient light writes nothing, yet its number 3 stays known, so Illuminate 3 1 is no error.
    const Case cases[] = {
        // the first sample of each motion block
        {"MotionBegin [0 1] Translate 1 0 0 Translate 2 0 0 MotionEnd\n"
         "MotionBegin 0 0.5 1 Scale 1 1 1 Scale 2 2 2 Scale 3 3 3 MotionEnd Sides 1",
         "Translate 1 0 0\nScale 1 1 1\nSides 1\n",
         "t.rib:1:1: warning: MotionBegin: each motion block draws its first sample only; here "
         "and below\n"},
        // solids as the union of their parts
        {W + "SolidBegin \"union\" Sphere 1 -1 1 360 SolidEnd", "WorldBegin\nSphere 1 -1 1 360\n",
         ""},
        {W + "SolidBegin \"difference\" SolidBegin \"primitive\" Sphere 1 -1 1 360 SolidEnd\n"
             "SolidBegin \"intersection\" SolidEnd SolidEnd",
         "WorldBegin\nSphere 1 -1 1 360\n",
         "t.rib:2:1: warning: SolidBegin: solids are drawn as the union of their parts; here "
         "and below\n"},
        // an object's requests are made at each instance, in its attributes
        {"ObjectBegin 1 Sphere 1 -1 1 360 \"uniform color Cs\" [1 0 0] ObjectEnd\n"
         "ObjectBegin \"two\" Polygon \"P\" [0 0 0 1 0 0 0 1 0] ObjectEnd\n" +
             W +
             "Color 0 1 0 ObjectInstance 1 Translate 1 0 0 ObjectInstance \"two\" ObjectInstance 1",
         "WorldBegin\nColor [0 1 0]\nSphere 1 -1 1 360\n \"Cs\" [ 1 0 0 ]\nTranslate 1 0 0\n"
         "Polygon \"P\" [ 0 0 0 1 0 0 0 1 0 ]\nSphere 1 -1 1 360\n \"Cs\" [ 1 0 0 ]\n",
         ""},
        // a conditional block is skipped whole, nested ones and branches with it
        {"IfBegin \"$user:a == 1\" Sides 2 IfBegin \"1\" Sides 2 IfEnd Else Sides 2 IfEnd\n"
         "IfBegin \"0\" ElseIf \"1\" Sides 2 IfEnd Sides 1",
         "Sides 1\n",
         "t.rib:1:1: warning: IfBegin: conditions are not evaluated; conditional blocks are "
         "skipped here and below\n"},
        // an ambient light has no place to shine from
        {"LightSource \"ambientlight\" 3 \"intensity\" 0.2 Illuminate 3 1 Sides 1", "Sides 1\n",
         "t.rib:1:1: warning: LightSource: ambient light is not kept; such lights are left out "
         "here and below\n"},
        {"Procedural \"RunProgram\" [\"x\" \"\"] [0 1 0 1 0 1] Sides 1", "Sides 1\n",
         "t.rib:1:1: warning: Procedural \"RunProgram\" is not supported; skipped here and "
         "below\n"},
    };
    for (const Case& c : cases) {
        const Out o = Read(c.rib);
        EXPECT_EQ(o.echo, c.echo) << c.rib;
        EXPECT_EQ(o.diag, c.diag) << c.rib;
        EXPECT_EQ(o.ri, "") << c.rib;
        EXPECT_EQ(o.result.errors, 0u) << c.rib;
    }
}

// A block request in the wrong place must cost exactly one error and leave the block state as it
// was, so that the request after it still runs.
TEST_F(RibReaderTest, BlockErrors) {
    struct Case {
        std::string rib;
        std::string diag;
    };
    // In the nested ObjectBegin case the refused second one opens nothing, so the single ObjectEnd
    // closes object 1 and no further error follows. Its column is 15 because "ObjectBegin 1 "
    // fills the first 14. The object that instances itself reports the inner request, the one at
    // which the limit was hit, and the levels above it add no messages.
    const Case cases[] = {
        {"ObjectInstance 3 Sides 1", "t.rib:1:1: ObjectInstance: no object 3\n"},
        {"ObjectEnd Sides 1", "t.rib:1:1: ObjectEnd: without ObjectBegin\n"},
        {"ObjectBegin 1 ObjectBegin 2 ObjectEnd Sides 1",
         "t.rib:1:15: ObjectBegin: inside an object\n"},
        {"MotionEnd Sides 1", "t.rib:1:1: MotionEnd: without MotionBegin\n"},
        {"SolidBegin \"xor\" Sides 1", "t.rib:1:1: SolidBegin: unknown operation \"xor\"\n"},
        {"IfEnd Sides 1", "t.rib:1:1: IfEnd without IfBegin\n"},
        // an object that instances itself ends at the nesting limit
        {"ObjectBegin 1 ObjectInstance 1 ObjectEnd ObjectInstance 1 Sides 1",
         "t.rib:1:15: ObjectInstance: objects nested deeper than 64\n"},
    };
    for (const Case& c : cases) {
        const Out o = Read(c.rib);
        EXPECT_EQ(o.diag, c.diag) << c.rib;
        EXPECT_EQ(o.result.errors, 1u) << c.rib;
        // "Sides 1" and its line end are 8 characters. The size is tested first because size() - 8
        // would wrap around on a shorter echo.
        const std::string last = o.echo.size() >= 8 ? o.echo.substr(o.echo.size() - 8) : o.echo;
        EXPECT_EQ(last, "Sides 1\n") << c.rib << "\n" << o.echo;
    }
}

// Archives are read in place, relative to the including file, then to the
// working directory; a missing one or a cycle is an error at the request.
TEST_F(RibReaderTest, ArchivesAreReadInPlace) {
    // The process number in the name keeps test runs that share a temporary folder apart.
    const std::string dir =
        ::testing::TempDir() + "microreyes_archives_" + std::to_string(getpid());
    // Every case below reads files from this folder, so the test stops here if it cannot be made.
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/sub").c_str()), 0);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the reader opens it. Binary mode keeps line ends as written, on which the
    // positions depend.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    };
    // part.rib names leaf.rib without a folder. It is found only if the search starts beside
    // part.rib, not beside the main text that read it.
    write("sub/part.rib", "Sides 2\nReadArchive \"leaf.rib\"\n");
    write("sub/leaf.rib", "Translate 1 2 3\n");
    write("sub/loop.rib", "Sides 1\nReadArchive \"loop.rib\"\n");
    write("sub/bad.rib", "Sides 1\nTranslate 1\n");
    struct Case {
        std::string rib;
        std::string echo;
        std::string diag;
        uint32_t errors;
    };
    const std::string sub = dir + "/sub/";
    // An archive that fails does not undo what it did before: loop.rib and bad.rib have each made
    // their Sides 1 when the error comes, and the main text goes on with Sides 2 after them.
    const Case cases[] = {
        {"ReadArchive \"sub/part.rib\" Sides 1", "Sides 2\nTranslate 1 2 3\nSides 1\n", "", 0},
        {"Procedural \"DelayedReadArchive\" [\"sub/leaf.rib\"] [-1 1 -1 1 -1 1] Sides 1",
         "Translate 1 2 3\nSides 1\n", "", 0},
        {"ReadArchive \"sub/none.rib\" Sides 1", "Sides 1\n",
         "main.rib:1:1: ReadArchive: cannot open \"sub/none.rib\": No such file or directory\n", 1},
        {"ReadArchive \"sub/loop.rib\" Sides 2", "Sides 1\nSides 2\n",
         sub + "loop.rib:2:1: ReadArchive: \"loop.rib\" is already being read (a cycle)\n", 1},
        // positions name the archive
        {"ReadArchive \"sub/bad.rib\" Sides 2", "Sides 1\nSides 2\n",
         sub + "bad.rib:2:1: Translate: missing dx, dy and dz\n", 1},
    };
    // This file is never written. The text is read from memory, and the name serves to place
    // messages and to give the folder that archive names are relative to.
    const std::string name = dir + "/main.rib";
    for (const Case& c : cases) {
        const Out o = Read(c.rib, RibTarget_ri(), name.c_str());
        EXPECT_EQ(o.echo, c.echo) << c.rib;
        // The test rfind(..., 0) == 0 asks whether the message begins with "main.rib". Such
        // messages are written short in the table and get the folder put in front here; the others
        // already carry their full path.
        const std::string want = c.diag.rfind("main.rib", 0) == 0 ? dir + "/" + c.diag : c.diag;
        EXPECT_EQ(o.diag, want) << c.rib;
        EXPECT_EQ(o.result.errors, c.errors) << c.rib;
    }
    // from the working directory when the including file's folder lacks it
    const Out o = Read("ReadArchive \"" + sub + "leaf.rib\"");
    EXPECT_EQ(o.echo, "Translate 1 2 3\n");
    // nesting ends at 32 archives
    for (int i = 0; i < 40; ++i)
        write("sub/n" + std::to_string(i) + ".rib",
              "ReadArchive \"n" + std::to_string(i + 1) + ".rib\"\n");
    // All forty files exist, so the chain can end only at the limit. The text in memory does not
    // count: n0 is the first archive and n31 the 32nd, so the request inside n31 for n32 is the
    // one refused.
    const Out deep = Read("ReadArchive \"sub/n0.rib\"", RibTarget_ri(), name.c_str());
    EXPECT_EQ(deep.diag, sub + "n31.rib:1:1: ReadArchive: archives nested deeper than 32\n");
    // The 32 archives that are still open finish without adding errors of their own.
    EXPECT_EQ(deep.result.errors, 1u);
    std::system(("rm -rf " + dir).c_str());
}

// What the Ri calls report comes with the place of the request that made them.
TEST_F(RibReaderTest, RiCallErrorsGetTheRequestsPlace) {
    // This target collects what the Ri calls report while a request runs, and the reader puts the
    // place of the request before it. That place is where the request name starts: column 3 for
    // the WorldEnd indented by two spaces.
    RibCapturingTarget target;
    const Out o = Read("Sides 1\nSphere 1 -1 1 360\n  WorldEnd\n", &target);
    EXPECT_EQ(o.diag, "t.rib:2:1: RiSphere(): Invalid context!\n"
                      "t.rib:3:3: RiWorldBegin() not declared previously!\n");
    // The messages have moved to the reader's output, so nothing may be left on the error stream.
    EXPECT_EQ(o.ri, "");
    // Captured reports count as errors. With the plain target the same faults leave the count at
    // zero, as RequestsInTheWrongBlockAreLeftToTheRiCalls shows.
    EXPECT_EQ(o.result.errors, 2u);
}

// After 100 errors the reader stops with one line.
TEST_F(RibReaderTest, ReadingStopsAfter100Errors) {
    std::string rib;
    // One faulty request per line, so the line number in the last message tells how many were
    // read.
    for (int i = 0; i < 150; ++i)
        rib += "Translate 1\n";
    const Out o = Read(rib);
    // The closing line is not an error itself: the count stays at 100 although a further message
    // was written.
    EXPECT_EQ(o.result.errors, 100u);
    // The text ends in a line end, so the search starts one character before it and finds the end
    // of the line before the last.
    const size_t last = o.diag.rfind('\n', o.diag.size() - 2);
    EXPECT_EQ(o.diag.substr(last + 1), "t.rib:101:1: stopped after 100 errors\n");
}

// Errors: the message with its place, the request not made, the next one is.
TEST_F(RibReaderTest, ErrorsNameTheirPlaceAndReadingResumes) {
    struct Case {
        std::string rib;
        std::string diag;
    };
    const std::string W = "WorldBegin ";
    // The column tells which check failed. A missing argument or a wrong number of values is
    // reported at the request, a wrong argument or an unknown name at that argument. After the
    // world prefix "Sphere 1 -1 1 360 " fills columns 12 to 29, so a parameter name stands at 30
    // and the value after "Cs" at 35. Hence [1 0], not a multiple of 3, is reported at 35, but two
    // whole colours where the sphere needs four at 12. Index 5 needs 6 points because indices
    // start at 0.
    const Case cases[] = {
        // syntax
        {"Sides 2 ] Sides 1", "t.rib:1:9: ']' without '['\n"},
        {"Color [1 2 3\nSides 1", "t.rib:1:7: array without ']'\n"},
        {"Color [1 [2] 3] Sides 1", "t.rib:1:10: nested array\n"},
        {"Color [1 \"a\" 3] Sides 1", "t.rib:1:10: array mixes strings and numbers\n"},
        {"Color 1 2 3e Sides 1", "t.rib:1:11: malformed number\n"},
        {"1 2 \"x\" Sides 1", "t.rib:1:1: expected a request name\n"},
        // unknown request
        {"Bogus 1 [2] \"3\" Sides 1", "t.rib:1:1: unknown request Bogus\n"},
        // argument count and type
        {"Translate 1 2 Sides 1", "t.rib:1:1: Translate: missing dx, dy and dz\n"},
        {"Translate 1 2 \"3\" Sides 1", "t.rib:1:15: Translate: expected dx, dy and dz\n"},
        {"Rotate [1 2 3] Sides 1", "t.rib:1:8: Rotate: expected an angle and an axis\n"},
        {"Identity 1 Sides 1", "t.rib:1:10: Identity: too many arguments\n"},
        {"FrameBegin 1.5 Sides 1", "t.rib:1:12: FrameBegin: expected a frame number\n"},
        {"FrameBegin 99999999999 Sides 1", "t.rib:1:12: FrameBegin: integer out of range\n"},
        {"Format 0 600 1 Sides 1", "t.rib:1:1: Format: resolution 0 x 600 outside 1 to 8192\n"},
        {"Patch \"trilinear\" Sides 1", "t.rib:1:7: Patch: unknown patch type \"trilinear\"\n"},
        {"PixelSamples 4 Sides 1", "t.rib:1:1: PixelSamples: missing x and y samples\n"},
        {"PixelSamples 4 \"4\" Sides 1", "t.rib:1:16: PixelSamples: expected x and y samples\n"},
        {"PixelSamples 4 4 4 Sides 1", "t.rib:1:18: PixelSamples: too many arguments\n"},
        {"PixelFilter 2 2 Sides 1", "t.rib:1:13: PixelFilter: expected a filter name\n"},
        {"PixelFilter \"box\" 2 Sides 1", "t.rib:1:1: PixelFilter: missing x and y widths\n"},
        {"PixelFilter \"box\" [1 1] 2 Sides 1", "t.rib:1:25: PixelFilter: too many arguments\n"},
        {"PixelFilter \"mitchell\" 2 2 Sides 1",
         "t.rib:1:13: PixelFilter: unknown filter \"mitchell\"\n"},
        {"PixelFilter \"Gaussian\" 2 2 Sides 1",
         "t.rib:1:13: PixelFilter: unknown filter \"Gaussian\"\n"},
        {"PixelFilter \"sinc\" 4 17 Sides 1",
         "t.rib:1:1: PixelFilter: widths 4 x 17 beyond 16 pixels\n"},
        {"Basis \"spiral\" 3 \"bezier\" 3 Sides 1", "t.rib:1:7: Basis: unknown basis \"spiral\"\n"},
        {"Illuminate 7 1 Sides 1", "t.rib:1:1: Illuminate: no light number 7\n"},
        {"Declare \"x\" \"bogus float\" Sides 1",
         "t.rib:1:13: Declare: bad declaration \"bogus float\"\n"},
        {"Declare \"x\" \"float[0]\" Sides 1",
         "t.rib:1:13: Declare: bad declaration \"float[0]\"\n"},
        {"Declare \"x\" \"float[2\" Sides 1", "t.rib:1:13: Declare: bad declaration \"float[2\"\n"},
        {"Projection \"perspective\" \"near\" [1] Sides 1",
         "t.rib:1:26: Projection: unknown parameter \"near\"\n"},
        {"Display \"a\" \"file\" \"rgb\" \"string q\" 1 Sides 1",
         "t.rib:1:37: Display: parameter \"q\" takes strings\n"},
        // parameter lists
        {W + "Sphere 1 -1 1 360 \"Qq\" [1] Sides 1",
         "t.rib:1:30: Sphere: parameter \"Qq\" is not declared\n"},
        {W + "Sphere 1 -1 1 360 \"Cs\" Sides 1", "t.rib:1:30: Sphere: parameter without a value\n"},
        {W + "Sphere 1 -1 1 360 \"Cs\" [\"red\"] Sides 1",
         "t.rib:1:35: Sphere: parameter \"Cs\" takes numbers\n"},
        {W + "Sphere 1 -1 1 360 [1 0 0] \"Cs\" Sides 1",
         "t.rib:1:30: Sphere: expected a parameter name\n"},
        {W + "Sphere 1 -1 1 360 \"color tint\" [1 0 0] \"tint\" [1 1 1] Sides 1",
         "t.rib:1:51: Sphere: parameter \"tint\" is not declared\n"},
        {W + "Sphere 1 -1 1 360 \"spiky float k\" [1] Sides 1",
         "t.rib:1:30: Sphere: bad inline declaration \"spiky float k\"\n"},
        // parameter arrays of the wrong length
        {W + "Sphere 1 -1 1 360 \"Cs\" [1 0] Sides 1",
         "t.rib:1:35: Sphere: parameter \"Cs\" needs a multiple of 3 numbers, has 2\n"},
        {W + "Sphere 1 -1 1 360 \"Cs\" [1 0 0 0 1 0] Sides 1",
         "t.rib:1:12: Sphere: parameter \"Cs\" needs 4 values, has 2\n"},
        {W + "Patch \"bicubic\" \"P\" " + points(4) + " Sides 1",
         "t.rib:1:12: Patch: parameter \"P\" needs 16 values, has 4\n"},
        {W + "PatchMesh \"bicubic\" 4 \"periodic\" 7 \"nonperiodic\" \"P\" " + points(27) +
             " Sides 1",
         "t.rib:1:12: PatchMesh: parameter \"P\" needs 28 values, has 27\n"},
        {W + "PatchMesh \"bilinear\" 0 \"periodic\" 2 \"nonperiodic\" Sides 1",
         "t.rib:1:12: PatchMesh: mesh of 0 x 2 points\n"},
        {W + "Polygon \"P\" [0 0 0 1 0 0 1 1 0] \"Cs\" [1 0 0 0 1 0] Sides 1",
         "t.rib:1:12: Polygon: parameter \"Cs\" needs 3 values, has 2\n"},
        {W + "Polygon \"Cs\" [1 0 0] Sides 1",
         "t.rib:1:12: Polygon: needs \"P\" with at least 3 points\n"},
        {W + "PointsPolygons [3] [0 1 5] \"P\" " + points(3) + " Sides 1",
         "t.rib:1:12: PointsPolygons: parameter \"P\" needs 6 values, has 3\n"},
        {W + "PointsPolygons [3] [0 1] \"P\" " + points(3) + " Sides 1",
         "t.rib:1:12: PointsPolygons: 1 polygons of at least 3 vertices must use all 2 "
         "indices\n"},
        {W + "PointsPolygons [3] [0 -1 2] \"P\" " + points(3) + " Sides 1",
         "t.rib:1:12: PointsPolygons: negative vertex index -1\n"},
        {W + "PointsGeneralPolygons [1] [3] [0 -1 2] \"P\" " + points(3) + " Sides 1",
         "t.rib:1:12: PointsGeneralPolygons: negative point index -1\n"},
        {W + "PointsGeneralPolygons [1] [3] [0 1 5] \"P\" " + points(3) + " Sides 1",
         "t.rib:1:12: PointsGeneralPolygons: parameter \"P\" needs 6 values, has 3\n"},
        {W + "Curves \"cubic\" [4 3] \"nonperiodic\" Sides 1",
         "t.rib:1:12: Curves: every curve needs at least 4 vertices\n"},
        {W + "Curves \"linear\" [2 2] \"nonperiodic\" \"P\" " + points(3) + " Sides 1",
         "t.rib:1:12: Curves: parameter \"P\" needs 4 values, has 3\n"},
    };
    for (const Case& c : cases) {
        const Out o = Read(c.rib);
        EXPECT_EQ(o.diag, c.diag) << c.rib;
        // Exactly one: the arguments left over from a refused request are passed over and must not
        // raise errors of their own, as with the number, array and string after Bogus.
        EXPECT_EQ(o.result.errors, 1u) << c.rib;
        // the request after the faulty one is made
        const std::string last = o.echo.size() >= 8 ? o.echo.substr(o.echo.size() - 8) : o.echo;
        EXPECT_EQ(last, "Sides 1\n") << c.rib << "\n" << o.echo;
    }
}

// The reader does not track whether a world, frame or transform is open. It makes the call and
// lets the call object.
TEST_F(RibReaderTest, RequestsInTheWrongBlockAreLeftToTheRiCalls) {
    const Out o = Read("Sphere 1 -1 1 360\nWorldEnd\nFrameEnd\nTransformEnd\nSides 2\n");
    EXPECT_EQ(o.diag, "");
    EXPECT_EQ(o.result.errors, 0u);
    // With the plain target these lines go straight to the error stream, without a file position
    // and without entering the reader's count.
    EXPECT_EQ(o.ri, "RiSphere(): Invalid context!\nRiWorldBegin() not declared previously!\n"
                    "RiFrameBegin() not declared previously!\n"
                    "RiTransformBegin() not declared previously!\n");
    // None of the four refused calls leaves a line in the echo.
    EXPECT_EQ(o.echo, "Sides 2\n");
}

TEST_F(RibReaderTest, UnsupportedRequestsWarnOncePerName) {
    const Out o = Read("version 3.03\nOption \"limits\" \"bucketsize\" [16 16]\n"
                       "PixelVariance 0.1\nOption \"x\" \"y\" [1]\nWorldBegin\n"
                       "Matte 1 NuPatch 1 2 [0 0 1 1] 0 1\nMakeTexture \"a\"\n"
                       "Sides 2\n");
    // version is accepted without a word
    EXPECT_EQ(o.diag, "t.rib:2:1: warning: Option is not supported; skipped here and below\n"
                      "t.rib:3:1: warning: PixelVariance is not supported; skipped here and "
                      "below\n"
                      "t.rib:6:1: warning: Matte is not supported; skipped here and below\n"
                      "t.rib:6:9: warning: NuPatch is not supported; skipped here and below\n"
                      "t.rib:7:1: warning: MakeTexture is not supported; skipped here and "
                      "below\n");
    EXPECT_EQ(o.result.errors, 0u);
    // Five different names are warned about. The second Option is not counted.
    EXPECT_EQ(o.result.warnings, 5u);
    EXPECT_EQ(o.echo, "WorldBegin\nSides 2\n");
}

// Each standard filter name becomes its filter function; the samples and
// widths reach the options as written, and the echo reads as the input.
TEST_F(RibReaderTest, PixelSamplesAndFiltersSetTheOptions) {
    // The input doubles as the expected echo, so each text has to be written just as the writer
    // would write it, with one request to a line and no spare zeros.
    struct Case {
        const char* rib;
        RtFilterFunc filter; // as the options keep it: the box is null
        float xsamples, ysamples, xwidth, ywidth;
    };
    // The values go to the edges of what is taken: half a sample, a width of 0, and 16, the widest
    // that the error cases allow.
    const Case cases[] = {
        {"PixelSamples 4 4\nPixelFilter \"box\" 1 1\n", nullptr, 4, 4, 1, 1},
        {"PixelSamples 2 3\nPixelFilter \"triangle\" 2 2\n", RiTriangleFilter, 2, 3, 2, 2},
        {"PixelSamples 1 1\nPixelFilter \"catmull-rom\" 4 4\n", RiCatmullRomFilter, 1, 1, 4, 4},
        {"PixelSamples 4 4\nPixelFilter \"gaussian\" 2 2.5\n", RiGaussianFilter, 4, 4, 2, 2.5f},
        {"PixelSamples 8 0.5\nPixelFilter \"sinc\" 16 0\n", RiSincFilter, 8, 0.5f, 16, 0},
    };
    for (const Case& c : cases) {
        // Adds the input to the failure message of every check in this round, including those that
        // do not name it themselves.
        SCOPED_TRACE(c.rib);
        // The job is run by hand because the options are read from pG after the reader returns,
        // and Read would have reset them by then.
        Begin();
        FILE* diag = std::tmpfile();
        ASSERT_NE(diag, nullptr);
        const std::string text = c.rib;
        const RibReadResult result =
            RibReader_read_memory(text.data(), text.size(), "t.rib", diag, RibTarget_ri());
        // A position of zero means that nothing was written, so this rules out warnings as well as
        // errors.
        EXPECT_EQ(std::ftell(diag), 0L);
        std::fclose(diag);
        EXPECT_EQ(result.errors, 0u);
        // Valid only until the Reset at the end of this round; the next Begin has options of its
        // own.
        const OptionRecord* o = pG->options;
        EXPECT_EQ(o->pixel_filter, c.filter);
        EXPECT_EQ(o->pixel_xsamples, c.xsamples);
        EXPECT_EQ(o->pixel_ysamples, c.ysamples);
        EXPECT_EQ(o->filter_xwidth, c.xwidth);
        EXPECT_EQ(o->filter_ywidth, c.ywidth);
        // The name has to survive the way to a function and back: the text "gaussian" becomes
        // RiGaussianFilter in the options and "gaussian" again in the echo.
        EXPECT_EQ(Rib(), text);
        Reset();
    }
    // the checker takes them without a call
    const Out o = Read("PixelSamples 4 4 PixelFilter \"gaussian\" 2 2", RibTarget_checker());
    EXPECT_EQ(o.diag, "");
    EXPECT_EQ(o.echo, "");
}

// A checking run makes no Ri call but finds the same problems.
TEST_F(RibReaderTest, CheckingOnlyMakesNoCalls) {
    const Out o = Read("WorldBegin Sphere 1 -1 1 360 \"Cs\" [1 0]\nLightSource \"l\" 2\n"
                       "Illuminate 2 1 Illuminate 3 1\n",
                       RibTarget_checker());
    EXPECT_EQ(o.echo, "");
    // The sphere's message has the same wording and column as in
    // ErrorsNameTheirPlaceAndReadingResumes, where the calls are really made.
    EXPECT_EQ(o.diag, "t.rib:1:35: Sphere: parameter \"Cs\" needs a multiple of 3 numbers, has 2\n"
                      "t.rib:3:16: Illuminate: no light number 3\n");
    EXPECT_EQ(o.result.errors, 2u);
}

// Input that is large or broken stays within the reader's limits.
TEST_F(RibReaderTest, LargeAndBrokenInput) {
    struct Case {
        std::string rib;
        std::string diag;
        uint32_t errors;
    };
    std::string many = "Sphere 1 -1 1 360 \"Pz\" [";
    // Each value takes two characters, "0 ", and 64 more cover the request before and after them,
    // so the string of several megabytes grows without being copied again.
    many.reserve(2 * (RIB_MAX_VALUES + 10) + 64);
    for (uint32_t i = 0; i < RIB_MAX_VALUES + 10; ++i)
        many += "0 ";
    many += "] Sides 1";
    // In the long array the first zero stands at column 25 and each takes two columns. The
    // sphere's four bare numbers count towards the limit, so RIB_MAX_VALUES - 4 zeros fit and the
    // next one is reported. The text with the zero byte is given its length, 7 + 1 + 7 = 15,
    // because a plain literal would end at that byte.
    const Case cases[] = {
        {"Surface \"" + std::string(1000000, 'x') + "\" Sides 1",
         "t.rib:1:9: string longer than 4096 bytes\n", 1},
        {many,
         "t.rib:1:" + std::to_string(25 + 2 * (RIB_MAX_VALUES - 4)) +
             ": Sphere: more than 2097152 numbers\n",
         1},
        // a file cut short
        {"Sides 1 Sphere 1 -1 1 360 \"Cs\" [1 0", "t.rib:1:32: array without ']'\n", 1},
        {"Sides 1 Surface \"mat", "t.rib:1:17: unterminated string\n", 1},
        {std::string("Sides 1\0Sides 1", 15), "t.rib:1:8: unexpected byte 0x00\n", 1},
    };
    for (const Case& c : cases) {
        const Out o = Read(c.rib);
        // Failure messages show just the first 60 characters, as two of the inputs run to a
        // million characters or more.
        EXPECT_EQ(o.diag, c.diag) << c.rib.substr(0, 60);
        EXPECT_EQ(o.result.errors, c.errors) << c.rib.substr(0, 60);
        // Looks at the start of the echo, since the good request stands before the fault in some
        // cases and after it in others. Either way it must be the first thing echoed.
        EXPECT_EQ(o.echo.substr(0, 8), "Sides 1\n") << c.rib.substr(0, 60);
    }
}

} // namespace

namespace {

// The quadrics and general polygons reach their calls: the objects of an open
// world, and the reader's own checks of loops and indices.
TEST_F(RibReaderTest, QuadricsAndGeneralPolygonsReachTheirCalls) {
    // The steps of Read are written out here because the world's counters and objects are
    // inspected afterwards, and they would be gone after its Reset.
    Begin();
    // The world is left open on purpose: no WorldEnd follows, so pW still holds the objects below.
    // The square with a hole has 4 + 3 points, and the bridge between the loops repeats two of
    // them; an outline of 9 corners gives 9 - 2 = 7 triangles. The last two lines are faulty and
    // must add nothing.
    const std::string text =
        "WorldBegin\n"
        "Cylinder 1 -1 1 270\nCone 2 1 360 \"Cs\" [1 0 0]\nDisk 0.5 1 90\n"
        "Hyperboloid 1 0 0 0 1 1 360\nParaboloid 1 0 2 180\nTorus 1 0.25 0 360 360\n"
        "GeneralPolygon [4 3] \"P\" [0 0 0 6 0 0 6 6 0 0 6 0 2 2 0 3 4 0 4 2 0]\n"
        "PointsGeneralPolygons [1 1] [3 3] [0 1 2 1 3 2] \"P\" [0 0 0 1 0 0 0 1 0 1 1 0]\n"
        "PointsGeneralPolygons [1] [3] [0 1 2] \"P\" [0 0 0 1 0 0 0 1 0] \"Cs\" [1 0 0 0 1 0 0 0 1]\n"
        "GeneralPolygon [4 2] \"P\" [0 0 0 1 0 0 1 1 0 0 1 0 0.5 0.5 0 0.6 0.6 0]\n"
        "PointsGeneralPolygons [2] [3] [0 1 2] \"P\" [0 0 0 1 0 0 0 1 0]\n";
    FILE* diag = std::tmpfile();
    ASSERT_NE(diag, nullptr);
    const RibReadResult result =
        RibReader_read_memory(text.data(), text.size(), "t.rib", diag, RibTarget_ri());
    std::rewind(diag);
    std::string messages;
    for (int ch = std::fgetc(diag); ch != EOF; ch = std::fgetc(diag))
        messages += static_cast<char>(ch);
    std::fclose(diag);
    EXPECT_EQ(messages, "t.rib:11:1: GeneralPolygon: every loop needs at least 3 points\n"
                        "t.rib:12:1: PointsGeneralPolygons: 1 polygons of at least one loop "
                        "must use all 1 loops\n");
    EXPECT_EQ(result.errors, 2u);
    // One of each quadric was requested, and the counters are added up, so this catches a lost or
    // doubled call but not one counted under the wrong kind.
    EXPECT_EQ(pW->cylinders + pW->cones + pW->disks + pW->hyperboloids + pW->paraboloids +
                  pW->tori,
              6);
    // a square with a triangular hole: 7 points and a bridge, 7 triangles;
    // two triangles; one more with its own colours
    EXPECT_EQ(pW->polygons, 7 + 2 + 1);
    const Object* last = static_cast<const Object*>(LinkedList_find_last(pW->objects)->data);
    const Var* cs = VarListFindByName(const_cast<VarList*>(&last->vars), "Cs");
    // Stops the test before the null pointer would be read on the next line.
    ASSERT_NE(cs, nullptr);
    // The three colours reach the triangle as one value for each vertex.
    EXPECT_EQ(cs->count, 3u);
}

} // namespace
