// Frame statistics.
#include "render/render.h"
#include "../ri/ri_job.h"

namespace {

using Stats = RiJob;

// Builds a small scene through the interface calls, then overwrites the sphere's timings by hand
// so that the printed report can be compared as fixed text. The light is made before the frame and
// still shows up as "1 lights", but the object total of 2 covers just the polygon and the sphere.
TEST_F(Stats, SceneInfoOfAPolygonAndASphere) {
    Begin();
    RiLightSource("distantlight", RI_NULL);
    RiFrameBegin(5);
    RiWorldBegin();
    RtPoint quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RiPolygon(4, RI_P, quad, RI_NULL);
    RiSphere(1, -1, 1, 360, RI_NULL);
    // The scene's list pointer stands at the newest node, so this is the sphere made last. The
    // report itself starts from the oldest object, which is why the polygon prints first.
    Object* sphere = static_cast<Object*>(pW->objects->data);
    // These fractions are exact in binary, so the sum is exactly 3.875. The report shows two
    // significant digits: 3.875 prints as 3.9, and the tie 0.125 prints as 0.12.
    sphere->dice_time = 0.5;
    sphere->displace_time = 0.25;
    sphere->transform_time = 0.125;
    sphere->shade_time = 1.0;
    sphere->render_time = 2.0;
    testing::internal::CaptureStdout();
    Engine_SceneInfo(&engine);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Time statistics for polygon [1]\n"
                                                      "Dicing     : 0 s\n"
                                                      "Displacing : 0 s\n"
                                                      "Transform  : 0 s\n"
                                                      "Shading    : 0 s\n"
                                                      "Rendering  : 0 s\n"
                                                      "Total      : 0 s\n"
                                                      "Time statistics for sphere [2]\n"
                                                      "Dicing     : 0.5 s\n"
                                                      "Displacing : 0.25 s\n"
                                                      "Transform  : 0.12 s\n"
                                                      "Shading    : 1 s\n"
                                                      "Rendering  : 2 s\n"
                                                      "Total      : 3.9 s\n"
                                                      "Frame # 5\n"
                                                      "Scene contains 2 objects\n"
                                                      "  1 lights\n"
                                                      "  1 polygons\n"
                                                      "  0 patches\n"
                                                      "  0 patchmeshes\n"
                                                      "  1 spheres\n"
                                                      "  0 curves\n"
                                                      "  4 vertices\n");
}

} // namespace
