// RIB writer: one function per Ri call writing the call's RIB text to
// engine.rib_out; a null stream writes nothing. Keywords come from the table
// the RIB reader shares (rib/ribkeywords.h). Parameter lists are passed
// as the Ri calls received them: n pairs of tokens and value pointers (a null
// token ends a list early).
#pragma once

#include <stdint.h>

#include "core/var.h"
#include "rib/ribkeywords.h"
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

// The requests below are echoed in the standard form, one line each; their
// parameter lists are typed by the declarations (or an inline declaration
// such as "uniform float Kd") and sized by each value's class for the
// request's shape. Tokens without a type are left out.
void Ribgen_ErrorHandler(Engine* e, RtErrorHandler handler);
void Ribgen_SolidBegin(Engine* e, RtToken operation);
void Ribgen_SolidEnd(Engine* e);
void Ribgen_ObjectBegin(Engine* e, RtInt id);
void Ribgen_ObjectEnd(Engine* e);
void Ribgen_ObjectInstance(Engine* e, RtInt id);
void Ribgen_MotionBegin(Engine* e, RtInt n, const RtFloat times[]);
void Ribgen_MotionEnd(Engine* e);

void Ribgen_ClippingPlane(Engine* e, RtFloat x, RtFloat y, RtFloat z, RtFloat nx, RtFloat ny,
                          RtFloat nz);
void Ribgen_DepthOfField(Engine* e, RtFloat fstop, RtFloat focallength, RtFloat focaldistance);
void Ribgen_Shutter(Engine* e, RtFloat opentime, RtFloat closetime);
void Ribgen_PixelVariance(Engine* e, RtFloat variation);
void Ribgen_PixelSamples(Engine* e, RtFloat xsamples, RtFloat ysamples);
void Ribgen_PixelFilter(Engine* e, RtFilterFunc filter, RtFloat xwidth, RtFloat ywidth);
void Ribgen_Exposure(Engine* e, RtFloat gain, RtFloat gamma);
void Ribgen_Imager(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                   const RtPointer values[]);
void Ribgen_Quantize(Engine* e, RtToken type, RtInt one, RtInt min, RtInt max, RtFloat dither);
void Ribgen_Hider(Engine* e, RtToken type, RtInt n, const RtToken tokens[],
                  const RtPointer values[]);
void Ribgen_ColorSamples(Engine* e, RtInt n, const RtFloat nRGB[], const RtFloat RGBn[]);
void Ribgen_RelativeDetail(Engine* e, RtFloat relativedetail);
void Ribgen_Option(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                   const RtPointer values[]);

void Ribgen_Opacity(Engine* e, const RtFloat* color);
void Ribgen_TextureCoordinates(Engine* e, const RtFloat st[8]);
void Ribgen_ShadingInterpolation(Engine* e, RtToken type);
void Ribgen_Matte(Engine* e, RtBoolean onoff);
void Ribgen_Bound(Engine* e, const RtFloat bound[6]);
void Ribgen_Detail(Engine* e, const RtFloat bound[6]);
void Ribgen_DetailRange(Engine* e, RtFloat offlow, RtFloat onlow, RtFloat onhigh, RtFloat offhigh);
void Ribgen_GeometricApproximation(Engine* e, RtToken type, RtFloat value);
void Ribgen_Orientation(Engine* e, RtToken orientation);
void Ribgen_ReverseOrientation(Engine* e);
void Ribgen_Attribute(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                      const RtPointer values[]);
void Ribgen_Deformation(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                        const RtPointer values[]);
void Ribgen_AreaLightSource(Engine* e, RtToken name, RtInt id, RtInt n, const RtToken tokens[],
                            const RtPointer values[]);
void Ribgen_Atmosphere(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                       const RtPointer values[]);
void Ribgen_Interior(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                     const RtPointer values[]);
void Ribgen_Exterior(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                     const RtPointer values[]);

void Ribgen_GeneralPolygon(Engine* e, RtInt nloops, const RtInt nverts[], RtInt n,
                           const RtToken tokens[], const RtPointer values[]);
void Ribgen_PointsGeneralPolygons(Engine* e, RtInt npolys, const RtInt nloops[],
                                  const RtInt nverts[], const RtInt verts[], RtInt n,
                                  const RtToken tokens[], const RtPointer values[]);
void Ribgen_NuPatch(Engine* e, RtInt nu, RtInt uorder, const RtFloat uknot[], RtFloat umin,
                    RtFloat umax, RtInt nv, RtInt vorder, const RtFloat vknot[], RtFloat vmin,
                    RtFloat vmax, RtInt n, const RtToken tokens[], const RtPointer values[]);
void Ribgen_TrimCurve(Engine* e, RtInt nloops, const RtInt ncurves[], const RtInt order[],
                      const RtFloat knot[], const RtFloat min[], const RtFloat max[],
                      const RtInt n[], const RtFloat u[], const RtFloat v[], const RtFloat w[]);
void Ribgen_SubdivisionMesh(Engine* e, RtToken scheme, RtInt nfaces, const RtInt nvertices[],
                            const RtInt vertices[], RtInt ntags, const RtToken tags[],
                            const RtInt nargs[], const RtInt intargs[], const RtFloat floatargs[],
                            RtInt n, const RtToken tokens[], const RtPointer values[]);
// The quadrics: the request and its floats (the hyperboloid's two points
// as six), with the four-corner parameter sizes every quadric has.
// A quadric as the sphere is written: its numbers, then the values its object
// copied (one per parameter).
void Ribgen_QuadricObject(Engine* e, Object* obj, RibRequest request, const RtFloat* args,
                          int nargs, RtInt n, const RtToken tokens[], const RtPointer values[]);
void Ribgen_Points(Engine* e, RtInt npoints, RtInt n, const RtToken tokens[],
                   const RtPointer values[]);
void Ribgen_Blobby(Engine* e, RtInt nleaf, RtInt ncode, const RtInt code[], RtInt nflt,
                   const RtFloat flt[], RtInt nstr, const RtToken str[], RtInt n,
                   const RtToken tokens[], const RtPointer values[]);
// Only the three standard procedurals have a RIB form; others write nothing.
void Ribgen_Procedural(Engine* e, RtPointer data, const RtFloat bound[6],
                       RtProcSubdivFunc subdivide);
void Ribgen_Geometry(Engine* e, RtToken type, RtInt n, const RtToken tokens[],
                     const RtPointer values[]);

// The texture-making requests: picture and texture names (the cube face's
// seven names), wraps, filter and widths as the call has them.
void Ribgen_MakeTexture(Engine* e, RibRequest request, RtString picture, RtString texture,
                        RtToken swrap, RtToken twrap, RtFilterFunc filter, RtFloat swidth,
                        RtFloat twidth, RtInt n, const RtToken tokens[], const RtPointer values[]);
void Ribgen_MakeLatLongEnvironment(Engine* e, RtString picture, RtString texture,
                                   RtFilterFunc filter, RtFloat swidth, RtFloat twidth, RtInt n,
                                   const RtToken tokens[], const RtPointer values[]);
void Ribgen_MakeCubeFaceEnvironment(Engine* e, const RtString faces[6], RtString texture,
                                    RtFloat fov, RtFilterFunc filter, RtFloat swidth,
                                    RtFloat twidth, RtInt n, const RtToken tokens[],
                                    const RtPointer values[]);
void Ribgen_MakeShadow(Engine* e, RtString picture, RtString texture, RtInt n,
                       const RtToken tokens[], const RtPointer values[]);

// RI_COMMENT as "#text", RI_STRUCTURE as "##text", RI_VERBATIM as it is.
void Ribgen_ArchiveRecord(Engine* e, RtToken type, const char* text);
void Ribgen_ReadArchive(Engine* e, RtToken name, RtInt n, const RtToken tokens[],
                        const RtPointer values[]);

// The keyword of a filter function ("box" for one that is not standard).
const char* Ribgen_filter_name(RtFilterFunc filter);
