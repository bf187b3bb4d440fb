// The animated demo scene, a client of the Ri calls.
#include "demo/demo.h"

#include <stdio.h>

#include "core/error.h"
#include "core/jmalloc.h"

// Renders a turning scene through Ri calls: demo_main sets options and the light once, then opens
// a frame and world block per image. There Go sets colour and orientation, and SurfOR has
// BezierSurfOR sweep this profile into the shared mesh array before handing it to RiPatchMesh.
// Rows 0, 3, 6 and 9 of the profile lie on the curve; the rest are handles.
const float points[10][2] = {
    {0.0f, 1.5f},     {0.0703f, 1.5f}, {0.1273f, 1.4293f}, {0.1273f, 1.3727f}, {0.1273f, 1.23f},
    {0.0899f, 1.16f}, {0.0899f, 1.0f}, {0.0899f, 0.75f},   {0.41f, 0.678f},    {0.125f, 0.0f},
};

// 4 (sqrt 2 - 1) / 3: the arc handle length that best fits a quarter circle
static constexpr float K = 0.5522847f;

// Columns 0, 3, 6 and 9 lie on the circle; the fourth arc closes by wrapping to column 0, so there
// is no thirteenth entry.
const float coeff[12][2] = {
    {1.0f, 0.0f},  {1.0f, K},   {K, 1.0f},   {0.0f, 1.0f},  {-K, 1.0f}, {-1.0f, K},
    {-1.0f, 0.0f}, {-1.0f, -K}, {-K, -1.0f}, {0.0f, -1.0f}, {K, -1.0f}, {1.0f, -K},
};

const RtColor color = {0.9f, 0.9f, 0.5f};
const RtColor Color = {0.6f, 0.8f, 0.2f};
const RtPoint CameraFrom = {0.0f, 1.0f, -4.0f};
const RtPoint CameraTo = {0.0f, -2.0f, 10.0f};

RtPoint mesh[DEMO_MESH_ROWS * 12];

void BezierSurfOR(const float (*profile)[2], int n, RtPoint* out) {
    if (n <= 0)
        return;
    if (n > DEMO_MESH_ROWS) {
        Error_report(ERROR_LIMIT, ERROR_WARNING,
                     "BezierSurfOR(): profile of %d points cut to %d!\n", n, DEMO_MESH_ROWS);
        n = DEMO_MESH_ROWS;
    }
    for (int i = 0; i < n; ++i) {
        const float r = profile[i][0];
        const float h = profile[i][1];
        for (int j = 0; j < 12; ++j) {
            // For the demo's profile, row 1, column 1 becomes about (0.0703, 0.0388, 1.5).
            RtPoint& p = out[12 * i + j];
            p[0] = r * coeff[j][0];
            p[1] = r * coeff[j][1];
            p[2] = h;
        }
    }
}

void SurfOR(const float (*profile)[2], int n) {
    BezierSurfOR(profile, n, mesh);
    // the patch mesh must not read past the rows BezierSurfOR filled
    const RtInt nv = n > DEMO_MESH_ROWS ? DEMO_MESH_ROWS : n;
    // A step of 3 lets neighbouring cubic segments share an end point, so nv must be 3k + 1: ten
    // rows give three segments, and the twelve wrapped columns four.
    RiBasis(RiBezierBasis, 3, RiBezierBasis, 3);
    RiPatchMesh(RI_BICUBIC, 12, RI_PERIODIC, nv, RI_NONPERIODIC, RI_P, mesh, RI_NULL);
}

void Go() {
    RtColor c = {color[0], color[1], color[2]};
    RiColor(c);
    // turns the profile's height axis (z) onto y; outside any transform block,
    // so the sphere added after Go() turns with it
    RiRotate(-90.0f, 1.0f, 0.0f, 0.0f);
    SurfOR(points, 10);
}

void Demo_frame_name(int frame, char* buffer, size_t size) {
    snprintf(buffer, size, "R:\\ri%.3d.tif", frame);
}

float Demo_frame_angle(int frame) {
    // Frame 24 gives 345.6 degrees, one step short of a full turn, so the animation loops without
    // repeating frame 0.
    return static_cast<float>(static_cast<double>(frame) * 360.0 / 25.0);
}

int demo_main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    RiBegin(RI_NULL);
    RiDeclare("Qarn", "uniform string");
    RiShadingRate(20.0f);
    RiFormat(800, 600, -1.0f);
    RiTransformBegin();
    RtLightHandle light = RiLightSource("distantlight", RI_NULL);
    RiTransformEnd();
    RiIlluminate(light, 1);
    RiCropWindow(0.0f, 1.0f, 0.0f, 1.0f);
    FrameCamera2(800.0f, 800.0f, 600.0f);
    RiClipping(0.001f, 1e38f);

    for (int frame = 0; frame < DEMO_FRAMES; ++frame) {
        RiFrameBegin(frame);
        char name[32];
        Demo_frame_name(frame, name, sizeof name);
        RiDisplay(name, RI_FRAMEBUFFER, RI_RGBA, RI_NULL);
        RtPoint from = {CameraFrom[0], CameraFrom[1], CameraFrom[2]};
        RtPoint to = {CameraTo[0], CameraTo[1], CameraTo[2]};
        PlaceCamera(from, to, 0.0f);
        RiWorldBegin();
        RiSurface("matte", RI_NULL);
        // The angle is absolute, not a step, because RiWorldEnd discards the world block's
        // transforms.
        RiRotate(Demo_frame_angle(frame), 0.0f, 1.0f, 0.0f);
        Go();
        RtColor sphere_colour = {Color[0], Color[1], Color[2]};
        RiColor(sphere_colour);
        RiTransformBegin();
        // Under Go()'s turn local y points along -z, so in frame 0 this moves the sphere towards
        // the camera, not up.
        RiTranslate(0.0f, 0.5f, 0.0f);
        RiDisplacement("dented", RI_NULL);
        RiSphere(0.5f, -0.5f, 0.5f, 360.0f, RI_NULL);
        RiTransformEnd();
        RiWorldEnd();
        RiFrameEnd();
    }

    RiEnd();
    jstats();
    return 0;
}
