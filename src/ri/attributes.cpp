// Attribute calls. Each pushes a copy of the current AttributeRecord and
// changes the copy, except RiSides, which changes the record in place (so
// objects already holding it change too).
#include <stdio.h>

#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribgen.h"

RtVoid RiColor(RtColor color) {
    if (!Ri_have_state() || !Ri_have_array(color, "RiColor"))
        return;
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
        fputs("RiBasis(): Invalid context!\n", stderr);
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
