// The filled grid rasteriser: displaced, culled, lit grids scan-converted as
// filled quadrilaterals into the frame's sample buffer with a depth test.
#pragma once

#include <cstdint>

#include "render/render.h"
#include "render/screen.h"
#include "scene/object.h"

// Edge i of a micropolygon runs from projected corner i to corner (i+1) mod 4.
struct Edge {
    int32_t x0, y0;
    int32_t x1, y1;
    int32_t xmin, xmax;
    int32_t ymin, ymax;
    float slope; // dx/dy; EDGE_HORIZONTAL when y0 == y1
    float z0;    // camera-space depth of the start corner
};

inline constexpr float EDGE_HORIZONTAL = 1e38f;

void RenderGridPatchesFilled(const RenderContext* ctx, Object* obj);
// Stable ascending sort of references to the n edges by ymin.
void edge_sort(Edge* edges, Edge** order, uint32_t n);
int32_t sgn(int32_t v);

// A micropolygon corner on the screen.
struct ProjectedCorner {
    int32_t x, y;
    float z; // camera-space depth
};

// Scan-converts one micropolygon from its four projected corners (in corner
// order) into the sample buffer with the colour, keeping the nearer depth.
void Render_fill_quad(const RenderContext* ctx, const ProjectedCorner* corners,
                      const double* colour);
// The same by the scan conversion of the edges alone, without the shortcuts
// for micropolygons on one or two rows (which give the same samples).
void Render_fill_quad_by_edges(const RenderContext* ctx, const ProjectedCorner* corners,
                               const double* colour);

// Samples one micropolygon, its four corners at screen positions, into the
// context's sub-sample buffer: a sample inside either triangle (0, 1, 2) or
// (0, 2, 3) takes the colour where the depth interpolated across the triangle
// is nearer than the one it holds. Samples outside the image are dropped.
void Render_fill_quad_subsampled(const RenderContext* ctx, const CornerScreen* corners,
                                 const double* colour);
