// Filled grid rasteriser: scan conversion of micropolygons into the sample
// buffer, one depth per span.
#include "render/filled.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "core/stopwatch.h"
#include "core/var.h"
#include "grid/shade.h"
#include "render/screen.h"
#include "render/outline.h"
#include "render/samples.h"

namespace {

bool horizontal(const Edge* e) {
    return e->slope == EDGE_HORIZONTAL;
}

// The colour of a micropolygon and its pixel word, made when the first
// sample takes it (a hidden micropolygon needs none).
struct SpanColour {
    const double* colour;
    uint32_t word;
    bool have_word;
};

// A span that leaves the image on either side is dropped whole. A sample is
// written when the depth is nearer than the one it holds.
void write_span(const RenderContext* ctx, int64_t y, int64_t xl, int64_t xr, SpanColour* colour,
                float depth) {
    const int64_t W = ctx->image->width;
    const int64_t H = ctx->image->height;
    if (xl < 0 || xr > W - 1 || y < 0 || y >= H || xl > xr) {
        return;
    }
    Sample* row = SampleBuffer_span(ctx->samples, static_cast<uint32_t>(y),
                                    static_cast<uint32_t>(xl), static_cast<uint32_t>(xr));
    if (row == nullptr) {
        return;
    }
    for (int64_t x = xl; x <= xr; ++x) {
        Sample& s = row[x];
        if (depth < s.depth) {
            if (!colour->have_word) {
                colour->word = ImagePixelWord(colour->colour);
                colour->have_word = true;
            }
            s = Sample{depth, colour->word};
        }
    }
}

void build_edge(const ProjectedCorner& a, const ProjectedCorner& b, Edge* e) {
    e->x0 = a.x;
    e->y0 = a.y;
    e->x1 = b.x;
    e->y1 = b.y;
    e->xmin = a.x < b.x ? a.x : b.x;
    e->xmax = a.x < b.x ? b.x : a.x;
    e->ymin = a.y < b.y ? a.y : b.y;
    e->ymax = a.y < b.y ? b.y : a.y;
    if (a.y == b.y) {
        e->slope = EDGE_HORIZONTAL;
    } else {
        const int64_t dx = static_cast<int64_t>(b.x) - a.x;
        const int64_t dy = static_cast<int64_t>(b.y) - a.y;
        // over one row the quotient is +-dx itself (but for the sign of a
        // zero, which no row's x can tell: it meets + 0.5 first)
        e->slope = dy == 1 || dy == -1 ? static_cast<float>(dx * dy)
                                       : static_cast<float>(dx) / static_cast<float>(dy);
    }
    e->z0 = a.z;
}

float edge_step(const Edge* e, int64_t y) {
    return static_cast<float>(y - e->y0) * e->slope;
}

// x of edge e on row y, truncated toward zero.
double edge_x(const Edge* e, int64_t y) {
    const double x = static_cast<double>(e->x0) + (static_cast<double>(edge_step(e, y)) + 0.5);
    // below 2^62 the 64-bit conversion truncates exactly (but for the sign of
    // a zero, which the compares and conversions of the caller do not see);
    // with hardware arithmetic it is cheaper than trunc
    if constexpr (!kSoftFloat) {
        if (x > -0x1p62 && x < 0x1p62) {
            return static_cast<double>(static_cast<int64_t>(x));
        }
    }
    return std::trunc(x);
}

} // namespace

int32_t sgn(int32_t v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

void edge_sort(Edge* edges, Edge** order, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        order[i] = &edges[i];
    }
    if (n == 0) {
        return;
    }
    for (uint32_t m = n - 1; m > 0; --m) {
        bool swapped = false;
        for (uint32_t j = 0; j < m; ++j) {
            if (order[j + 1]->ymin < order[j]->ymin) {
                Edge* t = order[j];
                order[j] = order[j + 1];
                order[j + 1] = t;
                swapped = true;
            }
        }
        if (!swapped) {
            break;
        }
    }
}

namespace {

// What fill_by_edges does for four corners on two neighbouring rows y0 and
// y0 + 1 (both used), all on the image; false, with nothing drawn, for other
// corners. Every edge is then horizontal or crosses from one row to the other
// (a slope of +-dx), and on the image the x of a crossing edge on either row
// is the x of its corner on that row. The sort by ymin keeps the edges on y0
// (the crossing ones and those along y0) in their order, the ones along
// y0 + 1 after them: the active edges are the first two crossing ones, the
// edges along y0 before the second are drawn as they are met, the last row
// is y0 + 1 unless no edge lies along it and edge 3 lies along y0.
bool fill_two_rows(const RenderContext* ctx, const ProjectedCorner* corners, SpanColour* colour) {
    const int64_t W = ctx->image->width;
    const int64_t H = ctx->image->height;
    int32_t y0 = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        y0 = corners[i].y < y0 ? corners[i].y : y0;
    }
    for (int i = 0; i < 4; ++i) {
        const ProjectedCorner& c = corners[i];
        if (c.x < 0 || c.x >= W || c.y < 0 || c.y >= H || c.y - int64_t{y0} > 1) {
            return false;
        }
    }
    bool along[4];
    int first = -1;
    int second = -1;
    bool along_y1 = false;
    for (int i = 0; i < 4; ++i) {
        const ProjectedCorner& a = corners[i];
        along[i] = a.y == corners[(i + 1) % 4].y;
        along_y1 = along_y1 || (along[i] && a.y != y0);
        if (!along[i] && first < 0) {
            first = i;
        } else if (!along[i] && second < 0) {
            second = i;
        }
    }
    // the corners lie on both rows: the cycle crosses between them at least
    // twice
    int64_t ystart = y0;
    int64_t yend = along_y1 || !along[3] ? int64_t{y0} + 1 : y0;
    for (int i = 0; i < second; ++i) {
        if (along[i] && corners[i].y == y0) {
            const int32_t xa = corners[i].x;
            const int32_t xb = corners[(i + 1) % 4].x;
            write_span(ctx, y0, xa < xb ? xa : xb, xa < xb ? xb : xa, colour, corners[i].z);
            if (y0 == ystart) {
                ++ystart;
            }
            if (y0 == yend) {
                --yend;
            }
        }
    }
    const ProjectedCorner& a1 = corners[first];
    const ProjectedCorner& b1 = corners[(first + 1) % 4];
    const ProjectedCorner& a2 = corners[second];
    const ProjectedCorner& b2 = corners[(second + 1) % 4];
    for (int64_t y = ystart; y <= yend; ++y) {
        const int32_t xa = a1.y == y ? a1.x : b1.x;
        const int32_t xb = a2.y == y ? a2.x : b2.x;
        write_span(ctx, y, xa < xb ? xa : xb, xa < xb ? xb : xa, colour, a1.z);
    }
    return true;
}

// Render_fill_quad, with the shortcuts for micropolygons on one or two rows
// or (for the test that holds them to it) by the edges alone.
template <bool Shortcuts>
void fill_quad(const RenderContext* ctx, const ProjectedCorner* corners, const double* rgb) {
    SpanColour span_colour = {rgb, 0u, false};
    SpanColour* colour = &span_colour;
    // four corners on one row (common at fine shading rates): every edge is
    // horizontal, and the edges, in their order, write their spans with their
    // start corners' depths; nothing else is drawn
    if (Shortcuts && corners[0].y == corners[1].y && corners[0].y == corners[2].y &&
        corners[0].y == corners[3].y) {
        for (int i = 0; i < 4; ++i) {
            const int32_t xa = corners[i].x;
            const int32_t xb = corners[(i + 1) % 4].x;
            write_span(ctx, corners[0].y, xa < xb ? xa : xb, xa < xb ? xb : xa, colour,
                       corners[i].z);
        }
        return;
    }
    // on two rows (the other common case at fine rates), without building
    // the edges; the board's coarse demo grids have too few such
    // micropolygons for the test to pay
    if constexpr (Shortcuts && !kSoftFloat) {
        if (fill_two_rows(ctx, corners, colour)) {
            return;
        }
    }
    Edge edges[4];
    for (int i = 0; i < 4; ++i) {
        build_edge(corners[i], corners[(i + 1) % 4], &edges[i]);
    }
    Edge* order[4];
    edge_sort(edges, order, 4);
    int64_t ystart = order[0]->ymin;
    int64_t yend = order[3]->ymax;
    const int64_t H = ctx->image->height;

    // the two active edges; horizontal edges met on the way are drawn by themselves
    int e = 0;
    auto next_active = [&]() -> Edge* {
        while (e < 4) {
            Edge* x = order[e++];
            if (!horizontal(x)) {
                return x;
            }
            write_span(ctx, x->ymin, x->xmin, x->xmax, colour, x->z0);
            if (x->ymin == ystart) {
                ++ystart;
            }
            if (x->ymin == yend) {
                --yend;
            }
        }
        return nullptr;
    };
    Edge* E1 = next_active();
    Edge* E2 = E1 != nullptr ? next_active() : nullptr;
    if (yend < ystart || E1 == nullptr || E2 == nullptr) {
        return;
    }

    for (int64_t y = ystart; y <= yend;) {
        if (y >= 0 && y < H) {
            int64_t ia = 0;
            int64_t ib = 0;
            if (kSoftFloat && Render_edge_pixel(E1->x0, edge_step(E1, y), &ia) &&
                Render_edge_pixel(E2->x0, edge_step(E2, y), &ib)) {
                // edge_x's values without double routines
                const int64_t xl = ia < ib ? ia : ib;
                const int64_t xr = ia < ib ? ib : ia;
                if (xl >= 0 && xr <= static_cast<int64_t>(ctx->image->width) - 1) {
                    write_span(ctx, y, xl, xr, colour, E1->z0);
                }
            } else {
                const double xa = edge_x(E1, y);
                const double xb = edge_x(E2, y);
                const double xl = xa < xb ? xa : xb;
                const double xr = xa < xb ? xb : xa;
                if (xl >= 0.0 && xr <= static_cast<double>(ctx->image->width) - 1.0) {
                    write_span(ctx, y, static_cast<int64_t>(xl), static_cast<int64_t>(xr),
                               colour, E1->z0);
                }
            }
        }
        // edges change after the row on which a new one starts
        if (e < 4 && order[e]->ymin == y) {
            while (e < 4 && horizontal(order[e])) {
                ++e;
            }
            if (e < 4) {
                if (E1->ymax == y) {
                    E1 = order[e++];
                }
                while (e < 4 && horizontal(order[e])) {
                    ++e;
                }
                if (e < 4 && E2->ymax == y) {
                    E2 = order[e++];
                }
            }
        }
        // no row below the image can be drawn
        if (y + 1 >= H) {
            break;
        }
        int64_t next = y + 1;
        if (next < 0) {
            // rows above the image draw nothing: go on at row 0 or where an edge starts
            int64_t target = 0;
            if (e < 4 && order[e]->ymin >= next && order[e]->ymin < target) {
                target = order[e]->ymin;
            }
            next = target;
        }
        y = next;
    }
}

} // namespace

void Render_fill_quad(const RenderContext* ctx, const ProjectedCorner* corners,
                      const double* rgb) {
    fill_quad<true>(ctx, corners, rgb);
}

void Render_fill_quad_by_edges(const RenderContext* ctx, const ProjectedCorner* corners,
                               const double* rgb) {
    fill_quad<false>(ctx, corners, rgb);
}

namespace {

// Twice the signed area of triangle a, b, p.
double edge_function(const CornerScreen& a, const CornerScreen& b, double px, double py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The depth at (px, py) when it lies inside triangle a, b, c (edges included).
bool in_triangle(const CornerScreen& a, const CornerScreen& b, const CornerScreen& c, double px,
                 double py, double* z) {
    const double area = edge_function(a, b, c.x, c.y);
    if (area == 0.0 || !(area == area)) {
        return false;
    }
    double wa = edge_function(b, c, px, py);
    double wb = edge_function(c, a, px, py);
    double wc = edge_function(a, b, px, py);
    if (area < 0.0) {
        wa = -wa;
        wb = -wb;
        wc = -wc;
    }
    if (wa < 0.0 || wb < 0.0 || wc < 0.0) {
        return false;
    }
    *z = (wa * a.z + wb * b.z + wc * c.z) / std::fabs(area);
    return true;
}

// The pixels from floor(lo) to floor(hi) clipped to 0..size-1; false when none.
bool pixel_range(double lo, double hi, uint32_t size, uint32_t* first, uint32_t* last) {
    if (!(hi >= 0.0) || !(lo < static_cast<double>(size)) || size == 0) {
        return false;
    }
    *first = lo > 0.0 ? static_cast<uint32_t>(lo) : 0u;
    *last = hi < static_cast<double>(size - 1) ? static_cast<uint32_t>(hi) : size - 1;
    return *first <= *last;
}

void draw_subsampled(const RenderContext* ctx, const Grid* grid, const Point* P, const Point* Ci,
                     CornerScreen* rows) {
    const uint32_t nu = grid->nu;
    Render_project_row_screen(ctx, P, nu, rows);
    for (uint32_t r = 0; r + 1 < grid->nv; ++r) {
        const size_t top = (r % 2) * size_t{nu};
        const size_t bottom = ((r + 1) % 2) * size_t{nu};
        Render_project_row_screen(ctx, P + (r + 1) * nu, nu, rows + bottom);
        for (uint32_t c = 0; c + 1 < nu; ++c) {
            const uint32_t k = r * nu + c;
            if (!grid->faces[k].is_quad || !grid->faces[k].visible) {
                continue;
            }
            const size_t index[4] = {top + c, top + c + 1, bottom + c + 1, bottom + c};
            CornerScreen corners[4];
            bool drawable = true;
            for (int j = 0; j < 4; ++j) {
                corners[j] = rows[index[j]];
                if (corners[j].beyond) {
                    Error_report(ERROR_RANGE, ERROR_WARNING, "z\n");
                }
                drawable = drawable && corners[j].drawable;
            }
            if (!drawable) {
                continue;
            }
            const double colour[3] = {static_cast<double>(Ci[k].x), static_cast<double>(Ci[k].y),
                                      static_cast<double>(Ci[k].z)};
            Render_fill_quad_subsampled(ctx, corners, colour);
        }
        // the frame reports a buffer that lost rows
        if (ctx->subsamples->failed) {
            return;
        }
    }
}

} // namespace

namespace {

// The world-space pass and the shading of a grid, each timed into its
// object, and the timer started again for the drawing; the grid's "P" and
// "Ci" (null where missing).
void world_and_shade(const RenderContext* ctx, Object* obj, double* timer, const Point** P,
                     const Point** Ci) {
    Grid* grid = obj->grid;
    Render_grid_to_world(ctx, obj, nullptr);
    obj->transform_time = Toc(timer);

    Tic(timer);
    Grid_shade(grid, ctx->lights);
    obj->shade_time = Toc(timer);

    Tic(timer);
    *P = static_cast<const Point*>(VarGetByName(&grid->vars, "P"));
    *Ci = static_cast<const Point*>(VarGetByName(&grid->vars, "Ci"));
}

// The sub-sample path of RenderGridPatchesFilled, from the world-space pass on.
void render_subsampled(const RenderContext* ctx, Object* obj, double timer) {
    Grid* grid = obj->grid;
    CornerScreen* rows =
        static_cast<CornerScreen*>(std::malloc(sizeof(CornerScreen) * 2u * grid->nu));
    if (rows == nullptr) {
        Render_report_no_memory("RenderGridPatchesFilled", obj);
        return;
    }
    const Point* P = nullptr;
    const Point* Ci = nullptr;
    world_and_shade(ctx, obj, &timer, &P, &Ci);
    if (P != nullptr && Ci != nullptr && grid->nv > 0) {
        draw_subsampled(ctx, grid, P, Ci, rows);
    }
    obj->render_time = Toc(&timer);
    std::free(rows);
}

} // namespace

void Render_fill_quad_subsampled(const RenderContext* ctx, const CornerScreen* corners,
                                 const double* colour) {
    SubSampleBuffer* buf = ctx->subsamples;
    double xlo = corners[0].x;
    double xhi = corners[0].x;
    double ylo = corners[0].y;
    double yhi = corners[0].y;
    for (int j = 1; j < 4; ++j) {
        xlo = corners[j].x < xlo ? corners[j].x : xlo;
        xhi = corners[j].x > xhi ? corners[j].x : xhi;
        ylo = corners[j].y < ylo ? corners[j].y : ylo;
        yhi = corners[j].y > yhi ? corners[j].y : yhi;
    }
    uint32_t x0 = 0;
    uint32_t x1 = 0;
    uint32_t y0 = 0;
    uint32_t y1 = 0;
    const uint32_t W = buf->width < ctx->image->width ? buf->width : ctx->image->width;
    const uint32_t H = buf->height < ctx->image->height ? buf->height : ctx->image->height;
    if (!pixel_range(xlo, xhi, W, &x0, &x1) || !pixel_range(ylo, yhi, H, &y0, &y1)) {
        return;
    }
    const float c[3] = {static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                        static_cast<float>(colour[2])};
    const uint32_t per_pixel = buf->xs * buf->ys;
    for (uint32_t y = y0; y <= y1; ++y) {
        SubSample* row = SubSampleBuffer_row(buf, y);
        if (row == nullptr) {
            return;
        }
        for (uint32_t x = x0; x <= x1; ++x) {
            SubSample* pixel = row + size_t{x} * per_pixel;
            for (uint32_t j = 0; j < buf->ys; ++j) {
                for (uint32_t i = 0; i < buf->xs; ++i) {
                    double sx = 0.0;
                    double sy = 0.0;
                    SubSample_position(buf, x, y, i, j, &sx, &sy);
                    double z = 0.0;
                    if (!in_triangle(corners[0], corners[1], corners[2], sx, sy, &z) &&
                        !in_triangle(corners[0], corners[2], corners[3], sx, sy, &z)) {
                        continue;
                    }
                    SubSample& s = pixel[j * buf->xs + i];
                    const float depth = static_cast<float>(z);
                    if (depth < s.depth) {
                        s = SubSample{c[0], c[1], c[2], depth};
                    }
                }
            }
        }
    }
}

void RenderGridPatchesFilled(const RenderContext* ctx, Object* obj) {
    Grid* grid = obj->grid;
    if (grid == nullptr) {
        return;
    }
    double timer = 0.0;
    Tic(&timer);
    Grid_displace(grid);
    obj->displace_time = Toc(&timer);

    Tic(&timer);
    const uint32_t nu = grid->nu;
    if (ctx->subsamples != nullptr) {
        render_subsampled(ctx, obj, timer);
        return;
    }
    // the projected corners of one row of micropolygons: vertices of rows r
    // and r + 1 with their camera-space depths
    CornerPixel* rows = static_cast<CornerPixel*>(std::malloc(sizeof(CornerPixel) * 2u * nu));
    float* depths = static_cast<float*>(std::malloc(sizeof(float) * 2u * nu));
    if (rows == nullptr || depths == nullptr) {
        std::free(rows);
        std::free(depths);
        Render_report_no_memory("RenderGridPatchesFilled", obj);
        return;
    }
    const Point* P = nullptr;
    const Point* Ci = nullptr;
    world_and_shade(ctx, obj, &timer, &P, &Ci);
    if (P != nullptr && Ci != nullptr && grid->nv > 0) {
        Render_project_grid_row(ctx, P, nu, grid->faces, 0, grid->nv, rows, depths);
    }
    // micropolygons start at every vertex but those of the last row and column
    for (uint32_t r = 0; P != nullptr && Ci != nullptr && r + 1 < grid->nv; ++r) {
        const size_t top = (r % 2) * size_t{nu};
        const size_t bottom = ((r + 1) % 2) * size_t{nu};
        Render_project_grid_row(ctx, P + (r + 1) * nu, nu, grid->faces, r + 1, grid->nv,
                                rows + bottom, depths + bottom);
        for (uint32_t c = 0; c + 1 < nu; ++c) {
            const uint32_t k = r * nu + c;
            if (!grid->faces[k].is_quad || !grid->faces[k].visible) {
                continue;
            }
            const size_t index[4] = {top + c, top + c + 1, bottom + c + 1, bottom + c};
            ProjectedCorner corners[4];
            bool drawable = true;
            for (int j = 0; j < 4; ++j) {
                const CornerPixel& p = rows[index[j]];
                if (p.beyond) {
                    Error_report(ERROR_RANGE, ERROR_WARNING, "z\n");
                }
                drawable = drawable && p.drawable;
                corners[j] = {p.x, p.y, depths[index[j]]};
            }
            // a corner that cannot be projected skips the whole micropolygon
            if (!drawable) {
                continue;
            }
            const double colour[3] = {static_cast<double>(Ci[k].x), static_cast<double>(Ci[k].y),
                                      static_cast<double>(Ci[k].z)};
            Render_fill_quad(ctx, corners, colour);
        }
    }
    obj->render_time = Toc(&timer);
    std::free(rows);
    std::free(depths);
}
