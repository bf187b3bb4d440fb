// The standard quadrics besides the sphere: cylinder, cone, disk,
// hyperboloid, paraboloid and torus. Each is a profile in the xz half plane
// (the hyperboloid's may leave it) swept about the z axis through thetamax:
// P(u, v) = Rz(u * thetamax) * profile(v), u and v running from 0 to 1.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "scene/object.h"

// Angles in degrees, as the Ri calls take them.
void Cylinder_init(Object* obj, int32_t id, float radius, float zmin, float zmax, float thetamax);
void Cone_init(Object* obj, int32_t id, float height, float radius, float thetamax);
void Disk_init(Object* obj, int32_t id, float height, float radius, float thetamax);
void Hyperboloid_init(Object* obj, int32_t id, const float* point1, const float* point2,
                      float thetamax);
void Paraboloid_init(Object* obj, int32_t id, float rmax, float zmin, float zmax, float thetamax);
void Torus_init(Object* obj, int32_t id, float majorradius, float minorradius, float phimin,
                float phimax, float thetamax);
void Quadric_free(Object* obj);

// One of the six types above (not the sphere).
bool Object_is_quadric(const Object* obj);

// The profile point at v, the surface at theta = 0. A paraboloid point below
// its apex (z / zmax not above 0, or zmax 0) has radius 0.
void Quadric_profile(const Object* obj, float v, Point* out);

// The object-space bound of the swept surface.
void Quadric_bound_update(Object* obj);

// The surface point at (u, v): the profile point at v turned about the z axis
// by u * thetamax, as the dicer forms it.
void Quadric_point(const Object* obj, float u, float v, Point* out);

// The sphere or one of the six above whose attributes' orientation is
// "inside" or "rh": its normals are turned round after the transformation,
// so the one-sided test and the shading take its other side. "outside" and
// "lh", the default camera's handedness, keep the normals of the definition.
bool Quadric_reversed(const Object* obj);

// The scene counter of the object's kind, or null for any other type.
int32_t* Quadric_counter(Scene* scene, const char* type);
