// The grid outline rasteriser: displaced, culled, constant-shaded grids drawn
// as micropolygon outlines straight into the image, with the line drawer
// shared by the polygon outliner.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "math/matrix.h"
#include "render/render.h"
#include "scene/object.h"

void RenderGridPatches(const RenderContext* ctx, Object* obj);
void RenderGridPoints(const RenderContext* ctx, Object* obj);

// p0, p1: (x, y) pairs; out: room for width + height pairs. Returns the number
// of points written; the start point is left out, the end point included.
uint32_t Bresenham(const Image* image, const double* colour, const int32_t* p0, const int32_t* p1,
                   int32_t* out);

// Room for the points of any line Bresenham accepts on this image (plain
// heap), or null when the heap cannot supply it.
int32_t* Render_line_buffer(const Image* image);
// "<who>(): Not enough memory to draw <type> [<id>]!\n" on stderr: the object
// is left undrawn.
void Render_report_no_memory(const char* who, const Object* obj);

// Draws a Bresenham line into the image, dropping the points off the image.
void Render_draw_line(Image* image, const double* colour, const int32_t* p0, const int32_t* p1,
                      int32_t* buffer);

// Shared by both rasterisers: "P" and "Ng" to world space (a copy of "P" kept
// in world_positions, nverts points, unless it is null), "I" from the eye to
// each vertex, and the one-sided test that clears the visible flags of the
// vertices whose normal faces away from the eye.
void Render_grid_to_world(const RenderContext* ctx, Object* obj, Point* world_positions);

// Render_draw_line with the colour's pixel word (ImagePixelWord) and no buffer.
void Render_draw_line_word(Image* image, uint32_t word, const int32_t* p0, const int32_t* p1);
