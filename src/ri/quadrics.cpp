// The quadric calls besides RiSphere, and the general polygons: a polygon
// with holes is cut into triangles that go to the scene as plain polygons.
#include <stdlib.h>
#include <string.h>

#include "core/error.h"
#include "core/var.h"
#include "math/triangulate.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "ri/retained.h"
#include "rib/ribgen.h"
#include "rib/ribkeywords.h"
#include "scene/quadric.h"
#include "scene/scene.h"

namespace {

// Inside a world block, or defining an object (at any level).
bool in_world(const char* call) {
    // The comparison relies on the order of the context levels: CONTEXT_WORLD and whatever ranks
    // above it are accepted. An object definition is let through at lower levels too.
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) < CONTEXT_WORLD && !Retained_defining()) {
        Error_report(ERROR_NOTPRIMS, ERROR_ERROR, "%s(): Invalid context!\n", call);
        return false;
    }
    return true;
}

// The parameters copied (one value each, as the sphere's), the object added
// and echoed; a later sample of a motion block is echoed only. A failure for
// want of memory takes the kind's counter back, with one line.
void add_quadric(Object* obj, const char* call, RibRequest request, const RtFloat* args,
                 int nargs, RtInt n, RtToken tokens[], RtPointer values[]) {
    // The caller raised this counter to number the object before coming here, so paths that give
    // the number back decrement it.
    int32_t* counter = Quadric_counter(pW, obj->type);
    // The init functions report a failed allocation only by leaving data null, so it is tested
    // here once for all the quadrics.
    if (obj->data == nullptr) {
        --*counter;
        Ri_no_memory(call);
        return;
    }
    bool no_memory = false;
    if (!Params_copy(obj, n, tokens, values, 1, call, &no_memory)) {
        Quadric_free(obj);
        // Passing &no_memory keeps Params_copy silent about memory, so the message is written
        // once, here. An undeclared token was already reported there, and the object's number
        // stays used.
        if (no_memory) {
            --*counter;
            Ri_no_memory(call);
        }
        return;
    }
    if (Motion_later_sample()) {
        // The echo reads the object, so it comes before Quadric_free. Giving the number back means
        // that a motion block of several samples uses just one.
        Ribgen_QuadricObject(&engine, obj, request, args, nargs, n, tokens, values);
        Quadric_free(obj);
        --*counter;
        return;
    }
    // The object refers to the matrix and attributes current at this moment. Later changes go to
    // pushed copies, and popped records are retired, so what it refers to stays as it is now.
    Object_set_xform(obj, pG->current_matrix);
    Object_set_attr(obj, pG->attributes);
    // Once the scene has accepted the object nothing is freed here; only a refusal leaves its data
    // and variables to this function.
    if (!Scene_Add(pW, obj)) {
        Quadric_free(obj);
        --*counter;
        Ri_no_memory(call);
        return;
    }
    Ribgen_QuadricObject(&engine, obj, request, args, nargs, n, tokens, values);
}

// One polygon with holes. counts: the points of each loop; at[k] the index
// of the loop-order point k into the vertex values; uniform: the index of
// its uniform values.
struct Loops {
    // Loop 0 is the outline and the loops after it are the holes. `total` is the sum of the counts
    // and the length of `at`.
    uint32_t nloops;
    const uint32_t* counts;
    uint32_t total;
    const uint32_t* at;
    uint32_t uniform;
};

// The 2-D points of the loops: "P" on the plane of its two coordinates with
// the outline's largest extent (the axis its Newell normal points along
// most is dropped).
void plane_points(const Point* P, const Loops& l, float* xy) {
    // Sums the Newell normal over the outline's edges; the modulo closes the loop from the last
    // point to the first. The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives (0, 0, 2), so z
    // is dropped and x and y are kept.
    float normal[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < l.counts[0]; ++i) {
        const Point& a = P[l.at[i]];
        const Point& b = P[l.at[(i + 1) % l.counts[0]]];
        normal[0] += (a.y - b.y) * (a.z + b.z);
        normal[1] += (a.z - b.z) * (a.x + b.x);
        normal[2] += (a.x - b.x) * (a.y + b.y);
    }
    // z is the starting choice and the comparison is strict, so a tie with z keeps z dropped. An
    // outline with no area, whose normal is zero, also drops z.
    int drop = 2;
    float best = normal[2] < 0.0f ? -normal[2] : normal[2];
    for (int c = 0; c < 2; ++c) {
        const float m = normal[c] < 0.0f ? -normal[c] : normal[c];
        if (m > best) {
            best = m;
            drop = c;
        }
    }
    // The holes are projected with the outline's axes, so that all the loops share one plane. The
    // pairs kept are (y, z), (x, z) or (x, y) when x, y or z is dropped.
    for (uint32_t k = 0; k < l.total; ++k) {
        const float p[3] = {P[l.at[k]].x, P[l.at[k]].y, P[l.at[k]].z};
        xy[2 * k] = p[drop == 0 ? 1 : 0];
        xy[2 * k + 1] = p[drop == 2 ? 1 : 2];
    }
}

// The pieces of one polygon with holes added to the scene as triangles; the
// vertex and varying values follow their points, the uniform and constant
// ones are copied to each piece. False, having added nothing, when a token
// is undeclared.
bool add_pieces(const char* call, const Loops& l, RtInt n, RtToken tokens[], RtPointer values[]) {
    // This first pass only checks the tokens and finds the positions. Doing it before any piece is
    // made is what lets a false return promise that nothing was added, and lets the later lookups
    // count on a declaration.
    n = Params_count(n, tokens);
    const Point* P = nullptr;
    for (RtInt p = 0; p < n; ++p) {
        Var* decl = VarListFindByName(&engine.declared, tokens[p]);
        if (decl == nullptr) {
            Error_report(ERROR_BADTOKEN, ERROR_ERROR, "%s(): Variable \"%s\" not found!\n", call,
                         tokens[p]);
            return false;
        }
        if (decl == V_P || strcmp(decl->name, "P") == 0)
            P = values != nullptr ? static_cast<const Point*>(values[p]) : nullptr;
    }
    // without positions there is nothing to cut
    if (P == nullptr || l.nloops == 0 || l.total == 0)
        return true;
    // An upper bound taken from the point and loop counts, since the number of triangles is known
    // only after the cut. A bound of 0 still allocates one entry, as malloc may return null for
    // size 0 and that would look like a lack of memory.
    const uint32_t room = Triangulate_max_triangles(l.total, l.nloops);
    float* xy = static_cast<float*>(malloc(sizeof(float) * 2u * l.total));
    uint32_t* tris = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * 3u * (room > 0 ? room : 1)));
    uint32_t made = 0;
    if (xy != nullptr && tris != nullptr) {
        plane_points(P, l, xy);
        made = Triangulate_loops(xy, l.counts, l.nloops, tris);
    } else {
        // `made` stays 0, so no piece is added, but the function still returns true and the caller
        // echoes the polygon.
        Error_report(ERROR_NOMEM, ERROR_ERROR,
                     "%s(): Not enough memory to cut a polygon of %u points!\n", call, l.total);
    }
    bool no_memory = false;
    for (uint32_t t = 0; t < made && !no_memory; ++t) {
        // Corners are positions in loop order, not vertex indices. Triangulate_is_side needs them
        // in this form; the vertex values are reached through l.at.
        const uint32_t* corner = tris + 3 * t;
        Object piece;
        // Each triangle takes a polygon number of its own, so one call can raise the counter many
        // times.
        Polygon_init(&piece, ++pW->polygons, 3);
        PolygonData* pd = static_cast<PolygonData*>(piece.data);
        no_memory = pd == nullptr;
        // Marks the edges that the cutting introduced. Edge k runs from corner k to the next one,
        // wrapping after 2. If a square 0 1 2 3 yields the triangle 0, 1, 2, its edge from 2 back
        // to 0 is no side, so bit 2 is set, which adds 4.
        for (uint32_t k = 0; pd != nullptr && k < 3; ++k)
            if (!Triangulate_is_side(l.counts, l.nloops, corner[k], corner[(k + 1) % 3]))
                pd->inner_edges |= 1u << k;
        for (RtInt p = 0; p < n && !no_memory; ++p) {
            Var* v = VarListAdd(&piece.vars, VarListFindByName(&engine.declared, tokens[p]));
            // Vertex and varying variables need a value for each of the three corners; uniform and
            // constant ones need a single value.
            const bool per_point = v != nullptr && (v->eclass == VAR_CLASS_VERTEX ||
                                                    v->eclass == VAR_CLASS_VARYING);
            // VarSet is called without source data to obtain the room, because the caller's values
            // for the three corners need not lie next to each other and are copied one by one
            // below.
            char* dst =
                v != nullptr ? static_cast<char*>(VarSet(v, nullptr, per_point ? 3 : 1)) : nullptr;
            no_memory = dst == nullptr;
            const char* src = values != nullptr ? static_cast<const char*>(values[p]) : nullptr;
            // A token without values keeps its variable, but nothing is copied into it. That is
            // not an error, so the loop moves on to the next token.
            if (src == nullptr || dst == nullptr)
                continue;
            const size_t size = v->elem_size;
            if (per_point) {
                // Two steps lead to the value: the corner gives a loop-order point, and l.at gives
                // its vertex index. With at = {7, 4, 9, 2} and corner 2, element 9 is copied,
                // which for 12-byte elements starts at byte 108.
                for (uint32_t k = 0; k < 3; ++k)
                    memcpy(dst + k * size, src + l.at[corner[k]] * size, size);
            } else {
                // Uniform values come one per polygon, so the polygon's own index selects them.
                // The remaining classes have one value for the whole call, at index 0.
                const uint32_t at = v->eclass == VAR_CLASS_UNIFORM ? l.uniform : 0;
                memcpy(dst, src + at * size, size);
            }
        }
        if (!no_memory) {
            Object_set_xform(&piece, pG->current_matrix);
            Object_set_attr(&piece, pG->attributes);
            no_memory = !Scene_Add(pW, &piece);
        }
        // a piece that cannot be had ends the polygon: those made are kept
        if (no_memory) {
            Polygon_free(&piece);
            // Undoes the increment made for this piece alone. The loop condition then ends the
            // cutting, and the function still returns true.
            --pW->polygons;
            Ri_no_memory(call);
        }
    }
    free(xy);
    free(tris);
    return true;
}

// Non-negative counts of the loops, with their sum; false for a negative one.
bool loop_counts(RtInt nloops, const RtInt* nverts, uint32_t* counts, uint32_t* total) {
    // Summed in 64 bits so that large counts cannot wrap before the limit is tested. On a false
    // return *total is left as the caller set it.
    uint64_t sum = 0;
    for (RtInt i = 0; i < nloops; ++i) {
        if (nverts[i] < 0)
            return false;
        counts[i] = static_cast<uint32_t>(nverts[i]);
        sum += counts[i];
    }
    // The limit leaves room for multiplied 32-bit indices. At most 268435455 points are let
    // through, so 2 * k + 1 in plane_points stays well below the 32-bit range.
    if (sum > UINT32_MAX / 16u)
        return false;
    *total = static_cast<uint32_t>(sum);
    return true;
}

} // namespace

RtVoid RiCylinderV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                   RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiCylinder"))
        return;
    Object obj;
    // The number is taken before it is known whether the cylinder can be made; add_quadric gives
    // it back through Quadric_counter if memory runs out.
    Cylinder_init(&obj, ++pW->cylinders, radius, zmin, zmax, thetamax);
    // These values go only to the echo, in the order of the call's own arguments.
    const RtFloat f[4] = {radius, zmin, zmax, thetamax};
    add_quadric(&obj, "RiCylinder", RIB_CYLINDER, f, 4, n, tokens, values);
}

RtVoid RiCylinder(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiCylinderV(radius, zmin, zmax, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiConeV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[],
               RtPointer values[]) {
    if (!in_world("RiCone"))
        return;
    Object obj;
    Cone_init(&obj, ++pW->cones, height, radius, thetamax);
    const RtFloat f[3] = {height, radius, thetamax};
    add_quadric(&obj, "RiCone", RIB_CONE, f, 3, n, tokens, values);
}

RtVoid RiCone(RtFloat height, RtFloat radius, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiConeV(height, radius, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiDiskV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[],
               RtPointer values[]) {
    if (!in_world("RiDisk"))
        return;
    Object obj;
    Disk_init(&obj, ++pW->disks, height, radius, thetamax);
    const RtFloat f[3] = {height, radius, thetamax};
    add_quadric(&obj, "RiDisk", RIB_DISK, f, 3, n, tokens, values);
}

RtVoid RiDisk(RtFloat height, RtFloat radius, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiDiskV(height, radius, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiHyperboloidV(RtPoint point1, RtPoint point2, RtFloat thetamax, RtInt n, RtToken tokens[],
                      RtPointer values[]) {
    if (!in_world("RiHyperboloid"))
        return;
    Object obj;
    Hyperboloid_init(&obj, ++pW->hyperboloids, point1, point2, thetamax);
    // a missing point is echoed, as it is drawn, at the origin
    RtFloat f[7] = {0, 0, 0, 0, 0, 0, thetamax};
    for (int i = 0; i < 3; ++i) {
        // The layout follows the call: point1 in f[0] to f[2], point2 in f[3] to f[5], and
        // thetamax, set above, in f[6].
        f[i] = point1 != nullptr ? point1[i] : 0.0f;
        f[3 + i] = point2 != nullptr ? point2[i] : 0.0f;
    }
    add_quadric(&obj, "RiHyperboloid", RIB_HYPERBOLOID, f, 7, n, tokens, values);
}

RtVoid RiHyperboloid(RtPoint point1, RtPoint point2, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiHyperboloidV(point1, point2, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiParaboloidV(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                     RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiParaboloid"))
        return;
    Object obj;
    Paraboloid_init(&obj, ++pW->paraboloids, rmax, zmin, zmax, thetamax);
    const RtFloat f[4] = {rmax, zmin, zmax, thetamax};
    add_quadric(&obj, "RiParaboloid", RIB_PARABOLOID, f, 4, n, tokens, values);
}

RtVoid RiParaboloid(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiParaboloidV(rmax, zmin, zmax, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiTorusV(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
                RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiTorus"))
        return;
    Object obj;
    Torus_init(&obj, ++pW->tori, majorradius, minorradius, phimin, phimax, thetamax);
    const RtFloat f[5] = {majorradius, minorradius, phimin, phimax, thetamax};
    add_quadric(&obj, "RiTorus", RIB_TORUS, f, 5, n, tokens, values);
}

RtVoid RiTorus(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
               RtFloat thetamax, ...) {
    ParamList pl;
    RI_GATHER(pl, thetamax);
    RiTorusV(majorradius, minorradius, phimin, phimax, thetamax, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiGeneralPolygonV(RtInt nloops, RtInt nverts[], RtInt n, RtToken tokens[],
                         RtPointer values[]) {
    if (!in_world("RiGeneralPolygon"))
        return;
    // a later sample of a motion block is echoed only
    if (Motion_later_sample()) {
        Ribgen_GeneralPolygon(&engine, nloops, nverts, n, tokens, values);
        return;
    }
    // A null nverts or a negative nloops becomes a polygon of no loops: add_pieces then adds
    // nothing, yet the call is still echoed if its tokens are declared.
    const uint32_t loops = nverts != nullptr ? Params_nonneg(nloops) : 0;
    uint32_t* counts = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (loops > 0 ? loops : 1)));
    uint32_t total = 0;
    uint32_t* at = nullptr;
    if (counts != nullptr && loop_counts(static_cast<RtInt>(loops), nverts, counts, &total)) {
        at = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (total > 0 ? total : 1)));
        if (at != nullptr) {
            // The vertex values of this call are already in loop order, so the index table is the
            // identity. It exists so that add_pieces can serve this call and the indexed one
            // alike.
            for (uint32_t k = 0; k < total; ++k)
                at[k] = k;
            // The echo follows only if the tokens were all declared. The uniform index is 0, as
            // there is a single polygon.
            if (add_pieces("RiGeneralPolygon", {loops, counts, total, at, 0}, n, tokens, values))
                Ribgen_GeneralPolygon(&engine, nloops, nverts, n, tokens, values);
        }
    }
    free(at);
    free(counts);
}

RtVoid RiGeneralPolygon(RtInt nloops, RtInt nverts[], ...) {
    ParamList pl;
    RI_GATHER(pl, nverts);
    RiGeneralPolygonV(nloops, nverts, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiPointsGeneralPolygonsV(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[],
                                RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!in_world("RiPointsGeneralPolygons"))
        return;
    if (Motion_later_sample()) {
        Ribgen_PointsGeneralPolygons(&engine, npolys, nloops, nverts, verts, n, tokens, values);
        return;
    }
    // If one of the three arrays is null no polygon is made, and the call is only echoed.
    const uint32_t polys = nloops != nullptr && nverts != nullptr && verts != nullptr
                               ? Params_nonneg(npolys)
                               : 0;
    uint32_t loop_at = 0;  // the first loop of polygon i in nverts
    uint32_t point_at = 0; // its first point in verts
    for (uint32_t i = 0; i < polys; ++i) {
        // A negative loop count leaves no way to tell where the next polygon's loops begin, so the
        // walk ends. The polygons added before it stay, and the echo is still made.
        if (nloops[i] < 0)
            break;
        const uint32_t loops = static_cast<uint32_t>(nloops[i]);
        uint32_t* counts =
            static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (loops > 0 ? loops : 1)));
        uint32_t total = 0;
        bool ok = counts != nullptr &&
                  loop_counts(static_cast<RtInt>(loops), nverts + loop_at, counts, &total);
        uint32_t* at = ok ? static_cast<uint32_t*>(malloc(sizeof(uint32_t) * (total > 0 ? total : 1)))
                          : nullptr;
        // a polygon with a negative point index is left out
        for (uint32_t k = 0; at != nullptr && k < total; ++k) {
            // `ok` stays false after the first negative index, so the remaining entries are filled
            // with 0 without being looked up. That table is not used for cutting.
            ok = ok && verts[point_at + k] >= 0;
            at[k] = ok ? static_cast<uint32_t>(verts[point_at + k]) : 0u;
        }
        // A polygon that is left out counts as added, so the walk goes on to the next one. Only an
        // undeclared token gives false. All polygons share the token list, so the first one to
        // reach add_pieces meets it, before anything was added.
        const bool added =
            !ok || at == nullptr ||
            add_pieces("RiPointsGeneralPolygons", {loops, counts, total, at, i}, n, tokens, values);
        free(at);
        free(counts);
        if (!added)
            return;
        // Both positions move past this polygon even when a negative point index left it out. With
        // nloops {2, 1} and nverts {4, 4, 3}, the second polygon starts at loop 2 and point 8.
        loop_at += loops;
        point_at += total;
    }
    Ribgen_PointsGeneralPolygons(&engine, npolys, nloops, nverts, verts, n, tokens, values);
}

RtVoid RiPointsGeneralPolygons(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[], ...) {
    ParamList pl;
    RI_GATHER(pl, verts);
    RiPointsGeneralPolygonsV(npolys, nloops, nverts, verts, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}
