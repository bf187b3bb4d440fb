/* The RenderMan Interface of microreyes: types, tokens, basis tables, the Ri
 * calls of the RenderMan Interface 3.2 and the camera placement helpers.
 * Usable from C and C++.
 *
 * Calls the renderer does not implement are accepted: they change nothing,
 * say "RiX(): not supported" once per call name between RiBegin and RiEnd,
 * and are echoed as RIB text like every other call.
 *
 * Tokens and standard variables are identified by pointer: pass the globals
 * below (RI_P, RI_FOV, RI_BICUBIC, ...), not equal strings. Parameter lists of
 * the variadic calls are token/value pairs ended by RI_NULL; every such call
 * also has an array form (suffix V) taking a count and two arrays. */
#ifndef MICROREYES_RI_H
#define MICROREYES_RI_H

#ifdef __cplusplus
extern "C" {
#endif

/* A float passed through "..." is promoted to double, so a variadic call cannot hand over an
   RtFloat by value. Parameter values therefore travel as addresses, and those addresses must point
   at floats: a double behind a float parameter would be read as the wrong bits. */
typedef float RtFloat;
typedef int RtInt;
typedef short RtBoolean;
/* RtToken and RtString are the same C type, so the compiler accepts an ordinary string where a
   token is expected. Such a string compiles, but it does not compare equal by pointer to the
   global token with the same spelling. */
typedef const char* RtToken;
typedef const char* RtString;
typedef void* RtPointer;
typedef void RtVoid;
/* As a function parameter this array type decays to a pointer, so the callee works on the caller's
   own floats and sizeof no longer gives 12 bytes. RtColor, RtVector and RtNormal are the same type
   to the compiler, which will not notice one used for another. */
typedef float RtPoint[3];
typedef float RtColor[3];
typedef float RtMatrix[4][4];
typedef float RtBasis[4][4];
/* Light, object and context handles are all void*, the same as RtPointer. Mixing them up compiles
   without a warning, so callers must keep track of which call produced which handle. */
typedef void* RtLightHandle;
typedef float RtVector[3];
typedef float RtNormal[3];
typedef float RtHpoint[4];
typedef float RtBound[6];
typedef void* RtObjectHandle;
typedef void* RtContextHandle;
/* The standard filters below have exactly this signature, so their names can be passed directly to
   RiPixelFilter and to the RiMake calls. The last two arguments are the filter widths, given to
   the function on every evaluation. */
typedef RtFloat (*RtFilterFunc)(RtFloat, RtFloat, RtFloat, RtFloat);
typedef RtVoid (*RtErrorHandler)(RtInt code, RtInt severity, char* message);
typedef RtVoid (*RtProcSubdivFunc)(RtPointer data, RtFloat detail);
typedef RtVoid (*RtProcFreeFunc)(RtPointer data);
/* RiArchiveRecord has this same signature and can itself be passed as the callback of
   RiReadArchive. The text arrives as a printf-like format with arguments, so a callback has to
   format it rather than treat the format as the finished text. */
typedef RtVoid (*RtArchiveCallback)(RtToken type, char* format, ...);
typedef RtVoid (*RtFunc)(void);

#define RI_FALSE 0
/* This expands to (!0), which is 1: an int in C and a bool in C++. Other nonzero values are also
   true in a condition but do not compare equal to RI_TRUE, so test flags for nonzero. */
#define RI_TRUE (!RI_FALSE)
/* A large finite number, not an IEEE infinity, so isinf() is false for it. It fits a float, whose
   largest value is about 3.4e38: doubling it still gives 2e38, but multiplying it by 10 overflows
   an RtFloat. */
#define RI_INFINITY 1.0e38
/* Useful only near zero: in float arithmetic 1.0f + 1.0e-10f is exactly 1.0f, because neighbouring
   floats there are about 1.2e-7 apart. */
#define RI_EPSILON 1.0e-10
/* The cast matters in variadic calls. A bare 0 would be passed as an int, which can be narrower
   than a pointer, and the callee reading a pointer to find the end of the list could then miss it. */
#define RI_NULL ((RtToken)0)

/* Token constants. */
extern RtToken RI_FRAMEBUFFER, RI_FILE;
/* Tokens are variables, not macros or literals, so they cannot be case labels, and in C they
   cannot initialise static arrays. Compare them with == in if chains and fill token arrays at run
   time. */
extern RtToken RI_RGB, RI_RGBA, RI_RGBZ, RI_RGBAZ, RI_A, RI_Z, RI_AZ;
extern RtToken RI_PERSPECTIVE, RI_ORTHOGRAPHIC, RI_FOV;
extern RtToken RI_BILINEAR, RI_BICUBIC, RI_LINEAR, RI_CUBIC;
extern RtToken RI_PERIODIC, RI_NONPERIODIC;
/* This is a writable char array, unlike the tokens around it, which are pointers. Redeclaring it
   elsewhere as a pointer would make the program read its characters as an address. */
extern char RI_DEFAULT_FILNAME[];
extern RtToken RI_HIDDEN, RI_PAINT;
extern RtToken RI_CONSTANT, RI_SMOOTH;
extern RtToken RI_FLATNESS;
extern RtToken RI_AMBIENTLIGHT, RI_POINTLIGHT, RI_DISTANTLIGHT, RI_SPOTLIGHT;
extern RtToken RI_INTENSITY, RI_LIGHTCOLOR, RI_FROM, RI_TO, RI_CONEANGLE, RI_CONEDELTAANGLE,
    RI_BEAMDISTRIBUTION;
extern RtToken RI_MATTE, RI_METAL, RI_SHINYMETAL, RI_PLASTIC, RI_PAINTEDPLASTIC;
extern RtToken RI_KA, RI_KD, RI_KS, RI_ROUGHNESS, RI_KR, RI_TEXTURENAME, RI_SPECULARCOLOR;
extern RtToken RI_DEPTHCUE, RI_FOG, RI_BUMPY;
extern RtToken RI_MINDISTANCE, RI_MAXDISTANCE, RI_BACKGROUND, RI_DISTANCE, RI_AMPLITUDE;
extern RtToken RI_RASTER, RI_SCREEN, RI_CAMERA, RI_WORLD, RI_OBJECT;
extern RtToken RI_INSIDE, RI_OUTSIDE, RI_LH, RI_RH;
extern RtToken RI_PRIMITIVE, RI_INTERSECTION, RI_UNION, RI_DIFFERENCE;
extern RtToken RI_WRAP, RI_NOWRAP, RI_CLAMP, RI_BLACK;
extern RtToken RI_IGNORE, RI_PRINT, RI_ABORT, RI_HANDLER;
extern RtToken RI_IDENTIFIER, RI_NAME;
extern RtToken RI_COMMENT, RI_STRUCTURE, RI_VERBATIM;
extern RtToken RI_CURRENT, RI_SHADER, RI_EYE, RI_NDC;

/* Standard variable names: set by every RiBegin to the declared variables'
 * own name strings. */
extern RtToken RI_P, RI_PZ, RI_PW, RI_N, RI_NP, RI_CS, RI_OS, RI_S, RI_T, RI_ST, RI_WIDTH,
    RI_CONSTANTWIDTH;

/* Basis tables, row-major, and their steps. */
extern RtBasis RiBezierBasis, RiBSplineBasis, RiCatmullRomBasis, RiHermiteBasis, RiPowerBasis;
/* The step is how many control points a mesh moves on from one patch to the next. A nonperiodic
   row of nu points holds (nu - 4) / step + 1 cubic patches, so 7 points give (7 - 4) / 3 + 1 = 2
   patches here. */
#define RI_BEZIERSTEP ((RtInt)3)
/* With a step of 1 neighbouring patches share three of their four control points, so the same 7
   points give (7 - 4) / 1 + 1 = 4 patches. */
#define RI_BSPLINESTEP ((RtInt)1)
#define RI_CATMULLROMSTEP ((RtInt)1)
#define RI_HERMITESTEP ((RtInt)2)
/* Patches share no control points at this step: 8 points give (8 - 4) / 4 + 1 = 2 patches, each
   with four of its own. */
#define RI_POWERSTEP ((RtInt)4)

/* Errors: the handler receives a code, a severity and the message text
 * (with its line end); RiLastError holds the code of the last one. */
#define RIE_NOERROR ((RtInt)0)
/* The codes are not contiguous: they jump from 6 to 11, 14 to 23, 30 to 41 and 47 to 61. A table
   indexed directly by code needs entries for the gaps. */
#define RIE_NOMEM ((RtInt)1)
#define RIE_SYSTEM ((RtInt)2)
#define RIE_NOFILE ((RtInt)3)
#define RIE_BADFILE ((RtInt)4)
#define RIE_VERSION ((RtInt)5)
#define RIE_DISKFULL ((RtInt)6)
#define RIE_INCAPABLE ((RtInt)11)
#define RIE_UNIMPLEMENT ((RtInt)12)
#define RIE_LIMIT ((RtInt)13)
#define RIE_BUG ((RtInt)14)
#define RIE_NOTSTARTED ((RtInt)23)
#define RIE_NESTING ((RtInt)24)
#define RIE_NOTOPTIONS ((RtInt)25)
#define RIE_NOTATTRIBS ((RtInt)26)
#define RIE_NOTPRIMS ((RtInt)27)
#define RIE_ILLSTATE ((RtInt)28)
#define RIE_BADMOTION ((RtInt)29)
#define RIE_BADSOLID ((RtInt)30)
#define RIE_BADTOKEN ((RtInt)41)
#define RIE_RANGE ((RtInt)42)
#define RIE_CONSISTENCY ((RtInt)43)
#define RIE_BADHANDLE ((RtInt)44)
#define RIE_NOSHADER ((RtInt)45)
#define RIE_MISSINGDATA ((RtInt)46)
#define RIE_SYNTAX ((RtInt)47)
#define RIE_MATH ((RtInt)61)
/* Severities reuse the numbers of the codes: RIE_INFO equals RIE_NOERROR and RIE_WARNING equals
   RIE_NOMEM. A handler that swaps its first two arguments still compiles and misreports.
   Severities rise with seriousness, so they can be compared against a threshold. */
#define RIE_INFO ((RtInt)0)
#define RIE_WARNING ((RtInt)1)
#define RIE_ERROR ((RtInt)2)
#define RIE_SEVERE ((RtInt)3)
extern RtInt RiLastError;

/* The three functions below match RtErrorHandler and can be installed as they are; a handler
   written in C++ needs C linkage to match the type strictly. */
RtVoid RiErrorHandler(RtErrorHandler handler);
RtVoid RiErrorIgnore(RtInt code, RtInt severity, char* message);
RtVoid RiErrorPrint(RtInt code, RtInt severity, char* message);
RtVoid RiErrorAbort(RtInt code, RtInt severity, char* message);

/* The standard pixel filters. */
RtFloat RiBoxFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
RtFloat RiTriangleFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
RtFloat RiCatmullRomFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
RtFloat RiGaussianFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);
RtFloat RiSincFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth);

/* Blocks. */
RtVoid RiBegin(RtToken name);
/* Lights outlive this call. The fuzz target's reset() ends the job first and then frees the
   objects in engine.lights itself, so that the next input does not inherit them. */
RtVoid RiEnd(void);
RtVoid RiFrameBegin(RtInt frame);
RtVoid RiFrameEnd(void);
RtVoid RiWorldBegin(void);
/* The picture is rendered here, so the format in force at this call decides its size. The fuzz
   target relies on that: its WorldEnd calls RiFormat(64, 48, 1) just before this when the picture
   exceeds 128 * 128 = 16384 pixels, so a 200 x 100 picture (20000) shrinks to 3072 pixels. */
RtVoid RiWorldEnd(void);
RtVoid RiAttributeBegin(void);
RtVoid RiAttributeEnd(void);
RtVoid RiTransformBegin(void);
RtVoid RiTransformEnd(void);
RtContextHandle RiGetContext(void);
RtVoid RiContext(RtContextHandle handle);
RtVoid RiSolidBegin(RtToken operation);
RtVoid RiSolidEnd(void);
RtObjectHandle RiObjectBegin(void);
RtVoid RiObjectEnd(void);
RtVoid RiObjectInstance(RtObjectHandle handle);
/* The n times follow by value, so they arrive as doubles after promotion. An integer literal such
   as 0 in place of 0.0 passes an int and is undefined behaviour when read as a double.
   RiMotionBeginV avoids this by taking an RtFloat array. */
RtVoid RiMotionBegin(RtInt n, ...);
RtVoid RiMotionBeginV(RtInt n, RtFloat times[]);
RtVoid RiMotionEnd(void);

/* Options. */
RtVoid RiFormat(RtInt xresolution, RtInt yresolution, RtFloat pixelaspect);
RtVoid RiFrameAspectRatio(RtFloat ratio);
RtVoid RiScreenWindow(RtFloat left, RtFloat right, RtFloat bottom, RtFloat top);
/* The limits come in pairs per axis, both x values before both y values, as fractions of the
   picture: (0, 0.5, 0, 0.5) selects one quarter of it. */
RtVoid RiCropWindow(RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax);
/* Values are passed by address even when they are single numbers: with float fov = 45, the call is
   RiProjection(RI_PERSPECTIVE, RI_FOV, &fov, RI_NULL). */
RtVoid RiProjection(RtToken name, ...);
/* n counts token/value pairs, and tokens[i] belongs to values[i]. No RI_NULL is needed at the end,
   because n bounds both arrays; one field of view makes n = 1. */
RtVoid RiProjectionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiDisplay(RtString name, RtToken type, RtToken mode, ...);
RtVoid RiDisplayV(RtString name, RtToken type, RtToken mode, RtInt n, RtToken tokens[],
                  RtPointer values[]);
RtVoid RiClipping(RtFloat hither, RtFloat yon);
RtVoid RiPerspective(RtFloat fov);
RtVoid RiClippingPlane(RtFloat x, RtFloat y, RtFloat z, RtFloat nx, RtFloat ny, RtFloat nz);
RtVoid RiDepthOfField(RtFloat fstop, RtFloat focallength, RtFloat focaldistance);
RtVoid RiShutter(RtFloat opentime, RtFloat closetime);
RtVoid RiPixelVariance(RtFloat variation);
RtVoid RiPixelSamples(RtFloat xsamples, RtFloat ysamples);
RtVoid RiPixelFilter(RtFilterFunc filterfunc, RtFloat xwidth, RtFloat ywidth);
RtVoid RiExposure(RtFloat gain, RtFloat gamma);
RtVoid RiImager(RtToken name, ...);
RtVoid RiImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiQuantize(RtToken type, RtInt one, RtInt min, RtInt max, RtFloat ditheramplitude);
RtVoid RiHider(RtToken type, ...);
RtVoid RiHiderV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);
/* The two matrices are transposed in shape: nRGB holds n rows of 3 and RGBn holds 3 rows of n.
   Both have 3n floats, so swapping them is not caught by size. */
RtVoid RiColorSamples(RtInt n, RtFloat nRGB[], RtFloat RGBn[]);
RtVoid RiRelativeDetail(RtFloat relativedetail);
RtVoid RiOption(RtToken name, ...);
RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);

/* Attributes. */
RtVoid RiColor(RtColor color);
RtVoid RiShadingRate(RtFloat size);
/* Nothing ties a basis to its step, so pass them as a pair, such as RiBezierBasis with
   RI_BEZIERSTEP. The wrong step changes how many patches a mesh is cut into. */
RtVoid RiBasis(RtBasis ubasis, RtInt ustep, RtBasis vbasis, RtInt vstep);
RtVoid RiSides(RtInt sides);
RtVoid RiOpacity(RtColor color);
/* The corners go in parametric order (0,0), (1,0), (0,1), (1,1), not around the edge; listing them
   as a loop swaps the last two and twists the texture. */
RtVoid RiTextureCoordinates(RtFloat s1, RtFloat t1, RtFloat s2, RtFloat t2, RtFloat s3, RtFloat t3,
                            RtFloat s4, RtFloat t4);
RtVoid RiShadingInterpolation(RtToken type);
RtVoid RiMatte(RtBoolean onoff);
RtVoid RiBound(RtBound bound);
RtVoid RiDetail(RtBound bound);
RtVoid RiDetailRange(RtFloat offlow, RtFloat onlow, RtFloat onhigh, RtFloat offhigh);
RtVoid RiGeometricApproximation(RtToken type, RtFloat value);
/* RI_OUTSIDE, RI_INSIDE, RI_LH or RI_RH; kept in the attributes. */
RtVoid RiOrientation(RtToken orientation);
RtVoid RiReverseOrientation(void);
RtVoid RiAttribute(RtToken name, ...);
RtVoid RiAttributeV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);

/* Transformations. */
RtVoid RiIdentity(void);
RtVoid RiTransform(RtMatrix transform);
/* The new matrix applies to points before the ones already set, so the last transformation called
   acts first: after RiTranslate and then RiRotate, a point is rotated and then moved. RiTransform
   instead replaces the current matrix. */
RtVoid RiConcatTransform(RtMatrix transform);
RtVoid RiTranslate(RtFloat dx, RtFloat dy, RtFloat dz);
RtVoid RiScale(RtFloat sx, RtFloat sy, RtFloat sz);
RtVoid RiRotate(RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz);
RtVoid RiSkew(RtFloat angle, RtFloat dx1, RtFloat dy1, RtFloat dz1, RtFloat dx2, RtFloat dy2,
              RtFloat dz2);
RtVoid RiCoordinateSystem(RtToken space);
RtVoid RiCoordSysTransform(RtToken space);
RtPoint* RiTransformPoints(RtToken fromspace, RtToken tospace, RtInt npoints, RtPoint* points);
RtVoid RiDeformation(RtToken name, ...);
RtVoid RiDeformationV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);

/* Geometry. */
RtVoid RiSphere(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...);
RtVoid RiSphereV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                 RtToken tokens[], RtPointer values[]);
RtVoid RiPatch(RtToken type, ...);
RtVoid RiPatchV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiPatchMesh(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, ...);
RtVoid RiPatchMeshV(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n,
                    RtToken tokens[], RtPointer values[]);
RtVoid RiPolygon(RtInt nvertices, ...);
RtVoid RiPolygonV(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[]);
/* nvertices has npolys entries, and vertices has as many as their sum. With nvertices {4, 3},
   vertices holds 7 zero-based indices; if the largest is 5, each per-vertex array such as RI_P
   needs 6 elements. */
RtVoid RiPointsPolygons(RtInt npolys, RtInt nvertices[], RtInt vertices[], ...);
RtVoid RiPointsPolygonsV(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n,
                         RtToken tokens[], RtPointer values[]);
RtVoid RiCurves(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, ...);
RtVoid RiCurvesV(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n,
                 RtToken tokens[], RtPointer values[]);
RtVoid RiGeneralPolygon(RtInt nloops, RtInt nverts[], ...);
RtVoid RiGeneralPolygonV(RtInt nloops, RtInt nverts[], RtInt n, RtToken tokens[],
                         RtPointer values[]);
/* Each array's length comes from the one before it. With npolys = 2 and nloops {2, 1}, nverts has
   3 entries; if these are {4, 4, 3}, verts has 11. One wrong count shifts everything that follows
   it. */
RtVoid RiPointsGeneralPolygons(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[], ...);
RtVoid RiPointsGeneralPolygonsV(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[],
                                RtInt n, RtToken tokens[], RtPointer values[]);
/* A knot vector has nu + uorder entries, and likewise for v: 7 control points of order 4 need 11
   knots. */
RtVoid RiNuPatch(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv,
                 RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, ...);
RtVoid RiNuPatchV(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv,
                  RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, RtInt n,
                  RtToken tokens[], RtPointer values[]);
/* Lengths nest here too: order, min, max and n have one entry per curve, the sum of ncurves. knot
   holds n + order values for each curve, and u, v and w hold n each, all packed end to end. */
RtVoid RiTrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[], RtFloat min[],
                   RtFloat max[], RtInt n[], RtFloat u[], RtFloat v[], RtFloat w[]);
/* nargs has two entries per tag, the int count and then the float count. For 2 tags and nargs {1,
   1, 0, 2}, the first tag takes 1 int and 1 float and the second takes 2 floats, so intargs holds
   1 value and floatargs 3. */
RtVoid RiSubdivisionMesh(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[],
                         RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[],
                         RtFloat floatargs[], ...);
RtVoid RiSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[],
                          RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[],
                          RtFloat floatargs[], RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiCone(RtFloat height, RtFloat radius, RtFloat thetamax, ...);
RtVoid RiConeV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[],
               RtPointer values[]);
RtVoid RiCylinder(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...);
RtVoid RiCylinderV(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                   RtToken tokens[], RtPointer values[]);
RtVoid RiHyperboloid(RtPoint point1, RtPoint point2, RtFloat thetamax, ...);
RtVoid RiHyperboloidV(RtPoint point1, RtPoint point2, RtFloat thetamax, RtInt n, RtToken tokens[],
                      RtPointer values[]);
RtVoid RiParaboloid(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, ...);
RtVoid RiParaboloidV(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                     RtToken tokens[], RtPointer values[]);
RtVoid RiDisk(RtFloat height, RtFloat radius, RtFloat thetamax, ...);
RtVoid RiDiskV(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[],
               RtPointer values[]);
RtVoid RiTorus(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
               RtFloat thetamax, ...);
RtVoid RiTorusV(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
                RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiPoints(RtInt npoints, ...);
RtVoid RiPointsV(RtInt npoints, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiBlobby(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[], RtInt nstr,
                RtToken str[], ...);
RtVoid RiBlobbyV(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[], RtInt nstr,
                 RtToken str[], RtInt n, RtToken tokens[], RtPointer values[]);
/* data is an untyped pointer handed on to both functions, so they must agree on what it points to.
   Keep it valid until freefunc receives it, which rules out a local variable of a function that
   returns earlier. */
RtVoid RiProcedural(RtPointer data, RtBound bound, RtProcSubdivFunc subdividefunc,
                    RtProcFreeFunc freefunc);
/* This and the two functions below match RtProcSubdivFunc, so they are meant to be passed to
   RiProcedural as subdividefunc. Their data is an array of strings, not a single string. */
RtVoid RiProcDelayedReadArchive(RtPointer data, RtFloat detail);
RtVoid RiProcRunProgram(RtPointer data, RtFloat detail);
RtVoid RiProcDynamicLoad(RtPointer data, RtFloat detail);
RtVoid RiGeometry(RtToken type, ...);
RtVoid RiGeometryV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]);

/* Lights, shaders, declarations. */
RtLightHandle RiLightSource(RtToken name, ...);
/* The returned handle is what RiIlluminate takes to switch this light, so keep it if the light
   will be switched later. */
RtLightHandle RiLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiIlluminate(RtLightHandle light, RtInt onoff);
RtVoid RiSurface(RtToken name, ...);
RtVoid RiSurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiDisplacement(RtToken name, ...);
RtVoid RiDisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
/* Returns the declared variable (an opaque record), or null. */
RtPointer RiDeclare(RtString name, RtString declaration);
RtLightHandle RiAreaLightSource(RtToken name, ...);
RtLightHandle RiAreaLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiAtmosphere(RtToken name, ...);
RtVoid RiAtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiInterior(RtToken name, ...);
RtVoid RiInteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);
RtVoid RiExterior(RtToken name, ...);
RtVoid RiExteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]);

/* Textures. */
RtVoid RiMakeTexture(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                     RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, ...);
RtVoid RiMakeTextureV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                      RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                      RtToken tokens[], RtPointer values[]);
RtVoid RiMakeBump(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                  RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, ...);
RtVoid RiMakeBumpV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                   RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                   RtToken tokens[], RtPointer values[]);
RtVoid RiMakeLatLongEnvironment(RtString picturename, RtString texturename, RtFilterFunc filterfunc,
                                RtFloat swidth, RtFloat twidth, ...);
RtVoid RiMakeLatLongEnvironmentV(RtString picturename, RtString texturename,
                                 RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                                 RtToken tokens[], RtPointer values[]);
/* The six faces alternate positive and negative along each axis. All are plain strings, so a
   swapped pair compiles and only shows in the reflections. */
RtVoid RiMakeCubeFaceEnvironment(RtString px, RtString nx, RtString py, RtString ny, RtString pz,
                                 RtString nz, RtString texturename, RtFloat fov,
                                 RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, ...);
RtVoid RiMakeCubeFaceEnvironmentV(RtString px, RtString nx, RtString py, RtString ny, RtString pz,
                                  RtString nz, RtString texturename, RtFloat fov,
                                  RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                                  RtToken tokens[], RtPointer values[]);
RtVoid RiMakeShadow(RtString picturename, RtString texturename, ...);
RtVoid RiMakeShadowV(RtString picturename, RtString texturename, RtInt n, RtToken tokens[],
                     RtPointer values[]);

/* Archives. */
RtVoid RiArchiveRecord(RtToken type, char* format, ...);
/* name can lead to any file the process can read. The fuzz target therefore installs an opener
   with RibReader_set_open that fails every archive with ENOENT. */
RtVoid RiReadArchive(RtToken name, RtArchiveCallback callback, ...);
RtVoid RiReadArchiveV(RtToken name, RtArchiveCallback callback, RtInt n, RtToken tokens[],
                      RtPointer values[]);

/* Camera placement helpers, built from the Ri calls above. */
void FrameCamera2(RtFloat focal, RtFloat width, RtFloat height);
void FrameCamera(RtFloat focal, RtFloat width, RtFloat height);
void AimZ(RtPoint direction);
/* direction is a vector from the camera, not the point to look at, although its type is RtPoint.
   To look at the origin from (0, 0, -5), pass (0, 0, 5). */
void PlaceCamera(RtPoint from, RtPoint direction, RtFloat roll);

#ifdef __cplusplus
}
#endif

#endif
