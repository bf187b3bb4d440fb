// Transformation calls. Each pushes a copy of the current TransformRecord and
// changes the current matrix of the copy; a new transformation T is
// post-multiplied (current = current x T), so it applies to points first.
#include <math.h>

#include "math/matrix.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "ri/retained.h"
#include "rib/ribgen.h"

namespace {
constexpr double kPi = 3.141592653589793;

// Multiplies from a copy, since the result goes into the matrix that is also the left operand.
// After RiTranslate(5, 0, 0) and RiScale(2, 2, 2), a point at x = 1 is scaled to 2 and then moved
// to 7.
void concat(const Matrix* t) {
    const Matrix current = *pG->current_matrix;
    MultiplyMatrices(&current, t, pG->current_matrix);
}
} // namespace

RtVoid RiIdentity(void) {
    if (!Ri_have_state())
        return;
    // Must be asked once per call and before the push, because asking counts the sample. A later
    // sample leaves the stack alone and is only echoed.
    if (Motion_later_sample()) {
        Ribgen_Identity(&engine);
        return;
    }
    // The push comes before the change because objects keep a pointer to the record they were made
    // under; writing into that record would move them. If it fails, the call is neither applied
    // nor echoed.
    if (!GS_xform_push(pG)) {
        Ri_no_memory("RiIdentity");
        return;
    }
    IdentityMatrix(pG->current_matrix);
    Ribgen_Identity(&engine);
}

RtVoid RiTransform(RtMatrix transform) {
    if (!Ri_have_state() || !Ri_have_array(transform, "RiTransform"))
        return;
    if (Motion_later_sample()) {
        Ribgen_Transform(&engine, transform);
        return;
    }
    if (!GS_xform_push(pG)) {
        Ri_no_memory("RiTransform");
        return;
    }
    // Replaces the matrix outright, where RiConcatTransform multiplies into it. Inside an object
    // definition the result is therefore relative to the object's own space.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pG->current_matrix->m[r][c] = transform[r][c];
    Ribgen_Transform(&engine, transform);
}

RtVoid RiConcatTransform(RtMatrix transform) {
    if (!Ri_have_state() || !Ri_have_array(transform, "RiConcatTransform"))
        return;
    if (Motion_later_sample()) {
        Ribgen_ConcatTransform(&engine, transform);
        return;
    }
    if (!GS_xform_push(pG)) {
        Ri_no_memory("RiConcatTransform");
        return;
    }
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = transform[r][c];
    concat(&t);
    Ribgen_ConcatTransform(&engine, transform);
}

RtVoid RiTranslate(RtFloat dx, RtFloat dy, RtFloat dz) {
    if (!Ri_have_state())
        return;
    if (Motion_later_sample()) {
        Ribgen_Translate(&engine, dx, dy, dz);
        return;
    }
    if (!GS_xform_push(pG)) {
        Ri_no_memory("RiTranslate");
        return;
    }
    Matrix t;
    IdentityMatrix(&t);
    t.m[0][3] = dx;
    t.m[1][3] = dy;
    t.m[2][3] = dz;
    concat(&t);
    Ribgen_Translate(&engine, dx, dy, dz);
}

RtVoid RiScale(RtFloat sx, RtFloat sy, RtFloat sz) {
    if (!Ri_have_state())
        return;
    if (Motion_later_sample()) {
        Ribgen_Scale(&engine, sx, sy, sz);
        return;
    }
    if (!GS_xform_push(pG)) {
        Ri_no_memory("RiScale");
        return;
    }
    Matrix s;
    // Starting from identity keeps the last row and column neutral. Factors are not checked: a
    // negative one mirrors its axis and zero flattens it.
    IdentityMatrix(&s);
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.m[2][2] = sz;
    concat(&s);
    Ribgen_Scale(&engine, sx, sy, sz);
}

RtVoid RiRotate(RtFloat angle, RtFloat dx, RtFloat dy, RtFloat dz) {
    if (!Ri_have_state())
        return;
    if (Motion_later_sample()) {
        Ribgen_Rotate(&engine, angle, dx, dy, dz);
        return;
    }
    if (!GS_xform_push(pG)) {
        Ri_no_memory("RiRotate");
        return;
    }

    // The matrix below holds only for a unit axis, so the length is divided out: (0, 0, 2) becomes
    // (0, 0, 1).
    const float axis[3] = {dx, dy, dz};
    const float n = Norm(axis, 3);
    const float ux = dx / n;
    const float uy = dy / n;
    const float uz = dz / n;

    // Degrees to radians, worked in double and then rounded to float: 90 gives about 1.5708.
    const float a = static_cast<float>(static_cast<double>(angle) * kPi / 180.0);
    const float t = static_cast<float>(1.0 - cos(static_cast<double>(a)));
    const float s = static_cast<float>(sin(static_cast<double>(a)));

    Matrix r;
    IdentityMatrix(&r);
    // Rotation about the unit axis, with t = 1 - cos and s = sin. For 90 degrees about z both are
    // about 1, so m[0][0] is 0, m[0][1] is -1 and m[1][0] is 1: the x axis turns onto y.
    r.m[0][0] = (ux * ux - 1.0f) * t + 1.0f;
    r.m[0][1] = t * ux * uy - uz * s;
    r.m[0][2] = t * ux * uz + uy * s;
    r.m[1][0] = t * ux * uy + uz * s;
    r.m[1][1] = (uy * uy - 1.0f) * t + 1.0f;
    r.m[1][2] = t * uy * uz - ux * s;
    r.m[2][0] = t * ux * uz - uy * s;
    r.m[2][1] = t * uy * uz + ux * s;
    r.m[2][2] = (uz * uz - 1.0f) * t + 1.0f;
    concat(&r);
    // The echo gets the client's angle and axis, not the radians and unit vector.
    Ribgen_Rotate(&engine, angle, dx, dy, dz);
}

// Accepted and ignored: no state change and no RIB text.
RtVoid RiSkew(RtFloat, RtFloat, RtFloat, RtFloat, RtFloat, RtFloat, RtFloat) {}
// Does not ask Motion_later_sample, so inside a motion block it does not use up the first sample.
RtVoid RiCoordinateSystem(RtToken) {}
RtVoid RiCoordSysTransform(RtToken) {}
// No coordinate systems are kept, so no points are transformed: the result
// is null whatever the arguments, and a missing array is reported.
RtPoint* RiTransformPoints(RtToken, RtToken, RtInt n, RtPoint* points) {
    // A null array is an error only when points are promised; with n = 0 it passes silently.
    if (n > 0)
        (void)Ri_have_array(points, "RiTransformPoints");
    return nullptr;
}
