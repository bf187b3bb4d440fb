// The animated demo scene: 25 frames of a surface of revolution and a small
// displaced sphere under one distant light, the scene turning about the
// vertical axis by 14.4 degrees per frame. It is the system's Ri client.
#pragma once

#include <cstddef>

#include "ri.h"

// Rows of 12 points that `mesh` holds: the longest profile the demo can use.
inline constexpr int DEMO_MESH_ROWS = 100;
inline constexpr int DEMO_FRAMES = 25;

// Profile of the surface of revolution: (radius, height) pairs.
extern const float points[10][2];
// The unit circle as four cubic Bezier arcs: 12 control points (cx, cy).
extern const float coeff[12][2];
extern const RtColor color; // the surface of revolution
extern const RtColor Color; // the sphere
extern const RtPoint CameraFrom;
// The viewing direction handed to PlaceCamera (a direction, not a point).
extern const RtPoint CameraTo;
// Control points of the surface of revolution, 100 rows of 12.
extern RtPoint mesh[DEMO_MESH_ROWS * 12];

// The demo's main: renders the animation and returns 0. The arguments are
// ignored (the board start-up passes "\"This-MIPS-program\"").
int demo_main(int argc, char** argv);

// Adds the surface of revolution to the current world block.
void Go();
// Builds a surface of revolution from n profile pairs and adds it as a patch
// mesh; a profile longer than DEMO_MESH_ROWS is cut to that many pairs.
void SurfOR(const float (*profile)[2], int n);
// Fills `out` with n rows of 12 control points: row i, column j is
// (r_i * cx_j, r_i * cy_j, h_i). Nothing for n <= 0; n above DEMO_MESH_ROWS is
// cut to DEMO_MESH_ROWS (with a message on the error stream), the size of `mesh`.
void BezierSurfOR(const float (*profile)[2], int n, RtPoint* out);

// The display name of a frame: "R:\ri007.tif" for frame 7.
void Demo_frame_name(int frame, char* buffer, size_t size);
// The turn of a frame about the vertical axis: frame * 360 / 25 degrees,
// computed in double precision and rounded to float.
float Demo_frame_angle(int frame);
