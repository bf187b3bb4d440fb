/* A client of the whole RenderMan Interface 3.2, compiled as C: every
 * procedure once with typical arguments, its RIB text going to the file
 * named on the command line. Checks what the interface promises a client:
 * its own error handler receives the messages, each call nothing implements
 * says so once per job, RiLastError follows, and the standard filters give
 * their values. Exit status 0 when every check holds. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ri.h"

/* Capacity of the message log. Once it is full, collect() drops further messages, and the
   last-message check in main() would then compare the 128th message, not the final one. */
#define MAX_MESSAGES 128

/* Each row keeps at most 95 characters and a terminator. Texts are compared whole, so an expected
   message has to fit; the longest one checked here is under 50 characters. */
static char messages[MAX_MESSAGES][96];
static int message_count = 0;
static int failures = 0;

/* Error handler handed to RiErrorHandler(). It copies the text, so the log does not depend on how
   long the caller's buffer lives. Code and severity are ignored because RiLastError is checked
   separately. */
static RtVoid collect(RtInt code, RtInt severity, char* message) {
    (void)code;
    (void)severity;
    if (message_count < MAX_MESSAGES) {
        /* strncpy() writes no terminator when the source has 95 characters or more, so the next
           line sets one. */
        strncpy(messages[message_count], message, sizeof messages[0] - 1);
        messages[message_count][sizeof messages[0] - 1] = '\0';
        ++message_count;
    }
}

/* Counts a failure and carries on, so that a single run reports every check that fails. main()
   turns the count into the exit status. */
static void check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

/* Counts exact matches, trailing newline included. A count, unlike a plain search, lets main()
   tell a message said once from one repeated on each call. */
static int times_said(const char* text) {
    int i, n = 0;
    for (i = 0; i < message_count; ++i)
        if (strcmp(messages[i], text) == 0)
            ++n;
    return n;
}

/* Corners in row order, as the patches take them. Polygons need them in order around the edge:
   loop stores them that way, and geometry() gets the same order from quad through its corners
   index array. */
static RtPoint quad[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
static RtPoint loop[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
static RtMatrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
/* Points are row vectors in the RenderMan Interface, so the translation sits in the last row: this
   moves by 0.5 along z. */
static RtMatrix shift = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0.5f, 1}};

/* Options belong to the whole frame and are fixed once the world begins, so main() calls this
   before RiWorldBegin(). */
static void options(void) {
    RtFloat fov = 40.0f;
    RtInt bucket[2] = {16, 16};
    RtColor black = {0, 0, 0};
    RtFloat rgb[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    /* Parameter lists are pairs of token and value address, closed by RI_NULL. Without that
       terminator the variadic call would read past its arguments. The token carries its own type,
       so no separate declaration is needed. */
    RiOption("limits", "uniform integer[2] bucketsize", bucket, RI_NULL);
    RiFormat(64, 48, 1.0f);
    RiFrameAspectRatio(4.0f / 3.0f);
    RiScreenWindow(-1.33f, 1.33f, -1.0f, 1.0f);
    RiCropWindow(0.0f, 1.0f, 0.0f, 1.0f);
    RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
    RiClipping(0.1f, 100.0f);
    RiClippingPlane(0.0f, 0.0f, 50.0f, 0.0f, 0.0f, -1.0f);
    RiDepthOfField(22.0f, 0.05f, 10.0f);
    RiShutter(0.0f, 1.0f);
    RiPixelVariance(0.01f);
    RiPixelSamples(2.0f, 2.0f);
    RiPixelFilter(RiGaussianFilter, 2.0f, 2.0f);
    RiExposure(1.0f, 2.2f);
    RiImager("background", "uniform color background", black, RI_NULL);
    RiQuantize(RI_RGBA, 255, 0, 255, 0.5f);
    RiDisplay("full.tif", RI_FILE, RI_RGBA, RI_NULL);
    RiHider(RI_HIDDEN, RI_NULL);
    /* Both arguments are 3 by 3 matrices, one to RGB and one from it. The identity is its own
       inverse, so the same nine floats serve for both. */
    RiColorSamples(3, rgb, rgb);
    RiRelativeDetail(1.0f);
}

static void textures(void) {
    RiMakeTexture("grid.tif", "grid.tx", RI_PERIODIC, RI_CLAMP, RiCatmullRomFilter, 2.0f, 2.0f,
                  RI_NULL);
    RiMakeBump("bump.tif", "bump.tx", RI_BLACK, RI_BLACK, RiBoxFilter, 1.0f, 1.0f, RI_NULL);
    RiMakeLatLongEnvironment("sky.tif", "sky.env", RiSincFilter, 4.0f, 4.0f, RI_NULL);
    RiMakeCubeFaceEnvironment("px.tif", "nx.tif", "py.tif", "ny.tif", "pz.tif", "nz.tif",
                              "cube.env", 95.0f, RiTriangleFilter, 2.0f, 2.0f, RI_NULL);
    RiMakeShadow("depth.z", "depth.shd", RI_NULL);
}

static void attributes(RtLightHandle light) {
    RtColor orange = {1.0f, 0.5f, 0.0f};
    RtColor half = {0.5f, 0.5f, 0.5f};
    RtBound bound = {-1, 1, -1, 1, -1, 1};
    RtString name = "full";
    RtFloat intensity = 2.0f;

    /* A string value is itself a pointer, so the list takes the address of name, not name itself. */
    RiAttribute("identifier", "uniform string name", &name, RI_NULL);
    RiColor(orange);
    RiOpacity(half);
    /* Four (s, t) pairs in the same row order as the corners of quad: (0,0), (1,0), (0,1), (1,1). */
    RiTextureCoordinates(0, 0, 1, 0, 0, 1, 1, 1);
    RiSurface(RI_MATTE, RI_NULL);
    RiAreaLightSource("arealight", "uniform float intensity", &intensity, RI_NULL);
    RiIlluminate(light, 1);
    RiAtmosphere(RI_FOG, RI_NULL);
    RiInterior("water", RI_NULL);
    RiExterior(RI_DEPTHCUE, RI_NULL);
    RiDisplacement(RI_BUMPY, RI_NULL);
    RiShadingRate(4.0f);
    RiShadingInterpolation(RI_SMOOTH);
    RiMatte(RI_FALSE);
    RiBound(bound);
    RiDetail(bound);
    RiDetailRange(0.0f, 0.0f, 10.0f, 20.0f);
    RiGeometricApproximation(RI_FLATNESS, 2.5f);
    RiOrientation(RI_RH);
    RiReverseOrientation();
    RiSides(2);
    RiBasis(RiBezierBasis, RI_BEZIERSTEP, RiBSplineBasis, RI_BSPLINESTEP);
}

static void transforms(void) {
    RtPoint points[1] = {{0, 0, 1}};
    /* The block keeps these changes away from the shapes that geometry() draws next. */
    RiTransformBegin();
    RiIdentity();
    RiTransform(identity);
    RiConcatTransform(shift);
    RiTranslate(0.0f, 0.0f, 5.0f);
    RiRotate(30.0f, 0.0f, 1.0f, 0.0f);
    RiScale(0.5f, 0.5f, 0.5f);
    RiSkew(45.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    RiDeformation("twist", RI_NULL);
    /* The name has to be given to the current coordinate system before the next call can refer to
       it. */
    RiCoordinateSystem("mine");
    RiCoordSysTransform("mine");
    check(RiTransformPoints(RI_CAMERA, RI_WORLD, 1, points) == NULL, "RiTransformPoints");
    RiTransformEnd();
}

static void geometry(void) {
    RtInt four[1] = {4};
    RtInt one[1] = {1};
    /* Picks quad's corners 0, 1, 3, 2, which walks round the square as loop does. Plain 0, 1, 2, 3
       would make a crossed outline. */
    RtInt corners[4] = {0, 1, 3, 2};
    /* A NURBS direction needs as many knots as control points plus order: 2 + 2 = 4. The same
       array serves both directions of the patch and the trim curve. */
    RtFloat knots[4] = {0, 0, 1, 1};
    RtInt ncurves[1] = {1}, order[1] = {2}, n[1] = {2};
    RtFloat tmin[1] = {0}, tmax[1] = {1}, u[2] = {0, 1}, v[2] = {0, 1}, w[2] = {1, 1};
    RtToken tags[1] = {"interpolateboundary"};
    RtInt nargs[2] = {0, 0};
    RtInt two[1] = {2};
    RtFloat width = 0.1f;
    RtPoint p1 = {1, 0, -1}, p2 = {0.5f, 0.5f, 1};
    RtInt code[8] = {1001, 0, 1001, 16, 0, 2, 0, 1};
    RtFloat flt[32];
    RtString archive[1] = {"sub.rib"};
    RtBound bound = {-1, 1, -1, 1, -1, 1};
    int i;

    for (i = 0; i < 32; ++i)
        flt[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    RiPolygon(4, RI_P, loop, RI_NULL);
    RiGeneralPolygon(1, four, RI_P, loop, RI_NULL);
    RiPointsPolygons(1, four, corners, RI_P, quad, RI_NULL);
    /* The counts nest: one polygon, with one loop (one), of four vertices (four), each an index
       into quad (corners). */
    RiPointsGeneralPolygons(1, one, four, corners, RI_P, quad, RI_NULL);
    RiPatch(RI_BILINEAR, RI_P, quad, RI_NULL);
    RiPatchMesh(RI_BILINEAR, 2, RI_NONPERIODIC, 2, RI_NONPERIODIC, RI_P, quad, RI_NULL);
    RiNuPatch(2, 2, knots, 0.0f, 1.0f, 2, 2, knots, 0.0f, 1.0f, RI_P, quad, RI_NULL);
    RiTrimCurve(1, ncurves, order, knots, tmin, tmax, n, u, v, w);
    /* nargs holds two counts per tag, integers then floats. Both are 0 for this tag, so the two
       argument arrays may be NULL. */
    RiSubdivisionMesh("catmull-clark", 1, four, corners, 1, tags, nargs, NULL, NULL, RI_P, quad,
                      RI_NULL);
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    RiCone(1.0f, 0.5f, 360.0f, RI_NULL);
    RiCylinder(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    /* drawn, so never said to be unsupported */
    RiCylinder(0.5f, 0.0f, 1.0f, 180.0f, RI_NULL);
    RiHyperboloid(p1, p2, 360.0f, RI_NULL);
    RiParaboloid(1.0f, 0.0f, 1.0f, 360.0f, RI_NULL);
    RiDisk(0.0f, 1.0f, 360.0f, RI_NULL);
    RiTorus(1.0f, 0.25f, 0.0f, 360.0f, 360.0f, RI_NULL);
    RiPoints(2, RI_P, quad, RI_CONSTANTWIDTH, &width, RI_NULL);
    RiCurves(RI_LINEAR, 1, two, RI_NONPERIODIC, RI_P, quad, RI_NULL);
    RiBlobby(2, 8, code, 32, flt, 0, NULL, RI_NULL);
    RiProcedural(archive, bound, RiProcDelayedReadArchive, NULL);
    RiGeometry("teapot", RI_NULL);
    RiSolidBegin(RI_PRIMITIVE);
    RiSphere(0.5f, -0.5f, 0.5f, 360.0f, RI_NULL);
    RiSolidEnd();
}

static void retained_and_motion(void) {
    RtObjectHandle object;
    RtFloat times[2] = {0.0f, 1.0f};
    object = RiObjectBegin();
    RiSphere(0.25f, -0.25f, 0.25f, 360.0f, RI_NULL);
    RiObjectEnd();
    /* The instance below needs this handle, so it is checked as soon as the definition is closed. */
    check(object != NULL, "RiObjectBegin gives a handle");
    RiObjectInstance(object);
    /* The times pass through a variadic list, where floats travel as double. They must be written
       0.0 and 1.0; plain integers would be read wrongly. */
    RiMotionBegin(2, 0.0, 1.0);
    RiTranslate(0.0f, 0.0f, 0.0f);
    RiTranslate(0.0f, 0.0f, 1.0f);
    RiMotionEnd();
    /* The array form of the call. Each of the two blocks holds one transform per time, and main()
       expects their message only once for both. */
    RiMotionBeginV(2, times);
    RiRotate(0.0f, 0.0f, 0.0f, 1.0f);
    RiRotate(10.0f, 0.0f, 0.0f, 1.0f);
    RiMotionEnd();
}

static void filters(void) {
    check(RiBoxFilter(0.3f, -0.2f, 1.0f, 1.0f) == 1.0f, "box filter");
    check(RiTriangleFilter(0.0f, 0.0f, 2.0f, 2.0f) == 1.0f, "triangle filter at its centre");
    /* Width 2 reaches 1 to each side, so at 0.5 the weight has dropped to 1 - 0.5 = 0.5. */
    check(RiTriangleFilter(0.5f, 0.0f, 2.0f, 2.0f) == 0.5f, "triangle filter half way");
    /* The peak is 2 where the other filters here give 1, so these are unnormalised weights. */
    check(RiCatmullRomFilter(0.0f, 0.0f, 4.0f, 4.0f) == 2.0f, "catmull-rom filter at 0");
    check(RiCatmullRomFilter(2.0f, 0.0f, 4.0f, 4.0f) == 0.0f, "catmull-rom filter at 2");
    check(RiGaussianFilter(0.0f, 0.0f, 2.0f, 2.0f) == 1.0f, "gaussian filter at 0");
    /* At x = 1 the expected weight is exp(-2), about 0.135. The tolerance is there because the
       filter returns a float while exp() works in double. */
    check(fabs(RiGaussianFilter(1.0f, 0.0f, 2.0f, 2.0f) - exp(-2.0)) < 1e-6,
          "gaussian filter at its half width");
    check(RiSincFilter(0.0f, 0.0f, 4.0f, 4.0f) == 1.0f, "sinc filter at 0");
    /* The expected value is sin(1)/1, about 0.841, so x is not scaled by pi; with that scaling the
       result would be 0. */
    check(fabs(RiSincFilter(1.0f, 0.0f, 4.0f, 4.0f) - sin(1.0)) < 1e-6, "sinc filter at 1");
}

int main(int argc, char** argv) {
    RtLightHandle light;
    RtContextHandle context;
    RtString program[2] = {"gen", "args"};

    if (argc < 2) {
        fprintf(stderr, "usage: %s file.rib\n", argv[0]);
        /* Status 2 marks wrong usage, apart from 1 for failed checks. */
        return 2;
    }
    /* Installed before RiBegin() so that messages are collected from the start of the job. */
    RiErrorHandler(collect);
    RiBegin(argv[1]);
    context = RiGetContext();
    RiContext(context);
    check(context != NULL, "RiGetContext inside a job");
    options();
    textures();
    RiArchiveRecord(RI_COMMENT, "frame %d", 1);
    RiArchiveRecord(RI_STRUCTURE, "Scene %s", "full");
    RiReadArchive("part.rib", NULL, RI_NULL);
    light = RiLightSource(RI_DISTANTLIGHT, RI_NULL);
    RiFrameBegin(1);
    RiPerspective(45.0f);
    RiTranslate(0.0f, 0.0f, 5.0f);
    RiWorldBegin();
    RiAttributeBegin();
    attributes(light);
    transforms();
    geometry();
    retained_and_motion();
    RiAttributeEnd();
    RiWorldEnd();
    RiFrameEnd();
    RiProcRunProgram(program, 1.0f);
    /* Has to stay the last call made under collect(), because the last-message check below expects
       its text. */
    RiProcDynamicLoad(program, 1.0f);
    /* The handler is swapped before RiEnd(), so nothing reported while closing can join the log
       and displace the last message. */
    RiErrorHandler(RiErrorPrint);
    RiEnd();
    fflush(NULL);

    /* Handlers are called directly here, with other codes. Both must return, and neither may
       disturb RiLastError, which is still expected to be RIE_UNIMPLEMENT below. */
    RiErrorIgnore(RIE_BUG, RIE_SEVERE, "ignored");
    RiErrorAbort(RIE_NOERROR, RIE_INFO, "");
    filters();

    check(times_said("RiCylinder(): not supported\n") == 0, "RiCylinder drawn");
    check(times_said("RiMakeTexture(): not supported\n") == 1, "RiMakeTexture said");
    check(times_said("RiProcRunProgram(): not supported\n") == 1, "RiProcRunProgram said");
    check(times_said("RiMotionBegin(): only the first sample is used\n") == 1,
          "motion blocks said once");
    /* the last message the client's handler saw: RiProcDynamicLoad's */
    check(strcmp(messages[message_count - 1], "RiProcDynamicLoad(): not supported\n") == 0,
          "the last message");
    check(RiLastError == RIE_UNIMPLEMENT, "RiLastError");
    if (failures > 0) {
        int i;
        fprintf(stderr, "messages:\n");
        for (i = 0; i < message_count; ++i)
            fprintf(stderr, "%s", messages[i]);
    }
    /* The count itself is not returned, because only the low bits of an exit status survive on
       common systems: 256 failures would look like success. */
    return failures > 0 ? 1 : 0;
}
