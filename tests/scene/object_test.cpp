// Scene objects: constructors, bounds, adding to a scene and deleting the
// objects of the current level.
#include <cmath>
#include <cstring>

#include "core/jmalloc.h"
#include "grid/grid.h"
#include "../ri/ri_job.h"
#include "scene/object.h"
#include "scene/scene.h"

namespace {

using Objects = RiJob;

// Checks the records that the object constructors fill, the boxes computed from them, and the
// linked list that a scene keeps. Most tests put an Object on the stack, call the matching init,
// look at its type and data, and release it with the matching free. Adding to a scene copies the
// Object into a list node, so the copy and the stack object share one data pointer and only one of
// them may free it. Tests that watch nmallocs read it before allocating and expect the same number
// once everything is released.
TEST(Object, SphereInit) {
    struct Case {
        float radius, zmin, zmax, theta;
        float phimin, phimax, thetamax;
    };
    const double pi = 3.141592653589793;
    // The phi limits follow asin(z / radius) with the ratio held to -1..1. Radius 2 with zmin -3
    // gives -1.5, held to -1 and so -pi/2; radius 1 with zmin -0.5 gives -pi/6. thetamax is the
    // sweep in radians.
    const Case cases[] = {
        {1.0f, -1.0f, 1.0f, 360.0f, -1.5707964f, 1.5707964f, static_cast<float>(2.0 * pi)},
        {2.0f, -3.0f, 3.0f, 90.0f, -1.5707964f, 1.5707964f, static_cast<float>(pi / 2.0)},
        {1.0f, -0.5f, 0.5f, 180.0f, static_cast<float>(-pi / 6.0), static_cast<float>(pi / 6.0),
         static_cast<float>(pi)},
    };
    for (const Case& c : cases) {
        Object o;
        Sphere_init(&o, 7, c.radius, c.zmin, c.zmax, c.theta);
        const SphereData* s = static_cast<SphereData*>(o.data);
        EXPECT_EQ(o.type, OBJECT_TYPE_SPHERE);
        EXPECT_EQ(s->id, 7);
        EXPECT_EQ(s->radius, c.radius);
        EXPECT_EQ(s->zmin, c.zmin);
        EXPECT_EQ(s->zmax, c.zmax);
        EXPECT_FLOAT_EQ(s->phimin, c.phimin);
        EXPECT_FLOAT_EQ(s->phimax, c.phimax);
        EXPECT_EQ(s->thetamax, c.thetamax);
        EXPECT_EQ(o.vars, nullptr);
        EXPECT_EQ(o.grid, nullptr);
        Sphere_bound_update(&o);
        // The box ignores the sweep and does not clamp z: the 90 degree sphere of radius 2 still
        // expects -2..2 in x and y, and -3..3 in z.
        const float want[6] = {-c.radius, c.radius, -c.radius, c.radius, c.zmin, c.zmax};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(o.bound[i], want[i]);
        Sphere_free(&o);
        EXPECT_EQ(o.data, nullptr);
    }
}

TEST(Object, ConstructorsFillTheirRecords) {
    // One Object serves three constructors in turn. Each free comes before the next init, which
    // would otherwise replace the data pointer and lose the record.
    Object o;
    Light_init(&o, 3);
    EXPECT_EQ(o.type, OBJECT_TYPE_LIGHT);
    EXPECT_EQ(static_cast<LightData*>(o.data)->id, 3);
    EXPECT_EQ(static_cast<LightData*>(o.data)->on, 1);
    Light_free(&o);
    Curve_init(&o, 4, RI_CUBIC, 5, RI_PERIODIC);
    const CurveData* c = static_cast<CurveData*>(o.data);
    EXPECT_EQ(o.type, OBJECT_TYPE_CURVE);
    EXPECT_EQ(c->id, 4);
    EXPECT_EQ(c->curve_type, RI_CUBIC);
    EXPECT_EQ(c->wrap, RI_PERIODIC);
    EXPECT_EQ(c->nvertices, 5);
    Curve_free(&o);
    // The counts and wraps differ between u and v, so swapped arguments would show up.
    Patchmesh_init(&o, 2, RI_BICUBIC, 12, RI_PERIODIC, 10, RI_NONPERIODIC);
    const PatchmeshData* m = static_cast<PatchmeshData*>(o.data);
    EXPECT_EQ(o.type, OBJECT_TYPE_PATCHMESH);
    EXPECT_EQ(m->nu, 12);
    EXPECT_EQ(m->nv, 10);
    EXPECT_EQ(m->patch_type, RI_BICUBIC);
    EXPECT_EQ(m->uwrap, RI_PERIODIC);
    EXPECT_EQ(m->vwrap, RI_NONPERIODIC);
    Patchmesh_free(&o);
    // type identity is by address: an equal text is another type
    EXPECT_STREQ(OBJECT_TYPE_PATCH, "patch");
    char patch[] = "patch";
    EXPECT_NE(OBJECT_TYPE_PATCH, static_cast<const char*>(patch));
    // Null has to be accepted. There is nothing to compare afterwards; a crash would be the
    // failure.
    Sphere_free(nullptr);
    Object_free(nullptr);
}

TEST(Object, FreeReleasesDataAndGrid) {
    const int32_t before = nmallocs;
    Object o;
    Patch_init(&o, 1, RI_BILINEAR);
    // Patch_free releases the grid along with the patch record, so the grid comes from jmalloc and
    // not from the stack.
    o.grid = static_cast<Grid*>(jmalloc(sizeof(Grid)));
    Grid_create(o.grid, 3, 3);
    Patch_free(&o);
    EXPECT_EQ(o.data, nullptr);
    EXPECT_EQ(o.grid, nullptr);
    EXPECT_EQ(nmallocs, before);
}

// Keeps its own declaration list, so that a P variable can be attached to a patch without an open
// Ri job.
class PatchBound : public ::testing::Test {
  protected:
    void SetUp() override { p_ = VarListDeclare(&decl_, "P", "varying", "point"); }
    void TearDown() override { VarListFree(&decl_); }
    void SetPoints(Object* o, const float (*pts)[3], uint32_t n) {
        Var* v = VarListAdd(&o->vars, p_);
        VarSet(v, pts, n);
    }
    VarList decl_ = nullptr;
    Var* p_ = nullptr;
};

TEST_F(PatchBound, ReadsFourOrSixteenPoints) {
    // Seventeen points, one more than a bicubic patch uses. Point i has x = i, so xmax tells the
    // last point read: 3 for the four of a bilinear patch, 15 for the sixteen of a bicubic one.
    float pts[17][3] = {};
    for (int i = 0; i < 17; ++i) {
        pts[i][0] = static_cast<float>(i);
        pts[i][1] = static_cast<float>(-i);
        pts[i][2] = static_cast<float>(i % 3);
    }
    Object o;
    Patch_init(&o, 1, RI_BILINEAR);
    SetPoints(&o, pts, 17);
    Patch_bound_update(&o);
    const float bilinear[6] = {0, 3, -3, 0, 0, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(o.bound[i], bilinear[i]) << i;
    // The same 17 points stay attached, so the number read has to follow patch_type and not the
    // variable's count.
    static_cast<PatchData*>(o.data)->patch_type = RI_BICUBIC;
    Patch_bound_update(&o);
    const float bicubic[6] = {0, 15, -15, 0, 0, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(o.bound[i], bicubic[i]) << i;
    Patch_free(&o);
}

TEST_F(PatchBound, MissingOrShortPointsReadNoFurther) {
    Object o;
    Patch_init(&o, 1, RI_BICUBIC);
    // The box starts inverted so that a first point can set both ends; without P it stays
    // inverted.
    Patch_bound_update(&o);
    EXPECT_EQ(o.bound[BOUND_XMIN], 1e38f);
    EXPECT_EQ(o.bound[BOUND_XMAX], -1e38f);
    const float two[2][3] = {{1, 2, 3}, {-1, -2, -3}};
    // A bicubic patch takes sixteen points but two are stored, so reading has to stop at the
    // variable's count.
    SetPoints(&o, two, 2);
    Patch_bound_update(&o);
    const float want[6] = {-1, 1, -2, 2, -3, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(o.bound[i], want[i]);
    Patch_free(&o);
}

TEST(Scene, AddGivesRunningIdsAndCopies) {
    Scene world = {};
    Scene lights = {};
    Object a;
    Polygon_init(&a, 1, 3);
    Scene_Add(&world, &a);
    Object b;
    Polygon_init(&b, 2, 4);
    Scene_Add(&world, &b);
    Object l;
    Light_init(&l, 1);
    Scene_Add(&lights, &l);
    // The id is written back into the caller's object. Numbering is per scene, so the light gets 1
    // although two polygons were added before it.
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(l.id, 1);
    EXPECT_EQ(world.total, 2);
    // world.objects points at the last node, so a walk from the front has to find the first node
    // to begin with.
    LinkedList* first = LinkedList_find_first(world.objects);
    EXPECT_EQ(static_cast<Object*>(first->data)->id, 1);
    EXPECT_EQ(static_cast<Object*>(first->data)->data, a.data);
    EXPECT_NE(first->data, static_cast<void*>(&a));
    EXPECT_EQ(world.objects, first->next);
    // The copies in the nodes share their data with a and b, so this is the only release; freeing
    // a or b as well would free the same record twice. It runs while the nodes still exist.
    for (LinkedList* n = first; n != nullptr; n = n->next)
        Polygon_free(static_cast<Object*>(n->data));
    LinkedList_free(world.objects);
    Light_free(static_cast<Object*>(lights.objects->data));
    LinkedList_free(lights.objects);
}

TEST_F(Objects, DeleteSceneRemovesOnlyTheCurrentLevel) {
    // without a job the current level is 0; objects of another level stay
    const int32_t before = nmallocs;
    const uint32_t levels[] = {0, 5, 0, 0};
    for (uint32_t lv : levels) {
        Object o;
        // The caller raises the per-type counter and the deletion lowers it: spheres go from 4 to
        // 1, polygons from 1 to 0.
        Sphere_init(&o, ++engine.world.spheres, 1, -1, 1, 360);
        Scene_Add(&engine.world, &o);
        // The level is set on the stored copy, reached through the handle, because a change to o
        // would no longer reach the scene.
        static_cast<Object*>(engine.world.objects->data)->level = lv;
    }
    Object p;
    Polygon_init(&p, ++engine.world.polygons, 3);
    Scene_Add(&engine.world, &p);
    EXPECT_EQ(engine.world.total, 5);
    Engine_DeleteScene(&engine);
    EXPECT_EQ(engine.world.total, 1);
    EXPECT_EQ(engine.world.spheres, 1);
    EXPECT_EQ(engine.world.polygons, 0);
    // the handle is the last (here the only) node
    ASSERT_NE(engine.world.objects, nullptr);
    EXPECT_EQ(engine.world.objects->next, nullptr);
    EXPECT_EQ(engine.world.objects->prev, nullptr);
    EXPECT_EQ(static_cast<Object*>(engine.world.objects->data)->level, 5u);
    // later additions append at the end
    Object q;
    Polygon_init(&q, ++engine.world.polygons, 3);
    Scene_Add(&engine.world, &q);
    // The handle has moved on to the new polygon, with the level 5 sphere before it.
    EXPECT_EQ(engine.world.objects->prev->next, engine.world.objects);
    EXPECT_EQ(static_cast<Object*>(engine.world.objects->data)->type, OBJECT_TYPE_POLYGON);
    Engine_DeleteScene(&engine);
    EXPECT_EQ(engine.world.total, 1);
    // Moving the surviving sphere to level 0 lets the next deletion take it, which empties the
    // scene and brings the allocation count back to its start.
    static_cast<Object*>(engine.world.objects->data)->level = 0;
    Engine_DeleteScene(&engine);
    EXPECT_EQ(engine.world.objects, nullptr);
    EXPECT_EQ(engine.world.total, 0);
    EXPECT_EQ(engine.world.spheres, 0);
    EXPECT_EQ(nmallocs, before);
}

} // namespace
