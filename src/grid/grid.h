// Grids: the diced form of a primitive. Vertices are row-major, vertex (c, r)
// at index r*nu + c, c along u. Variables live in a VarList; per-vertex flags
// say which micropolygons exist and which survived back-face culling.
#pragma once

#include <cstdint>

#include "core/var.h"

// Two bytes a vertex: every pass over a large grid reads them.
struct GridFace {
    uint8_t visible; // cleared for a back-facing micropolygon
    uint8_t is_quad; // the vertex starts a micropolygon
};

struct Grid {
    uint32_t nu; // vertices per row
    uint32_t nv; // rows
    uint32_t nverts;
    VarList vars;
    GridFace* faces; // nverts entries, plain heap
    // "dpdu", "dpdv" and "Ng" are what Grid_derivs_and_normal(grid, "Ng")
    // gives for the present "P", "du" and "dv"; set by it, cleared by
    // Grid_create and by whatever writes those variables afterwards
    bool derivs_current;
};

// False, with an empty grid that Grid_free still takes, when the grid's
// vertices do not fit 32-bit indices or its flags cannot be allocated.
bool Grid_create(Grid* grid, uint32_t nu, uint32_t nv);
void Grid_InitUV(Grid* grid);
void Grid_assign_derivs(Grid* grid);
// dpdu x dpdv, not normalised; where a row closes to a point and the product
// is zero, the vertex takes its neighbouring row's normal.
void Grid_calc_normal(Grid* grid, const char* name);
// Grid_assign_derivs then Grid_calc_normal(grid, name), in one pass over the
// rows where the result is the same. For "Ng" it sets derivs_current once
// all three are written.
void Grid_derivs_and_normal(Grid* grid, const char* name);
void Grid_CopyVarByName(Grid* grid, const char* dst, const char* src);
void Grid_free(Grid* grid);
