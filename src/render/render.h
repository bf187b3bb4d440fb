// Frame render driver, per-frame render context and sample buffer.
#pragma once

#include <cstdint>

#include "core/linkedlist.h"
#include "image/image.h"
#include "ri/gstate.h"

struct Engine;

// A sample keeps what the resolve uses: the pixel word of the colour written
// (the picture holds only words) and the depth, a camera-space float (the
// rasterisers' depths are floats, so a float compare decides as before).
struct Sample {
    float depth;   // SAMPLE_EMPTY_DEPTH until written
    uint32_t word; // ImagePixelWord of the colour once written, 0 before
};

inline constexpr float SAMPLE_EMPTY_DEPTH = 1e38f;

// One row of the sample buffer: absent (null) until a sample in it is written;
// then samples[xmin..xmax] hold initialised samples and the rest of the row is
// unused storage.
struct SampleRow {
    Sample* samples; // width samples, allocated on the row's first write
    uint32_t xmin, xmax;
};

// The frame's sample buffer, width x height samples. A plain buffer that is
// cleared, given the empty depth and resolved sample by sample costs the whole
// picture every frame although the rasterisers write only where surfaces are;
// this one is allocated and initialised by rows and column ranges on first
// write, so the frame pays for what is written. Unwritten samples read as
// empty and resolve to nothing, exactly as in the plain layout.
struct SampleBuffer {
    uint32_t width, height;
    SampleRow* rows; // height rows
    bool failed;     // a row could not be allocated: the frame lost samples
};

// The samples of a frame drawn with several samples per pixel or through a
// filter other than the one-pixel box: xs x ys samples in each pixel, one in
// each cell of an xs x ys division of the pixel, jittered within its cell.
// Rows of pixels are made on first write; a sample never written is empty.
struct SubSample {
    float r, g, b;
    float depth; // SAMPLE_EMPTY_DEPTH until written
};

struct SubSampleBuffer {
    uint32_t width, height; // pixels
    uint32_t xs, ys;        // samples per pixel in x and y
    SubSample** rows;       // height rows of width * xs * ys samples, null until written
    float (*filter)(float, float, float, float); // null: the box
    float xwidth, ywidth;                        // the filter's widths in pixels
    bool failed;                                 // a row could not be allocated
};

struct RenderContext {
    Image* image;
    float xscale;
    float yscale;
    float screen_width;
    float screen_height;
    GraphicsState* gstate;       // camera matrix: slot 2 of the current TransformRecord
    LinkedList* lights;          // objects of the lights scene
    SampleBuffer* samples;       // written only through SampleBuffer_span (render/samples.h)
    SubSampleBuffer* subsamples; // null when each pixel is one sample through the box
};

void Engine_Render(Engine* e);
void Engine_SceneInfo(Engine* e);
