// Frame render driver, per-frame render context, sample buffer and the
// stopwatch used for the statistics.
#pragma once

#include <cstdint>

#include "core/linkedlist.h"
#include "image/image.h"
#include "ri/gstate.h"

struct Engine;

struct Sample {
    double r, g, b;
    double a;     // 1.0 once the filled rasteriser wrote the sample
    double depth; // SAMPLE_EMPTY_DEPTH until written
};

// The single-precision 1e38 widened to double.
inline constexpr double SAMPLE_EMPTY_DEPTH = static_cast<double>(1e38f);

struct RenderContext {
    Image* image;
    float xscale;
    float yscale;
    float screen_width;
    float screen_height;
    GraphicsState* gstate; // camera matrix: slot 2 of the current TransformRecord
    LinkedList* lights;    // objects of the lights scene
    Sample** samples;      // samples[x][y], width columns of height samples
};

void Engine_Render(Engine* e);
void Engine_SceneInfo(Engine* e);

// Stopwatch on the processor clock.
void Tic(double* timer);
double Toc(double* timer);
