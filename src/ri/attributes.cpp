// Attribute calls. Each pushes a copy of the current AttributeRecord and
// changes the copy, except RiSides, which changes the record in place (so
// objects already holding it change too).
#include <stdio.h>
#include <string.h>

#include "core/error.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "ri/retained.h"
#include "rib/ribgen.h"

// Keeps the current shading attributes and the RIB output in step: a call checks its state and
// arguments, edits the record reached through pG, then hands the same change to Ribgen. Where a
// call pushes, the checks come first, so a refused call leaves the attribute stack as it was. The
// two orientation calls share one token table and depend on the record holding a token taken from
// it.
RtVoid RiColor(RtColor color) {
    if (!Ri_have_state() || !Ri_have_array(color, "RiColor"))
        return;
    // A later motion sample is only echoed: nothing is pushed and the record keeps the colour it
    // already has.
    if (Motion_later_sample()) {
        Ribgen_Color(&engine, color);
        return;
    }
    if (!GS_attr_push(pG)) {
        Ri_no_memory("RiColor");
        return;
    }
    AttributeRecord* a = pG->attributes;
    a->color[0] = color[0];
    a->color[1] = color[1];
    a->color[2] = color[2];
    Ribgen_Color(&engine, color);
}

RtVoid RiShadingRate(RtFloat size) {
    if (!Ri_have_state())
        return;
    if (!GS_attr_push(pG)) {
        Ri_no_memory("RiShadingRate");
        return;
    }
    pG->attributes->shading_rate = size;
    Ribgen_ShadingRate(&engine, size);
}

RtVoid RiBasis(RtBasis ubasis, RtInt ustep, RtBasis vbasis, RtInt vstep) {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) < CONTEXT_WORLD) {
        Error_report(ERROR_NOTATTRIBS, ERROR_ERROR, "RiBasis(): Invalid context!\n");
        return;
    }
    if (!Ri_have_array(ubasis, "RiBasis") || !Ri_have_array(vbasis, "RiBasis"))
        return;
    if (!GS_attr_push(pG)) {
        Ri_no_memory("RiBasis");
        return;
    }
    AttributeRecord* a = pG->attributes;
    a->ubasis = ubasis;
    a->ustep = ustep;
    a->vbasis = vbasis;
    a->vstep = vstep;
    Ribgen_Basis(&engine, ubasis, ustep, vbasis, vstep);
}

RtVoid RiSides(RtInt sides) {
    if (!Ri_have_state())
        return;
    pG->attributes->sides = sides;
    Ribgen_Sides(&engine, sides);
}

namespace {
// The orientation tokens, each with its reverse.
struct OrientationPair {
    // Addresses of the token variables, so their values are read at each lookup and not when the
    // table is built.
    RtToken* token;
    RtToken* reverse;
};
const OrientationPair orientations[4] = {
    {&RI_OUTSIDE, &RI_INSIDE},
    {&RI_INSIDE, &RI_OUTSIDE},
    {&RI_LH, &RI_RH},
    {&RI_RH, &RI_LH},
};
} // namespace

RtVoid RiOrientation(RtToken orientation) {
    if (!Ri_have_state())
        return;
    // the token itself or an equal string (a RIB reader's)
    const char* found = nullptr;
    // The table's own token is kept, not the caller's pointer, because RiReverseOrientation
    // compares pointers and would miss an equal string stored elsewhere.
    for (const OrientationPair& o : orientations)
        if (orientation == *o.token ||
            (orientation != nullptr && strcmp(orientation, *o.token) == 0))
            found = *o.token;
    if (found == nullptr) {
        Error_report(ERROR_BADTOKEN, ERROR_ERROR, "RiOrientation(): Unknown orientation \"%s\"!\n",
                     orientation != nullptr ? orientation : "");
        return;
    }
    GS_attr_push(pG);
    pG->attributes->orientation = found;
    Ribgen_Orientation(&engine, found);
}

RtVoid RiReverseOrientation(void) {
    if (!Ri_have_state())
        return;
    GS_attr_push(pG);
    AttributeRecord* a = pG->attributes;
    // The break is needed: RI_OUTSIDE becomes RI_INSIDE on the first row, and the second row would
    // turn it straight back.
    for (const OrientationPair& o : orientations) {
        if (a->orientation == *o.token) {
            a->orientation = *o.reverse;
            break;
        }
    }
    Ribgen_ReverseOrientation(&engine);
}
