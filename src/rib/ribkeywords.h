// RIB request keywords: one list of every standard request, which the RIB
// writer prints from and the RIB reader looks requests up in. Each entry is
// X(ID, Name): the enumerator RIB_ID and the keyword "Name".
#pragma once

#include <stdint.h>

// Drives the request enumeration and the keyword table from one macro, so that a number and its
// spelling cannot drift apart. RIB_REQUEST_LIST expands the macro it is given once per entry: the
// enum pastes the first field onto RIB_, and the table turns the second into a string literal.
// Both expansions run in the same order, which makes the enumerator the index of its own keyword.
// A new entry therefore needs one line here and nothing below, while the reader finds the number
// by searching the table for the text. Spelling and case of the second field matter, since it
// becomes the literal text.
#define RIB_REQUEST_LIST(X)                                                                        \
    X(FRAMEBEGIN, FrameBegin)                                                                      \
    X(FRAMEEND, FrameEnd)                                                                          \
    X(WORLDBEGIN, WorldBegin)                                                                      \
    X(WORLDEND, WorldEnd)                                                                          \
    X(ATTRIBUTEBEGIN, AttributeBegin)                                                              \
    X(ATTRIBUTEEND, AttributeEnd)                                                                  \
    X(TRANSFORMBEGIN, TransformBegin)                                                              \
    X(TRANSFORMEND, TransformEnd)                                                                  \
    X(FORMAT, Format)                                                                              \
    X(FRAMEASPECTRATIO, FrameAspectRatio)                                                          \
    X(SCREENWINDOW, ScreenWindow)                                                                  \
    X(CROPWINDOW, CropWindow)                                                                      \
    X(CLIPPING, Clipping)                                                                          \
    X(PERSPECTIVE, Perspective)                                                                    \
    X(PROJECTION, Projection)                                                                      \
    X(DISPLAY, Display)                                                                            \
    X(COLOR, Color)                                                                                \
    X(SHADINGRATE, ShadingRate)                                                                    \
    X(SIDES, Sides)                                                                                \
    X(BASIS, Basis)                                                                                \
    X(IDENTITY, Identity)                                                                          \
    X(TRANSFORM, Transform)                                                                        \
    X(CONCATTRANSFORM, ConcatTransform)                                                            \
    X(TRANSLATE, Translate)                                                                        \
    X(SCALE, Scale)                                                                                \
    X(ROTATE, Rotate)                                                                              \
    X(SKEW, Skew)                                                                                  \
    X(COORDINATESYSTEM, CoordinateSystem)                                                          \
    X(COORDSYSTRANSFORM, CoordSysTransform)                                                        \
    X(SPHERE, Sphere)                                                                              \
    X(PATCH, Patch)                                                                                \
    X(PATCHMESH, PatchMesh)                                                                        \
    X(POLYGON, Polygon)                                                                            \
    X(POINTSPOLYGONS, PointsPolygons)                                                              \
    X(CURVES, Curves)                                                                              \
    X(LIGHTSOURCE, LightSource)                                                                    \
    X(ILLUMINATE, Illuminate)                                                                      \
    X(SURFACE, Surface)                                                                            \
    X(DISPLACEMENT, Displacement)                                                                  \
    X(DECLARE, Declare)                                                                            \
    X(VERSION, version)                                                                            \
    X(OPTION, Option)                                                                              \
    X(ATTRIBUTE, Attribute)                                                                        \
    X(HIDER, Hider)                                                                                \
    X(PIXELSAMPLES, PixelSamples)                                                                  \
    X(PIXELVARIANCE, PixelVariance)                                                                \
    X(PIXELFILTER, PixelFilter)                                                                    \
    X(EXPOSURE, Exposure)                                                                          \
    X(IMAGER, Imager)                                                                              \
    X(QUANTIZE, Quantize)                                                                          \
    X(DEPTHOFFIELD, DepthOfField)                                                                  \
    X(SHUTTER, Shutter)                                                                            \
    X(COLORSAMPLES, ColorSamples)                                                                  \
    X(RELATIVEDETAIL, RelativeDetail)                                                              \
    X(CLIPPINGPLANE, ClippingPlane)                                                                \
    X(OPACITY, Opacity)                                                                            \
    X(TEXTURECOORDINATES, TextureCoordinates)                                                      \
    X(AREALIGHTSOURCE, AreaLightSource)                                                            \
    X(ATMOSPHERE, Atmosphere)                                                                      \
    X(INTERIOR, Interior)                                                                          \
    X(EXTERIOR, Exterior)                                                                          \
    X(SHADINGINTERPOLATION, ShadingInterpolation)                                                  \
    X(MATTE, Matte)                                                                                \
    X(BOUND, Bound)                                                                                \
    X(DETAIL, Detail)                                                                              \
    X(DETAILRANGE, DetailRange)                                                                    \
    X(GEOMETRICAPPROXIMATION, GeometricApproximation)                                              \
    X(ORIENTATION, Orientation)                                                                    \
    X(REVERSEORIENTATION, ReverseOrientation)                                                      \
    X(SCOPEDCOORDINATESYSTEM, ScopedCoordinateSystem)                                              \
    X(DEFORMATION, Deformation)                                                                    \
    X(DISPLACE, Displace)                                                                          \
    X(CYLINDER, Cylinder)                                                                          \
    X(CONE, Cone)                                                                                  \
    X(DISK, Disk)                                                                                  \
    X(PARABOLOID, Paraboloid)                                                                      \
    X(HYPERBOLOID, Hyperboloid)                                                                    \
    X(TORUS, Torus)                                                                                \
    X(GENERALPOLYGON, GeneralPolygon)                                                              \
    X(POINTSGENERALPOLYGONS, PointsGeneralPolygons)                                                \
    X(NUPATCH, NuPatch)                                                                            \
    X(TRIMCURVE, TrimCurve)                                                                        \
    X(SUBDIVISIONMESH, SubdivisionMesh)                                                            \
    X(POINTS, Points)                                                                              \
    X(BLOBBY, Blobby)                                                                              \
    X(PROCEDURAL, Procedural)                                                                      \
    X(GEOMETRY, Geometry)                                                                          \
    X(SOLIDBEGIN, SolidBegin)                                                                      \
    X(SOLIDEND, SolidEnd)                                                                          \
    X(OBJECTBEGIN, ObjectBegin)                                                                    \
    X(OBJECTEND, ObjectEnd)                                                                        \
    X(OBJECTINSTANCE, ObjectInstance)                                                              \
    X(MOTIONBEGIN, MotionBegin)                                                                    \
    X(MOTIONEND, MotionEnd)                                                                        \
    X(MAKETEXTURE, MakeTexture)                                                                    \
    X(MAKEBUMP, MakeBump)                                                                          \
    X(MAKELATLONGENVIRONMENT, MakeLatLongEnvironment)                                              \
    X(MAKECUBEFACEENVIRONMENT, MakeCubeFaceEnvironment)                                            \
    X(MAKESHADOW, MakeShadow)                                                                      \
    X(MAKEBRICKMAP, MakeBrickMap)                                                                  \
    X(ERRORHANDLER, ErrorHandler)                                                                  \
    X(READARCHIVE, ReadArchive)                                                                    \
    X(ARCHIVERECORD, ArchiveRecord)                                                                \
    X(ARCHIVEBEGIN, ArchiveBegin)                                                                  \
    X(ARCHIVEEND, ArchiveEnd)                                                                      \
    X(RESOURCE, Resource)                                                                          \
    X(RESOURCEBEGIN, ResourceBegin)                                                                \
    X(RESOURCEEND, ResourceEnd)                                                                    \
    X(IFBEGIN, IfBegin)                                                                            \
    X(IFEND, IfEnd)                                                                                \
    X(ELSE, Else)                                                                                  \
    X(ELSEIF, ElseIf)                                                                              \
    X(CAMERA, Camera)                                                                              \
    X(SYSTEM, System)                                                                              \
    X(SHADER, Shader)                                                                              \
    X(DISPLAYCHANNEL, DisplayChannel)                                                              \
    X(PIXELSAMPLEIMAGER, PixelSampleImager)                                                        \
    X(EDITBEGIN, EditBegin)                                                                        \
    X(EDITEND, EditEnd)

// Values start at 0 and follow the list order: RIB_FRAMEBEGIN is 0, RIB_COLOR is 16, and the 119
// entries make RIB_REQUEST_COUNT 119. The count is an enumerator too, so it has to fit the uint8_t
// underneath, which leaves room for 255 entries. Moving an entry renumbers those after it, which
// is harmless as long as the numbers are used within one build and are not stored.
enum RibRequest : uint8_t {
// The pasted operand is not macro-expanded first, so the enumerator comes from the ID exactly as
// the list spells it, even if a macro of the same name is defined elsewhere. X(COLOR, Color) gives
// "RIB_COLOR,". The comma belongs to the helper macro, which lets the list stay free of separators
// and end without a special case. Two entries with one ID would be refused by the compiler as a
// redefinition.
#define RIB_REQUEST_ENUM(id, name) RIB_##id,
    // This expansion has to stay the first thing in the enum, with RIB_REQUEST_COUNT right after
    // it. An enumerator put in front would shift the numbers by one against rib_keyword, and one
    // put between the list and the count would leave a null pointer in the table for a search with
    // strcmp to run into. The helper macro is undefined afterwards, so that the name does not leak
    // into the files that include this header.
    RIB_REQUEST_LIST(RIB_REQUEST_ENUM)
#undef RIB_REQUEST_ENUM
        RIB_REQUEST_COUNT
};

// indexed by RibRequest
inline constexpr const char* rib_keyword[RIB_REQUEST_COUNT] = {
#define RIB_REQUEST_NAME(id, name) #name,
    RIB_REQUEST_LIST(RIB_REQUEST_NAME)
#undef RIB_REQUEST_NAME
};
