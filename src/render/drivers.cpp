// Screen coverage and the primitive drivers.
#include "render/drivers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "core/jmalloc.h"
#include "core/var.h"
#include "grid/grid.h"
#include "render/filled.h"
#include "render/outline.h"
#include "render/screen.h"
#include "ri.h"
#include "ri/engine.h"
#include "scene/dice.h"
#include "scene/patchmesh.h"
#include "scene/quadric.h"

namespace {

// Turns surfaces and polygons into drawing calls. A surface driver refreshes the object's bound,
// measures its size on the screen, turns that into two dicing counts, and passes them with a dicer
// to Render_dice_and_draw, which dices and rasterises one grid or a series of parts. Polygons skip
// dicing: their vertices are projected and joined with lines, and a bound is drawn as six such
// polygons. The three settings below are shared by all drivers and read at each call, so they must
// be set before drawing.
bool filled_mode = false;
uint32_t max_dice = RENDER_MAX_DICE;
uint32_t grid_dice = RENDER_GRID_DICE;

// Follows max_dice, so lowering the maximum lowers the clamp too: 1024 gives 4096 per direction,
// 64 gives 256.
uint32_t count_limit() {
    return max_dice * RENDER_SPLIT_LIMIT;
}

// One dicing count: below 1 (a count of 0, a negative or NaN quotient) gives
// 1; above the maximum (an infinite or huge quotient) gives the maximum.
uint32_t dice_count(double q, bool* clamped) {
    // Written as a negated comparison because NaN fails every comparison; q < 1.0 would let it
    // through to the integer conversion below.
    if (!(q >= 1.0)) {
        return 1;
    }
    // The limit is tested before the conversion, since converting a double beyond the range of
    // uint32_t is undefined. The flag is only ever set, so one flag can gather both directions.
    if (q > static_cast<double>(count_limit())) {
        *clamped = true;
        return count_limit();
    }
    // Truncates: 100 pixels at a rate of 3 give 33.33, so 33 micropolygons.
    return static_cast<uint32_t>(q);
}

// Called once after both counts are known, so an object clamped in both directions still gives a
// single line.
void report_clamp(const char* who, bool clamped) {
    if (clamped) {
        Error_report(ERROR_LIMIT, ERROR_WARNING, "%s(): Dicing count clamped to %u!\n", who,
                     static_cast<unsigned>(count_limit()));
    }
}

void rasterise(const RenderContext* ctx, Object* obj) {
    if (filled_mode) {
        RenderGridPatchesFilled(ctx, obj);
    } else {
        RenderGridPatches(ctx, obj);
    }
}

// Grid_free comes before jfree because it needs the Grid itself. Clearing the pointer keeps a
// freed grid from being taken for the next dicer's result, and makes a second call harmless.
void release_grid(Object* obj) {
    if (obj->grid != nullptr) {
        Grid_free(obj->grid);
        jfree(obj->grid);
        obj->grid = nullptr;
    }
}

// The first micropolygon of part k of n along a count.
uint32_t part_start(uint32_t count, uint32_t k, uint32_t n) {
    // The product is taken in 64 bits so that it cannot wrap before the division. Parts differ by
    // at most one micropolygon: a count of 1030 in 9 parts starts at 0, 114, 228, 343, so the
    // widths are 114, 114, 115.
    return static_cast<uint32_t>(uint64_t{count} * k / n);
}

// Derived from the same integer start as the part's size, so the end of part k and the start of
// part k + 1 are the same float and neighbouring parts share their border exactly. For k = n the
// result is exactly 1.
float part_param(uint32_t count, uint32_t k, uint32_t n) {
    return static_cast<float>(static_cast<double>(part_start(count, k, n)) /
                              static_cast<double>(count));
}

} // namespace

bool Render_dice_and_draw(const RenderContext* ctx, Object* obj, uint32_t nu, uint32_t nv,
                          RenderDicer dice) {
    // Both directions must fit. If only one exceeds the maximum, the object is still split in
    // both, by grid_dice.
    if (nu <= max_dice && nv <= max_dice) {
        dice(obj, nu, nv);
        // The dicer returns nothing, so a null grid is the sign of failure. On success the grid
        // stays attached to obj after drawing, unlike the parts below, which are released one by
        // one.
        if (obj->grid == nullptr) {
            return false;
        }
        rasterise(ctx, obj);
        return true;
    }
    // Rounds up, so no part is wider than grid_dice: with 128, counts of 600 x 2000 give 5 x 16
    // parts.
    const uint32_t ku = (nu + grid_dice - 1) / grid_dice;
    const uint32_t kv = (nv + grid_dice - 1) / grid_dice;
    double times[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    bool ok = true;
    for (uint32_t j = 0; ok && j < kv; ++j) {
        for (uint32_t i = 0; ok && i < ku; ++i) {
            // The window must be set before the dicer runs, as the dicer reads it to place its nu
            // x nv micropolygons in the parameter range.
            obj->dice_window[0] = part_param(nu, i, ku);
            obj->dice_window[1] = part_param(nu, i + 1, ku);
            obj->dice_window[2] = part_param(nv, j, kv);
            obj->dice_window[3] = part_param(nv, j + 1, kv);
            dice(obj, part_start(nu, i + 1, ku) - part_start(nu, i, ku),
                 part_start(nv, j + 1, kv) - part_start(nv, j, kv));
            // Added before the grid is checked, so the time of a failed dicing counts too.
            times[0] += obj->dice_time;
            if (obj->grid == nullptr) {
                ok = false;
                break;
            }
            rasterise(ctx, obj);
            times[1] += obj->displace_time;
            times[2] += obj->transform_time;
            times[3] += obj->shade_time;
            times[4] += obj->render_time;
            // Released before the next part is diced, which keeps one part's grid in memory at a
            // time.
            release_grid(obj);
        }
    }
    // Clears the last part's range so that it does not carry over to a later dicing of this
    // object. This also runs after a failure.
    for (float& w : obj->dice_window) {
        w = 0.0f;
    }
    // Each part overwrote the object's times, so the sums can only be stored once the loop is
    // done. After a failure they cover the parts handled so far.
    obj->dice_time = times[0];
    obj->displace_time = times[1];
    obj->transform_time = times[2];
    obj->shade_time = times[3];
    obj->render_time = times[4];
    return ok;
}

namespace {

// A polygon vertex as a pixel: false when it cannot be drawn (at or behind the
// camera plane, or off any 32-bit position).
bool vertex_pixel(const RenderContext* ctx, const Point* camera, int32_t* pixel) {
    // The negated test also rejects a NaN depth, before the division by it.
    if (!(camera->z > 0.0f)) {
        return false;
    }
    const float r = 1.0f / camera->z;
    // If x has no pixel position, y is not computed and pixel[1] keeps the caller's value, so the
    // pixel may be used only when the result is true.
    return Render_pixel(Render_screen_x(ctx, camera->x, r), &pixel[0]) &&
           Render_pixel(Render_screen_y(ctx, camera->y, r), &pixel[1]);
}

} // namespace

void Render_set_max_dice(uint32_t n) {
    // A value above RENDER_MAX_DICE falls back to the default, so this can only lower the maximum.
    max_dice = n == 0 || n > RENDER_MAX_DICE ? RENDER_MAX_DICE : n;
    // Replaces any earlier Render_set_grid_dice value, so that setter has to be called after this
    // one to take effect.
    grid_dice = max_dice < RENDER_GRID_DICE ? max_dice : RENDER_GRID_DICE;
}

void Render_set_grid_dice(uint32_t n) {
    grid_dice = n == 0 ? RENDER_GRID_DICE : n;
}

void Render_set_filled(bool on) {
    filled_mode = on;
}

bool Render_filled() {
    return filled_mode;
}

// A negative coverage, which Render_calc_pixel_coverage gives when no corner is in front of the
// camera, ends as a count of 1 each way.
void Render_patch_counts(const char* who, float cover_x, float cover_y, float rate, uint32_t* nu,
                         uint32_t* nv) {
    bool clamped = false;
    *nu = dice_count(static_cast<double>(cover_x / rate), &clamped);
    *nv = dice_count(static_cast<double>(cover_y / rate), &clamped);
    report_clamp(who, clamped);
}

// The axes cross over: nu comes from the height and nv from the width. A coverage of 100 x 100 at
// a rate of 4 gives 78.5 and 35.5, so 78 x 35.
void Render_sphere_counts(const char* who, float cover_x, float cover_y, float rate, uint32_t* nu,
                          uint32_t* nv) {
    bool clamped = false;
    const double r = static_cast<double>(rate);
    *nu = dice_count(static_cast<double>(cover_y) * 3.141592653589793 / r, &clamped);
    *nv = dice_count(static_cast<double>(cover_x) * 1.42 / r, &clamped);
    report_clamp(who, clamped);
}

namespace {

// The steps of the lattice a quadric is measured on, each way.
constexpr uint32_t kQuadricSteps = 16;

// A lattice point on the screen: false when it lies at or behind the camera
// plane.
bool lattice_pixel(const RenderContext* ctx, const Matrix* M, const Object* obj, float u, float v,
                   double* at) {
    Point p;
    Quadric_point(obj, u, v, &p);
    Point camera;
    MultiplyMatrixVector2(M, &p, &camera);
    // False also for a NaN depth. The caller then must not use at, which is left unwritten.
    if (!(camera.z > 0.0f)) {
        return false;
    }
    const float r = 1.0f / camera.z;
    at[0] = Render_screen_x(ctx, camera.x, r);
    at[1] = Render_screen_y(ctx, camera.y, r);
    return true;
}

} // namespace

void Render_quadric_counts(const char* who, const RenderContext* ctx, const Object* obj,
                           float rate, uint32_t* nu, uint32_t* nv) {
    Matrix M;
    Render_camera_from_object(ctx, obj, &M);
    constexpr uint32_t n = kQuadricSteps + 1;
    // two rows of the lattice at a time: the one before and this one
    double at[2][n][2];
    // Marks which lattice points have a screen position; a step is measured only when both its
    // ends are marked.
    bool seen[2][n];
    // a sweep of more than a turn (or a torus's tube of more than one) goes
    // over the same surface again: one turn of it is measured, and the count
    // scaled to the whole
    const QuadricData* q = static_cast<const QuadricData*>(obj->data);
    // The share of the sweep that makes one turn: an angle of 4 pi gives 0.5, anything up to 2 pi
    // gives 1. The sign is dropped, so a negative sweep is treated alike.
    const auto span = [](double angle) {
        const double turn = 2.0 * 3.141592653589793;
        return std::fabs(angle) > turn ? static_cast<float>(turn / std::fabs(angle)) : 1.0f;
    };
    const float u_span = span(static_cast<double>(q->thetamax));
    const float v_span =
        obj->type == OBJECT_TYPE_TORUS ? span(static_cast<double>(q->a[3] - q->a[2])) : 1.0f;
    // the longest step each way; a NaN length is never the longest
    double step_u = 0.0;
    double step_v = 0.0;
    const auto longest = [](const double* a, const double* b, double* best) {
        const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
        *best = len > *best ? len : *best;
    };
    // The rows alternate between the two slots by the parity of j, so the slot of j + 1 still
    // holds row j - 1. On row 0 that slot is unwritten, which the j > 0 test below guards.
    for (uint32_t j = 0; j < n; ++j) {
        const float v = v_span * static_cast<float>(j) / static_cast<float>(kQuadricSteps);
        double(*row)[2] = at[j & 1u];
        bool* row_seen = seen[j & 1u];
        const double(*before)[2] = at[(j + 1) & 1u];
        const bool* before_seen = seen[(j + 1) & 1u];
        for (uint32_t i = 0; i < n; ++i) {
            const float u = u_span * static_cast<float>(i) / static_cast<float>(kQuadricSteps);
            row_seen[i] = lattice_pixel(ctx, &M, obj, u, v, row[i]);
            if (row_seen[i] && i > 0 && row_seen[i - 1]) {
                longest(row[i - 1], row[i], &step_u);
            }
            if (row_seen[i] && j > 0 && before_seen[i]) {
                longest(before[i], row[i], &step_v);
            }
        }
    }
    // A longest step of 10 pixels at a rate of 2 gives 10 * 16 / 2 = 80. Dividing by the span
    // scales up to the whole sweep: with a span of 0.5 it is 160. If no step could be measured,
    // the length stays 0 and the count becomes 1.
    const double per_rate = static_cast<double>(kQuadricSteps) / static_cast<double>(rate);
    bool clamped = false;
    *nu = dice_count(step_u * per_rate / static_cast<double>(u_span), &clamped);
    *nv = dice_count(step_v * per_rate / static_cast<double>(v_span), &clamped);
    report_clamp(who, clamped);
}

// Projects the eight corners of obj->bound and takes the extent of their screen box. The bound
// must be up to date, which is why the drivers call their bound update first.
void Render_calc_pixel_coverage(const RenderContext* ctx, Object* obj, float* cover_x,
                                float* cover_y) {
    Matrix M;
    Render_camera_from_object(ctx, obj, &M);
    const float* b = obj->bound;
    const Point corners[8] = {
        {b[BOUND_XMIN], b[BOUND_YMIN], b[BOUND_ZMIN]},
        {b[BOUND_XMAX], b[BOUND_YMIN], b[BOUND_ZMIN]},
        {b[BOUND_XMAX], b[BOUND_YMAX], b[BOUND_ZMIN]},
        {b[BOUND_XMIN], b[BOUND_YMAX], b[BOUND_ZMIN]},
        {b[BOUND_XMIN], b[BOUND_YMIN], b[BOUND_ZMAX]},
        {b[BOUND_XMAX], b[BOUND_YMIN], b[BOUND_ZMAX]},
        {b[BOUND_XMAX], b[BOUND_YMAX], b[BOUND_ZMAX]},
        {b[BOUND_XMIN], b[BOUND_YMAX], b[BOUND_ZMAX]},
    };
    // The limits start inverted so that the first projected corner replaces all four. If none is
    // projected, both extents come out near -2e38, which the count functions turn into 1.
    float xmin = 1e38f;
    float xmax = -1e38f;
    float ymin = 1e38f;
    float ymax = -1e38f;
    for (const Point& corner : corners) {
        Point p;
        MultiplyMatrixVector2(&M, &corner, &p);
        // corners at or behind the camera plane have no screen position
        if (!(p.z > 0.0f)) {
            continue;
        }
        const float r = 1.0f / p.z;
        const double sx = Render_screen_x(ctx, p.x, r);
        const double sy = Render_screen_y(ctx, p.y, r);
        // Separate tests rather than else branches, since the first corner has to set both the
        // minimum and the maximum.
        if (sx < static_cast<double>(xmin)) {
            xmin = static_cast<float>(sx);
        }
        if (sx > static_cast<double>(xmax)) {
            xmax = static_cast<float>(sx);
        }
        if (sy < static_cast<double>(ymin)) {
            ymin = static_cast<float>(sy);
        }
        if (sy > static_cast<double>(ymax)) {
            ymax = static_cast<float>(sy);
        }
    }
    *cover_x = xmax - xmin;
    *cover_y = ymax - ymin;
}

void Render_patch(const RenderContext* ctx, Object* obj) {
    Patch_bound_update(obj);
    float cx = 0.0f;
    float cy = 0.0f;
    Render_calc_pixel_coverage(ctx, obj, &cx, &cy);
    uint32_t nu = 0;
    uint32_t nv = 0;
    Render_patch_counts("Render_patch", cx, cy, obj->attr->shading_rate, &nu, &nv);
    // The result is not needed here: a dicer that fails has already reported it, and nothing
    // follows for this object.
    Render_dice_and_draw(ctx, obj, nu, nv, Patch_dice);
}

void Render_sphere(const RenderContext* ctx, Object* obj) {
    Sphere_bound_update(obj);
    float cx = 0.0f;
    float cy = 0.0f;
    Render_calc_pixel_coverage(ctx, obj, &cx, &cy);
    uint32_t nu = 0;
    uint32_t nv = 0;
    Render_sphere_counts("Render_sphere", cx, cy, obj->attr->shading_rate, &nu, &nv);
    Render_dice_and_draw(ctx, obj, nu, nv, Sphere_dice);
}

void Render_quadric(const RenderContext* ctx, Object* obj) {
    Quadric_bound_update(obj);
    uint32_t nu = 0;
    uint32_t nv = 0;
    // Unlike the patch and sphere drivers, this one takes its counts from points on the surface,
    // not from the bound.
    Render_quadric_counts("Render_quadric", ctx, obj, obj->attr->shading_rate, &nu, &nv);
    Render_dice_and_draw(ctx, obj, nu, nv, Quadric_dice);
}

void Render_patchmesh(const RenderContext* ctx, Object* obj) {
    // without control points every patch would sit at the origin and draw
    // nothing: no need to cut and dice them one by one
    const Var* points = VarListFindByName(&obj->vars, RI_P != nullptr ? RI_P : "P");
    if (points == nullptr || points->data == nullptr || points->count == 0) {
        return;
    }
    Patchmesh_bound_update(obj);
    float cx = 0.0f;
    float cy = 0.0f;
    Render_calc_pixel_coverage(ctx, obj, &cx, &cy);
    int32_t nup = 0;
    int32_t nvp = 0;
    Patchmesh_get_npatches(obj, &nup, &nvp);
    // meshes too small for a patch give counts of 0 or below
    if (nup <= 0 || nvp <= 0) {
        return;
    }
    uint32_t nu = 0;
    uint32_t nv = 0;
    // The coverage is that of the whole mesh, and the resulting counts are used for each of its
    // patches.
    Render_patch_counts("Render_patchmesh", cx, cy, obj->attr->shading_rate, &nu, &nv);
    const uint32_t npatches = static_cast<uint32_t>(nup) * static_cast<uint32_t>(nvp);
    for (uint32_t k = 0; k < npatches; ++k) {
        Object temp;
        // temp is filled anew for each patch and owned by this loop, so both ways out of an
        // iteration have to reach Patch_free.
        Patchmesh_get_patch(obj, &temp, k);
        const bool diced = Render_dice_and_draw(ctx, &temp, nu, nv, Patch_dice);
        // The patch's times must be read before temp is freed. They are added to what obj already
        // holds, not assigned.
        obj->dice_time += temp.dice_time;
        // a patch grid that cannot be had now will not be had for the next
        // patch either: the rest of the mesh goes with the dicer's one line
        if (!diced) {
            Patch_free(&temp);
            break;
        }
        obj->displace_time += temp.displace_time;
        obj->transform_time += temp.transform_time;
        obj->shade_time += temp.shade_time;
        obj->render_time += temp.render_time;
        Patch_free(&temp);
    }
}

void RenderWire_polygon(const RenderContext* ctx, Object* obj) {
    const PolygonData* pd = static_cast<const PolygonData*>(obj->data);
    Var* pvar = VarListFindByName(&obj->vars, "P");
    if (pd == nullptr || pvar == nullptr || pvar->data == nullptr || pd->nvertices <= 0) {
        return;
    }
    // never read past the values the polygon holds
    uint32_t n = static_cast<uint32_t>(pd->nvertices);
    if (n > pvar->count) {
        n = pvar->count;
    }
    const Point* P = static_cast<const Point*>(pvar->data);
    Var* csvar = VarListFindByName(&obj->vars, "Cs");
    const Point* Cs =
        csvar != nullptr && csvar->count > 0 ? static_cast<const Point*>(csvar->data) : nullptr;
    Image* image = ctx->image;
    // One work buffer serves all edges of the polygon. It is owned here and freed at the end, so a
    // new early return after this point would have to free it.
    int32_t* buffer = Render_line_buffer(image);
    if (buffer == nullptr) {
        Render_report_no_memory("RenderWire_polygon", obj);
        return;
    }
    Matrix M;
    Render_camera_from_object(ctx, obj, &M);

    double colour[4] = {0.0, 0.0, 0.0, 0.0};
    // Kept for the closing edge, which is drawn after the loop has overwritten colour.
    double first_colour[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t first[2] = {0, 0};
    int32_t previous[2] = {0, 0};
    bool first_ok = false;
    bool previous_ok = false;
    for (uint32_t i = 0; i < n; ++i) {
        colour[3] = 1.0;
        if (Cs != nullptr) {
            // With fewer colours than vertices the last one repeats, so a single Cs value colours
            // the whole polygon.
            const Point& c = Cs[i < csvar->count ? i : csvar->count - 1];
            colour[0] = static_cast<double>(c.x);
            colour[1] = static_cast<double>(c.y);
            colour[2] = static_cast<double>(c.z);
        } else {
            colour[0] = static_cast<double>(obj->attr->color[0]);
            colour[1] = static_cast<double>(obj->attr->color[1]);
            colour[2] = static_cast<double>(obj->attr->color[2]);
        }
        if (i == 0) {
            for (int j = 0; j < 4; ++j) {
                first_colour[j] = colour[j];
            }
        }
        Point camera;
        MultiplyMatrixVector2(&M, &P[i], &camera);
        int32_t current[2] = {0, 0};
        const bool current_ok = vertex_pixel(ctx, &camera, current);
        // The first vertex has no edge behind it yet; it is remembered for the closing edge and
        // becomes the previous one.
        if (i == 0) {
            first[0] = previous[0] = current[0];
            first[1] = previous[1] = current[1];
            first_ok = previous_ok = current_ok;
            continue;
        }
        // an edge with a vertex that cannot be projected is left out, and so
        // is one inside the general polygon the piece was cut from
        const bool inner = i - 1 < 32 && (pd->inner_edges >> (i - 1) & 1u) != 0;
        // Bit i - 1 of inner_edges stands for the edge from vertex i - 1 to i, so a mask of 4
        // hides the edge from vertex 2 to 3. The test against 32 keeps the shift within the mask;
        // later edges are always outer ones. The line takes the colour of the vertex it ends at.
        if (previous_ok && current_ok && !inner) {
            Render_draw_line(image, colour, previous, current, buffer);
        }
        previous[0] = current[0];
        previous[1] = current[1];
        previous_ok = current_ok;
    }
    // The closing edge has the last bit, n - 1: bit 3 for a quadrilateral. If n is 0, the unsigned
    // n - 1 wraps and fails the test against 32, and previous_ok is still false, so nothing is
    // drawn.
    const bool closing_inner = n - 1 < 32 && (pd->inner_edges >> (n - 1) & 1u) != 0;
    if (previous_ok && first_ok && !closing_inner) {
        Render_draw_line(image, first_colour, previous, first, buffer);
    }
    std::free(buffer);
}

void RenderBound(const RenderContext* ctx, Object* obj) {
    Object temp;
    Polygon_init(&temp, 0, 4);
    Var* pvar = V_P != nullptr ? VarListAdd(&temp.vars, V_P)
                               : VarListDeclare(&temp.vars, "P", "vertex", "point");
    Point* P = static_cast<Point*>(VarSet(pvar, nullptr, 4));
    // RenderWire_polygon falls back to the attribute colour when there is no Cs. temp shares obj's
    // attributes below, so this grey reaches the box through them.
    obj->attr->color[0] = 0.5f;
    obj->attr->color[1] = 0.5f;
    obj->attr->color[2] = 0.5f;
    // The bound's corners are in the object's own space, so the box needs the object's transform
    // to land in the same place.
    temp.xform = obj->xform;
    temp.attr = obj->attr;

    const float* b = obj->bound;
    const float x0 = b[BOUND_XMIN], x1 = b[BOUND_XMAX];
    const float y0 = b[BOUND_YMIN], y1 = b[BOUND_YMAX];
    const float z0 = b[BOUND_ZMIN], z1 = b[BOUND_ZMAX];
    // Each face lists its corners in order around the rim, so neighbours differ in one coordinate
    // and no diagonal is drawn. Six faces of four edges draw each of the box's 12 edges twice.
    const Point faces[6][4] = {
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
        {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
    };
    for (const auto& face : faces) {
        for (int j = 0; j < 4; ++j) {
            // Every face reuses the same four points, so a face has to be drawn before the next
            // one is copied in.
            P[j] = face[j];
        }
        RenderWire_polygon(ctx, &temp);
    }
    Polygon_free(&temp);
}
