// A board program of one's own: a client of the RenderMan Interface that
// renders three frames of a lit sphere standing on a square patch, and says
// hello on the serial console (the board's standard output). Copy this
// folder to start a program of your own; see README.md beside it.
#include <stdio.h>

#include "ri.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    printf("board-hello: three frames of a sphere on a patch\n");

    RiBegin(RI_NULL);
    RiFormat(800, 600, 1.0f);
    RiShadingRate(8.0f);
    RtFloat fov = 40.0f;
    RiProjection("perspective", RI_FOV, &fov, RI_NULL);
    RiClipping(0.1f, 100.0f);
    // a light made before the world stays for every frame
    RtLightHandle light = RiLightSource("distantlight", RI_NULL);
    RiIlluminate(light, 1);

    for (int frame = 0; frame < 3; ++frame) {
        RiFrameBegin(frame);
        RiTranslate(0.0f, -0.4f, 5.0f);
        RiRotate(-20.0f, 1.0f, 0.0f, 0.0f);
        RiWorldBegin();
        RiSurface("matte", RI_NULL);
        // the scene turns 30 degrees a frame about the vertical axis
        RiRotate(30.0f * (float)frame, 0.0f, 1.0f, 0.0f);

        RtColor ground = {0.3f, 0.8f, 0.3f};
        RiColor(ground);
        // corners in the order that makes its front face look up
        RtPoint square[4] = {{-1.5f, 0.0f, 1.5f}, {1.5f, 0.0f, 1.5f},
                             {-1.5f, 0.0f, -1.5f}, {1.5f, 0.0f, -1.5f}};
        RiPatch(RI_BILINEAR, RI_P, (RtPointer)square, RI_NULL);

        RtColor ball = {1.0f, 0.6f, 0.2f};
        RiColor(ball);
        RiTransformBegin();
        RiTranslate(0.0f, 0.7f, 0.0f);
        RiRotate(-90.0f, 1.0f, 0.0f, 0.0f); // the sphere's poles up and down
        RiSphere(0.7f, -0.7f, 0.7f, 360.0f, RI_NULL);
        RiTransformEnd();

        RiWorldEnd();
        RiFrameEnd();
    }
    RiEnd();

    printf("board-hello: done\n");
    return 0;
}
