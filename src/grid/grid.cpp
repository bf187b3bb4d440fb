// Grids: creation, parametric coordinates, derivatives, normals, variable
// copies and release.
#include "grid/grid.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/error.h"
#include "core/jmalloc.h"
#include "math/matrix.h"
#include "math/vertex4.h"

// Variable `name` of the grid sized to nverts points, declared varying point if
// absent. An existing variable of another size per value (a float such as "u")
// gives null: points written into it would run past its values.
static Point* grid_points(Grid* grid, const char* name) {
    Var* var = VarListFindByName(&grid->vars, name);
    if (var == nullptr)
        var = VarListDeclare(&grid->vars, name, "varying", "point");
    if (var == nullptr || var->elem_size != sizeof(Point))
        return nullptr;
    return static_cast<Point*>(VarAlloc(var, grid->nverts));
}

// Values of a varying point variable, or null unless it holds a value per vertex.
static const Point* grid_find_points(Grid* grid, const char* name) {
    Var* var = VarListFindByName(&grid->vars, name);
    if (var == nullptr || var->elem_size != sizeof(Point) || var->count < grid->nverts)
        return nullptr;
    return static_cast<const Point*>(var->data);
}

static const float* grid_find_float(Grid* grid, const char* name) {
    Var* var = VarListFindByName(&grid->vars, name);
    if (var == nullptr || var->elem_size != sizeof(float) || var->count == 0)
        return nullptr;
    return static_cast<const float*>(var->data);
}

// 1 / (n - 1) in single precision; a single vertex gives +inf without dividing by zero.
static float grid_step(uint32_t n) {
    if (n <= 1)
        return std::numeric_limits<float>::infinity();
    return 1.0f / static_cast<float>(n - 1);
}

bool Grid_create(Grid* grid, uint32_t nu, uint32_t nv) {
    grid->vars = nullptr;
    grid->faces = nullptr;
    grid->derivs_current = false;
    // vertex indices are 32-bit; a grid beyond them, or one whose flags the
    // heap cannot supply, is left empty (a count of 2^32 vertices along one
    // side is beyond them too, and would carry the product past 64 bits)
    const uint64_t nverts = (uint64_t{nu} + 1) * (uint64_t{nv} + 1);
    if (nu == UINT32_MAX || nv == UINT32_MAX || nverts > UINT32_MAX) {
        grid->nu = grid->nv = grid->nverts = 0;
        return false;
    }
    grid->nu = nu + 1;
    grid->nv = nv + 1;
    grid->nverts = static_cast<uint32_t>(nverts);
    // both fields of every face are set below, so the block needs no clearing
    grid->faces = static_cast<GridFace*>(std::malloc(sizeof(GridFace) * size_t{grid->nverts}));
    if (grid->faces == nullptr) {
        grid->nu = grid->nv = grid->nverts = 0;
        return false;
    }
    // every row but the last starts a micropolygon at each vertex but its
    // last: the first row is made and copied to the others
    GridFace* faces = grid->faces;
    const uint32_t n = grid->nu;
    const uint32_t last = grid->nv - 1;
    for (uint32_t c = 0; c < n; ++c) {
        faces[c] = {1, static_cast<uint8_t>(c + 1 < n && last > 0 ? 1 : 0)};
    }
    for (uint32_t r = 1; r < last; ++r) {
        std::memcpy(faces + size_t{r} * n, faces, sizeof(GridFace) * n);
    }
    if (last > 0) {
        for (uint32_t c = 0; c < n; ++c) {
            faces[size_t{last} * n + c] = {1, 0};
        }
    }
    return true;
}

void Grid_InitUV(Grid* grid) {
    float du = grid_step(grid->nu);
    float dv = grid_step(grid->nv);

    Var* vu = VarListDeclare(&grid->vars, "u", "varying", "float");
    float* u = vu != nullptr ? static_cast<float*>(VarAlloc(vu, grid->nverts)) : nullptr;
    Var* vv = VarListDeclare(&grid->vars, "v", "varying", "float");
    float* v = vv != nullptr ? static_cast<float*>(VarAlloc(vv, grid->nverts)) : nullptr;
    Var* vdu = VarListDeclare(&grid->vars, "du", "uniform", "float");
    if (vdu != nullptr)
        VarSet(vdu, &du, 1);
    Var* vdv = VarListDeclare(&grid->vars, "dv", "uniform", "float");
    if (vdv != nullptr)
        VarSet(vdv, &dv, 1);
    if (u == nullptr || v == nullptr)
        return;

    // every row's u is the first row's: the same sums, made once and copied
    float uval = 0.0f;
    for (uint32_t c = 0; c < grid->nu; ++c) {
        u[c] = uval;
        uval += du;
    }
    float vval = 0.0f;
    for (uint32_t r = 0; r < grid->nv; ++r) {
        const size_t row = size_t{r} * grid->nu;
        if (r > 0) {
            std::memcpy(u + row, u, sizeof(float) * grid->nu);
        }
        for (uint32_t c = 0; c < grid->nu; ++c) {
            v[row + c] = vval;
        }
        vval += dv;
    }
}

namespace {

// The last column of row `row` of dpdu, extrapolated linearly from the two
// before it; with two vertices in a row a copy of the one before it, with a
// single vertex the zero vector.
void last_column(Point* dpdu, uint32_t row, uint32_t nu) {
    Point& last = dpdu[row + nu - 1];
    if (nu >= 3) {
        const Point& p1 = dpdu[row + nu - 2];
        const Point& p2 = dpdu[row + nu - 3];
        last = {(p1.x + p1.x) - p2.x, (p1.y + p1.y) - p2.y, (p1.z + p1.z) - p2.z};
    } else if (nu == 2) {
        last = dpdu[row];
    } else {
        last = {0.0f, 0.0f, 0.0f};
    }
}

// Row r of dpdu: forward differences along u, the last column extrapolated
// linearly from the two before it. With two vertices in a row it copies the
// one before it; with a single vertex there is no difference to take and it
// is the zero vector.
void dpdu_row(const Point* P, Point* dpdu, uint32_t nu, uint32_t r, float inv) {
    const uint32_t row = r * nu;
    for (uint32_t c = 0; c + 1 < nu; ++c) {
        const Point& a = P[row + c];
        const Point& b = P[row + c + 1];
        dpdu[row + c] = {Product(b.x - a.x, inv), Product(b.y - a.y, inv), Product(b.z - a.z, inv)};
    }
    last_column(dpdu, row, nu);
}

// Row r of dpdv: forward differences down the columns, the last row
// extrapolated from the two rows before it (which must be done), as dpdu.
// Every value depends on its own column only, so rows can go in memory order.
void dpdv_row(const Point* P, Point* dpdv, uint32_t nu, uint32_t nv, uint32_t r, float inv) {
    Point* d = dpdv + r * nu;
    if (r + 1 < nv) {
        const Point* a = P + r * nu;
        const Point* b = P + (r + 1) * nu;
        for (uint32_t c = 0; c < nu; ++c) {
            d[c] = {Product(inv, b[c].x - a[c].x), Product(inv, b[c].y - a[c].y),
                    Product(inv, b[c].z - a[c].z)};
        }
        return;
    }
    for (uint32_t c = 0; c < nu; ++c) {
        if (nv >= 3) {
            const Point& p1 = dpdv[(nv - 2) * nu + c];
            const Point& p2 = dpdv[(nv - 3) * nu + c];
            d[c] = {(p1.x + p1.x) - p2.x, (p1.y + p1.y) - p2.y, (p1.z + p1.z) - p2.z};
        } else if (nv == 2) {
            d[c] = dpdv[c];
        } else {
            d[c] = {0.0f, 0.0f, 0.0f};
        }
    }
}

void normals(const Point* dpdu, const Point* dpdv, Point* N, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        // copies first: N may be one of the two inputs
        const Point a = dpdu[i];
        const Point b = dpdv[i];
        N[i] = {DifferenceOfProducts(a.y, b.z, a.z, b.y), DifferenceOfProducts(a.z, b.x, a.x, b.z),
                DifferenceOfProducts(a.x, b.y, a.y, b.x)};
    }
}

bool no_direction(const Point& n) {
    return n.x * n.x + n.y * n.y + n.z * n.z == 0.0f;
}

// Whether a vertex from..to-1 has no normal direction.
bool any_without_direction(const Point* N, uint32_t from, uint32_t to) {
    bool any = false;
    for (uint32_t i = from; i < to; ++i) {
        any = no_direction(N[i]) || any;
    }
    return any;
}

// A row that closes to a point (a sphere's pole, a patch edge drawn together)
// has no dpdu and so no normal: its vertices take the normal of the same
// column in the neighbouring row, the next one for every row but the last.
// Rows whose flag in `flagged` (when not null) is clear have a direction at
// every vertex: a row's own values decide, and only that row's fill changes
// them, so they are passed over.
void fill_pole_normals(Point* N, uint32_t nu, uint32_t nv, const bool* flagged = nullptr) {
    if (nv < 2) {
        return;
    }
    for (uint32_t r = nv - 1; r-- > 0;) {
        if (flagged != nullptr && !flagged[r]) {
            continue;
        }
        for (uint32_t c = 0; c < nu; ++c) {
            if (no_direction(N[r * nu + c])) {
                N[r * nu + c] = N[(r + 1) * nu + c];
            }
        }
    }
    if (flagged != nullptr && !flagged[nv - 1]) {
        return;
    }
    const uint32_t last = (nv - 1) * nu;
    for (uint32_t c = 0; c < nu; ++c) {
        if (no_direction(N[last + c])) {
            N[last + c] = N[last - nu + c];
        }
    }
}

#if defined(MICROREYES_VERTEX4)
// Row r (not the last) of dpdu, dpdv and the normal for the columns c with
// c + 4 < nu, four at a time by dpdu_row's, dpdv_row's and normals()'
// operations lane by lane; sets flagged[r] (when given) for those columns.
// Returns the first column not done (0 when none was).
uint32_t derivs4(const Point* P, Point* dpdu, Point* dpdv, Point* N, uint32_t nu, uint32_t r,
                 float inv_u, float inv_v, bool* flagged) {
    const uint32_t row = r * nu;
    const __m128 iu = _mm_set1_ps(inv_u);
    const __m128 iv = _mm_set1_ps(inv_v);
    const __m128 zero = _mm_setzero_ps();
    __m128 none = _mm_setzero_ps();
    uint32_t c = 0;
    for (; c + 4 < nu; c += 4) {
        const Vertex4 a = Vertex4_load(&P[row + c]);
        const Vertex4 right = Vertex4_load(&P[row + c + 1]);
        const Vertex4 below = Vertex4_load(&P[row + nu + c]);
        const Vertex4 u = {_mm_mul_ps(_mm_sub_ps(right.x, a.x), iu),
                           _mm_mul_ps(_mm_sub_ps(right.y, a.y), iu),
                           _mm_mul_ps(_mm_sub_ps(right.z, a.z), iu)};
        const Vertex4 v = {_mm_mul_ps(iv, _mm_sub_ps(below.x, a.x)),
                           _mm_mul_ps(iv, _mm_sub_ps(below.y, a.y)),
                           _mm_mul_ps(iv, _mm_sub_ps(below.z, a.z))};
        const Vertex4 n = {_mm_sub_ps(_mm_mul_ps(u.y, v.z), _mm_mul_ps(u.z, v.y)),
                           _mm_sub_ps(_mm_mul_ps(u.z, v.x), _mm_mul_ps(u.x, v.z)),
                           _mm_sub_ps(_mm_mul_ps(u.x, v.y), _mm_mul_ps(u.y, v.x))};
        Vertex4_store(u, &dpdu[row + c]);
        Vertex4_store(v, &dpdv[row + c]);
        Vertex4_store(n, &N[row + c]);
        // no_direction: (x x + y y) + z z == 0
        const __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n.x, n.x), _mm_mul_ps(n.y, n.y)),
                                     _mm_mul_ps(n.z, n.z));
        none = _mm_or_ps(none, _mm_cmpeq_ps(sq, zero));
    }
    if (flagged != nullptr) {
        flagged[r] = _mm_movemask_ps(none) != 0;
    }
    return c;
}
#endif

} // namespace

void Grid_assign_derivs(Grid* grid) {
    grid->derivs_current = false;
    const uint32_t nu = grid->nu;
    const uint32_t nv = grid->nv;
    const Point* P = grid_find_points(grid, "P");
    const float* du = grid_find_float(grid, "du");
    const float* dv = grid_find_float(grid, "dv");
    if (P == nullptr || du == nullptr || dv == nullptr)
        return;
    Point* dpdu = grid_points(grid, "dpdu");
    Point* dpdv = grid_points(grid, "dpdv");
    if (dpdu == nullptr || dpdv == nullptr)
        return;
    const float inv_u = 1.0f / *du;
    for (uint32_t r = 0; r < nv; ++r)
        dpdu_row(P, dpdu, nu, r, inv_u);
    const float inv_v = 1.0f / *dv;
    for (uint32_t r = 0; r < nv; ++r)
        dpdv_row(P, dpdv, nu, nv, r, inv_v);
}

void Grid_calc_normal(Grid* grid, const char* name) {
    grid->derivs_current = false;
    const Point* dpdu = grid_find_points(grid, "dpdu");
    const Point* dpdv = grid_find_points(grid, "dpdv");
    if (dpdu == nullptr || dpdv == nullptr)
        return;
    Point* N = grid_points(grid, name);
    if (N == nullptr)
        return;
    normals(dpdu, dpdv, N, 0, grid->nverts);
    fill_pole_normals(N, grid->nu, grid->nv);
}

void Grid_derivs_and_normal(Grid* grid, const char* name) {
    grid->derivs_current = false;
    const uint32_t nu = grid->nu;
    const uint32_t nv = grid->nv;
    const Point* P = grid_find_points(grid, "P");
    const float* du = grid_find_float(grid, "du");
    const float* dv = grid_find_float(grid, "dv");
    // one pass needs a normal of its own: one that is P or a derivative (or
    // not a point variable) would change what later rows read
    Var* target = VarListFindByName(&grid->vars, name);
    const bool own_target =
        target == nullptr ||
        (target->elem_size == sizeof(Point) && target != VarListFindByName(&grid->vars, "P") &&
         target != VarListFindByName(&grid->vars, "dpdu") &&
         target != VarListFindByName(&grid->vars, "dpdv"));
    if (P == nullptr || du == nullptr || dv == nullptr || !own_target) {
        Grid_assign_derivs(grid);
        Grid_calc_normal(grid, name);
        return;
    }
    Point* dpdu = grid_points(grid, "dpdu");
    Point* dpdv = grid_points(grid, "dpdv");
    if (dpdu == nullptr || dpdv == nullptr)
        return;
    Point* N = grid_points(grid, name);
    if (N == nullptr)
        return;
    const float inv_u = 1.0f / *du;
    const float inv_v = 1.0f / *dv;
    // which rows have a vertex without a normal direction, found while the
    // row is at hand
    bool* flagged = static_cast<bool*>(std::malloc(nv > 0 ? nv : 1));
    for (uint32_t r = 0; r < nv; ++r) {
        uint32_t done = 0;
#if defined(MICROREYES_VERTEX4)
        // the columns with a forward difference in both directions, four at
        // a time; the rest below
        if (r + 1 < nv) {
            done = derivs4(P, dpdu, dpdv, N, nu, r, inv_u, inv_v, flagged);
        }
#endif
        if (done == 0) {
            dpdu_row(P, dpdu, nu, r, inv_u);
            dpdv_row(P, dpdv, nu, nv, r, inv_v);
            normals(dpdu, dpdv, N, r * nu, (r + 1) * nu);
            if (flagged != nullptr) {
                flagged[r] = any_without_direction(N, r * nu, (r + 1) * nu);
            }
            continue;
        }
        // the columns from `done` on, by the scalar operations
        const uint32_t row = r * nu;
        const float inv = inv_u;
        for (uint32_t c = done; c + 1 < nu; ++c) {
            const Point& a = P[row + c];
            const Point& b = P[row + c + 1];
            dpdu[row + c] = {(b.x - a.x) * inv, (b.y - a.y) * inv, (b.z - a.z) * inv};
        }
        last_column(dpdu, row, nu);
        const Point* a = P + row;
        const Point* b = P + row + nu;
        for (uint32_t c = done; c < nu; ++c) {
            dpdv[row + c] = {inv_v * (b[c].x - a[c].x), inv_v * (b[c].y - a[c].y),
                             inv_v * (b[c].z - a[c].z)};
        }
        normals(dpdu, dpdv, N, row + done, row + nu);
        if (flagged != nullptr) {
            flagged[r] = flagged[r] || any_without_direction(N, row + done, row + nu);
        }
    }
    fill_pole_normals(N, nu, nv, flagged);
    std::free(flagged);
    grid->derivs_current = std::strcmp(name, "Ng") == 0;
}

void Grid_CopyVarByName(Grid* grid, const char* dst, const char* src) {
    Var* s = VarListFindByName(&grid->vars, src);
    if (s == nullptr)
        return;
    Var* d = VarListFindByName(&grid->vars, dst);
    if (d == nullptr) {
        d = VarListDeclare(&grid->vars, dst, s->class_, s->type);
        if (d == nullptr)
            return;
        VarAlloc(d, s->count);
    } else if (d->etype != s->etype) {
        Error_report(ERROR_CONSISTENCY, ERROR_ERROR,
                     "Grid_CopyVar(): Variables are not of same type!\n");
        return;
    } else if (d->count != s->count) {
        Error_report(ERROR_CONSISTENCY, ERROR_ERROR,
                     "Grid_CopyVar(): Variables are not of same size!\n");
        return;
    }
    size_t bytes = static_cast<size_t>(s->count) * s->elem_size;
    if (bytes != 0 && d->data != s->data) {
        std::memcpy(d->data, s->data, bytes);
        grid->derivs_current = false;
    }
}

void Grid_free(Grid* grid) {
    std::free(grid->faces);
    grid->faces = nullptr;
    // every grid variable was declared on the grid itself, so unlike the
    // copies in object lists it owns its name; releasing the names here keeps
    // a long animation from growing by a dozen blocks per grid and frame
    for (LinkedList* n = LinkedList_find_first(grid->vars); n != nullptr; n = n->next) {
        Var* var = static_cast<Var*>(n->data);
        jfree(var->name);
        var->name = nullptr;
    }
    VarListFree(&grid->vars);
}
