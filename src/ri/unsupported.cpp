// The calls of the interface that nothing here implements. Each changes
// nothing, says "RiX(): not supported" the first time in a job, and echoes
// itself as RIB text, so the echo stays a record of what the client asked.
#include <stdarg.h>
#include <stdio.h>

#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribgen.h"

// The variadic form of a call with a parameter list: gathers the pairs after
// `last` and calls the array form with the arguments before them.
#define RI_FORWARD(last, call, ...)                                                                \
    do {                                                                                           \
        ParamList pl;                                                                              \
        RI_GATHER(pl, last);                                                                       \
        call(__VA_ARGS__, pl.n, pl.tokens, pl.values);                                             \
        ParamList_release(&pl);                                                                    \
    } while (0)

// Camera and display options.
RtVoid RiClippingPlane(RtFloat x, RtFloat y, RtFloat z, RtFloat nx, RtFloat ny, RtFloat nz) {
    // The result of Ri_unsupported decides whether the echo is written. The name passed is the one
    // the notice shows, so it must match the public call.
    if (Ri_unsupported("RiClippingPlane"))
        Ribgen_ClippingPlane(&engine, x, y, z, nx, ny, nz);
}
// The values go to the echo as given, with no range check, since no camera state is derived from
// them.
RtVoid RiDepthOfField(RtFloat fstop, RtFloat focallength, RtFloat focaldistance) {
    if (Ri_unsupported("RiDepthOfField"))
        Ribgen_DepthOfField(&engine, fstop, focallength, focaldistance);
}
// The times have no effect on motion blocks either: those use their first sample whatever the
// shutter says.
RtVoid RiShutter(RtFloat opentime, RtFloat closetime) {
    if (Ri_unsupported("RiShutter"))
        Ribgen_Shutter(&engine, opentime, closetime);
}
RtVoid RiPixelVariance(RtFloat variation) {
    if (Ri_unsupported("RiPixelVariance"))
        Ribgen_PixelVariance(&engine, variation);
}
RtVoid RiExposure(RtFloat gain, RtFloat gamma) {
    if (Ri_unsupported("RiExposure"))
        Ribgen_Exposure(&engine, gain, gamma);
}
// The array form does the work and the variadic one only gathers. Reporting as "RiImager", without
// the V, lets both forms share one notice per job.
RtVoid RiImagerV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiImager"))
        Ribgen_Imager(&engine, name, n, tokens, values);
}
// `name` appears twice: first as the last named parameter, after which the pairs start, then as
// the argument passed on.
RtVoid RiImager(RtToken name, ...) {
    RI_FORWARD(name, RiImagerV, name);
}
RtVoid RiQuantize(RtToken type, RtInt one, RtInt min, RtInt max, RtFloat ditheramplitude) {
    if (Ri_unsupported("RiQuantize"))
        Ribgen_Quantize(&engine, type, one, min, max, ditheramplitude);
}
// `type` takes the place that `name` has in the other calls with a parameter list; the rest of the
// pattern is the same.
RtVoid RiHiderV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiHider"))
        Ribgen_Hider(&engine, type, n, tokens, values);
}
RtVoid RiHider(RtToken type, ...) {
    RI_FORWARD(type, RiHiderV, type);
}
// The count travels with the two arrays because the pointers carry no length of their own.
RtVoid RiColorSamples(RtInt n, RtFloat nRGB[], RtFloat RGBn[]) {
    if (Ri_unsupported("RiColorSamples"))
        Ribgen_ColorSamples(&engine, n, nRGB, RGBn);
}
RtVoid RiRelativeDetail(RtFloat relativedetail) {
    if (Ri_unsupported("RiRelativeDetail"))
        Ribgen_RelativeDetail(&engine, relativedetail);
}
// No option is stored, so setting the same one twice simply gives two echoes.
RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiOption"))
        Ribgen_Option(&engine, name, n, tokens, values);
}
RtVoid RiOption(RtToken name, ...) {
    RI_FORWARD(name, RiOptionV, name);
}

// Attributes and shaders.
RtVoid RiOpacity(RtColor color) {
    if (Ri_unsupported("RiOpacity"))
        Ribgen_Opacity(&engine, color);
}
RtVoid RiTextureCoordinates(RtFloat s1, RtFloat t1, RtFloat s2, RtFloat t2, RtFloat s3, RtFloat t3,
                            RtFloat s4, RtFloat t4) {
    // Packs the eight scalars into s, t pairs, so corner i, counted from 0, sits at st[2 * i] and
    // st[2 * i + 1]: the third corner is st[4] and st[5]. The array lives only until this function
    // returns.
    const RtFloat st[8] = {s1, t1, s2, t2, s3, t3, s4, t4};
    if (Ri_unsupported("RiTextureCoordinates"))
        Ribgen_TextureCoordinates(&engine, st);
}
RtVoid RiShadingInterpolation(RtToken type) {
    if (Ri_unsupported("RiShadingInterpolation"))
        Ribgen_ShadingInterpolation(&engine, type);
}
RtVoid RiMatte(RtBoolean onoff) {
    if (Ri_unsupported("RiMatte"))
        Ribgen_Matte(&engine, onoff);
}
// The bound is not kept or compared with any primitive, so geometry outside it is treated like the
// rest.
RtVoid RiBound(RtBound bound) {
    if (Ri_unsupported("RiBound"))
        Ribgen_Bound(&engine, bound);
}
RtVoid RiDetail(RtBound bound) {
    if (Ri_unsupported("RiDetail"))
        Ribgen_Detail(&engine, bound);
}
// The four limits are not checked for rising order; they reach the echo in the order of the
// parameters.
RtVoid RiDetailRange(RtFloat offlow, RtFloat onlow, RtFloat onhigh, RtFloat offhigh) {
    if (Ri_unsupported("RiDetailRange"))
        Ribgen_DetailRange(&engine, offlow, onlow, onhigh, offhigh);
}
RtVoid RiGeometricApproximation(RtToken type, RtFloat value) {
    if (Ri_unsupported("RiGeometricApproximation"))
        Ribgen_GeometricApproximation(&engine, type, value);
}
// Pushes no attribute record and leaves pG->attributes alone, so primitives made afterwards are
// the same with or without this call.
RtVoid RiAttributeV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiAttribute"))
        Ribgen_Attribute(&engine, name, n, tokens, values);
}
RtVoid RiAttribute(RtToken name, ...) {
    RI_FORWARD(name, RiAttributeV, name);
}
// Unlike the calls in transforms.cpp it pushes no transformation record, so the current matrix
// stays as it was.
RtVoid RiDeformationV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiDeformation"))
        Ribgen_Deformation(&engine, name, n, tokens, values);
}
RtVoid RiDeformation(RtToken name, ...) {
    RI_FORWARD(name, RiDeformationV, name);
}
// No light is made: the handle is null, and the echo numbers it 0.
RtLightHandle RiAreaLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    // The 0 is fixed and pL->light_count is not touched, so the numbers RiLightSourceV gives its
    // lights have no gap from this call.
    if (Ri_unsupported("RiAreaLightSource"))
        Ribgen_AreaLightSource(&engine, name, 0, n, tokens, values);
    // RiIlluminate returns early on a null handle, so a client may pass this result on; such a
    // call changes nothing and is not echoed.
    return nullptr;
}
// Written out because RI_FORWARD drops the result of the call it makes, and this one has a handle
// to return after the list is released.
RtLightHandle RiAreaLightSource(RtToken name, ...) {
    ParamList pl;
    RI_GATHER(pl, name);
    RtLightHandle h = RiAreaLightSourceV(name, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
    return h;
}
// The shader name is not looked up and the tokens are not checked against the declared variables,
// as RiSurfaceV does; the list goes to the echo directly.
RtVoid RiAtmosphereV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiAtmosphere"))
        Ribgen_Atmosphere(&engine, name, n, tokens, values);
}
RtVoid RiAtmosphere(RtToken name, ...) {
    RI_FORWARD(name, RiAtmosphereV, name);
}
// Interior and exterior each report under their own name, so using both in a job gives two
// notices.
RtVoid RiInteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiInterior"))
        Ribgen_Interior(&engine, name, n, tokens, values);
}
RtVoid RiInterior(RtToken name, ...) {
    RI_FORWARD(name, RiInteriorV, name);
}
RtVoid RiExteriorV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiExterior"))
        Ribgen_Exterior(&engine, name, n, tokens, values);
}
RtVoid RiExterior(RtToken name, ...) {
    RI_FORWARD(name, RiExteriorV, name);
}

// Solids.
RtVoid RiSolidBegin(RtToken operation) {
    // No open or closed state is kept, so nothing tells the primitive calls that a solid has
    // begun: what comes between begin and end is handled as ordinary geometry.
    if (Ri_unsupported("RiSolidBegin"))
        Ribgen_SolidBegin(&engine, operation);
}
RtVoid RiSolidEnd(void) {
    // With no state to compare against, an end without a begin is not reported as an error, in
    // contrast to RiMotionEnd.
    if (Ri_unsupported("RiSolidEnd"))
        Ribgen_SolidEnd(&engine);
}

// Geometry.
RtVoid RiNuPatchV(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv,
                  RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, RtInt n,
                  RtToken tokens[], RtPointer values[]) {
    // Adds no object to pW, so the patch is missing from the picture and from any object
    // definition that is open; only the echo shows it.
    if (Ri_unsupported("RiNuPatch"))
        Ribgen_NuPatch(&engine, nu, uorder, uknot, umin, umax, nv, vorder, vknot, vmin, vmax, n,
                       tokens, values);
}
RtVoid RiNuPatch(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv,
                 RtInt vorder, RtFloat vknot[], RtFloat vmin, RtFloat vmax, ...) {
    RI_FORWARD(vmax, RiNuPatchV, nu, uorder, uknot, umin, umax, nv, vorder, vknot, vmin, vmax);
}
// Has no V form because it takes no parameter list; its lengths are spread over nloops, ncurves
// and n, which must therefore travel with the arrays.
RtVoid RiTrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[], RtFloat min[],
                   RtFloat max[], RtInt n[], RtFloat u[], RtFloat v[], RtFloat w[]) {
    if (Ri_unsupported("RiTrimCurve"))
        Ribgen_TrimCurve(&engine, nloops, ncurves, order, knot, min, max, n, u, v, w);
}
// Two separate lists pass through here: the tags, with their counts in nargs and their values in
// intargs and floatargs, and the usual token and value pairs at the end.
RtVoid RiSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[],
                          RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[],
                          RtFloat floatargs[], RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiSubdivisionMesh"))
        Ribgen_SubdivisionMesh(&engine, scheme, nfaces, nvertices, vertices, ntags, tags, nargs,
                               intargs, floatargs, n, tokens, values);
}
RtVoid RiSubdivisionMesh(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[],
                         RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[],
                         RtFloat floatargs[], ...) {
    // The pairs start after floatargs, the last named parameter. The fixed arguments must be
    // listed in the order of the array form, since the macro adds n, tokens and values behind
    // them.
    RI_FORWARD(floatargs, RiSubdivisionMeshV, scheme, nfaces, nvertices, vertices, ntags, tags,
               nargs, intargs, floatargs);
}

// npoints counts the points and n the token and value pairs; the two are independent, so RiPoints
// with 100 points and one position array has n = 1.
RtVoid RiPointsV(RtInt npoints, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiPoints"))
        Ribgen_Points(&engine, npoints, n, tokens, values);
}
RtVoid RiPoints(RtInt npoints, ...) {
    RI_FORWARD(npoints, RiPointsV, npoints);
}
// The arguments come as a count followed by its array: ncode with code, nflt with flt, nstr with
// str. Only nleaf stands alone.
RtVoid RiBlobbyV(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[], RtInt nstr,
                 RtToken str[], RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiBlobby"))
        Ribgen_Blobby(&engine, nleaf, ncode, code, nflt, flt, nstr, str, n, tokens, values);
}
RtVoid RiBlobby(RtInt nleaf, RtInt ncode, RtInt code[], RtInt nflt, RtFloat flt[], RtInt nstr,
                RtToken str[], ...) {
    RI_FORWARD(str, RiBlobbyV, nleaf, ncode, code, nflt, flt, nstr, str);
}
// The client's data is handed back to its free function at once: nothing
// will ever subdivide it.
RtVoid RiProcedural(RtPointer data, RtBound bound, RtProcSubdivFunc subdividefunc,
                    RtProcFreeFunc freefunc) {
    if (!Ri_unsupported("RiProcedural"))
        return;
    // The echo comes first because it is given `data`, which may be gone once the free function
    // has run. subdividefunc is handed over but not called here.
    Ribgen_Procedural(&engine, data, bound, subdividefunc);
    // The free function is optional; with null the data is left as it is.
    if (freefunc != nullptr)
        freefunc(data);
}
// The standard procedurals: the renderer would call them; they have no RIB
// form of their own.
RtVoid RiProcDelayedReadArchive(RtPointer, RtFloat) {
    // The result is dropped because there is no echo for it to guard: the notice is the whole
    // effect. The data pointer is neither read nor freed.
    Ri_unsupported("RiProcDelayedReadArchive");
}
RtVoid RiProcRunProgram(RtPointer, RtFloat) {
    Ri_unsupported("RiProcRunProgram");
}
RtVoid RiProcDynamicLoad(RtPointer, RtFloat) {
    Ri_unsupported("RiProcDynamicLoad");
}
// Adds nothing to pW, whatever the type, and does not judge whether the type is a known one.
RtVoid RiGeometryV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiGeometry"))
        Ribgen_Geometry(&engine, type, n, tokens, values);
}
RtVoid RiGeometry(RtToken type, ...) {
    RI_FORWARD(type, RiGeometryV, type);
}

// Textures.
RtVoid RiMakeTextureV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                      RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                      RtToken tokens[], RtPointer values[]) {
    // RiMakeTexture and RiMakeBump share one writer, and this constant tells it which request to
    // write. The filter is passed as a function pointer and not called here; no picture is read
    // and no texture file made.
    if (Ri_unsupported("RiMakeTexture"))
        Ribgen_MakeTexture(&engine, RIB_MAKETEXTURE, picturename, texturename, swrap, twrap,
                           filterfunc, swidth, twidth, n, tokens, values);
}
RtVoid RiMakeTexture(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                     RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, ...) {
    RI_FORWARD(twidth, RiMakeTextureV, picturename, texturename, swrap, twrap, filterfunc, swidth,
               twidth);
}
RtVoid RiMakeBumpV(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                   RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                   RtToken tokens[], RtPointer values[]) {
    // The notice has its own name although the writer is shared, so an earlier RiMakeTexture does
    // not silence the one for RiMakeBump.
    if (Ri_unsupported("RiMakeBump"))
        Ribgen_MakeTexture(&engine, RIB_MAKEBUMP, picturename, texturename, swrap, twrap,
                           filterfunc, swidth, twidth, n, tokens, values);
}
RtVoid RiMakeBump(RtString picturename, RtString texturename, RtToken swrap, RtToken twrap,
                  RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, ...) {
    RI_FORWARD(twidth, RiMakeBumpV, picturename, texturename, swrap, twrap, filterfunc, swidth,
               twidth);
}
// Takes no wrap modes, unlike the two calls above, and so has a writer of its own.
RtVoid RiMakeLatLongEnvironmentV(RtString picturename, RtString texturename,
                                 RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                                 RtToken tokens[], RtPointer values[]) {
    if (Ri_unsupported("RiMakeLatLongEnvironment"))
        Ribgen_MakeLatLongEnvironment(&engine, picturename, texturename, filterfunc, swidth, twidth,
                                      n, tokens, values);
}
RtVoid RiMakeLatLongEnvironment(RtString picturename, RtString texturename, RtFilterFunc filterfunc,
                                RtFloat swidth, RtFloat twidth, ...) {
    RI_FORWARD(twidth, RiMakeLatLongEnvironmentV, picturename, texturename, filterfunc, swidth,
               twidth);
}
RtVoid RiMakeCubeFaceEnvironmentV(RtString px, RtString nx, RtString py, RtString ny, RtString pz,
                                  RtString nz, RtString texturename, RtFloat fov,
                                  RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, RtInt n,
                                  RtToken tokens[], RtPointer values[]) {
    // Gathers the faces as positive then negative for x, y and z, so faces[3] is ny. The writer
    // sees only positions, so this order must stay in step with it.
    const RtString faces[6] = {px, nx, py, ny, pz, nz};
    if (Ri_unsupported("RiMakeCubeFaceEnvironment"))
        Ribgen_MakeCubeFaceEnvironment(&engine, faces, texturename, fov, filterfunc, swidth, twidth,
                                       n, tokens, values);
}
RtVoid RiMakeCubeFaceEnvironment(RtString px, RtString nx, RtString py, RtString ny, RtString pz,
                                 RtString nz, RtString texturename, RtFloat fov,
                                 RtFilterFunc filterfunc, RtFloat swidth, RtFloat twidth, ...) {
    RI_FORWARD(twidth, RiMakeCubeFaceEnvironmentV, px, nx, py, ny, pz, nz, texturename, fov,
               filterfunc, swidth, twidth);
}
// Takes neither wrap modes nor a filter; the two names are followed directly by the parameter
// list.
RtVoid RiMakeShadowV(RtString picturename, RtString texturename, RtInt n, RtToken tokens[],
                     RtPointer values[]) {
    if (Ri_unsupported("RiMakeShadow"))
        Ribgen_MakeShadow(&engine, picturename, texturename, n, tokens, values);
}
RtVoid RiMakeShadow(RtString picturename, RtString texturename, ...) {
    RI_FORWARD(texturename, RiMakeShadowV, picturename, texturename);
}

// Archives. A record's only effect is its line in the RIB text, so it is
// written without a word.
RtVoid RiArchiveRecord(RtToken type, char* format, ...) {
    // Tests the state itself instead of calling Ri_unsupported, which would give a notice.
    if (!Ri_have_state())
        return;
    // Holds 1023 characters and the terminator. A record that formats to 1500 characters is cut to
    // its first 1023 without an error, because only a negative result is tested below.
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // A null format is replaced by an empty string, since vsnprintf needs a real one; the record
    // is then echoed empty.
    const int written = vsnprintf(text, sizeof text, format != nullptr ? format : "", ap);
    va_end(ap);
    // After a formatting error the buffer cannot be relied on to hold a terminated string, so it
    // is emptied; the record is still echoed.
    if (written < 0)
        text[0] = '\0';
    Ribgen_ArchiveRecord(&engine, type, text);
}
RtVoid RiReadArchiveV(RtToken name, RtArchiveCallback, RtInt n, RtToken tokens[],
                      RtPointer values[]) {
    // No archive is opened and the callback, left unnamed above, is never called; a client that
    // waits for its records gets none.
    if (Ri_unsupported("RiReadArchive"))
        Ribgen_ReadArchive(&engine, name, n, tokens, values);
}
RtVoid RiReadArchive(RtToken name, RtArchiveCallback callback, ...) {
    // The callback marks where the pairs start and is passed on only to fit the array form's
    // signature.
    RI_FORWARD(callback, RiReadArchiveV, name, callback);
}
