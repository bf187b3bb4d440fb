// Geometry calls: each builds scene objects from its arguments and parameter
// list inside a world block, attaches the current transformation and
// attributes, adds them to the world scene and echoes itself.
#include <stdio.h>
#include <string.h>

#include "core/error.h"
#include "core/jmalloc.h"
#include "core/var.h"
#include "math/matrix.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "ri/retained.h"
#include "rib/ribgen.h"
#include "scene/patchmesh.h"
#include "scene/scene.h"

namespace {
// Inside a world block, or defining an object (at any level).
bool in_world(const char* message) {
    // The kinds of level rise from CONTEXT_NONE (0) to CONTEXT_WORLD (3), so levels 0 to 2 are
    // refused. Open attribute or transform blocks sit in the other slot and do not affect this
    // test.
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) < CONTEXT_WORLD && !Retained_defining()) {
        // The text goes through "%s", so a percent sign in it is never read as a format.
        Error_report(ERROR_NOTPRIMS, ERROR_ERROR, "%s", message);
        return false;
    }
    return true;
}

// The transformation and attributes are those current at the moment of adding, so this runs last,
// once the object is complete. Engine_release_records later reads attr and xform of each object in
// the scene to learn which popped graphics-state records must stay.
bool attach_and_add(Object* obj) {
    Object_set_xform(obj, pG->current_matrix);
    Object_set_attr(obj, pG->attributes);
    return Scene_Add(pW, obj);
}

// Adds a finished object, or releases it when the scene cannot take it.
// The type's counter goes back either way the call fails.
bool add_or_release(Object* obj, void (*release)(Object*), int32_t* counter, const char* call) {
    // After a successful add the object is not released here or by the callers: its contents now
    // belong to the scene.
    if (attach_and_add(obj))
        return true;
    release(obj);
    --*counter;
    Ri_no_memory(call);
    return false;
}

// Params_copy for a call whose failure releases the object; a failure for
// want of memory also takes the type's counter back, with one line.
bool copy_params(Object* obj, RtInt n, RtToken tokens[], RtPointer values[], uint32_t count,
                 const char* undeclared_call, void (*release)(Object*), int32_t* counter,
                 const char* call) {
    bool no_memory = false;
    // A failure that is not for want of memory, such as an undeclared variable, leaves no_memory
    // false. The object is then released but the counter keeps its raised value, and no memory
    // message is added.
    if (Params_copy(obj, n, tokens, values, count, undeclared_call, &no_memory))
        return true;
    release(obj);
    if (no_memory) {
        --*counter;
        Ri_no_memory(call);
    }
    return false;
}

// An object whose record could not be had: one line and the counter back.
bool have_record(const Object* obj, int32_t* counter, const char* call) {
    if (obj->data != nullptr)
        return true;
    // The caller raised the counter before the init call, so it is undone here. There is no record
    // to release, hence no release function among the parameters.
    --*counter;
    Ri_no_memory(call);
    return false;
}

// A temporary array of `count` objects; null (after one line) when it
// cannot be had, or when its byte size would not fit the address space.
Object* object_array(uint32_t count, const char* call) {
    // Null also stands for an empty array, without a message. Callers must therefore test count >
    // 0 together with null before they treat it as a failure.
    if (count == 0)
        return nullptr;
    Object* objs = nullptr;
    size_t bytes = 0;
    // When the product does not fit in size_t, nothing is allocated and objs stays null, so an
    // overflow and a refused allocation end in the same message below.
    if (!__builtin_mul_overflow(static_cast<size_t>(count), sizeof(Object), &bytes))
        objs = static_cast<Object*>(jmalloc(bytes));
    if (objs == nullptr)
        Ri_no_memory(call);
    return objs;
}

// Initialises `count` objects with `init`; on a record that cannot be had,
// releases those made and returns false.
template <typename Init>
bool init_all(Object* objs, uint32_t count, int32_t* counter, Init init, void (*release)(Object*),
              const char* call) {
    // With a count of 0 the loop does not run and the result is true, so a caller that sees false
    // always holds a real array to free. The array itself is left to the caller.
    for (uint32_t i = 0; i < count; ++i) {
        init(&objs[i]);
        // `init` raises the counter for each object, the failing one included, so i + 1 is taken
        // back. If the third object fails (i = 2), objects 0 and 1 are released and the counter
        // drops by 3; the third has no record to release.
        if (objs[i].data == nullptr) {
            for (uint32_t k = 0; k < i; ++k)
                release(&objs[k]);
            *counter -= static_cast<int32_t>(i + 1);
            Ri_no_memory(call);
            return false;
        }
    }
    return true;
}

// Adds every object of the array, or none: when the scene cannot take one,
// the nodes already added are taken back.
bool add_all(Object* objs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (attach_and_add(&objs[i]))
            continue;
        // Only the list nodes and the scene's total are undone. The objects' contents stay in the
        // array, and the type's counter stays raised, so the caller must follow a false result
        // with abandon_counted().
        for (uint32_t k = 0; k < i; ++k) {
            pW->objects = LinkedList_del(pW->objects);
            --pW->total;
        }
        return false;
    }
    return true;
}

// Objects of a temporary array that were never added to the scene.
void abandon(Object* objs, uint32_t count, void (*release)(Object*)) {
    // Must not be called once add_all() has succeeded, because the scene then uses the contents
    // that would be released. An empty array arrives as null with a count of 0, which the test
    // below allows for.
    for (uint32_t i = 0; i < count; ++i)
        release(&objs[i]);
    if (objs != nullptr)
        jfree(objs);
}

// abandon() after a failure that leaves the scene's counter as it was.
void abandon_counted(Object* objs, uint32_t count, void (*release)(Object*), int32_t* counter) {
    // Every object in the array must have been initialised, since the whole count is subtracted:
    // each one raised the counter by 1 in init_all().
    abandon(objs, count, release);
    *counter -= static_cast<int32_t>(count);
}
} // namespace

// The calls for single objects share this order: check the context, number and build the object,
// copy its parameters, add it, echo it. The echo comes last, so a call that fails on the way
// writes no RIB text.
RtVoid RiSphereV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                 RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiSphere(): Invalid context!\n"))
        return;
    Object obj;
    Sphere_init(&obj, ++pW->spheres, radius, zmin, zmax, thetamax);
    if (!have_record(&obj, &pW->spheres, "RiSphere"))
        return;
    if (!copy_params(&obj, n, tokens, values, 1, "RiSphere", Sphere_free, &pW->spheres, "RiSphere"))
        return;
    // A later sample of a motion block is built only so that its parameters are checked and it can
    // be echoed. It never enters the scene, so it is released and its number is given back. The
    // echo comes first because it is handed the object.
    if (Motion_later_sample()) {
        Ribgen_Sphere(&engine, &obj, radius, zmin, zmax, thetamax, n, tokens, values);
        Sphere_free(&obj);
        --pW->spheres;
        return;
    }
    if (!add_or_release(&obj, Sphere_free, &pW->spheres, "RiSphere"))
        return;
    Ribgen_Sphere(&engine, &obj, radius, zmin, zmax, thetamax, n, tokens, values);
}

// The variadic form gathers its arguments into a ParamList and hands them to the V form, which
// does all the work. `thetamax` is named as the last fixed parameter, after which the token and
// value pairs begin.
RtVoid RiSphere(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    if (!ParamList_ok(&pl, "RiSphere"))
        return;
    RiSphereV(radius, zmin, zmax, thetamax, pl.n, pl.tokens, pl.values);
    // Released only now, because the V form works directly on the list's token and value arrays.
    ParamList_release(&pl);
}

RtVoid RiPatchV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPatch(): Invalid context!\n"))
        return;
    Object obj;
    Patch_init(&obj, ++pW->patches, type);
    if (!have_record(&obj, &pW->patches, "RiPatch"))
        return;
    // Number of control points, and so of values per varying parameter: a 4 x 4 grid for bicubic,
    // 2 x 2 corners for anything else. The type is compared by address, as all tokens are.
    const uint32_t count = type == RI_BICUBIC ? 16 : 4;
    if (!copy_params(&obj, n, tokens, values, count, "RiPatch", Patch_free, &pW->patches,
                     "RiPatch"))
        return;
    if (Motion_later_sample()) {
        Ribgen_Patch(&engine, &obj, type, n, tokens, values);
        Patch_free(&obj);
        --pW->patches;
        return;
    }
    if (!add_or_release(&obj, Patch_free, &pW->patches, "RiPatch"))
        return;
    Ribgen_Patch(&engine, &obj, type, n, tokens, values);
}

RtVoid RiPatch(RtToken type, ...) {
    ParamList pl;
    RI_GATHER(pl, type);
    if (!ParamList_ok(&pl, "RiPatch"))
        return;
    RiPatchV(type, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n,
                    RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPatchMesh(): Invalid context!\n"))
        return;
    // the counts use the steps of the attributes the mesh keeps
    int32_t points = 0;
    // Checked before the object is made, so a mesh that is too large leaves the counter untouched.
    // Only the number of points is wanted; the other results are passed as null.
    if (!Patchmesh_counts(type, nu, uwrap, nv, vwrap, pG->attributes->ustep, pG->attributes->vstep,
                          nullptr, nullptr, nullptr, &points)) {
        Error_report(ERROR_LIMIT, ERROR_ERROR,
                     "RiPatchMesh(): Mesh of %d x %d points is too large!\n", nu, nv);
        return;
    }
    Object obj;
    Patchmesh_init(&obj, ++pW->patchmeshes, type, nu, uwrap, nv, vwrap);
    if (!have_record(&obj, &pW->patchmeshes, "RiPatchMesh"))
        return;
    // The total of control points over the whole mesh sets how many values are copied for each
    // varying parameter.
    const uint32_t count = Params_nonneg(points);
    // the message names RiPatch(), as it always has
    if (!copy_params(&obj, n, tokens, values, count, "RiPatch", Patchmesh_free, &pW->patchmeshes,
                     "RiPatchMesh"))
        return;
    if (Motion_later_sample()) {
        Ribgen_Patchmesh(&engine, &obj, type, nu, uwrap, nv, vwrap, n, tokens, values);
        Patchmesh_free(&obj);
        --pW->patchmeshes;
        return;
    }
    if (!add_or_release(&obj, Patchmesh_free, &pW->patchmeshes, "RiPatchMesh"))
        return;
    Ribgen_Patchmesh(&engine, &obj, type, nu, uwrap, nv, vwrap, n, tokens, values);
}

RtVoid RiPatchMesh(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, ...) {
    ParamList pl;
    RI_GATHER(pl, vwrap);
    if (!ParamList_ok(&pl, "RiPatchMesh"))
        return;
    RiPatchMeshV(type, nu, uwrap, nv, vwrap, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPolygonV(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPolygon(): Invalid context!\n"))
        return;
    Object obj;
    Polygon_init(&obj, ++pW->polygons, nvertices);
    if (!have_record(&obj, &pW->polygons, "RiPolygon"))
        return;
    // The number of values per varying parameter is the number of vertices.
    if (!copy_params(&obj, n, tokens, values, Params_nonneg(nvertices), "RiPolygon", Polygon_free,
                     &pW->polygons, "RiPolygon"))
        return;
    if (Motion_later_sample()) {
        Ribgen_Polygon(&engine, &obj, n, tokens, values);
        Polygon_free(&obj);
        --pW->polygons;
        return;
    }
    if (!add_or_release(&obj, Polygon_free, &pW->polygons, "RiPolygon"))
        return;
    Ribgen_Polygon(&engine, &obj, n, tokens, values);
}

RtVoid RiPolygon(RtInt nvertices, ...) {
    ParamList pl;
    RI_GATHER(pl, nvertices);
    if (!ParamList_ok(&pl, "RiPolygon"))
        return;
    RiPolygonV(nvertices, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

// Makes one polygon object per entry of `nvertices`, all in a temporary array, and adds them
// together or not at all. The points are looked up through `vertices` and copied, so each polygon
// holds its own "P".
RtVoid RiPointsPolygonsV(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n,
                         RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPolygon(): Invalid context!\n"))
        return;
    const uint32_t count = Params_nonneg(npolys);
    if (count > 0 && !Ri_have_array(nvertices, "RiPointsPolygons"))
        return;
    const RtInt npairs = Params_count(n, tokens);
    // the vertex indices are needed as soon as a polygon has a vertex and "P" is given
    uint64_t nindices = 0;
    // Summed in 64 bits: up to 2^31 - 1 polygons of up to 2^31 - 1 vertices each stay below 2^62,
    // whereas 32 bits could wrap to 0 and skip the check on `vertices`.
    for (uint32_t i = 0; i < count; ++i)
        nindices += Params_nonneg(nvertices[i]);
    bool have_p = false;
    for (RtInt p = 0; p < npairs; ++p)
        have_p = have_p || tokens[p] == RI_P;
    if (have_p && nindices > 0 && !Ri_have_array(vertices, "RiPointsPolygons"))
        return;

    Object* polys = object_array(count, "RiPointsPolygons");
    // With no polygons the array is null and the call goes on: the loops do nothing, add_all()
    // succeeds and the call is still echoed.
    if (count > 0 && polys == nullptr)
        return;
    if (!init_all(
            polys, count, &pW->polygons,
            [&](Object* o) { Polygon_init(o, ++pW->polygons, nvertices[o - polys]); }, Polygon_free,
            "RiPointsPolygons")) {
        jfree(polys);
        return;
    }

    for (RtInt p = 0; p < npairs; ++p) {
        // only the standard "P" itself is taken; other tokens are ignored
        if (tokens[p] != RI_P)
            continue;
        const Point* points = values != nullptr ? static_cast<const Point*>(values[p]) : nullptr;
        // `j` runs on across the polygons, since their indices lie end to end in `vertices`. With
        // nvertices {4, 3}, polygon 0 reads entries 0 to 3 and polygon 1 reads entries 4 to 6.
        uint32_t j = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Var* decl = VarListFindByName(&engine.declared, RI_P);
            if (decl == nullptr) {
                Error_report(ERROR_BADTOKEN, ERROR_ERROR,
                             "RiPointsPolygons(): Variable \"%s\" not found!\n", tokens[p]);
                abandon(polys, count, Polygon_free);
                return;
            }
            Var* v = VarListAdd(&polys[i].vars, decl);
            const uint32_t nv = Params_nonneg(nvertices[i]);
            // The storage is made without source data and filled point by point below. A null
            // result counts as a failure only when there are vertices to hold.
            Point* dst = v != nullptr ? static_cast<Point*>(VarSet(v, nullptr, nv)) : nullptr;
            if (v == nullptr || (dst == nullptr && nv > 0)) {
                Ri_no_memory("RiPointsPolygons");
                abandon_counted(polys, count, Polygon_free, &pW->polygons);
                return;
            }
            for (uint32_t k = 0; k < nv; ++k, ++j) {
                // negative indices leave the point at zero
                if (points != nullptr && vertices[j] >= 0)
                    PointCopy(&dst[k], &points[vertices[j]]);
            }
        }
    }
    if (Motion_later_sample()) {
        // The polygons can go before the echo here, because Ribgen_PointsPolygons takes only the
        // caller's own arguments.
        abandon_counted(polys, count, Polygon_free, &pW->polygons);
        Ribgen_PointsPolygons(&engine, npolys, nvertices, vertices, n, tokens, values);
        return;
    }
    if (!add_all(polys, count)) {
        Ri_no_memory("RiPointsPolygons");
        abandon_counted(polys, count, Polygon_free, &pW->polygons);
        return;
    }
    // Only the array goes; the contents of its polygons now belong to the scene.
    if (polys != nullptr)
        jfree(polys);
    Ribgen_PointsPolygons(&engine, npolys, nvertices, vertices, n, tokens, values);
}

RtVoid RiPointsPolygons(RtInt npolys, RtInt nvertices[], RtInt vertices[], ...) {
    ParamList pl;
    RI_GATHER(pl, vertices);
    if (!ParamList_ok(&pl, "RiPointsPolygons"))
        return;
    RiPointsPolygonsV(npolys, nvertices, vertices, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

// Makes one curve object per entry of `nvertices`, added together or not at all. Unlike
// RiPointsPolygonsV it takes every declared token, and the values are stored curve after curve
// without an index array.
RtVoid RiCurvesV(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n,
                 RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiCurves(): Invalid context!\n"))
        return;
    const uint32_t count = Params_nonneg(ncurves);
    if (count > 0 && !Ri_have_array(nvertices, "RiCurves"))
        return;
    Object* curves = object_array(count, "RiCurves");
    if (count > 0 && curves == nullptr)
        return;
    if (!init_all(
            curves, count, &pW->curves,
            [&](Object* o) { Curve_init(o, ++pW->curves, type, nvertices[o - curves], wrap); },
            Curve_free, "RiCurves")) {
        jfree(curves);
        return;
    }

    const RtInt npairs = Params_count(n, tokens);
    for (RtInt p = 0; p < npairs; ++p) {
        // Looked up once per token, outside the loop over the curves, so an undeclared token is
        // reported even when there are no curves.
        Var* decl = VarListFindByName(&engine.declared, tokens[p]);
        if (decl == nullptr) {
            Error_report(ERROR_BADTOKEN, ERROR_ERROR, "RiCurves(): Variable \"%s\" not found!\n",
                         tokens[p]);
            abandon(curves, count, Curve_free);
            return;
        }
        const char* src = values != nullptr ? static_cast<const char*>(values[p]) : nullptr;
        // Byte position of the current curve's values, starting again at 0 for each token. With
        // nvertices {4, 5} and an elem_size of 12, curve 0 reads from byte 0 and curve 1 from byte
        // 48.
        size_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Var* v = VarListAdd(&curves[i].vars, decl);
            const uint32_t nv = Params_nonneg(nvertices[i]);
            if (v == nullptr ||
                (VarSet(v, src != nullptr ? src + offset : nullptr, nv) == nullptr && nv > 0)) {
                Ri_no_memory("RiCurves");
                abandon_counted(curves, count, Curve_free, &pW->curves);
                return;
            }
            offset += static_cast<size_t>(nv) * decl->elem_size;
        }
    }
    if (Motion_later_sample()) {
        // The echo must precede the release, because Ribgen_Curves is handed the curve array as
        // well as the arguments.
        Ribgen_Curves(&engine, curves, type, ncurves, nvertices, wrap, n, tokens, values);
        abandon_counted(curves, count, Curve_free, &pW->curves);
        return;
    }
    if (!add_all(curves, count)) {
        Ri_no_memory("RiCurves");
        abandon_counted(curves, count, Curve_free, &pW->curves);
        return;
    }
    // Here too the array must outlive the echo, so it is freed afterwards; the curves' contents
    // stay with the scene.
    Ribgen_Curves(&engine, curves, type, ncurves, nvertices, wrap, n, tokens, values);
    if (curves != nullptr)
        jfree(curves);
}

RtVoid RiCurves(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, ...) {
    ParamList pl;
    RI_GATHER(pl, wrap);
    if (!ParamList_ok(&pl, "RiCurves"))
        return;
    RiCurvesV(type, ncurves, nvertices, wrap, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}
