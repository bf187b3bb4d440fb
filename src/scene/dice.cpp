// Dicing spheres, patches and the other quadrics into grids: positions in
// object space, the uniform colour, then derivatives and the geometric normal.
#include "scene/dice.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/jmalloc.h"
#include "core/var.h"
#include "grid/grid.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "math/vertex4.h"
#include "core/stopwatch.h"
#include "ri.h"
#include "scene/quadric.h"

namespace {

void release_grid(Object* obj) {
    if (obj->grid != nullptr) {
        Grid_free(obj->grid);
        jfree(obj->grid);
        obj->grid = nullptr;
    }
}

// A part's "u", "v", "du" and "dv" run over its window, not over 0..1.
void window_uv(const Object* obj, Grid* grid) {
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (!Dice_window(obj, &u0, &u1, &v0, &v1)) {
        return;
    }
    const float su = u1 - u0;
    const float sv = v1 - v0;
    // a window of the whole (a single part) keeps Grid_InitUV's values, all
    // +0 or positive: 0 + x * 1 is x itself (compared by the bits, which
    // costs the board no float routines)
    if (std::bit_cast<uint32_t>(u0) == 0 && std::bit_cast<uint32_t>(v0) == 0 &&
        std::bit_cast<uint32_t>(su) == 0x3f800000u && std::bit_cast<uint32_t>(sv) == 0x3f800000u) {
        return;
    }
    const char* names[4] = {"u", "v", "du", "dv"};
    const float starts[4] = {u0, v0, 0.0f, 0.0f};
    const float spans[4] = {su, sv, su, sv};
    for (int k = 0; k < 4; ++k) {
        Var* var = VarListFindByName(&grid->vars, names[k]);
        if (var == nullptr || var->data == nullptr) {
            continue;
        }
        float* values = static_cast<float*>(var->data);
        for (uint32_t i = 0; i < var->count; ++i) {
            values[i] = starts[k] + values[i] * spans[k];
        }
    }
}

// Common start of both dicers: a fresh grid with "u", "v", "du", "dv", an
// unfilled "P" and the one-value "Cs". Returns "P", or null when the grid or
// its positions cannot be allocated.
Point* dice_begin(Object* obj, uint32_t nu, uint32_t nv) {
    // diced again: the old grid goes
    release_grid(obj);
    Grid* grid = static_cast<Grid*>(jmalloc(sizeof(Grid)));
    if (grid == nullptr) {
        return nullptr;
    }
    obj->grid = grid;
    if (!Grid_create(grid, nu, nv)) {
        return nullptr;
    }
    Grid_InitUV(grid);
    window_uv(obj, grid);
    // "P" is left for the dicer to fill: the sphere writes every vertex, a
    // patch clears it first
    Var* p = VarListDeclare(&grid->vars, "P", "varying", "point");
    Point* P = p != nullptr ? static_cast<Point*>(VarAlloc(p, grid->nverts)) : nullptr;
    Var* cs = VarListDeclare(&grid->vars, "Cs", "uniform", "color");
    if (cs != nullptr) {
        VarSet(cs, obj->attr->color, 1);
    }
    return P;
}

bool has_values(Grid* grid, const char* name, uint32_t count) {
    const Var* var = VarListFindByName(&grid->vars, name);
    return var != nullptr && var->data != nullptr && var->count >= count;
}

// An object whose grid could not be had in full is drawn without one.
void dice_fail(Object* obj, const char* who, uint32_t nu, uint32_t nv) {
    release_grid(obj);
    Error_report(ERROR_NOMEM, ERROR_ERROR,
                 "%s(): Not enough memory for a grid of %u x %u micropolygons!\n", who, nu, nv);
}

void dice_end(Object* obj, double* timer, const char* who, uint32_t nu, uint32_t nv) {
    obj->dice_time = Toc(timer);
    Grid* grid = obj->grid;
    Grid_derivs_and_normal(grid, "Ng");
    const uint32_t n = grid->nverts;
    if (!has_values(grid, "u", n) || !has_values(grid, "v", n) || !has_values(grid, "Cs", 1) ||
        !has_values(grid, "dpdu", n) || !has_values(grid, "dpdv", n) ||
        !has_values(grid, "Ng", n)) {
        dice_fail(obj, who, nu, nv);
    }
}

// The dicer's own parameter step for n vertices; a single vertex takes no step.
float param_step(uint32_t n) {
    if (n < 2) {
        return 0.0f;
    }
    return static_cast<float>(1.0 / static_cast<double>(static_cast<int32_t>(n - 1)));
}

// The control points of the patch, or null when "P" is missing or short.
const Point* patch_controls(Object* obj, uint32_t needed) {
    Var* var = VarListFindByName(&obj->vars, "P");
    if (var == nullptr || var->data == nullptr || var->count < needed) {
        return nullptr;
    }
    return static_cast<const Point*>(var->data);
}

// Interpolate_cubic_powers over t0..t1, the last entry exactly t1 for a part.
void window_powers(uint32_t m, float t0, float t1, bool part, float* powers) {
    Interpolate_cubic_powers(m, t0, t1, powers);
    if (part && m > 0) {
        powers[3 * (m - 1)] = t1;
        powers[3 * (m - 1) + 1] = t1 * t1;
        powers[3 * (m - 1) + 2] = t1 * t1 * t1;
    }
}

Point lerp(const Point& a, const Point& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The bilinear patch's point at (u, v).
Point bilinear_at(const Point* ctrl, float u, float v) {
    return lerp(lerp(ctrl[0], ctrl[2], v), lerp(ctrl[1], ctrl[3], v), u);
}

bool dice_bilinear(const Point* ctrl, Point* P, uint32_t nu, uint32_t nv) {
    Point* left = static_cast<Point*>(jmalloc(sizeof(Point) * nv));
    Point* right = static_cast<Point*>(jmalloc(sizeof(Point) * nv));
    if (left == nullptr || right == nullptr) {
        if (left != nullptr) {
            jfree(left);
        }
        if (right != nullptr) {
            jfree(right);
        }
        return false;
    }
    Interpolate_linear(&ctrl[0], &ctrl[2], left, nv);
    Interpolate_linear(&ctrl[1], &ctrl[3], right, nv);
    for (uint32_t r = 0; r < nv; ++r) {
        Interpolate_linear(&left[r], &right[r], P + r * nu, nu);
    }
    jfree(left);
    jfree(right);
    return true;
}

bool dice_bicubic(const Object* obj, const Point* ctrl, Point* P, uint32_t nu, uint32_t nv) {
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    const bool part = Dice_window(obj, &u0, &u1, &v0, &v1);
    const AttributeRecord* attr = obj->attr;
    // a step of 0 would divide by zero in the segment count; one patch needs no step
    const uint32_t ustep = attr->ustep > 0 ? static_cast<uint32_t>(attr->ustep) : 1u;
    const uint32_t vstep = attr->vstep > 0 ? static_cast<uint32_t>(attr->vstep) : 1u;
    const uint32_t m =
        Interpolate_cubic(nullptr, 4, nullptr, nv, 0.0f, 1.0f, attr->vbasis, vstep, 1);
    Point* temp = static_cast<Point*>(jmalloc(sizeof(Point) * 4u * (m > nv ? m : nv)));
    // the powers of v and of u are the same for every column and every row:
    // formed once each
    float* powers = static_cast<float*>(jmalloc(sizeof(float) * 3u * (nu + nv)));
    if (temp == nullptr || powers == nullptr) {
        // a request that failed was never counted: only what was had goes back
        if (temp != nullptr)
            jfree(temp);
        if (powers != nullptr)
            jfree(powers);
        return false;
    }
    float* powers_v = powers;
    float* powers_u = powers + 3u * nv;
    window_powers(nv, v0, v1, part, powers_v);
    window_powers(nu, u0, u1, part, powers_u);
    for (uint32_t i = 0; i < 4; ++i) {
        Interpolate_cubic_with(ctrl + i, 4, temp + i * nv, nv, powers_v, attr->vbasis, vstep, 4);
    }
    for (uint32_t r = 0; r < nv; ++r) {
        Interpolate_cubic_with(temp + r, 4, P + r * nu, nu, powers_u, attr->ubasis, ustep, nv);
    }
    jfree(powers);
    jfree(temp);
    return true;
}

} // namespace

bool Dice_window(const Object* obj, float* u0, float* u1, float* v0, float* v1) {
    const float* w = obj->dice_window;
    if (w[0] == 0.0f && w[1] == 0.0f && w[2] == 0.0f && w[3] == 0.0f) {
        *u0 = 0.0f;
        *u1 = 1.0f;
        *v0 = 0.0f;
        *v1 = 1.0f;
        return false;
    }
    *u0 = w[0];
    *u1 = w[1];
    *v0 = w[2];
    *v1 = w[3];
    return true;
}

void Sphere_dice(Object* obj, uint32_t nu, uint32_t nv) {
    double timer = 0.0;
    Tic(&timer);
    Point* P = dice_begin(obj, nu, nv);
    if (P == nullptr) {
        obj->dice_time = Toc(&timer);
        dice_fail(obj, "Sphere_dice", nu, nv);
        return;
    }
    const Grid* grid = obj->grid;
    const SphereData* s = static_cast<const SphereData*>(obj->data);
    const float radius = s->radius;

    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    const bool part = Dice_window(obj, &u0, &u1, &v0, &v1);
    const float du = param_step(grid->nu) * (u1 - u0);
    const float dv = param_step(grid->nv) * (v1 - v0);
    // theta depends on the column only (u restarts at 0 on every row), so its
    // cosine and sine are formed once per column, by the same operations
    float* ct = static_cast<float*>(jmalloc(sizeof(float) * 2u * grid->nu));
    if (ct == nullptr) {
        obj->dice_time = Toc(&timer);
        dice_fail(obj, "Sphere_dice", nu, nv);
        return;
    }
    float* st = ct + grid->nu;
    float u = u0;
    for (uint32_t c = 0; c < grid->nu; ++c) {
        if (part && c + 1 == grid->nu) {
            u = u1;
        }
        const float theta = u * s->thetamax;
        ct[c] = static_cast<float>(std::cos(static_cast<double>(theta)));
        st[c] = static_cast<float>(std::sin(static_cast<double>(theta)));
        u += du;
    }
    float v = v0;
    for (uint32_t r = 0; r < grid->nv; ++r) {
        if (part && r + 1 == grid->nv) {
            v = v1;
        }
        const float phi = s->phimin + (s->phimax - s->phimin) * v;
        // the float pole angles lie just beyond +-pi/2, where the cosine is
        // -4.37e-8: a ring of negative radius would turn the pole's normals
        // inward, so the ring closes at 0
        const float ring = static_cast<float>(std::cos(static_cast<double>(phi)));
        const Point meridian = {(ring < 0.0f ? 0.0f : ring) * radius, 0.0f,
                                static_cast<float>(std::sin(static_cast<double>(phi))) * radius};
        Matrix rot;
        IdentityMatrix(&rot);
        Point* row = P + r * grid->nu;
        uint32_t c = 0;
#if defined(MICROREYES_VERTEX4)
        // four columns at a time, the products of the rotation's zeros and
        // ones kept as the scalar transform has them
        const Vertex4 m = {Vertex4_splat(meridian.x), Vertex4_splat(meridian.y),
                           Vertex4_splat(meridian.z)};
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        for (; c + 4 <= grid->nu; c += 4) {
            const __m128 cs = _mm_loadu_ps(&ct[c]);
            const __m128 sn = _mm_loadu_ps(&st[c]);
            // ((m3 + m2 z) + m1 y) + m0 x of each row
            const __m128 base = _mm_add_ps(zero, _mm_mul_ps(zero, m.z));
            const __m128 x = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(_mm_xor_ps(sn, sign), m.y)),
                                        _mm_mul_ps(cs, m.x));
            const __m128 y = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(one, m.y)), _mm_mul_ps(sn, m.x));
            const __m128 z = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(zero, _mm_mul_ps(one, m.z)), _mm_mul_ps(zero, m.y)),
                _mm_mul_ps(zero, m.x));
            Vertex4_store({x, y, z}, &row[c]);
        }
#endif
        for (; c < grid->nu; ++c) {
            rot.m[0][0] = ct[c];
            rot.m[0][1] = -st[c];
            rot.m[1][0] = st[c];
            MultiplyMatrixVector2(&rot, &meridian, &row[c]);
        }
        if (r + 1 < grid->nv) {
            v += dv;
        }
    }
    jfree(ct);
    dice_end(obj, &timer, "Sphere_dice", nu, nv);
}

void Patch_dice(Object* obj, uint32_t nu, uint32_t nv) {
    double timer = 0.0;
    Tic(&timer);
    Point* P = dice_begin(obj, nu, nv);
    if (P == nullptr) {
        obj->dice_time = Toc(&timer);
        dice_fail(obj, "Patch_dice", nu, nv);
        return;
    }
    const Grid* grid = obj->grid;
    const PatchData* pd = static_cast<const PatchData*>(obj->data);
    std::memset(P, 0, sizeof(Point) * grid->nverts);
    const bool bilinear = pd->patch_type == RI_BILINEAR;
    // without its control points the patch stays at the origin
    const Point* ctrl = patch_controls(obj, bilinear ? 4u : 16u);
    if (ctrl != nullptr) {
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        Point part[4];
        if (bilinear && Dice_window(obj, &u0, &u1, &v0, &v1)) {
            // a part of a bilinear patch is the bilinear patch of its corners
            part[0] = bilinear_at(ctrl, u0, v0);
            part[1] = bilinear_at(ctrl, u1, v0);
            part[2] = bilinear_at(ctrl, u0, v1);
            part[3] = bilinear_at(ctrl, u1, v1);
            ctrl = part;
        }
        const bool diced = bilinear ? dice_bilinear(ctrl, P, grid->nu, grid->nv)
                                    : dice_bicubic(obj, ctrl, P, grid->nu, grid->nv);
        if (!diced) {
            obj->dice_time = Toc(&timer);
            dice_fail(obj, "Patch_dice", nu, nv);
            return;
        }
    }
    dice_end(obj, &timer, "Patch_dice", nu, nv);
}

void Quadric_dice(Object* obj, uint32_t nu, uint32_t nv) {
    double timer = 0.0;
    Tic(&timer);
    Point* P = dice_begin(obj, nu, nv);
    Grid* grid = obj->grid;
    const float* u = P != nullptr ? static_cast<const float*>(VarGetByName(&grid->vars, "u"))
                                  : nullptr;
    const float* v = P != nullptr ? static_cast<const float*>(VarGetByName(&grid->vars, "v"))
                                  : nullptr;
    // the angle of a column is that of its first row's u, and the profile
    // point of a row that of its first column's v: P follows the grid's own
    // parameters, over the part's window
    const bool have_uv = u != nullptr && v != nullptr;
    float* ct = have_uv ? static_cast<float*>(jmalloc(sizeof(float) * 2u * grid->nu)) : nullptr;
    if (ct == nullptr) {
        obj->dice_time = Toc(&timer);
        dice_fail(obj, "Quadric_dice", nu, nv);
        return;
    }
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    const bool part = Dice_window(obj, &u0, &u1, &v0, &v1);
    const QuadricData* q = static_cast<const QuadricData*>(obj->data);
    float* st = ct + grid->nu;
    for (uint32_t c = 0; c < grid->nu; ++c) {
        // a part's last column lies exactly on its window's end, where the
        // next part's first column starts
        const float uc = part && c + 1 == grid->nu ? u1 : u[c];
        const double theta = static_cast<double>(uc * q->thetamax);
        ct[c] = static_cast<float>(std::cos(theta));
        st[c] = static_cast<float>(std::sin(theta));
    }
    for (uint32_t r = 0; r < grid->nv; ++r) {
        Point profile;
        Quadric_profile(obj, part && r + 1 == grid->nv ? v1 : v[r * grid->nu], &profile);
        Point* row = P + r * grid->nu;
        for (uint32_t c = 0; c < grid->nu; ++c) {
            row[c] = {profile.x * ct[c] - profile.y * st[c], profile.x * st[c] + profile.y * ct[c],
                      profile.z};
        }
    }
    jfree(ct);
    dice_end(obj, &timer, "Quadric_dice", nu, nv);
}
