// Ear clipping of plane polygons with holes.
#include "math/triangulate.h"

#include <stdlib.h>

namespace {

struct Pt {
    double x, y;
};

double cross(const Pt& o, const Pt& a, const Pt& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// p inside triangle abc (counter-clockwise) or on its sides.
bool in_triangle(const Pt& p, const Pt& a, const Pt& b, const Pt& c) {
    return cross(a, b, p) >= 0.0 && cross(b, c, p) >= 0.0 && cross(c, a, p) >= 0.0;
}

double loop_area(const Pt* pts, const uint32_t* idx, uint32_t n) {
    double area = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const Pt& a = pts[idx[i]];
        const Pt& b = pts[idx[(i + 1) % n]];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5;
}

void reverse(uint32_t* idx, uint32_t n) {
    for (uint32_t i = 0, j = n - 1; i < j; ++i, --j) {
        const uint32_t t = idx[i];
        idx[i] = idx[j];
        idx[j] = t;
    }
}

// Joins the hole (clockwise) into the loop (counter-clockwise) of n points
// through a bridge from the hole's rightmost point to a loop point it sees;
// the loop grows by the hole's count plus 2. False when no bridge is found.
bool join_hole(const Pt* pts, uint32_t* loop, uint32_t* n, const uint32_t* hole, uint32_t hn) {
    uint32_t hm = 0;
    for (uint32_t i = 1; i < hn; ++i)
        if (pts[hole[i]].x > pts[hole[hm]].x)
            hm = i;
    const Pt& m = pts[hole[hm]];
    // the nearest crossing of the ray from m towards +x with a loop edge
    double best_x = 0.0;
    uint32_t edge = UINT32_MAX;
    for (uint32_t i = 0; i < *n; ++i) {
        const Pt& a = pts[loop[i]];
        const Pt& b = pts[loop[(i + 1) % *n]];
        // edges going up across the ray's height: the loop turns
        // counter-clockwise (its holes clockwise), so these have the inside
        // on their left, towards the hole
        if (!(a.y <= m.y && b.y >= m.y) || a.y == b.y)
            continue;
        const double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x < m.x)
            continue;
        if (edge == UINT32_MAX || x < best_x) {
            best_x = x;
            edge = i;
        }
    }
    if (edge == UINT32_MAX)
        return false;
    // the crossed edge's end farther right, unless a reflex point of the loop
    // inside the triangle (m, crossing, that end) hides it: then the one of
    // those closest in angle to the ray
    const Pt crossing = {best_x, m.y};
    uint32_t pick = pts[loop[edge]].x > pts[loop[(edge + 1) % *n]].x ? edge : (edge + 1) % *n;
    const Pt p = pts[loop[pick]];
    if (p.x != crossing.x || p.y != crossing.y) {
        double best_tan = -1.0;
        for (uint32_t i = 0; i < *n; ++i) {
            const Pt& q = pts[loop[i]];
            const Pt& prev = pts[loop[(i + *n - 1) % *n]];
            const Pt& next = pts[loop[(i + 1) % *n]];
            if (i == pick || cross(prev, q, next) > 0.0)
                continue;
            const bool inside = p.y < m.y ? in_triangle(q, m, p, crossing)
                                          : in_triangle(q, m, crossing, p);
            if (!inside || q.x < m.x)
                continue;
            const double dy = q.y > m.y ? q.y - m.y : m.y - q.y;
            const double t = q.x > m.x ? dy / (q.x - m.x) : 1e300;
            if (best_tan < 0.0 || t < best_tan) {
                best_tan = t;
                pick = i;
            }
        }
    }
    // loop[..pick], hole from hm round to hm, loop[pick..]
    const uint32_t tail = *n - pick;
    for (uint32_t i = 0; i < tail; ++i)
        loop[*n + hn + 2 - 1 - i] = loop[*n - 1 - i];
    uint32_t w = pick + 1;
    for (uint32_t i = 0; i <= hn; ++i)
        loop[w++] = hole[(hm + i) % hn];
    *n += hn + 2;
    return true;
}

// The point i of the n-point loop is an ear: convex, and no other point of
// the loop (other than copies of the ear's own corners) lies in it. Only
// reflex points need looking at: were a convex one inside, a reflex one
// would be too.
bool is_ear(const Pt* pts, const uint32_t* loop, uint32_t n, uint32_t i) {
    const uint32_t ia = loop[(i + n - 1) % n];
    const uint32_t ib = loop[i];
    const uint32_t ic = loop[(i + 1) % n];
    const Pt& a = pts[ia];
    const Pt& b = pts[ib];
    const Pt& c = pts[ic];
    if (!(cross(a, b, c) > 0.0))
        return false;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t k = loop[j];
        if (k == ia || k == ib || k == ic)
            continue;
        if (cross(pts[loop[(j + n - 1) % n]], pts[k], pts[loop[(j + 1) % n]]) > 0.0)
            continue;
        if (in_triangle(pts[k], a, b, c))
            return false;
    }
    return true;
}

} // namespace

uint32_t Triangulate_max_triangles(uint32_t total, uint32_t nloops) {
    const uint64_t joined = uint64_t{total} + 2u * uint64_t{nloops > 0 ? nloops - 1 : 0};
    return joined >= 3 ? static_cast<uint32_t>(joined - 2) : 0u;
}

uint32_t Triangulate_loops(const float* xy, const uint32_t* counts, uint32_t nloops,
                           uint32_t* triangles) {
    if (nloops == 0 || counts[0] < 3)
        return 0;
    uint64_t total = 0;
    for (uint32_t l = 0; l < nloops; ++l)
        total += counts[l];
    const uint64_t room = total + 2u * uint64_t{nloops};
    if (room > UINT32_MAX / 8u)
        return 0;
    Pt* pts = static_cast<Pt*>(malloc(sizeof(Pt) * static_cast<size_t>(total)));
    uint32_t* loop = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * static_cast<size_t>(room)));
    uint32_t* hole = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * static_cast<size_t>(total)));
    uint32_t* order = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * nloops));
    uint32_t* first = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * nloops));
    uint32_t made = 0;
    if (pts != nullptr && loop != nullptr && hole != nullptr && order != nullptr &&
        first != nullptr) {
        for (uint64_t i = 0; i < total; ++i)
            pts[i] = {static_cast<double>(xy[2 * i]), static_cast<double>(xy[2 * i + 1])};
        uint32_t start = 0;
        for (uint32_t l = 0; l < nloops; ++l) {
            first[l] = start;
            start += counts[l];
        }
        uint32_t n = counts[0];
        for (uint32_t i = 0; i < n; ++i)
            loop[i] = i;
        const bool flipped = loop_area(pts, loop, n) < 0.0;
        if (flipped)
            reverse(loop, n);
        // holes from the rightmost in: each bridge then crosses no hole yet to come
        uint32_t nholes = 0;
        for (uint32_t l = 1; l < nloops; ++l)
            if (counts[l] >= 3)
                order[nholes++] = l;
        auto right = [&](uint32_t l) {
            double x = pts[first[l]].x;
            for (uint32_t i = 1; i < counts[l]; ++i)
                x = pts[first[l] + i].x > x ? pts[first[l] + i].x : x;
            return x;
        };
        for (uint32_t i = 1; i < nholes; ++i)
            for (uint32_t j = i; j > 0 && right(order[j]) > right(order[j - 1]); --j) {
                const uint32_t t = order[j];
                order[j] = order[j - 1];
                order[j - 1] = t;
            }
        for (uint32_t h = 0; h < nholes; ++h) {
            const uint32_t l = order[h];
            for (uint32_t i = 0; i < counts[l]; ++i)
                hole[i] = first[l] + i;
            if (loop_area(pts, hole, counts[l]) > 0.0)
                reverse(hole, counts[l]);
            join_hole(pts, loop, &n, hole, counts[l]);
        }
        // clip ears; a loop with no ear left (points in a line, or rounding)
        // gives up its remaining corners
        uint32_t i = 0;
        uint32_t tried = 0;
        while (n > 3 && tried < n) {
            if (is_ear(pts, loop, n, i)) {
                uint32_t* t = triangles + 3 * made++;
                t[0] = loop[(i + n - 1) % n];
                t[1] = loop[i];
                t[2] = loop[(i + 1) % n];
                for (uint32_t j = i; j + 1 < n; ++j)
                    loop[j] = loop[j + 1];
                --n;
                if (i >= n)
                    i = 0;
                tried = 0;
                continue;
            }
            i = (i + 1) % n;
            ++tried;
        }
        if (n == 3 && cross(pts[loop[0]], pts[loop[1]], pts[loop[2]]) > 0.0) {
            uint32_t* t = triangles + 3 * made++;
            t[0] = loop[0];
            t[1] = loop[1];
            t[2] = loop[2];
        }
        // back to the outline's own turning sense
        if (flipped)
            for (uint32_t k = 0; k < made; ++k) {
                const uint32_t t = triangles[3 * k + 1];
                triangles[3 * k + 1] = triangles[3 * k + 2];
                triangles[3 * k + 2] = t;
            }
    }
    free(pts);
    free(loop);
    free(hole);
    free(order);
    free(first);
    return made;
}

bool Triangulate_is_side(const uint32_t* counts, uint32_t nloops, uint32_t a, uint32_t b) {
    uint32_t start = 0;
    for (uint32_t l = 0; l < nloops; ++l) {
        const uint32_t end = start + counts[l];
        if (a >= start && a < end && b >= start && b < end) {
            const uint32_t an = a + 1 == end ? start : a + 1;
            const uint32_t bn = b + 1 == end ? start : b + 1;
            return an == b || bn == a;
        }
        start = end;
    }
    return false;
}
