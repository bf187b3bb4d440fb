// Grid outline rasteriser and the line drawer.
#include "render/outline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/stopwatch.h"
#include "core/var.h"
#include "grid/shade.h"
#include "render/screen.h"
#include "math/vertex4.h"
#include "scene/quadric.h"

namespace {

uint32_t magnitude(int64_t v) {
    return static_cast<uint32_t>(v < 0 ? -v : v);
}

int32_t sign_of(int64_t v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Both differences of a line shorter than the image each way; a longer one is
// reported on stderr. 64-bit differences: the end point may lie anywhere in
// 32 bits.
bool line_fits(uint32_t W, uint32_t H, int64_t dx, int64_t dy) {
    if (static_cast<uint64_t>(dx < 0 ? -dx : dx) >= W) {
        Error_report(ERROR_BUG, ERROR_WARNING, "Bresenham(): dX = %lld\n",
                     static_cast<long long>(dx));
        return false;
    }
    if (static_cast<uint64_t>(dy < 0 ? -dy : dy) >= H) {
        Error_report(ERROR_BUG, ERROR_WARNING, "Bresenham(): dY = %lld\n",
                     static_cast<long long>(dy));
        return false;
    }
    return true;
}

// The steps of Bresenham from (x0, y0) by (dx, dy): visit(i, x, y) for each
// point but the start, the end point last. Returns the number of points.
template <class Visit>
uint32_t line_steps(int32_t x0, int32_t y0, int64_t dx, int64_t dy, Visit visit) {
    const int32_t sx = sign_of(dx);
    const int32_t sy = sign_of(dy);
    const uint32_t adx = magnitude(dx);
    const uint32_t ady = magnitude(dy);
    uint32_t major = ady;
    uint32_t minor = adx;
    int32_t step_x = 0;
    int32_t step_y = sy;
    if (ady < adx) {
        major = adx;
        minor = ady;
        step_x = sx;
        step_y = 0;
    }
    int64_t err = major >> 1;
    int32_t x = x0;
    int32_t y = y0;
    for (uint32_t i = 0; i < major; ++i) {
        err -= minor;
        if (err >= 0) {
            x += step_x;
            y += step_y;
        } else {
            x += sx;
            y += sy;
            err += major;
        }
        visit(i, x, y);
    }
    return major;
}

// "I" as a varying vector of nverts values; an earlier one is reused.
Point* declare_incident(Grid* grid) {
    Var* var = VarListFindByName(&grid->vars, "I");
    if (var == nullptr) {
        var = VarListDeclare(&grid->vars, "I", "varying", "vector");
    }
    return static_cast<Point*>(VarAlloc(var, grid->nverts));
}

} // namespace

uint32_t Bresenham(const Image* image, const double* colour, const int32_t* p0, const int32_t* p1,
                   int32_t* out) {
    (void)colour;
    const uint32_t W = image->width;
    const uint32_t H = image->height;
    const int32_t x0 = p0[0];
    const int32_t y0 = p0[1];
    if (magnitude(x0) >= W || magnitude(y0) >= H) {
        return 0;
    }
    const int64_t dx = static_cast<int64_t>(p1[0]) - x0;
    const int64_t dy = static_cast<int64_t>(p1[1]) - y0;
    if (!line_fits(W, H, dx, dy)) {
        return 0;
    }
    return line_steps(x0, y0, dx, dy, [out](uint32_t i, int32_t x, int32_t y) {
        out[2 * i] = x;
        out[2 * i + 1] = y;
    });
}

int32_t* Render_line_buffer(const Image* image) {
    const uint64_t points = uint64_t{image->width} + image->height;
    return static_cast<int32_t*>(std::malloc(static_cast<size_t>(points) * 2u * sizeof(int32_t)));
}

void Render_report_no_memory(const char* who, const Object* obj) {
    Error_report(ERROR_NOMEM, ERROR_ERROR, "%s(): Not enough memory to draw %s [%d]!\n", who,
                 obj->type != nullptr ? obj->type : "", obj->id);
}

void Render_draw_line(Image* image, const double* colour, const int32_t* p0, const int32_t* p1,
                      int32_t* buffer) {
    const uint32_t n = Bresenham(image, colour, p0, p1, buffer);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = static_cast<uint32_t>(buffer[2 * i]);
        const uint32_t y = static_cast<uint32_t>(buffer[2 * i + 1]);
        if (x < image->width && y < image->height) {
            ImageSetPixel(image, x, y, colour);
        }
    }
}

void Render_grid_to_world(const RenderContext* ctx, Object* obj, Point* world_positions) {
    Grid* grid = obj->grid;
    const uint32_t n = grid->nverts;
    const Matrix* Mo = obj->xform;
    const Matrix* Mc = Render_camera(ctx);
    Point* P = static_cast<Point*>(VarGetByName(&grid->vars, "P"));
    if (P == nullptr) {
        return;
    }
    // the positions move to world space: their derivatives are no longer
    // the grid's
    grid->derivs_current = false;
    Point* I = declare_incident(grid);
    // without "I" there is nothing to cull against: every micropolygon stays
    if (I == nullptr) {
        return;
    }
    // the eye in world space: the point the camera matrix takes to its
    // origin (a singular camera sees nothing sensible; its origin stands in)
    const Point origin = {0.0f, 0.0f, 0.0f};
    Point eye = origin;
    InverseTransformPoint(Mc, &origin, &eye);
    // normals go to world space with the cofactors of Mo, so that the shader
    // finds "P", "Ng" and "I" in one space, the lights' own
    Point* Ng = static_cast<Point*>(VarGetByName(&grid->vars, "Ng"));
    Matrix cofactor;
    CofactorMatrix(Mo, &cofactor);
    // the one-sided test of a vertex needs only its own I and normal, so it
    // runs in the same pass
    const bool one_sided = obj->attr->sides == 1;
    // a quadric turned inside out by its orientation keeps its other side
    const bool reversed = Quadric_reversed(obj);
    // object transforms are full of zeros and ones
    const MatrixShape shape = MatrixShapeOf(Mo);
    const MatrixShape cofactor_shape = MatrixShapeOf(&cofactor);
    uint32_t i = 0;
#if defined(MICROREYES_VERTEX4)
    // four vertices at a time, the remaining ones below
    if constexpr (!kSoftFloat) {
        const Vertex4 eye4 = {Vertex4_splat(eye.x), Vertex4_splat(eye.y), Vertex4_splat(eye.z)};
        const __m128 sign = _mm_set1_ps(-0.0f);
        const Matrix4 Mo4 = Matrix4_of(Mo);
        const Matrix4 C4 = Matrix4_of(&cofactor);
        // the eye's coordinates as they lie against four points' floats
        __m128 eye_floats[3];
        Vertex4_point_floats(eye, eye_floats);
        for (; Ng != nullptr && i + 4 <= n; i += 4) {
            const Vertex4 p = Vertex4_affine(Mo4, Vertex4_load(&P[i]));
            __m128 pf[3];
            Vertex4_floats(p, pf);
            Vertex4_store_floats(pf, &P[i]);
            if (world_positions != nullptr) {
                Vertex4_store_floats(pf, &world_positions[i]);
            }
            // "I" coordinate by coordinate on the floats as they lie
            const __m128 incf[3] = {_mm_sub_ps(pf[0], eye_floats[0]),
                                    _mm_sub_ps(pf[1], eye_floats[1]),
                                    _mm_sub_ps(pf[2], eye_floats[2])};
            Vertex4_store_floats(incf, &I[i]);
            Vertex4 nrm = Vertex4_cofactor(C4, Vertex4_load(&Ng[i]));
            if (reversed) {
                nrm = {_mm_xor_ps(nrm.x, sign), _mm_xor_ps(nrm.y, sign), _mm_xor_ps(nrm.z, sign)};
            }
            Vertex4_store(nrm, &Ng[i]);
            if (one_sided) {
                const Vertex4 inc = {_mm_sub_ps(p.x, eye4.x), _mm_sub_ps(p.y, eye4.y),
                                     _mm_sub_ps(p.z, eye4.z)};
                const int away =
                    _mm_movemask_ps(_mm_cmpgt_ps(Vertex4_dot(inc, nrm), _mm_setzero_ps()));
                for (uint32_t k = 0; away != 0 && k < 4; ++k) {
                    if ((away >> k & 1) != 0) {
                        grid->faces[i + k].visible = 0;
                    }
                }
            }
        }
    }
#endif
    for (; i < n; ++i) {
        MultiplyMatrixVector2Shaped(Mo, shape, &P[i], &P[i]);
        if (world_positions != nullptr) {
            world_positions[i] = P[i];
        }
        I[i].x = Difference(P[i].x, eye.x);
        I[i].y = Difference(P[i].y, eye.y);
        I[i].z = Difference(P[i].z, eye.z);
        if (Ng == nullptr) {
            continue;
        }
        MultiplyCofactorNormalShaped(&cofactor, cofactor_shape, &Ng[i], &Ng[i]);
        if (reversed) {
            Ng[i] = {-Ng[i].x, -Ng[i].y, -Ng[i].z};
        }
        // "I" runs from the eye to the surface: a normal along it faces away
        if (one_sided && AboveZero(ScalarProduct(&I[i].x, &Ng[i].x, 3))) {
            grid->faces[i].visible = 0;
        }
    }
}

void Render_draw_line_word(Image* image, uint32_t word, const int32_t* p0, const int32_t* p1) {
    // the steps of Bresenham, each point written as it is reached
    const uint32_t W = image->width;
    const uint32_t H = image->height;
    const int32_t x0 = p0[0];
    const int32_t y0 = p0[1];
    if (magnitude(x0) >= W || magnitude(y0) >= H) {
        return;
    }
    const int64_t dx = static_cast<int64_t>(p1[0]) - x0;
    const int64_t dy = static_cast<int64_t>(p1[1]) - y0;
    // one step to a neighbouring pixel, straight or diagonal (the common edge
    // at fine shading rates): the end point alone, as the loop below finds it;
    // the length checks cannot fail on an image at least two pixels each way
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && (dx != 0 || dy != 0) && W > 1 && H > 1) {
        const uint32_t ux = static_cast<uint32_t>(p1[0]);
        const uint32_t uy = static_cast<uint32_t>(p1[1]);
        if (ux < W && uy < H) {
            image->pPixelBuf[uy * W + ux] = word;
        }
        return;
    }
    if (!line_fits(W, H, dx, dy)) {
        return;
    }
    uint32_t* store = image->pPixelBuf;
    const int64_t x1 = x0 + dx;
    const int64_t y1 = y0 + dy;
    if (x0 >= 0 && y0 >= 0 && x1 >= 0 && x1 < W && y1 >= 0 && y1 < H && W < (1u << 30) &&
        H < (1u << 30)) {
        // both ends on the image, and so every point between: the steps of
        // line_steps as moves through the store, without a test per point
        const auto adx = static_cast<int32_t>(magnitude(dx));
        const auto ady = static_cast<int32_t>(magnitude(dy));
        const int32_t row = sign_of(dy) * static_cast<int32_t>(W);
        const int32_t diagonal = sign_of(dx) + row;
        const bool along_x = ady < adx;
        const int32_t major = along_x ? adx : ady;
        const int32_t minor = along_x ? ady : adx;
        const int32_t straight = along_x ? sign_of(dx) : row;
        uint32_t* p = store + static_cast<size_t>(y0) * W + static_cast<size_t>(x0);
        int32_t err = major >> 1;
        for (int32_t i = 0; i < major; ++i) {
            err -= minor;
            if (err >= 0) {
                p += straight;
            } else {
                p += diagonal;
                err += major;
            }
            *p = word;
        }
        return;
    }
    line_steps(x0, y0, dx, dy, [store, W, H, word](uint32_t, int32_t x, int32_t y) {
        const uint32_t ux = static_cast<uint32_t>(x);
        const uint32_t uy = static_cast<uint32_t>(y);
        if (ux < W && uy < H) {
            store[uy * W + ux] = word;
        }
    });
}

namespace {

// The edge from a to b as the outline draws it: nothing unless both corners
// can be drawn and differ; a one-step edge inside the image is its end point,
// as Render_draw_line_word finds it.
// The store and the sizes come in as values: a pixel store could otherwise
// change them for the compiler.
struct EdgeTarget {
    Image* image;
    uint32_t* store;
    uint32_t W, H;
};

inline void draw_edge(const EdgeTarget& t, uint32_t word, const CornerPixel& a,
                      const CornerPixel& b) {
    if (!a.drawable || !b.drawable || (a.x == b.x && a.y == b.y)) {
        return;
    }
    // the board's coarse demo grids have few one-step edges: the test would
    // cost more there than it saves
    if constexpr (!kSoftFloat) {
        const uint32_t W = t.W;
        const uint32_t H = t.H;
        const int64_t dx = static_cast<int64_t>(b.x) - a.x;
        const int64_t dy = static_cast<int64_t>(b.y) - a.y;
        const uint32_t ax = static_cast<uint32_t>(a.x);
        const uint32_t ay = static_cast<uint32_t>(a.y);
        const uint32_t bx = static_cast<uint32_t>(b.x);
        const uint32_t by = static_cast<uint32_t>(b.y);
        if (ax < W && ay < H && bx < W && by < H && dx >= -1 && dx <= 1 && dy >= -1 &&
            dy <= 1 && W > 1 && H > 1) {
            t.store[by * W + bx] = word;
            return;
        }
    }
    const int32_t p0[2] = {a.x, a.y};
    const int32_t p1[2] = {b.x, b.y};
    Render_draw_line_word(t.image, word, p0, p1);
}

// The common case at fine shading rates: all four corners drawable and on
// the image (W, H > 1) and no two more than a pixel apart each way, so every
// edge is either zero (nothing drawn) or one step (its end point, as
// draw_edge draws it). Then, unless all four corners are one pixel, every
// corner's pixel is written: a run of equal corners round the cycle follows a
// different one, whose edge into the run writes the run's pixel. The order
// of the writes within a micropolygon does not matter, as they write one
// word. False, with nothing written, for any other micropolygon.
inline bool draw_small_quad(const EdgeTarget& t, uint32_t word, const CornerPixel* const* corner) {
    // the corners in locals: the picture's stores could otherwise change them
    int32_t x[4];
    int32_t y[4];
    bool drawable = true;
    for (int j = 0; j < 4; ++j) {
        x[j] = corner[j]->x;
        y[j] = corner[j]->y;
        // drawable corners lie within the depth range too
        drawable = drawable & (corner[j]->drawable != 0);
    }
    const auto lo = [](int32_t a, int32_t b) { return a < b ? a : b; };
    const auto hi = [](int32_t a, int32_t b) { return a < b ? b : a; };
    const int32_t x_lo = lo(lo(x[0], x[1]), lo(x[2], x[3]));
    const int32_t x_hi = hi(hi(x[0], x[1]), hi(x[2], x[3]));
    const int32_t y_lo = lo(lo(y[0], y[1]), lo(y[2], y[3]));
    const int32_t y_hi = hi(hi(y[0], y[1]), hi(y[2], y[3]));
    if (!(drawable & (x_lo >= 0) & (y_lo >= 0) & (int64_t{x_hi} < t.W) & (int64_t{y_hi} < t.H) &
          (int64_t{x_hi} - x_lo <= 1) & (int64_t{y_hi} - y_lo <= 1) & (t.W > 1) & (t.H > 1))) {
        return false;
    }
    if (x_lo != x_hi || y_lo != y_hi) {
        for (int j = 0; j < 4; ++j) {
            t.store[static_cast<uint32_t>(y[j]) * t.W + static_cast<uint32_t>(x[j])] = word;
        }
    }
    return true;
}

// A micropolygon by its four edges in turn; its corners beyond the depth
// range are reported, and drop out of the outline.
inline void draw_quad(const EdgeTarget& t, uint32_t word, const CornerPixel* const* corner) {
    for (int j = 0; j < 4; ++j) {
        if (corner[j]->beyond) {
            Error_report(ERROR_RANGE, ERROR_WARNING, "z\n");
        }
    }
    // a corner beyond the depth range drops out of the outline and its
    // neighbours are joined; without the first corner there is no start
    if (corner[0]->beyond) {
        return;
    }
    // an edge with a corner that cannot be projected is left out; a
    // line between two equal points has no pixel
    if (!corner[1]->beyond && !corner[2]->beyond && !corner[3]->beyond) {
        // the usual case: the four edges in turn
        draw_edge(t, word, *corner[0], *corner[1]);
        draw_edge(t, word, *corner[1], *corner[2]);
        draw_edge(t, word, *corner[2], *corner[3]);
        draw_edge(t, word, *corner[3], *corner[0]);
        return;
    }
    int from = 0;
    for (int j = 1; j <= 4; ++j) {
        const int to = j % 4;
        const CornerPixel* a = corner[from];
        const CornerPixel* b = corner[to];
        if (b->beyond) {
            continue;
        }
        if (a->drawable && b->drawable && (a->x != b->x || a->y != b->y)) {
            const int32_t p0[2] = {a->x, a->y};
            const int32_t p1[2] = {b->x, b->y};
            Render_draw_line_word(t.image, word, p0, p1);
        }
        from = to;
    }
}

// Out of line where the shortcut takes most micropolygons: the loop over
// them keeps its registers for that.
[[gnu::noinline]] void draw_quad_out_of_line(const EdgeTarget& t, uint32_t word,
                                             const CornerPixel* const* corner) {
    draw_quad(t, word, corner);
}

} // namespace

void RenderGridPatches(const RenderContext* ctx, Object* obj) {
    Grid* grid = obj->grid;
    if (grid == nullptr) {
        return;
    }
    Image* image = ctx->image;
    double timer = 0.0;
    Tic(&timer);
    const uint32_t nu = grid->nu;
    // the projected corners of the micropolygons of one row: vertices of
    // rows r and r + 1
    CornerPixel* rows = static_cast<CornerPixel*>(std::malloc(sizeof(CornerPixel) * 2u * nu));
    if (rows == nullptr) {
        Render_report_no_memory("RenderGridPatches", obj);
        return;
    }
    Grid_displace(grid);
    Render_grid_to_world(ctx, obj, nullptr);
    obj->transform_time = Toc(&timer);

    Tic(&timer);
    Grid_shadeConstant(grid);
    obj->shade_time = Toc(&timer);

    const Point* P = static_cast<const Point*>(VarGetByName(&grid->vars, "P"));
    const Point* Ci = static_cast<const Point*>(VarGetByName(&grid->vars, "Ci"));
    if (P != nullptr && Ci != nullptr && grid->nv > 0) {
        Render_project_grid_row(ctx, P, nu, grid->faces, 0, grid->nv, rows, nullptr);
    }
    const EdgeTarget target = {image, image->pPixelBuf, image->width, image->height};
    // the pixel word of the last colour seen: a grid is mostly one colour
    Point last_colour = {0.0f, 0.0f, 0.0f};
    uint32_t word = 0;
    bool have_word = false;
    // in locals: the stores into the picture could otherwise change them for
    // the compiler
    const GridFace* const faces = grid->faces;
    const uint32_t nv = grid->nv;
    // micropolygons start at every vertex but those of the last row and column
    for (uint32_t r = 0; P != nullptr && Ci != nullptr && r + 1 < nv; ++r) {
        const CornerPixel* top = rows + (r % 2) * nu;
        CornerPixel* bottom = rows + ((r + 1) % 2) * nu;
        Render_project_grid_row(ctx, P + (r + 1) * nu, nu, faces, r + 1, nv, bottom, nullptr);
        for (uint32_t c = 0; c + 1 < nu; ++c) {
            const uint32_t k = r * nu + c;
            if (!faces[k].is_quad || !faces[k].visible) {
                continue;
            }
            if (!have_word || std::memcmp(&Ci[k], &last_colour, sizeof(Point)) != 0) {
                const double colour[3] = {static_cast<double>(Ci[k].x),
                                          static_cast<double>(Ci[k].y),
                                          static_cast<double>(Ci[k].z)};
                word = ImagePixelWord(colour);
                last_colour = Ci[k];
                have_word = true;
            }
            const CornerPixel* corner[4] = {&top[c], &top[c + 1], &bottom[c + 1], &bottom[c]};
            // (drawable corners lie within the depth range: none to report)
            if constexpr (!kSoftFloat) {
                if (!draw_small_quad(target, word, corner)) {
                    draw_quad_out_of_line(target, word, corner);
                }
            } else {
                draw_quad(target, word, corner);
            }
        }
    }
    std::free(rows);
}

void RenderGridPoints(const RenderContext* ctx, Object* obj) {
    Grid* grid = obj->grid;
    if (grid == nullptr) {
        return;
    }
    Matrix M;
    Render_camera_from_object(ctx, obj, &M);
    const Point* P = static_cast<const Point*>(VarGetByName(&grid->vars, "P"));
    const Point* Ci = static_cast<const Point*>(VarGetByName(&grid->vars, "Ci"));
    if (P == nullptr) {
        return;
    }
    // without "Ci" the points are white
    double colour[4] = {1.0, 1.0, 1.0, 1.0};
    for (uint32_t i = 0; i < grid->nverts; ++i) {
        if (!grid->faces[i].is_quad) {
            continue;
        }
        if (Ci != nullptr) {
            colour[0] = static_cast<double>(Ci[i].x);
            colour[1] = static_cast<double>(Ci[i].y);
            colour[2] = static_cast<double>(Ci[i].z);
        }
        const Vector4 v = {P[i].x, P[i].y, P[i].z, 1.0f};
        Vector4 camera;
        MultiplyMatrixVector(&M, &v, &camera);
        if (!(camera.z > 0.0f)) {
            continue;
        }
        const float r = 1.0f / camera.z;
        int32_t px = 0;
        int32_t py = 0;
        if (Render_pixel(Render_screen_x(ctx, camera.x, r), &px) &&
            Render_pixel(Render_screen_y(ctx, camera.y, r), &py)) {
            ImageSetPixel(ctx->image, static_cast<uint32_t>(px), static_cast<uint32_t>(py), colour);
        }
    }
}
