// Scene objects: per-type constructors and destructors, bounds (the scene
// lists are scene/scene.cpp's).
#include "scene/object.h"

#include <math.h>
#include <string.h>

#include "core/jmalloc.h"
#include "grid/grid.h"
#include "ri.h"

// Types are compared by address; arrays keep them apart from equal literals.
namespace {
char s_vertex[] = "vertex";
char s_polygon[] = "polygon";
char s_patch[] = "patch";
char s_patchmesh[] = "patchmesh";
char s_light[] = "light";
char s_sphere[] = "sphere";
char s_curve[] = "curve";

constexpr double kPi = 3.141592653589793;

// Zeroes the object, sets its type and gives it a zero-filled per-type
// record (tracked) and an empty variable list.
template <typename T> T* object_start(Object* obj, const char* type) {
    // Object_init overwrites the whole record without freeing anything, so an object that is
    // reused must first go through its free function.
    Object_init(obj);
    obj->type = type;
    T* data = static_cast<T*>(jmalloc(sizeof(T)));
    // without its record the object has no data; callers check obj->data
    if (data == nullptr)
        return nullptr;
    // Fields that an initialiser doesn't set rely on this fill: Polygon_init leaves inner_edges at
    // 0, so no edge starts out marked as inner.
    memset(data, 0, sizeof(T));
    obj->data = data;
    return data;
}

// Grows a box to take in one point. Axis c keeps its minimum at 2c and its maximum at 2c + 1, so y
// (c = 1) uses entries 2 and 3. The two tests are independent because the first point put into an
// inverted box has to replace both ends.
void widen(float* bound, const float* p) {
    for (int c = 0; c < 3; ++c) {
        if (p[c] < bound[2 * c])
            bound[2 * c] = p[c];
        if (p[c] > bound[2 * c + 1])
            bound[2 * c + 1] = p[c];
    }
}
} // namespace

const char* const OBJECT_TYPE_VERTEX = s_vertex;
const char* const OBJECT_TYPE_POLYGON = s_polygon;
const char* const OBJECT_TYPE_PATCH = s_patch;
const char* const OBJECT_TYPE_PATCHMESH = s_patchmesh;
const char* const OBJECT_TYPE_LIGHT = s_light;
const char* const OBJECT_TYPE_SPHERE = s_sphere;
const char* const OBJECT_TYPE_CURVE = s_curve;

void Object_init(Object* obj) {
    // All zeros is a complete empty state: Object_free skips the null data and grid, and
    // Dice_window reads the zero window as the whole range.
    memset(obj, 0, sizeof(Object));
}

void Light_init(Object* obj, int32_t id) {
    LightData* l = object_start<LightData>(obj, OBJECT_TYPE_LIGHT);
    if (l == nullptr)
        return;
    l->id = id;
    l->on = 1;
}

void Sphere_init(Object* obj, int32_t id, float radius, float zmin, float zmax, float thetamax) {
    SphereData* s = object_start<SphereData>(obj, OBJECT_TYPE_SPHERE);
    if (s == nullptr)
        return;
    s->id = id;
    // phi is the latitude, with z = radius * sin(phi). The pole angle stands unless zmin cuts the
    // sphere above it, which also keeps ratios below -1 away from asin. Radius 2 with zmin -1
    // gives asin(-0.5), about -0.5236.
    s->phimin = -1.5707964f;
    if (-radius < zmin)
        s->phimin = static_cast<float>(asin(static_cast<double>(zmin / radius)));
    // The top works the same way: radius 2 with zmax 1 ends at asin(0.5), about 0.5236, while a
    // zmax of 2 or more leaves the pole angle.
    s->phimax = 1.5707964f;
    if (radius > zmax)
        s->phimax = static_cast<float>(asin(static_cast<double>(zmax / radius)));
    // The heights are kept as given, even beyond the radius, and Sphere_bound_update copies them
    // into the z bound.
    s->zmin = zmin;
    s->zmax = zmax;
    s->radius = radius;
    // Degrees come in and radians are stored, so 90 becomes about 1.5708; Sphere_dice multiplies u
    // by this directly.
    s->thetamax = static_cast<float>(static_cast<double>(thetamax) * kPi / 180.0);
}

void Patch_init(Object* obj, int32_t id, const char* type) {
    PatchData* p = object_start<PatchData>(obj, OBJECT_TYPE_PATCH);
    if (p == nullptr)
        return;
    p->id = id;
    // Only the pointer is kept, and it is later compared by address with RI_BICUBIC and
    // RI_BILINEAR. Pass the token itself, not a string with equal text.
    p->patch_type = type;
}

void Patchmesh_init(Object* obj, int32_t id, const char* type, int32_t nu, const char* uwrap,
                    int32_t nv, const char* vwrap) {
    PatchmeshData* m = object_start<PatchmeshData>(obj, OBJECT_TYPE_PATCHMESH);
    if (m == nullptr)
        return;
    // nu and nv count control points, not patches; Patchmesh_counts derives the patches from them,
    // the steps and the wraps.
    m->id = id;
    m->nu = nu;
    m->nv = nv;
    m->patch_type = type;
    m->uwrap = uwrap;
    m->vwrap = vwrap;
}

void Curve_init(Object* obj, int32_t id, const char* type, int32_t nvertices, const char* wrap) {
    CurveData* c = object_start<CurveData>(obj, OBJECT_TYPE_CURVE);
    if (c == nullptr)
        return;
    c->id = id;
    c->curve_type = type;
    c->wrap = wrap;
    c->nvertices = nvertices;
}

void Polygon_init(Object* obj, int32_t id, int32_t nvertices) {
    PolygonData* p = object_start<PolygonData>(obj, OBJECT_TYPE_POLYGON);
    if (p == nullptr)
        return;
    p->id = id;
    p->nvertices = nvertices;
}

// The object borrows the matrix: Object_free leaves xform and attr alone, so a patch cut from a
// mesh can share the mesh's.
void Object_set_xform(Object* obj, Matrix* m) {
    obj->xform = m;
}
void Object_set_attr(Object* obj, AttributeRecord* attr) {
    obj->attr = attr;
}
void* Object_get_var(Object* obj, const char* name) {
    return VarGetByName(&obj->vars, name);
}

void Sphere_bound_update(Object* obj) {
    const SphereData* s = static_cast<const SphereData*>(obj->data);
    if (s == nullptr)
        return; // its record could not be had
    // x and y take the full radius whatever the sweep or the z cuts, so a partial sphere gets a
    // box that may be larger than its surface.
    obj->bound[BOUND_XMIN] = -s->radius;
    obj->bound[BOUND_XMAX] = s->radius;
    obj->bound[BOUND_YMIN] = -s->radius;
    obj->bound[BOUND_YMAX] = s->radius;
    obj->bound[BOUND_ZMIN] = s->zmin;
    obj->bound[BOUND_ZMAX] = s->zmax;
}

void Patch_bound_update(Object* obj) {
    // The box starts inverted, before any early return, so a patch without points has its minimum
    // above its maximum and adds nothing when merged into a mesh's bound.
    for (int c = 0; c < 3; ++c) {
        obj->bound[2 * c] = 1e38f;
        obj->bound[2 * c + 1] = -1e38f;
    }
    const PatchData* p = static_cast<const PatchData*>(obj->data);
    if (p == nullptr)
        return; // its record could not be had
    uint32_t n = p->patch_type == RI_BICUBIC ? 16 : 4;
    // a missing or short "P" bounds only the points that are there
    const Var* v = VarListFindByName(&obj->vars, RI_P != nullptr ? RI_P : "P");
    if (v == nullptr || v->data == nullptr)
        return;
    if (v->count < n)
        n = v->count;
    // The count is in points while this pointer steps in floats, hence the stride of three below.
    const float* pts = static_cast<const float*>(v->data);
    for (uint32_t i = 0; i < n; ++i)
        widen(obj->bound, &pts[3 * i]);
}

void Polygon_bound_update(Object*) {}
void Curve_bound_update(Object*) {}

// Releases the record and the grid but neither the variables nor the Object's own storage. Both
// pointers end up null, so a second call finds nothing to free.
void Object_free(Object* obj) {
    if (obj == nullptr)
        return;
    if (obj->data != nullptr)
        jfree(obj->data);
    if (obj->grid != nullptr) {
        // Grid_free needs the Grid structure to reach its contents, so the structure itself goes
        // back afterwards.
        Grid_free(obj->grid);
        jfree(obj->grid);
        obj->grid = nullptr;
    }
    obj->data = nullptr;
}

namespace {
// Shared by the per-type free functions below. The type records own no further memory, since their
// type and wrap strings are borrowed, so one path serves them all.
void free_with_vars(Object* obj) {
    if (obj == nullptr)
        return;
    VarListFree(&obj->vars);
    Object_free(obj);
}
} // namespace

void Light_free(Object* obj) {
    free_with_vars(obj);
}
void Sphere_free(Object* obj) {
    free_with_vars(obj);
}
void Patch_free(Object* obj) {
    free_with_vars(obj);
}
void Patchmesh_free(Object* obj) {
    free_with_vars(obj);
}
void Curve_free(Object* obj) {
    free_with_vars(obj);
}
void Polygon_free(Object* obj) {
    free_with_vars(obj);
}

void Polygon_dice(Object*) {}
