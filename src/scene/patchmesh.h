// Patch meshes: patch counts, extraction of one patch as a temporary patch
// object, and the mesh's bound.
#pragma once

#include <cstdint>

#include "scene/object.h"

int32_t Patchmesh_get_npatches(Object* mesh, int32_t* nup, int32_t* nvp);
void Patchmesh_get_patch(Object* mesh, Object* patch, uint32_t k);
void Patchmesh_bound_update(Object* mesh);
