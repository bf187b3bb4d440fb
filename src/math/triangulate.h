// Triangulation of a plane polygon with holes by ear clipping: each hole is
// joined to the outline by a bridge to a vertex it can see, and the one loop
// that makes is cut into triangles ear by ear.
#pragma once

#include <cstdint>

// Room for the triangles of `total` vertices in `nloops` loops (each bridge
// adds two vertices to the joined loop, which gives its count less two).
uint32_t Triangulate_max_triangles(uint32_t total, uint32_t nloops);

// xy: the points of every loop, two floats each, loop after loop; counts: the
// points of each loop, the outline first, then the holes. Writes triangles as
// triples of point indices into `triangles` (Triangulate_max_triangles
// triples) with the outline's turning sense, and returns their count: 0 for
// an outline of fewer than 3 points or when the working memory cannot be had.
// Loops of fewer than 3 points are left out; a hole is taken as lying inside
// the outline and apart from the other holes.
uint32_t Triangulate_loops(const float* xy, const uint32_t* counts, uint32_t nloops,
                           uint32_t* triangles);

// Whether the edge between points a and b is a side of one of the loops (and
// not a diagonal or a bridge the triangulation made).
bool Triangulate_is_side(const uint32_t* counts, uint32_t nloops, uint32_t a, uint32_t b);
