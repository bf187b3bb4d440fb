// Scene objects: one record per primitive or light, with its per-type data,
// the transformation and attributes in force when it was declared, its
// primitive variables, its grid once diced, and its per-phase times.
#pragma once

#include <cstdint>

#include "core/linkedlist.h"
#include "core/var.h"
#include "grid/grid.h"
#include "math/matrix.h"
#include "ri/gstate.h"

// Type identity is by pointer.
extern const char* const OBJECT_TYPE_VERTEX;
extern const char* const OBJECT_TYPE_POLYGON;
extern const char* const OBJECT_TYPE_PATCH;
extern const char* const OBJECT_TYPE_PATCHMESH;
extern const char* const OBJECT_TYPE_LIGHT;
extern const char* const OBJECT_TYPE_SPHERE;
extern const char* const OBJECT_TYPE_CURVE;
// The standard quadrics besides the sphere; scene/quadric.h makes them.
extern const char* const OBJECT_TYPE_CYLINDER;
extern const char* const OBJECT_TYPE_CONE;
extern const char* const OBJECT_TYPE_DISK;
extern const char* const OBJECT_TYPE_HYPERBOLOID;
extern const char* const OBJECT_TYPE_PARABOLOID;
extern const char* const OBJECT_TYPE_TORUS;

enum : int { BOUND_XMIN, BOUND_XMAX, BOUND_YMIN, BOUND_YMAX, BOUND_ZMIN, BOUND_ZMAX };

struct Object {
    int32_t id;
    uint32_t level;
    const char* type;
    void* data; // per-type record, tracked
    Matrix* xform;
    AttributeRecord* attr;
    float bound[6];
    VarList vars;
    Grid* grid;
    // the part of the parameter range the next dice covers: u from
    // dice_window[0] to [1], v from [2] to [3]; all zero for the whole range
    float dice_window[4];
    double dice_time;
    double transform_time;
    double displace_time;
    double shade_time;
    double render_time;
};

struct LightData {
    int32_t id;
    int16_t on;
};

struct SphereData {
    int32_t id;
    float radius, zmin, zmax;
    float phimin, phimax; // radians
    float thetamax;       // radians
};

// A quadric swept about the z axis: its profile (the surface at theta = 0)
// from the call's numbers, turned through thetamax.
//   cylinder:    a = {radius, zmin, zmax}
//   cone:        a = {height, radius}
//   disk:        a = {height, radius}
//   hyperboloid: a = {point1 x, y, z, point2 x, y, z}
//   paraboloid:  a = {rmax, zmin, zmax}
//   torus:       a = {major radius, minor radius, phimin, phimax}, the angles in radians
struct QuadricData {
    int32_t id;
    float a[6];
    float thetamax; // radians
};

struct PatchData {
    int32_t id;
    const char* patch_type; // RI_BICUBIC or RI_BILINEAR
};

struct PatchmeshData {
    int32_t id;
    int32_t nu, nv;
    const char* patch_type;
    const char* uwrap;
    const char* vwrap;
};

struct CurveData {
    int32_t id;
    const char* curve_type;
    const char* wrap;
    int32_t nvertices;
};

struct PolygonData {
    int32_t id;
    int32_t nvertices;
    // bit i: the edge from vertex i to the next is inside the general polygon
    // this piece was cut from, and its outline leaves it out
    uint32_t inner_edges;
};

struct Scene {
    int32_t polygons;
    int32_t patches;
    int32_t patchmeshes;
    int32_t light_count;
    int32_t spheres;
    int32_t curves;
    // each quadric kind counts only in the frames that hold one
    int32_t cylinders;
    int32_t cones;
    int32_t disks;
    int32_t hyperboloids;
    int32_t paraboloids;
    int32_t tori;
    int32_t total;
    LinkedList* objects; // handle; each node holds a copy of an Object
};

void Object_init(Object* obj);
// The per-type initialisers leave obj->data null when the heap cannot supply
// the record.
void Light_init(Object* obj, int32_t id);
void Sphere_init(Object* obj, int32_t id, float radius, float zmin, float zmax, float thetamax);
void Patch_init(Object* obj, int32_t id, const char* type);
void Patchmesh_init(Object* obj, int32_t id, const char* type, int32_t nu, const char* uwrap,
                    int32_t nv, const char* vwrap);
void Curve_init(Object* obj, int32_t id, const char* type, int32_t nvertices, const char* wrap);
void Polygon_init(Object* obj, int32_t id, int32_t nvertices);

void Object_set_xform(Object* obj, Matrix* m);
void Object_set_attr(Object* obj, AttributeRecord* attr);
void* Object_get_var(Object* obj, const char* name);

void Sphere_bound_update(Object* obj);
void Patch_bound_update(Object* obj);
void Polygon_bound_update(Object* obj);
void Curve_bound_update(Object* obj);

void Object_free(Object* obj);
void Light_free(Object* obj);
void Sphere_free(Object* obj);
void Patch_free(Object* obj);
void Patchmesh_free(Object* obj);
void Curve_free(Object* obj);
void Polygon_free(Object* obj);

void Polygon_dice(Object* obj);
