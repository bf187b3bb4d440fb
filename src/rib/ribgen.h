// RIB writer: one function per Ri call writing the call's RIB text to
// engine.rib_out; a null stream writes nothing. Keywords come from the table
// the RIB reader shares (rib/ribkeywords.h). Parameter lists are passed
// as the Ri calls received them: n pairs of tokens and value pointers (a null
// token ends a list early).
#pragma once

#include <stdint.h>

#include "core/var.h"
#include "ri.h"
#include "scene/object.h"

struct Engine;

// Significant digits of the floats written: 6 (the "%g" form) unless set.
// Nine give every float back exactly when the text is read again.
inline constexpr int RIBGEN_DIGITS_DEFAULT = 6;
inline constexpr int RIBGEN_DIGITS_EXACT = 9;
void Ribgen_set_digits(int n);

void Ribgen_FrameBegin(Engine* e, RtInt frame);
void Ribgen_FrameEnd(Engine* e);
void Ribgen_WorldBegin(Engine* e);
void Ribgen_WorldEnd(Engine* e);
void Ribgen_AttributeBegin(Engine* e);
void Ribgen_AttributeEnd(Engine* e);
void Ribgen_TransformBegin(Engine* e);
void Ribgen_TransformEnd(Engine* e);

void Ribgen_Format(Engine* e, RtInt xresolution, RtInt yresolution, RtFloat pixelaspect);
void Ribgen_FrameAspectRatio(Engine* e, RtFloat ratio);
void Ribgen_ScreenWindow(Engine* e, RtFloat left, RtFloat right, RtFloat bottom, RtFloat top);
void Ribgen_CropWindow(Engine* e, RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax);
void Ribgen_Clipping(Engine* e, RtFloat hither, RtFloat yon);
void Ribgen_Perspective(Engine* e, RtFloat fov);
void Ribgen_Projection(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                       const RtPointer values[]);
void Ribgen_Display(Engine* e, RtString name, RtToken type, RtToken mode, RtInt n,
                    const RtToken tokens[], const RtPointer values[]);

void Ribgen_Color(Engine* e, const RtFloat* color);
void Ribgen_ShadingRate(Engine* e, RtFloat rate);
void Ribgen_Sides(Engine* e, RtInt sides);
void Ribgen_Basis(Engine* e, const float (*ubasis)[4], RtInt ustep, const float (*vbasis)[4],
                  RtInt vstep);

void Ribgen_Identity(Engine* e);
void Ribgen_Transform(Engine* e, const float (*m)[4]);
void Ribgen_ConcatTransform(Engine* e, const float (*m)[4]);
void Ribgen_Translate(Engine* e, RtFloat dx, RtFloat dy, RtFloat dz);
void Ribgen_Scale(Engine* e, RtFloat sx, RtFloat sy, RtFloat sz);
void Ribgen_Rotate(Engine* e, RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz);

void Ribgen_Sphere(Engine* e, Object* obj, RtFloat radius, RtFloat zmin, RtFloat zmax,
                   RtFloat thetamax, RtInt n, const RtToken tokens[], const RtPointer values[]);
void Ribgen_Patch(Engine* e, Object* obj, RtToken type, RtInt n, const RtToken tokens[],
                  const RtPointer values[]);
void Ribgen_Patchmesh(Engine* e, Object* obj, RtToken type, RtInt nu, RtToken uwrap, RtInt nv,
                      RtToken vwrap, RtInt n, const RtToken tokens[], const RtPointer values[]);
void Ribgen_Polygon(Engine* e, Object* obj, RtInt n, const RtToken tokens[],
                    const RtPointer values[]);
void Ribgen_PointsPolygons(Engine* e, RtInt npolys, const RtInt nvertices[], const RtInt vertices[],
                           RtInt n, const RtToken tokens[], const RtPointer values[]);
// curves: the first of the call's curve objects (null when there are none).
void Ribgen_Curves(Engine* e, Object* curves, RtToken type, RtInt ncurves, const RtInt nvertices[],
                   RtToken wrap, RtInt n, const RtToken tokens[], const RtPointer values[]);

void Ribgen_LightSource(Engine* e, Object* obj, RtToken name, RtInt id, RtInt n,
                        const RtToken tokens[], const RtPointer values[]);
void Ribgen_Illuminate(Engine* e, RtInt id, int16_t onoff);
void Ribgen_Surface(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                    const RtPointer values[]);
void Ribgen_Displacement(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                         const RtPointer values[]);

// One parameter fragment: " \"name\" [ values ]\n" for float, point, color,
// vector and normal variables; other types get a message on the error stream.
void RibgenPrintVars(Engine* e, const Var* var, const void* values);
