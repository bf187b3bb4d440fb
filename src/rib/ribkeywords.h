// RIB request keywords: the one table that the RIB writer prints from and the
// RIB reader looks requests up in, plus the standard requests the reader
// knows by name but that the system does not implement.
#pragma once

#include <stdint.h>

enum RibRequest : uint8_t {
    RIB_FRAMEBEGIN,
    RIB_FRAMEEND,
    RIB_WORLDBEGIN,
    RIB_WORLDEND,
    RIB_ATTRIBUTEBEGIN,
    RIB_ATTRIBUTEEND,
    RIB_TRANSFORMBEGIN,
    RIB_TRANSFORMEND,
    RIB_FORMAT,
    RIB_FRAMEASPECTRATIO,
    RIB_SCREENWINDOW,
    RIB_CROPWINDOW,
    RIB_CLIPPING,
    RIB_PERSPECTIVE,
    RIB_PROJECTION,
    RIB_DISPLAY,
    RIB_COLOR,
    RIB_SHADINGRATE,
    RIB_SIDES,
    RIB_BASIS,
    RIB_IDENTITY,
    RIB_TRANSFORM,
    RIB_CONCATTRANSFORM,
    RIB_TRANSLATE,
    RIB_SCALE,
    RIB_ROTATE,
    RIB_SKEW,
    RIB_COORDINATESYSTEM,
    RIB_COORDSYSTRANSFORM,
    RIB_SPHERE,
    RIB_PATCH,
    RIB_PATCHMESH,
    RIB_POLYGON,
    RIB_POINTSPOLYGONS,
    RIB_CURVES,
    RIB_LIGHTSOURCE,
    RIB_ILLUMINATE,
    RIB_SURFACE,
    RIB_DISPLACEMENT,
    RIB_DECLARE,
    RIB_REQUEST_COUNT
};

// indexed by RibRequest
inline constexpr const char* rib_keyword[RIB_REQUEST_COUNT] = {
    "FrameBegin",
    "FrameEnd",
    "WorldBegin",
    "WorldEnd",
    "AttributeBegin",
    "AttributeEnd",
    "TransformBegin",
    "TransformEnd",
    "Format",
    "FrameAspectRatio",
    "ScreenWindow",
    "CropWindow",
    "Clipping",
    "Perspective",
    "Projection",
    "Display",
    "Color",
    "ShadingRate",
    "Sides",
    "Basis",
    "Identity",
    "Transform",
    "ConcatTransform",
    "Translate",
    "Scale",
    "Rotate",
    "Skew",
    "CoordinateSystem",
    "CoordSysTransform",
    "Sphere",
    "Patch",
    "PatchMesh",
    "Polygon",
    "PointsPolygons",
    "Curves",
    "LightSource",
    "Illuminate",
    "Surface",
    "Displacement",
    "Declare",
};

// Standard requests without a reading here: the reader skips them, and the
// writer prints their keywords (the Ri calls that nothing implements are
// still echoed). One line per request: its enumerator and its keyword.
#define RIB_OTHER_REQUESTS(X)                                                                      \
    X(VERSION, "version")                                                                          \
    X(OPTION, "Option")                                                                            \
    X(ATTRIBUTE, "Attribute")                                                                      \
    X(HIDER, "Hider")                                                                              \
    X(PIXELSAMPLES, "PixelSamples")                                                                \
    X(PIXELVARIANCE, "PixelVariance")                                                              \
    X(PIXELFILTER, "PixelFilter")                                                                  \
    X(EXPOSURE, "Exposure")                                                                        \
    X(IMAGER, "Imager")                                                                            \
    X(QUANTIZE, "Quantize")                                                                        \
    X(DEPTHOFFIELD, "DepthOfField")                                                                \
    X(SHUTTER, "Shutter")                                                                          \
    X(COLORSAMPLES, "ColorSamples")                                                                \
    X(RELATIVEDETAIL, "RelativeDetail")                                                            \
    X(OPACITY, "Opacity")                                                                          \
    X(TEXTURECOORDINATES, "TextureCoordinates")                                                    \
    X(AREALIGHTSOURCE, "AreaLightSource")                                                          \
    X(ATMOSPHERE, "Atmosphere")                                                                    \
    X(INTERIOR, "Interior")                                                                        \
    X(EXTERIOR, "Exterior")                                                                        \
    X(SHADINGINTERPOLATION, "ShadingInterpolation")                                                \
    X(MATTE, "Matte")                                                                              \
    X(BOUND, "Bound")                                                                              \
    X(DETAIL, "Detail")                                                                            \
    X(DETAILRANGE, "DetailRange")                                                                  \
    X(GEOMETRICAPPROXIMATION, "GeometricApproximation")                                            \
    X(ORIENTATION, "Orientation")                                                                  \
    X(REVERSEORIENTATION, "ReverseOrientation")                                                    \
    X(SCOPEDCOORDINATESYSTEM, "ScopedCoordinateSystem")                                            \
    X(DEFORMATION, "Deformation")                                                                  \
    X(DISPLACE, "Displace")                                                                        \
    X(CYLINDER, "Cylinder")                                                                        \
    X(CONE, "Cone")                                                                                \
    X(DISK, "Disk")                                                                                \
    X(PARABOLOID, "Paraboloid")                                                                    \
    X(HYPERBOLOID, "Hyperboloid")                                                                  \
    X(TORUS, "Torus")                                                                              \
    X(GENERALPOLYGON, "GeneralPolygon")                                                            \
    X(POINTSGENERALPOLYGONS, "PointsGeneralPolygons")                                              \
    X(NUPATCH, "NuPatch")                                                                          \
    X(TRIMCURVE, "TrimCurve")                                                                      \
    X(SUBDIVISIONMESH, "SubdivisionMesh")                                                          \
    X(POINTS, "Points")                                                                            \
    X(BLOBBY, "Blobby")                                                                            \
    X(PROCEDURAL, "Procedural")                                                                    \
    X(GEOMETRY, "Geometry")                                                                        \
    X(SOLIDBEGIN, "SolidBegin")                                                                    \
    X(SOLIDEND, "SolidEnd")                                                                        \
    X(OBJECTBEGIN, "ObjectBegin")                                                                  \
    X(OBJECTEND, "ObjectEnd")                                                                      \
    X(OBJECTINSTANCE, "ObjectInstance")                                                            \
    X(MOTIONBEGIN, "MotionBegin")                                                                  \
    X(MOTIONEND, "MotionEnd")                                                                      \
    X(MAKETEXTURE, "MakeTexture")                                                                  \
    X(MAKEBUMP, "MakeBump")                                                                        \
    X(MAKELATLONGENVIRONMENT, "MakeLatLongEnvironment")                                            \
    X(MAKECUBEFACEENVIRONMENT, "MakeCubeFaceEnvironment")                                          \
    X(MAKESHADOW, "MakeShadow")                                                                    \
    X(MAKEBRICKMAP, "MakeBrickMap")                                                                \
    X(ERRORHANDLER, "ErrorHandler")                                                                \
    X(READARCHIVE, "ReadArchive")                                                                  \
    X(ARCHIVERECORD, "ArchiveRecord")                                                              \
    X(ARCHIVEBEGIN, "ArchiveBegin")                                                                \
    X(ARCHIVEEND, "ArchiveEnd")                                                                    \
    X(RESOURCE, "Resource")                                                                        \
    X(RESOURCEBEGIN, "ResourceBegin")                                                              \
    X(RESOURCEEND, "ResourceEnd")                                                                  \
    X(IFBEGIN, "IfBegin")                                                                          \
    X(IFEND, "IfEnd")                                                                              \
    X(ELSE, "Else")                                                                                \
    X(ELSEIF, "ElseIf")                                                                            \
    X(CAMERA, "Camera")                                                                            \
    X(SYSTEM, "System")                                                                            \
    X(CLIPPINGPLANE, "ClippingPlane")

enum RibOtherRequest : uint8_t {
#define RIB_OTHER_ENUM(id, text) RIBX_##id,
    RIB_OTHER_REQUESTS(RIB_OTHER_ENUM)
#undef RIB_OTHER_ENUM
        RIBX_COUNT
};

// indexed by RibOtherRequest
inline constexpr const char* rib_unsupported[] = {
#define RIB_OTHER_TEXT(id, text) text,
    RIB_OTHER_REQUESTS(RIB_OTHER_TEXT)
#undef RIB_OTHER_TEXT
};
inline constexpr int RIB_UNSUPPORTED_COUNT =
    static_cast<int>(sizeof rib_unsupported / sizeof rib_unsupported[0]);
static_assert(RIB_UNSUPPORTED_COUNT == RIBX_COUNT);
