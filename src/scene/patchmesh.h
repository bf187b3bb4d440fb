// Patch meshes: patch counts, extraction of one patch as a temporary patch
// object, and the mesh's bound.
#pragma once

#include <cstdint>

#include "scene/object.h"

// Patches along u and v, patch corners and control points of a mesh with these
// sizes, wraps and basis steps, counted without overflow. False when one of
// them (or the number of patches) does not fit a signed 32-bit count; the
// outputs, any of which may be null, are then 0.
bool Patchmesh_counts(const char* type, int32_t nu, const char* uwrap, int32_t nv,
                      const char* vwrap, int32_t ustep, int32_t vstep, int32_t* nup, int32_t* nvp,
                      int32_t* corners, int32_t* points);
// A mesh whose counts do not fit has no patches.
int32_t Patchmesh_get_npatches(Object* mesh, int32_t* nup, int32_t* nvp);
void Patchmesh_get_patch(Object* mesh, Object* patch, uint32_t k);
void Patchmesh_bound_update(Object* mesh);
