// Screen coverage and the primitive drivers: each surface is measured on the
// screen, diced at a rate that follows its size and handed to a rasteriser;
// polygons and bounds are drawn as outlines.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "render/render.h"
#include "scene/object.h"

// The most micropolygons per direction of an object diced as one grid. An
// object whose counts go beyond it is split: its parameter range is diced in
// parts of at most RENDER_GRID_DICE micropolygons per direction, drawn one
// after the other, so its micropolygons keep the size the shading rate asks
// and one grid of bounded size lives at a time.
inline constexpr uint32_t RENDER_MAX_DICE = 1024;
inline constexpr uint32_t RENDER_GRID_DICE = 128;
// Dicing counts are at least 1 and at most RENDER_SPLIT_LIMIT times the
// maximum per direction; a clamp is reported with one line on stderr.
inline constexpr uint32_t RENDER_SPLIT_LIMIT = 4;
// Test side: a lower maximum for the dicing counts (0: RENDER_MAX_DICE), so
// that a fuzzer's hostile scenes dice into small grids; the parts' size
// follows it down.
void Render_set_max_dice(uint32_t n);
// Test side: the parts' size (0: RENDER_GRID_DICE), for measuring it.
void Render_set_grid_dice(uint32_t n);

// A dicer: obj's grid of nu x nv micropolygons over its dice_window.
using RenderDicer = void (*)(Object* obj, uint32_t nu, uint32_t nv);
// Dices obj at nu x nv and draws it: as one grid within the maximum; beyond
// it, part by part (each part's window set on obj for the dicer, its grid
// released once drawn), the parts' times summed into obj's. False when a grid
// could not be had, which the dicer has reported.
bool Render_dice_and_draw(const RenderContext* ctx, Object* obj, uint32_t nu, uint32_t nv,
                          RenderDicer dice);

void Render_calc_pixel_coverage(const RenderContext* ctx, Object* obj, float* cover_x,
                                float* cover_y);
void Render_patch(const RenderContext* ctx, Object* obj);
void Render_sphere(const RenderContext* ctx, Object* obj);
void Render_patchmesh(const RenderContext* ctx, Object* obj);
// Cylinders, cones, disks, hyperboloids, paraboloids and tori.
void Render_quadric(const RenderContext* ctx, Object* obj);
void RenderWire_polygon(const RenderContext* ctx, Object* obj);
void RenderBound(const RenderContext* ctx, Object* obj);

// Counts from a coverage and a shading rate: a patch divides in single
// precision, a sphere in double (u from the height, v from the width). `who`
// names the caller in the clamp diagnostic.
void Render_patch_counts(const char* who, float cover_x, float cover_y, float rate, uint32_t* nu,
                         uint32_t* nv);
void Render_sphere_counts(const char* who, float cover_x, float cover_y, float rate, uint32_t* nu,
                          uint32_t* nv);
// A quadric's counts from the surface itself on the screen: a lattice of
// 16 x 16 steps over u and v is projected, and each direction's count is its
// longest step in pixels times 16 over the rate, so that the micropolygons
// where the surface is largest on the screen are of the rate's size, however
// the surface is turned (a tube seen down its axis shows its length
// foreshortened). A sweep beyond a turn (and a torus's tube beyond one) is
// measured over one turn, its count scaled to the whole. Steps with an end at or behind the camera plane do not
// count; in double precision.
void Render_quadric_counts(const char* who, const RenderContext* ctx, const Object* obj,
                           float rate, uint32_t* nu, uint32_t* nv);

// Off by default: the surface drivers draw outlines. On: they fill, light and
// depth-test into the sample buffer, which the frame driver resolves.
void Render_set_filled(bool on);
bool Render_filled();
