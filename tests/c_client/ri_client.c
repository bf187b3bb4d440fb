/* A client of the public header compiled as C: runs a small job with its RIB
 * text going to the file named on the command line, then checks that text. */
#include <stdio.h>
#include <string.h>

#include "ri.h"

/* Writes a small scene through the C interface into the file named by the first argument, then
   reads the file back and compares it with this text byte for byte. The order of calls is the
   order of the expected lines, so a change to one needs the same change to the other. Output
   streams are flushed before reading, since text still buffered would be missing. The exit status
   is 0 for a match, 1 for a difference or unreadable file and 2 for a missing argument. */
static const char expected[] = "Format 320 240 1\n"
                               "LightSource \"distantlight\" 1\n"
                               "Illuminate 1 0\n"
                               "FrameBegin 1\n"
                               "Projection \"perspective\" \"fov\" [30]\n"
                               "Translate 0 0 5\n"
                               "WorldBegin\n"
                               "Color [0.5 0.25 1]\n"
                               "Sphere 1 -1 1 360\n"
                               " \"Cs\" [ 1 0 0 ]\n"
                               "Patch \"bilinear\" \"P\" [ 0 0 0 1 0 0 0 1 0 1 1 0 ]\n"
                               "WorldEnd\n"
                               "FrameEnd\n";

int main(int argc, char** argv) {
    RtFloat fov = 30.0f;
    RtColor color = {0.5f, 0.25f, 1.0f};
    RtColor red = {1.0f, 0.0f, 0.0f};
    RtPoint corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    RtLightHandle light;
    char text[4096];
    size_t n;
    FILE* in;

    if (argc < 2) {
        fprintf(stderr, "usage: %s file.rib\n", argv[0]);
        return 2;
    }
    RiBegin(argv[1]);
    RiFormat(320, 240, 1.0f);
    light = RiLightSource("distantlight", RI_NULL);
    RiIlluminate(light, 0);
    RiFrameBegin(1);
    RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL);
    RiTranslate(0.0f, 0.0f, 5.0f);
    RiWorldBegin();
    RiColor(color);
    /* Name and value pairs follow the fixed arguments, and RI_NULL ends the list. */
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_CS, red, RI_NULL);
    /* The four points are written as twelve numbers in array order. */
    RiPatch(RI_BILINEAR, RI_P, corners, RI_NULL);
    RiWorldEnd();
    RiFrameEnd();
    RiEnd();
    /* the stream stays open after RiEnd */
    fflush(NULL);

    in = fopen(argv[1], "rb");
    if (in == NULL) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    /* One byte is kept back for the closing zero that strcmp needs. */
    n = fread(text, 1, sizeof text - 1, in);
    fclose(in);
    text[n] = '\0';
    if (strcmp(text, expected) != 0) {
        fprintf(stderr, "RIB text differs:\n--- got\n%s--- expected\n%s", text, expected);
        return 1;
    }
    return 0;
}
