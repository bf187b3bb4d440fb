// Patch meshes: how many patches a mesh has, cutting one patch out of it as a
// temporary patch object, and the mesh's bound.
#include "scene/patchmesh.h"

#include <cstdint>

#include "core/var.h"
#include "math/matrix.h"
#include "ri.h"
#include "ri/engine.h"

namespace {
// The mesh must still hold the record Patchmesh_init gave it, because the callers read through
// this pointer at once.
const PatchmeshData* mesh_data(const Object* mesh) {
    return static_cast<const PatchmeshData*>(mesh->data);
}

// Without attributes the step is 3, at which neighbouring bicubic patches share one line of
// control points: columns 0 to 3, then 3 to 6.
int32_t ustep_of(const Object* mesh) {
    return mesh->attr != nullptr ? mesh->attr->ustep : 3;
}
int32_t vstep_of(const Object* mesh) {
    return mesh->attr != nullptr ? mesh->attr->vstep : 3;
}

// Patches along one direction; no step, no bicubic patches. 64 bits hold
// every intermediate of 32-bit sizes and steps.
int64_t patches_along(bool bicubic, int64_t n, int64_t step, const char* wrap) {
    int64_t count = 0;
    if (bicubic) {
        // Stops a zero step before it becomes a divisor.
        if (step < 1)
            return 0;
        // A periodic mesh starts a patch at every step round the loop: 12 points at step 3 give 4.
        // An open one needs 4 points for the first patch and a step for each further one: 7 points
        // at step 3 give 2.
        count = wrap == RI_PERIODIC ? n / step : (n - 4) / step + 1;
    } else {
        // Five points make 5 spans when the last joins the first, otherwise 4.
        count = wrap == RI_PERIODIC ? n : n - 1;
    }
    // meshes with negative sizes have no patches
    return count < 0 ? 0 : count;
}

bool fits(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

const Var* mesh_points(Object* mesh) {
    return VarListFindByName(&mesh->vars, RI_P != nullptr ? RI_P : "P");
}
} // namespace

// Works out all four counts in 64 bits and hands them out together: if one doesn't fit 32 bits,
// every output is 0 and the result is false. Any output pointer may be null. Type and wraps are
// compared by address.
bool Patchmesh_counts(const char* type, int32_t nu, const char* uwrap, int32_t nv,
                      const char* vwrap, int32_t ustep, int32_t vstep, int32_t* nup_out,
                      int32_t* nvp_out, int32_t* corners_out, int32_t* points_out) {
    const bool bicubic = type == RI_BICUBIC;
    const int64_t nup = patches_along(bicubic, nu, ustep, uwrap);
    const int64_t nvp = patches_along(bicubic, nv, vstep, vwrap);
    // An open direction has one more corner line than patches; in a periodic one the last line is
    // the first again. Open in both directions, 2 x 1 patches have 3 x 2 = 6 corners.
    const int64_t cu = uwrap == RI_NONPERIODIC ? nup + 1 : nup;
    const int64_t cv = vwrap == RI_NONPERIODIC ? nvp + 1 : nvp;
    // each factor is below 2^32, so no product overflows 64 bits
    const int64_t corners = cu * cv;
    // negative sizes have no points, whatever their product
    const int64_t points = nu > 0 && nv > 0 ? int64_t{nu} * nv : 0;
    // The patch product is tested although it isn't an output, because Patchmesh_bound_update
    // multiplies the two counts in 32 bits.
    const bool ok = fits(nup) && fits(nvp) && fits(nup * nvp) && fits(corners) && fits(points);
    if (nup_out != nullptr)
        *nup_out = ok ? static_cast<int32_t>(nup) : 0;
    if (nvp_out != nullptr)
        *nvp_out = ok ? static_cast<int32_t>(nvp) : 0;
    if (corners_out != nullptr)
        *corners_out = ok ? static_cast<int32_t>(corners) : 0;
    if (points_out != nullptr)
        *points_out = ok ? static_cast<int32_t>(points) : 0;
    return ok;
}

// Returns the number of corners; the patch counts come back through the pointers, either of which
// may be null. An open 3 x 3 bilinear mesh returns 9, with nup and nvp both 2.
int32_t Patchmesh_get_npatches(Object* mesh, int32_t* nup_out, int32_t* nvp_out) {
    const PatchmeshData* m = mesh_data(mesh);
    int32_t corners = 0;
    Patchmesh_counts(m->patch_type, m->nu, m->uwrap, m->nv, m->vwrap, ustep_of(mesh),
                     vstep_of(mesh), nup_out, nvp_out, &corners, nullptr);
    return corners;
}

// Cuts out patch k, counted along u first. The previous contents of patch are overwritten, its
// points are its own, and the caller releases it with Patch_free, also after an early return.
void Patchmesh_get_patch(Object* mesh, Object* patch, uint32_t k) {
    const PatchmeshData* m = mesh_data(mesh);
    const bool bilinear = m->patch_type == RI_BILINEAR;
    Patch_init(patch, 0, m->patch_type);
    patch->xform = mesh->xform;
    patch->attr = mesh->attr;
    if (V_P == nullptr || patch->data == nullptr)
        return;
    Var* pv = VarListAdd(&patch->vars, V_P);
    Point* dst = static_cast<Point*>(VarSet(pv, nullptr, bilinear ? 4 : 16));
    if (dst == nullptr)
        return; // no memory for the patch's points: it is drawn without them

    int32_t nup = 0;
    Patchmesh_get_npatches(mesh, &nup, nullptr);
    const Var* src_var = mesh_points(mesh);
    // without a patch column, a row or a point there is nothing to cut
    if (nup <= 0 || m->nu <= 0 || m->nv <= 0 || src_var == nullptr || src_var->data == nullptr)
        return;
    const Point* src = static_cast<const Point*>(src_var->data);
    const uint32_t npoints = src_var->count;
    const uint32_t nu = static_cast<uint32_t>(m->nu);
    const uint32_t nv = static_cast<uint32_t>(m->nv);
    // With 3 patches along u, k = 5 is column 2 of row 1.
    const uint32_t col = k % static_cast<uint32_t>(nup);
    const uint32_t row = k / static_cast<uint32_t>(nup);

    // Mesh points lie row by row, nu to a row. The index test keeps a "P" shorter than nu * nv
    // from being read past its end.
    auto copy = [&](uint32_t to, uint32_t r, uint32_t c) {
        const uint32_t index = r * nu + c;
        if (index < npoints)
            PointCopy(&dst[to], &src[index]);
    };

    // Corners run along u first, the order bilinear_at and dice_bilinear expect. The remainders
    // close a periodic mesh: with nu = 4, column 3 joins column 0.
    if (bilinear) {
        copy(0, row % nv, col % nu);
        copy(1, row % nv, (col + 1) % nu);
        copy(2, (row + 1) % nv, col % nu);
        copy(3, (row + 1) % nv, (col + 1) % nu);
        return;
    }
    const int32_t us = ustep_of(mesh);
    const int32_t vs = vstep_of(mesh);
    // A positive nup says nothing about the v step, so both are tested before the unsigned casts.
    if (us < 1 || vs < 1)
        return;
    const uint32_t ustep = static_cast<uint32_t>(us);
    const uint32_t vstep = static_cast<uint32_t>(vs);
    // Entry 4a + b is row a along v and column b along u. At step 3, patch column 1 takes mesh
    // columns 3, 4, 5 and 6, or 3, 4, 5 and 0 in a periodic mesh with nu = 6.
    for (uint32_t a = 0; a < 4; ++a)
        for (uint32_t b = 0; b < 4; ++b)
            copy(4 * a + b, (row * vstep + a) % nv, (col * ustep + b) % nu);
}

void Patchmesh_bound_update(Object* mesh) {
    float* bound = mesh->bound;
    for (int c = 0; c < 3; ++c) {
        bound[2 * c] = 1e38f;
        bound[2 * c + 1] = -1e38f;
    }
    const PatchmeshData* m = mesh_data(mesh);
    int32_t nup = 0;
    int32_t nvp = 0;
    const int32_t corners = Patchmesh_get_npatches(mesh, &nup, &nvp);

    if (m->patch_type == RI_BILINEAR) {
        const Var* pv = mesh_points(mesh);
        if (pv == nullptr || pv->data == nullptr || corners <= 0)
            return;
        // For a bilinear mesh the corners are the mesh points themselves: an open 5 x 3 mesh has
        // (4 + 1) * (2 + 1) = 15. The points can therefore be scanned without cutting patches.
        uint32_t c = static_cast<uint32_t>(corners);
        if (c > pv->count)
            c = pv->count;
        const float* pts = static_cast<const float*>(pv->data);
        for (uint32_t i = 0; i < c; ++i) {
            for (int a = 0; a < 3; ++a) {
                const float v = pts[3 * i + static_cast<uint32_t>(a)];
                if (v < bound[2 * a])
                    bound[2 * a] = v;
                if (v > bound[2 * a + 1])
                    bound[2 * a + 1] = v;
            }
        }
        return;
    }
    // Counts that didn't fit come back as 0, so the loop doesn't run and the box stays inverted.
    const uint32_t npatches = static_cast<uint32_t>(nup) * static_cast<uint32_t>(nvp);
    // Going patch by patch leaves out points no patch uses: an open row of 8 at step 3 has 2
    // patches, which end at column 6.
    for (uint32_t k = 0; k < npatches; ++k) {
        Object patch;
        Patchmesh_get_patch(mesh, &patch, k);
        Patch_bound_update(&patch);
        for (int a = 0; a < 3; ++a) {
            if (patch.bound[2 * a] < bound[2 * a])
                bound[2 * a] = patch.bound[2 * a];
            if (patch.bound[2 * a + 1] > bound[2 * a + 1])
                bound[2 * a + 1] = patch.bound[2 * a + 1];
        }
        // Frees this patch's points and record before the next is cut, so only one is held at a
        // time.
        Patch_free(&patch);
    }
}
