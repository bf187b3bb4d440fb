// Where the RIB reader sends its requests: the Ri calls, or a checker that
// takes them and does nothing (the fuzz target and a check of the text). The
// reader has done every argument check before it calls a target.
#pragma once

#include "ri.h"

// Gives each RIB request a virtual call, so that one reader can drive the Ri calls, a check of the
// text or a caller's own target through the same pointer. The base bodies do nothing, which makes
// a plain RibTarget usable as the checker, while RibRiTarget hands its arguments on to Ri. Data
// flows back in two places: LightSource returns the handle that Illuminate later takes, and
// request_end returns messages. Neither struct holds data of its own; what a request changes lies
// behind the Ri calls.
struct RibTarget {
    // Empty bodies rather than pure virtuals let a derived target override just the calls it
    // needs. In return, a call added here without an override in RibRiTarget still compiles, and
    // its requests then do nothing.
    virtual void FrameBegin(RtInt) {}
    virtual void FrameEnd() {}
    virtual void WorldBegin() {}
    virtual void WorldEnd() {}
    virtual void AttributeBegin() {}
    virtual void AttributeEnd() {}
    virtual void TransformBegin() {}
    virtual void TransformEnd() {}
    virtual void Format(RtInt, RtInt, RtFloat) {}
    virtual void FrameAspectRatio(RtFloat) {}
    virtual void ScreenWindow(RtFloat, RtFloat, RtFloat, RtFloat) {}
    virtual void CropWindow(RtFloat, RtFloat, RtFloat, RtFloat) {}
    virtual void Clipping(RtFloat, RtFloat) {}
    virtual void Perspective(RtFloat) {}
    virtual void PixelSamples(RtFloat, RtFloat) {}
    virtual void PixelFilter(RtFilterFunc, RtFloat, RtFloat) {}
    // In a call with a parameter list, the RtInt just before the two arrays counts their pairs:
    // tokens[i] names a parameter and values[i] points at its data. No length travels with the
    // data, so a target relies on the reader having matched the number of values to the request.
    virtual void Projection(RtToken, RtInt, RtToken[], RtPointer[]) {}
    virtual void Display(const char*, RtToken, RtToken, RtInt, RtToken[], RtPointer[]) {}
    virtual void Color(RtColor) {}
    virtual void ShadingRate(RtFloat) {}
    virtual void Sides(RtInt) {}
    // A step is how many control points lie between one cubic piece and the next. With step 3, a
    // row of 7 points gives (7 - 4) / 3 + 1 = 2 pieces; with step 1 it gives 4. The steps
    // therefore decide which cubic PatchMesh and Curves sizes fit.
    virtual void Basis(RtBasis, RtInt, RtBasis, RtInt) {}
    virtual void Identity() {}
    virtual void Transform(RtMatrix) {}
    virtual void ConcatTransform(RtMatrix) {}
    virtual void Translate(RtFloat, RtFloat, RtFloat) {}
    virtual void Scale(RtFloat, RtFloat, RtFloat) {}
    virtual void Rotate(RtFloat, RtFloat, RtFloat, RtFloat) {}
    virtual void Skew(RtFloat, RtFloat, RtFloat, RtFloat, RtFloat, RtFloat, RtFloat) {}
    virtual void CoordinateSystem(const char*) {}
    virtual void CoordSysTransform(const char*) {}
    virtual void Sphere(RtFloat, RtFloat, RtFloat, RtFloat, RtInt, RtToken[], RtPointer[]) {}
    virtual void Patch(RtToken, RtInt, RtToken[], RtPointer[]) {}
    // The counts are control points in u and in v, not patches: 4 by 7 needs 28 positions.
    virtual void PatchMesh(RtToken, RtInt, RtToken, RtInt, RtToken, RtInt, RtToken[], RtPointer[]) {
    }
    virtual void Polygon(RtInt, RtInt, RtToken[], RtPointer[]) {}
    // The first array has one vertex count per polygon, the second the indices of all polygons end
    // to end. Two quads pass 2, {4, 4} and 8 indices, which count from 0.
    virtual void PointsPolygons(RtInt, RtInt[], RtInt[], RtInt, RtToken[], RtPointer[]) {}
    virtual void Curves(RtToken, RtInt, RtInt[], RtToken, RtInt, RtToken[], RtPointer[]) {}
    virtual void Cylinder(RtFloat, RtFloat, RtFloat, RtFloat, RtInt, RtToken[], RtPointer[]) {}
    virtual void Cone(RtFloat, RtFloat, RtFloat, RtInt, RtToken[], RtPointer[]) {}
    virtual void Disk(RtFloat, RtFloat, RtFloat, RtInt, RtToken[], RtPointer[]) {}
    virtual void Hyperboloid(RtPoint, RtPoint, RtFloat, RtInt, RtToken[], RtPointer[]) {}
    virtual void Paraboloid(RtFloat, RtFloat, RtFloat, RtFloat, RtInt, RtToken[], RtPointer[]) {}
    virtual void Torus(RtFloat, RtFloat, RtFloat, RtFloat, RtFloat, RtInt, RtToken[], RtPointer[]) {
    }
    // One count per loop, the outline first and then the holes: a square with a triangular hole
    // passes 2 and {4, 3}, and its positions number 7.
    virtual void GeneralPolygon(RtInt, RtInt[], RtInt, RtToken[], RtPointer[]) {}
    // Each array's length is the sum of the one before: 2 polygons with loops {2, 1} need 3 vertex
    // counts, and counts {4, 3, 4} need 11 indices.
    virtual void PointsGeneralPolygons(RtInt, RtInt[], RtInt[], RtInt[], RtInt, RtToken[],
                                       RtPointer[]) {}
    // null when the light could not be made
    virtual RtLightHandle LightSource(const char*, RtInt, RtToken[], RtPointer[]);
    // The handle must come from the same target's LightSource, since the checker's handles mean
    // nothing to the Ri calls.
    virtual void Illuminate(RtLightHandle, RtInt) {}
    virtual void Surface(const char*, RtInt, RtToken[], RtPointer[]) {}
    virtual void Displacement(const char*, RtInt, RtToken[], RtPointer[]) {}
    // Around each request's calls: what the calls reported on the error
    // stream in between, one message a line, or null. The reader gives each
    // message the request's place.
    virtual void request_begin() {}
    // RibRiTarget inherits this null, so a target that wants to pass messages on has to override
    // both this and request_begin. The text stays the target's and must remain valid after the
    // return.
    virtual const char* request_end() { return nullptr; }
    // a name the reader knows that the Ri calls must learn before its first use
    virtual void Declare(const char*, const char*) {}
};

// The Ri calls; a client may derive from it to change a call or two.
struct RibRiTarget : RibTarget {
    // The override keyword makes the compiler reject a signature that no longer matches the base;
    // without it the base's empty body would quietly run instead.
    void FrameBegin(RtInt frame) override { RiFrameBegin(frame); }
    void FrameEnd() override { RiFrameEnd(); }
    void WorldBegin() override { RiWorldBegin(); }
    void WorldEnd() override { RiWorldEnd(); }
    void AttributeBegin() override { RiAttributeBegin(); }
    void AttributeEnd() override { RiAttributeEnd(); }
    void TransformBegin() override { RiTransformBegin(); }
    void TransformEnd() override { RiTransformEnd(); }
    void Format(RtInt x, RtInt y, RtFloat aspect) override { RiFormat(x, y, aspect); }
    void FrameAspectRatio(RtFloat ratio) override { RiFrameAspectRatio(ratio); }
    void ScreenWindow(RtFloat l, RtFloat r, RtFloat b, RtFloat t) override {
        RiScreenWindow(l, r, b, t);
    }
    // Both x limits come before both y limits, as fractions of the picture: 0, 1, 0, 1 keeps all
    // of it.
    void CropWindow(RtFloat x0, RtFloat x1, RtFloat y0, RtFloat y1) override {
        RiCropWindow(x0, x1, y0, y1);
    }
    void Clipping(RtFloat hither, RtFloat yon) override { RiClipping(hither, yon); }
    void Perspective(RtFloat fov) override { RiPerspective(fov); }
    void PixelSamples(RtFloat xsamples, RtFloat ysamples) override {
        RiPixelSamples(xsamples, ysamples);
    }
    void PixelFilter(RtFilterFunc filter, RtFloat xwidth, RtFloat ywidth) override {
        RiPixelFilter(filter, xwidth, ywidth);
    }
    void Projection(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiProjectionV(name, n, tokens, values);
    }
    void Display(const char* name, RtToken type, RtToken mode, RtInt n, RtToken tokens[],
                 RtPointer values[]) override {
        RiDisplayV(name, type, mode, n, tokens, values);
    }
    // RtColor is an array type, so a pointer to the caller's floats is passed here, as with the
    // matrices and points below.
    void Color(RtColor c) override { RiColor(c); }
    void ShadingRate(RtFloat size) override { RiShadingRate(size); }
    void Sides(RtInt sides) override { RiSides(sides); }
    void Basis(RtBasis u, RtInt ustep, RtBasis v, RtInt vstep) override {
        RiBasis(u, ustep, v, vstep);
    }
    void Identity() override { RiIdentity(); }
    // Replaces the current transformation, where ConcatTransform below combines with it.
    void Transform(RtMatrix m) override { RiTransform(m); }
    void ConcatTransform(RtMatrix m) override { RiConcatTransform(m); }
    void Translate(RtFloat x, RtFloat y, RtFloat z) override { RiTranslate(x, y, z); }
    void Scale(RtFloat x, RtFloat y, RtFloat z) override { RiScale(x, y, z); }
    // The angle is in degrees and comes before the axis.
    void Rotate(RtFloat a, RtFloat x, RtFloat y, RtFloat z) override { RiRotate(a, x, y, z); }
    void Skew(RtFloat a, RtFloat x1, RtFloat y1, RtFloat z1, RtFloat x2, RtFloat y2,
              RtFloat z2) override {
        RiSkew(a, x1, y1, z1, x2, y2, z2);
    }
    void CoordinateSystem(const char* space) override { RiCoordinateSystem(space); }
    void CoordSysTransform(const char* space) override { RiCoordSysTransform(space); }
    void Sphere(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                RtToken tokens[], RtPointer values[]) override {
        RiSphereV(radius, zmin, zmax, thetamax, n, tokens, values);
    }
    void Patch(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiPatchV(type, n, tokens, values);
    }
    void PatchMesh(RtToken type, RtInt nu, RtToken uwrap, RtInt nv, RtToken vwrap, RtInt n,
                   RtToken tokens[], RtPointer values[]) override {
        RiPatchMeshV(type, nu, uwrap, nv, vwrap, n, tokens, values);
    }
    void Polygon(RtInt nvertices, RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiPolygonV(nvertices, n, tokens, values);
    }
    void PointsPolygons(RtInt npolys, RtInt nvertices[], RtInt vertices[], RtInt n,
                        RtToken tokens[], RtPointer values[]) override {
        RiPointsPolygonsV(npolys, nvertices, vertices, n, tokens, values);
    }
    void Curves(RtToken type, RtInt ncurves, RtInt nvertices[], RtToken wrap, RtInt n,
                RtToken tokens[], RtPointer values[]) override {
        RiCurvesV(type, ncurves, nvertices, wrap, n, tokens, values);
    }
    void Cylinder(RtFloat radius, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                  RtToken tokens[], RtPointer values[]) override {
        RiCylinderV(radius, zmin, zmax, thetamax, n, tokens, values);
    }
    // Height comes before radius here and in Disk, while Cylinder starts with its radius; all are
    // floats, so a swap would compile.
    void Cone(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[],
              RtPointer values[]) override {
        RiConeV(height, radius, thetamax, n, tokens, values);
    }
    void Disk(RtFloat height, RtFloat radius, RtFloat thetamax, RtInt n, RtToken tokens[],
              RtPointer values[]) override {
        RiDiskV(height, radius, thetamax, n, tokens, values);
    }
    void Hyperboloid(RtPoint point1, RtPoint point2, RtFloat thetamax, RtInt n, RtToken tokens[],
                     RtPointer values[]) override {
        RiHyperboloidV(point1, point2, thetamax, n, tokens, values);
    }
    // rmax is the radius at zmax: with rmax 2, zmin 1 and zmax 4, the lower edge has radius 2 *
    // sqrt(1 / 4) = 1.
    void Paraboloid(RtFloat rmax, RtFloat zmin, RtFloat zmax, RtFloat thetamax, RtInt n,
                    RtToken tokens[], RtPointer values[]) override {
        RiParaboloidV(rmax, zmin, zmax, thetamax, n, tokens, values);
    }
    void Torus(RtFloat majorradius, RtFloat minorradius, RtFloat phimin, RtFloat phimax,
               RtFloat thetamax, RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiTorusV(majorradius, minorradius, phimin, phimax, thetamax, n, tokens, values);
    }
    void GeneralPolygon(RtInt nloops, RtInt nverts[], RtInt n, RtToken tokens[],
                        RtPointer values[]) override {
        RiGeneralPolygonV(nloops, nverts, n, tokens, values);
    }
    void PointsGeneralPolygons(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[],
                               RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiPointsGeneralPolygonsV(npolys, nloops, nverts, verts, n, tokens, values);
    }
    RtLightHandle LightSource(const char* name, RtInt n, RtToken tokens[],
                              RtPointer values[]) override {
        // The handle goes back unchanged, so a null from Ri reaches the reader as a light that was
        // not made.
        return RiLightSourceV(name, n, tokens, values);
    }
    void Illuminate(RtLightHandle light, RtInt onoff) override { RiIlluminate(light, onoff); }
    void Surface(const char* name, RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiSurfaceV(name, n, tokens, values);
    }
    void Displacement(const char* name, RtInt n, RtToken tokens[], RtPointer values[]) override {
        RiDisplacementV(name, n, tokens, values);
    }
    // RiDeclare refuses a name declared before; a RIB file may declare one
    // again with another type, which the reader needs for that name's next use
    void Declare(const char* name, const char* declaration) override;
};

// The one target of each kind.
RibTarget* RibTarget_ri();
// Both functions return a static object shared by all callers, which must not be deleted. The
// checker gives every light the same non-null handle, so its handles cannot tell lights apart.
RibTarget* RibTarget_checker();
