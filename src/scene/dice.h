// Dicing spheres, the other quadrics and patches into grids of micropolygons.
#pragma once

#include <cstdint>

#include "scene/object.h"

// nu, nv: micropolygons along u and v; the grid gets (nu+1) x (nv+1) vertices.
void Sphere_dice(Object* obj, uint32_t nu, uint32_t nv);
void Patch_dice(Object* obj, uint32_t nu, uint32_t nv);
// Columns go round the z axis (u, theta), rows along the profile (v).
void Quadric_dice(Object* obj, uint32_t nu, uint32_t nv);
