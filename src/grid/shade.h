// Built-in displacement and shading: a constant shader and a diffuse plus
// specular lighting shader over the lights scene.
#pragma once

#include "core/linkedlist.h"
#include "grid/grid.h"
#include "math/matrix.h"

void Grid_displace(Grid* grid);
void Grid_shadeConstant(Grid* grid);
void Grid_shade(Grid* grid, LinkedList* lights);
// Both return storage of their own, reset at every call.
float* Diffuse(LinkedList* lights, const Point* N, const Point* P);
float* Specular(LinkedList* lights, const Point* N, const Point* P, const Point* I,
                float roughness);
// static_cast<float>(pow(base, e)) for base >= 0, the highlight's power.
float Shade_power(double base, double e);
void Normalize(const Point* v, Point* out);
void Negate(const Point* v, Point* out);
double smin(double a, double b);
double smax(double a, double b);
