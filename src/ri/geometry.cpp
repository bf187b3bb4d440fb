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

namespace {
// Inside a world block, or defining an object (at any level).
bool in_world(const char* message) {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) < CONTEXT_WORLD && !Retained_defining()) {
        Error_report(ERROR_NOTPRIMS, ERROR_ERROR, "%s", message);
        return false;
    }
    return true;
}

void attach_and_add(Object* obj) {
    Object_set_xform(obj, pG->current_matrix);
    Object_set_attr(obj, pG->attributes);
    Scene_Add(pW, obj);
}

// Objects of a temporary array that were never added to the scene.
void abandon(Object* objs, uint32_t count, void (*release)(Object*)) {
    for (uint32_t i = 0; i < count; ++i)
        release(&objs[i]);
    if (objs != nullptr)
        jfree(objs);
}
} // namespace

RtVoid RiSphereV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                 RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiSphere(): Invalid context!\n"))
        return;
    Object obj;
    Sphere_init(&obj, ++pW->spheres, radius, zmin, zmax, thetamax);
    if (!Params_copy(&obj, n, tokens, values, 1, "RiSphere")) {
        Sphere_free(&obj);
        return;
    }
    if (Motion_later_sample()) {
        Ribgen_Sphere(&engine, &obj, radius, zmin, zmax, thetamax, n, tokens, values);
        Sphere_free(&obj);
        --pW->spheres;
        return;
    }
    attach_and_add(&obj);
    Ribgen_Sphere(&engine, &obj, radius, zmin, zmax, thetamax, n, tokens, values);
}

RtVoid RiSphere(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiSphereV(radius, zmin, zmax, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPatchV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPatch(): Invalid context!\n"))
        return;
    Object obj;
    Patch_init(&obj, ++pW->patches, type);
    const uint32_t count = type == RI_BICUBIC ? 16 : 4;
    if (!Params_copy(&obj, n, tokens, values, count, "RiPatch")) {
        Patch_free(&obj);
        return;
    }
    if (Motion_later_sample()) {
        Ribgen_Patch(&engine, &obj, type, n, tokens, values);
        Patch_free(&obj);
        --pW->patches;
        return;
    }
    attach_and_add(&obj);
    Ribgen_Patch(&engine, &obj, type, n, tokens, values);
}

RtVoid RiPatch(RtToken type, ...) {
    ParamList pl;
    RI_GATHER(pl, type);
    RiPatchV(type, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n,
                    RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPatchMesh(): Invalid context!\n"))
        return;
    // the counts use the steps of the attributes the mesh keeps
    int32_t points = 0;
    if (!Patchmesh_counts(type, nu, uwrap, nv, vwrap, pG->attributes->ustep, pG->attributes->vstep,
                          nullptr, nullptr, nullptr, &points)) {
        Error_report(ERROR_LIMIT, ERROR_ERROR,
                     "RiPatchMesh(): Mesh of %d x %d points is too large!\n", nu, nv);
        return;
    }
    Object obj;
    Patchmesh_init(&obj, ++pW->patchmeshes, type, nu, uwrap, nv, vwrap);
    const uint32_t count = Params_nonneg(points);
    // the message names RiPatch(), as it always has
    if (!Params_copy(&obj, n, tokens, values, count, "RiPatch")) {
        Patchmesh_free(&obj);
        return;
    }
    if (Motion_later_sample()) {
        Ribgen_Patchmesh(&engine, &obj, type, nu, uwrap, nv, vwrap, n, tokens, values);
        Patchmesh_free(&obj);
        --pW->patchmeshes;
        return;
    }
    attach_and_add(&obj);
    Ribgen_Patchmesh(&engine, &obj, type, nu, uwrap, nv, vwrap, n, tokens, values);
}

RtVoid RiPatchMesh(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, ...) {
    ParamList pl;
    RI_GATHER(pl, vwrap);
    RiPatchMeshV(type, nu, uwrap, nv, vwrap, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPolygonV(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPolygon(): Invalid context!\n"))
        return;
    Object obj;
    Polygon_init(&obj, ++pW->polygons, nvertices);
    if (!Params_copy(&obj, n, tokens, values, Params_nonneg(nvertices), "RiPolygon")) {
        Polygon_free(&obj);
        return;
    }
    if (Motion_later_sample()) {
        Ribgen_Polygon(&engine, &obj, n, tokens, values);
        Polygon_free(&obj);
        --pW->polygons;
        return;
    }
    attach_and_add(&obj);
    Ribgen_Polygon(&engine, &obj, n, tokens, values);
}

RtVoid RiPolygon(RtInt nvertices, ...) {
    ParamList pl;
    RI_GATHER(pl, nvertices);
    RiPolygonV(nvertices, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPointsPolygonsV(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n,
                         RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPolygon(): Invalid context!\n"))
        return;
    const uint32_t count = nvertices != nullptr ? Params_nonneg(npolys) : 0;
    Object* polys = nullptr;
    if (count > 0)
        polys = static_cast<Object*>(jmalloc(sizeof(Object) * count));
    for (uint32_t i = 0; i < count; ++i)
        Polygon_init(&polys[i], ++pW->polygons, nvertices[i]);

    const RtInt npairs = Params_count(n, tokens);
    for (RtInt p = 0; p < npairs; ++p) {
        // only the standard "P" itself is taken; other tokens are ignored
        if (tokens[p] != RI_P)
            continue;
        const Point* points = values != nullptr ? static_cast<const Point*>(values[p]) : nullptr;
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
            Point* dst = static_cast<Point*>(VarSet(v, nullptr, nv));
            for (uint32_t k = 0; k < nv; ++k, ++j) {
                // negative indices leave the point at zero
                if (points != nullptr && vertices != nullptr && vertices[j] >= 0)
                    PointCopy(&dst[k], &points[vertices[j]]);
            }
        }
    }
    if (Motion_later_sample()) {
        abandon(polys, count, Polygon_free);
        pW->polygons -= static_cast<int32_t>(count);
        Ribgen_PointsPolygons(&engine, npolys, nvertices, vertices, n, tokens, values);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        attach_and_add(&polys[i]);
    if (polys != nullptr)
        jfree(polys);
    Ribgen_PointsPolygons(&engine, npolys, nvertices, vertices, n, tokens, values);
}

RtVoid RiPointsPolygons(RtInt npolys, RtInt nvertices[], RtInt vertices[], ...) {
    ParamList pl;
    RI_GATHER(pl, vertices);
    RiPointsPolygonsV(npolys, nvertices, vertices, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiCurvesV(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n,
                 RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiCurves(): Invalid context!\n"))
        return;
    const uint32_t count = nvertices != nullptr ? Params_nonneg(ncurves) : 0;
    Object* curves = nullptr;
    if (count > 0)
        curves = static_cast<Object*>(jmalloc(sizeof(Object) * count));
    for (uint32_t i = 0; i < count; ++i)
        Curve_init(&curves[i], ++pW->curves, type, nvertices[i], wrap);

    const RtInt npairs = Params_count(n, tokens);
    for (RtInt p = 0; p < npairs; ++p) {
        Var* decl = VarListFindByName(&engine.declared, tokens[p]);
        if (decl == nullptr) {
            Error_report(ERROR_BADTOKEN, ERROR_ERROR, "RiCurves(): Variable \"%s\" not found!\n",
                         tokens[p]);
            abandon(curves, count, Curve_free);
            return;
        }
        const char* src = values != nullptr ? static_cast<const char*>(values[p]) : nullptr;
        size_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Var* v = VarListAdd(&curves[i].vars, decl);
            const uint32_t nv = Params_nonneg(nvertices[i]);
            VarSet(v, src != nullptr ? src + offset : nullptr, nv);
            offset += static_cast<size_t>(nv) * decl->elem_size;
        }
    }
    if (Motion_later_sample()) {
        Ribgen_Curves(&engine, curves, type, ncurves, nvertices, wrap, n, tokens, values);
        abandon(curves, count, Curve_free);
        pW->curves -= static_cast<int32_t>(count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        attach_and_add(&curves[i]);
    Ribgen_Curves(&engine, curves, type, ncurves, nvertices, wrap, n, tokens, values);
    if (curves != nullptr)
        jfree(curves);
}

RtVoid RiCurves(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, ...) {
    ParamList pl;
    RI_GATHER(pl, wrap);
    RiCurvesV(type, ncurves, nvertices, wrap, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}
