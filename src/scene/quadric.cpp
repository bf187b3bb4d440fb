// The standard quadrics: records, profiles, surface points and bounds.
#include "scene/quadric.h"

#include <math.h>
#include <string.h>

#include "core/jmalloc.h"
#include "core/var.h"
#include "ri.h"

namespace {
// Each name is an array with its own storage, so its address can serve as the type's identity.
// Object_is_quadric, Quadric_profile and Quadric_counter compare these addresses and never the
// text; an object whose type points at another "cone" string would match none of them.
char s_cylinder[] = "cylinder";
char s_cone[] = "cone";
char s_disk[] = "disk";
char s_hyperboloid[] = "hyperboloid";
char s_paraboloid[] = "paraboloid";
char s_torus[] = "torus";

constexpr double kPi = 3.141592653589793;

// The product is formed in double and rounded once to float. For 360 degrees the rounded result,
// about 6.2831855, lies just above 2 * kPi, so a full sweep passes the whole-circle test in
// Quadric_bound_update.
float radians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * kPi / 180.0);
}

// Shared first half of the six init functions: resets the object, sets its type and attaches a
// zeroed record holding the number and the sweep in radians. When the allocation fails it returns
// null and leaves obj->data null, so each caller stops before writing its parameters. The bound is
// not computed here; Quadric_bound_update does that once the parameters are in place.
QuadricData* quadric_start(Object* obj, const char* type, int32_t id, float thetamax) {
    Object_init(obj);
    obj->type = type;
    QuadricData* q = static_cast<QuadricData*>(jmalloc(sizeof(QuadricData)));
    if (q != nullptr) {
        memset(q, 0, sizeof(QuadricData));
        q->id = id;
        q->thetamax = radians(thetamax);
    }
    obj->data = q;
    return q;
}

float fmin2(float a, float b) {
    return a < b ? a : b;
}
float fmax2(float a, float b) {
    return a > b ? a : b;
}

// The point of a torus's profile at the tube angle phi.
Point torus_point(const QuadricData* q, float phi) {
    const double p = static_cast<double>(phi);
    return {q->a[0] + q->a[1] * static_cast<float>(cos(p)), 0.0f,
            q->a[1] * static_cast<float>(sin(p))};
}

// The xy bound of the points at radius rmin..rmax (rmin >= 0) and angle
// a0..a1 (a0 <= a1): the four corners of the sector and its farthest points
// on the axes it crosses.
void sector_bound(float rmin, float rmax, double a0, double a1, float* box) {
    // Worked example: radii 1 to 2 swept from 0 to 135 degrees. The corners give x from -1.414 to
    // 2 and y from 0 to 1.414; the axis at 90 degrees lies inside the sweep and raises the y
    // maximum to 2. The box is only ever widened, so the caller must seed it, and several sectors
    // can be gathered in one box.
    const double ends[2] = {a0, a1};
    const float radii[2] = {rmin, rmax};
    for (double a : ends) {
        const float c = static_cast<float>(cos(a));
        const float s = static_cast<float>(sin(a));
        for (float r : radii) {
            box[0] = fmin2(box[0], r * c);
            box[1] = fmax2(box[1], r * c);
            box[2] = fmin2(box[2], r * s);
            box[3] = fmax2(box[3], r * s);
        }
    }
    // the axes at multiples of a quarter turn strictly inside the sweep
    const double quarter = kPi / 2.0;
    // Only the outer radius matters on a crossed axis, since the inner arc reaches less far in the
    // same direction. An axis that coincides with a0 is skipped because the corners already cover
    // it.
    for (double k = ceil(a0 / quarter); k * quarter < a1; k += 1.0) {
        if (k * quarter <= a0)
            continue;
        // The double fmod brings negative counts into 0..3 as well: k = -1, a quarter turn
        // backwards, gives -1, then 3, the negative y axis.
        const int32_t axis = static_cast<int32_t>(fmod(fmod(k, 4.0) + 4.0, 4.0));
        if (axis == 0)
            box[1] = fmax2(box[1], rmax);
        else if (axis == 1)
            box[3] = fmax2(box[3], rmax);
        else if (axis == 2)
            box[0] = fmin2(box[0], -rmax);
        else
            box[2] = fmin2(box[2], -rmax);
    }
}

// Uses y as well as x because a hyperboloid's profile points may lie outside the xz plane.
float distance_to_axis(const Point& p) {
    return static_cast<float>(sqrt(static_cast<double>(p.x * p.x + p.y * p.y)));
}

} // namespace

const char* const OBJECT_TYPE_CYLINDER = s_cylinder;
const char* const OBJECT_TYPE_CONE = s_cone;
const char* const OBJECT_TYPE_DISK = s_disk;
const char* const OBJECT_TYPE_HYPERBOLOID = s_hyperboloid;
const char* const OBJECT_TYPE_PARABOLOID = s_paraboloid;
const char* const OBJECT_TYPE_TORUS = s_torus;

// The slots of a[] mean something different for each type, and Quadric_profile reads them back by
// position. Here they are radius, zmin, zmax; a change of order must be made in both places.
void Cylinder_init(Object* obj, int32_t id, float radius, float zmin, float zmax, float thetamax) {
    QuadricData* q = quadric_start(obj, OBJECT_TYPE_CYLINDER, id, thetamax);
    if (q == nullptr)
        return;
    q->a[0] = radius;
    q->a[1] = zmin;
    q->a[2] = zmax;
}

// Height goes in slot 0 and radius in slot 1, the reverse of the cylinder's radius-first order.
// The profile runs from the base rim at v = 0 to the apex at v = 1.
void Cone_init(Object* obj, int32_t id, float height, float radius, float thetamax) {
    QuadricData* q = quadric_start(obj, OBJECT_TYPE_CONE, id, thetamax);
    if (q == nullptr)
        return;
    q->a[0] = height;
    q->a[1] = radius;
}

// Same slots as the cone, but the height stays constant along the profile, which runs from the rim
// at v = 0 to the centre at v = 1.
void Disk_init(Object* obj, int32_t id, float height, float radius, float thetamax) {
    QuadricData* q = quadric_start(obj, OBJECT_TYPE_DISK, id, thetamax);
    if (q == nullptr)
        return;
    q->a[0] = height;
    q->a[1] = radius;
}

void Hyperboloid_init(Object* obj, int32_t id, const float* point1, const float* point2,
                      float thetamax) {
    QuadricData* q = quadric_start(obj, OBJECT_TYPE_HYPERBOLOID, id, thetamax);
    if (q == nullptr)
        return;
    // Slots 0 to 2 hold the first point and 3 to 5 the second. A null point is taken as the
    // origin.
    for (int i = 0; i < 3; ++i) {
        q->a[i] = point1 != nullptr ? point1[i] : 0.0f;
        q->a[3 + i] = point2 != nullptr ? point2[i] : 0.0f;
    }
}

void Paraboloid_init(Object* obj, int32_t id, float rmax, float zmin, float zmax, float thetamax) {
    QuadricData* q = quadric_start(obj, OBJECT_TYPE_PARABOLOID, id, thetamax);
    if (q == nullptr)
        return;
    q->a[0] = rmax;
    q->a[1] = zmin;
    q->a[2] = zmax;
}

void Torus_init(Object* obj, int32_t id, float majorradius, float minorradius, float phimin,
                float phimax, float thetamax) {
    QuadricData* q = quadric_start(obj, OBJECT_TYPE_TORUS, id, thetamax);
    if (q == nullptr)
        return;
    q->a[0] = majorradius;
    q->a[1] = minorradius;
    // The tube angles are stored in radians, as torus_point passes them straight to cos and sin.
    // They are kept in the order given, so phimax may be the smaller one.
    q->a[2] = radians(phimin);
    q->a[3] = radians(phimax);
}

// Accepts null. Code that still needs the type, such as the counter update in the scene's deletion
// loop, must read it before this call.
void Quadric_free(Object* obj) {
    if (obj == nullptr)
        return;
    VarListFree(&obj->vars);
    Object_free(obj);
}

// This list must cover the same types as Quadric_counter: the scene's deletion loop dereferences
// the counter without a null check once this returns true.
bool Object_is_quadric(const Object* obj) {
    const char* t = obj->type;
    return t == OBJECT_TYPE_CYLINDER || t == OBJECT_TYPE_CONE || t == OBJECT_TYPE_DISK ||
           t == OBJECT_TYPE_HYPERBOLOID || t == OBJECT_TYPE_PARABOLOID || t == OBJECT_TYPE_TORUS;
}

// Requires the record to be present, as it reads obj->data unchecked. Example: a cone of height 4
// and radius 2 at v = 0.5 gives x = 1, z = 2. A type outside the six yields the origin.
void Quadric_profile(const Object* obj, float v, Point* out) {
    const QuadricData* q = static_cast<const QuadricData*>(obj->data);
    const float* a = q->a;
    const char* t = obj->type;
    if (t == OBJECT_TYPE_CYLINDER) {
        *out = {a[0], 0.0f, a[1] + (a[2] - a[1]) * v};
    } else if (t == OBJECT_TYPE_CONE) {
        *out = {a[1] * (1.0f - v), 0.0f, a[0] * v};
    } else if (t == OBJECT_TYPE_DISK) {
        *out = {a[1] * (1.0f - v), 0.0f, a[0]};
    } else if (t == OBJECT_TYPE_HYPERBOLOID) {
        // this form ends exactly on both points
        const float w = 1.0f - v;
        *out = {w * a[0] + v * a[3], w * a[1] + v * a[4], w * a[2] + v * a[5]};
    } else if (t == OBJECT_TYPE_PARABOLOID) {
        const float z = a[1] + (a[2] - a[1]) * v;
        // The radius grows with the square root of the height: with rmax 2, zmin 0 and zmax 4, v =
        // 0.25 gives z = 1, ratio 0.25 and radius 1.
        const float ratio = z / a[2];
        // the apex side only: a negative ratio (or 0 / 0) has no real radius
        const float r =
            ratio > 0.0f ? a[0] * static_cast<float>(sqrt(static_cast<double>(ratio))) : 0.0f;
        *out = {r, 0.0f, z};
    } else if (t == OBJECT_TYPE_TORUS) {
        *out = torus_point(q, a[2] + (a[3] - a[2]) * v);
    } else {
        *out = {0.0f, 0.0f, 0.0f};
    }
}

// Collects the extreme points of the profile, takes the z range straight from them, since turning
// about z leaves z alone, and then bounds the sweep in xy. Two end points are enough for the types
// other than the torus, because their x and z do not turn back along v.
void Quadric_bound_update(Object* obj) {
    const QuadricData* q = static_cast<const QuadricData*>(obj->data);
    // the profile's extremes: its ends, and for a torus the tube's points at
    // every quarter turn between them
    Point pts[12];
    uint32_t n = 0;
    Quadric_profile(obj, 0.0f, &pts[n++]);
    Quadric_profile(obj, 1.0f, &pts[n++]);
    if (obj->type == OBJECT_TYPE_TORUS) {
        // Sorted because the loop below climbs from lo to hi, while the stored angles may run
        // downwards.
        const double lo = static_cast<double>(fmin2(q->a[2], q->a[3]));
        const double hi = static_cast<double>(fmax2(q->a[2], q->a[3]));
        const double quarter = kPi / 2.0;
        // the count of quarter turns is bounded; a wider range covers every one
        const double first = ceil(lo / quarter);
        // A full tube from 0 to 360 degrees adds k = 0 to 4. Points that repeat an end do no harm,
        // as only minima and maxima are taken.
        for (double k = first; k * quarter < hi && n < 12; k += 1.0)
            pts[n++] = torus_point(q, static_cast<float>(k * quarter));
    }
    float xs_min = pts[0].x, xs_max = pts[0].x;
    float zmin = pts[0].z, zmax = pts[0].z;
    float rmax = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        xs_min = fmin2(xs_min, pts[i].x);
        xs_max = fmax2(xs_max, pts[i].x);
        zmin = fmin2(zmin, pts[i].z);
        zmax = fmax2(zmax, pts[i].z);
        rmax = fmax2(rmax, distance_to_axis(pts[i]));
    }
    // An inverted box, so that the first point folded in by sector_bound replaces every side.
    float box[4] = {1e38f, -1e38f, 1e38f, -1e38f};
    const double t = static_cast<double>(q->thetamax);
    // A negative thetamax sweeps backwards from 0; swapping the ends keeps a0 <= a1, which
    // sector_bound requires.
    const double a0 = t < 0.0 ? t : 0.0;
    const double a1 = t < 0.0 ? 0.0 : t;
    if (obj->type == OBJECT_TYPE_HYPERBOLOID || fabs(t) >= 2.0 * kPi) {
        // the hyperboloid's profile turns as it goes: its sweep is bounded by
        // the whole circle of its farthest point (a line's distance to the axis
        // is greatest at an end)
        box[0] = -rmax;
        box[1] = rmax;
        box[2] = -rmax;
        box[3] = rmax;
    } else if (xs_min >= 0.0f) {
        sector_bound(xs_min, xs_max, a0, a1, box);
    } else if (xs_max <= 0.0f) {
        // a negative radius lies half a turn round
        sector_bound(-xs_max, -xs_min, a0 + kPi, a1 + kPi, box);
    } else {
        // The profile crosses the axis, as on a torus with major radius 1 and minor radius 2,
        // where x runs from -1 to 3. Each side becomes its own sector starting at radius 0, the
        // negative one shifted by half a turn, and both widen the same box.
        sector_bound(0.0f, xs_max, a0, a1, box);
        sector_bound(0.0f, -xs_min, a0 + kPi, a1 + kPi, box);
    }
    obj->bound[BOUND_XMIN] = box[0];
    obj->bound[BOUND_XMAX] = box[1];
    obj->bound[BOUND_YMIN] = box[2];
    obj->bound[BOUND_YMAX] = box[3];
    obj->bound[BOUND_ZMIN] = zmin;
    obj->bound[BOUND_ZMAX] = zmax;
}

// Example: on a cylinder of radius 1 with thetamax 90 degrees, u = 1 turns the profile point (1,
// 0) to (0, 1) in xy. The y terms matter for the hyperboloid, whose profile need not have y = 0.
void Quadric_point(const Object* obj, float u, float v, Point* out) {
    const QuadricData* q = static_cast<const QuadricData*>(obj->data);
    const double theta = static_cast<double>(u * q->thetamax);
    const float c = static_cast<float>(cos(theta));
    const float s = static_cast<float>(sin(theta));
    Point profile;
    Quadric_profile(obj, v, &profile);
    *out = {profile.x * c - profile.y * s, profile.x * s + profile.y * c, profile.z};
}

bool Quadric_reversed(const Object* obj) {
    // The sphere is named separately because Object_is_quadric leaves it out. An object without
    // attributes, or with a null orientation, counts as not reversed.
    if (obj->attr == nullptr || (obj->type != OBJECT_TYPE_SPHERE && !Object_is_quadric(obj)))
        return false;
    const char* o = obj->attr->orientation;
    // Compares token addresses, not text, so the orientation must hold the RI_ constant itself.
    return o != nullptr && (o == RI_INSIDE || o == RI_RH);
}

// Returns the address of the counter so that callers can raise or lower it in place. The null
// result is an ordinary answer: the scene's type_counter asks here first and then tries its own
// types.
int32_t* Quadric_counter(Scene* scene, const char* type) {
    if (type == OBJECT_TYPE_CYLINDER)
        return &scene->cylinders;
    if (type == OBJECT_TYPE_CONE)
        return &scene->cones;
    if (type == OBJECT_TYPE_DISK)
        return &scene->disks;
    if (type == OBJECT_TYPE_HYPERBOLOID)
        return &scene->hyperboloids;
    if (type == OBJECT_TYPE_PARABOLOID)
        return &scene->paraboloids;
    if (type == OBJECT_TYPE_TORUS)
        return &scene->tori;
    return nullptr;
}
