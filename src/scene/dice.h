// Dicing spheres, the other quadrics and patches into grids of micropolygons.
#pragma once

#include <cstdint>

#include "scene/object.h"

// nu, nv: micropolygons along u and v; the grid gets (nu+1) x (nv+1) vertices.
void Sphere_dice(Object* obj, uint32_t nu, uint32_t nv);
void Patch_dice(Object* obj, uint32_t nu, uint32_t nv);
// Columns go round the z axis (u, theta), rows along the profile (v); a
// part of the range as the sphere's and the patch's, over the dice window.
void Quadric_dice(Object* obj, uint32_t nu, uint32_t nv);

// The parameter window of obj's next dice (Object::dice_window): false, with
// the whole range 0..1 in both directions, when the object is diced whole.
// A dicer of a part puts the part's last row and column exactly on u1 and v1,
// so neighbouring parts share their edge vertices.
bool Dice_window(const Object* obj, float* u0, float* u1, float* v0, float* v1);
