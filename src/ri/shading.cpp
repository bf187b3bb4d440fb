// Light sources, shaders and declarations. Lights go into the light scene and
// may be made at any level (one made in a world block leaves with it); the
// shaders are only checked and echoed (the shading the renderer applies is
// built in).
#include <stdio.h>
#include <string.h>

#include "core/error.h"
#include "core/jmalloc.h"
#include "core/var.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribgen.h"
#include "scene/scene.h"

RtLightHandle RiLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!Ri_have_state() || !Ri_have_array(name, "RiLightSource"))
        return nullptr;
    Object obj;
    Light_init(&obj, ++pL->light_count);
    if (obj.data == nullptr) {
        --pL->light_count;
        Ri_no_memory("RiLightSource");
        return nullptr;
    }
    bool no_memory = false;
    if (!Params_copy(&obj, n, tokens, values, 1, "RiLightSource", &no_memory)) {
        Light_free(&obj);
        if (no_memory) {
            --pL->light_count;
            Ri_no_memory("RiLightSource");
        }
        return nullptr;
    }
    Object_set_xform(&obj, pG->current_matrix);
    Object_set_attr(&obj, pG->attributes);
    if (!Scene_Add(pL, &obj)) {
        Light_free(&obj);
        --pL->light_count;
        Ri_no_memory("RiLightSource");
        return nullptr;
    }
    LightData* light = static_cast<LightData*>(obj.data);
    Ribgen_LightSource(&engine, &obj, name, light->id, n, tokens, values);
    return light;
}

RtLightHandle RiLightSource(RtToken name, ...) {
    ParamList pl;
    RI_GATHER(pl, name);
    if (!ParamList_ok(&pl, "RiLightSource"))
        return nullptr;
    RtLightHandle h = RiLightSourceV(name, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
    return h;
}

namespace {
// A light released with its world block leaves a handle that points nowhere:
// only the handles of lights still in the list are taken.
bool light_in_list(RtLightHandle light) {
    for (LinkedList* n = LinkedList_find_first(pL->objects); n != nullptr; n = n->next)
        if (static_cast<const Object*>(n->data)->data == light)
            return true;
    return false;
}
} // namespace

RtVoid RiIlluminate(RtLightHandle light, RtInt onoff) {
    if (!Ri_have_state() || light == nullptr || !light_in_list(light))
        return;
    LightData* l = static_cast<LightData*>(light);
    l->on = static_cast<int16_t>(onoff);
    Ribgen_Illuminate(&engine, l->id, l->on);
}

namespace {
// RiDisplacement reports under RiSurface's name, as it always has.
bool all_declared(RtInt n, RtToken tokens[]) {
    const RtInt count = Params_count(n, tokens);
    for (RtInt i = 0; i < count; ++i) {
        if (VarListFindByName(&engine.declared, tokens[i]) == nullptr) {
            Error_report(ERROR_BADTOKEN, ERROR_ERROR, "RiSurface(): Variable \"%s\" not found!\n",
                         tokens[i]);
            return false;
        }
    }
    return true;
}
} // namespace

RtVoid RiSurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!Ri_have_state() || !Ri_have_array(name, "RiSurface") || !all_declared(n, tokens))
        return;
    Ribgen_Surface(&engine, name, n, tokens, values);
}

RtVoid RiSurface(RtToken name, ...) {
    ParamList pl;
    RI_GATHER(pl, name);
    if (!ParamList_ok(&pl, "RiSurface"))
        return;
    RiSurfaceV(name, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiDisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    if (!Ri_have_state() || !Ri_have_array(name, "RiDisplacement") || !all_declared(n, tokens))
        return;
    Ribgen_Displacement(&engine, name, n, tokens, values);
}

RtVoid RiDisplacement(RtToken name, ...) {
    ParamList pl;
    RI_GATHER(pl, name);
    if (!ParamList_ok(&pl, "RiDisplacement"))
        return;
    RiDisplacementV(name, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtPointer RiDeclare(RtString name, RtString declaration) {
    if (!Ri_have_array(name, "RiDeclare") || !Ri_have_array(declaration, "RiDeclare"))
        return nullptr;
    // "class type": the class is the text before the first space, the type
    // everything after it; without a space the whole text is the class
    const size_t len = strlen(declaration);
    char* vclass = static_cast<char*>(jmalloc(len + 1));
    char* type = static_cast<char*>(jmalloc(len + 1));
    if (vclass == nullptr || type == nullptr) {
        if (vclass != nullptr)
            jfree(vclass);
        if (type != nullptr)
            jfree(type);
        Ri_no_memory("RiDeclare");
        return nullptr;
    }
    memset(vclass, 0, len + 1);
    memset(type, 0, len + 1);
    const char* space = strchr(declaration, ' ');
    if (space == nullptr) {
        memcpy(vclass, declaration, len);
    } else {
        const size_t class_len = static_cast<size_t>(space - declaration);
        memcpy(vclass, declaration, class_len);
        memcpy(type, space + 1, len - class_len - 1);
    }
    bool no_memory = false;
    Var* v = VarListDeclare(&engine.declared, name, vclass, type, &no_memory);
    jfree(vclass);
    jfree(type);
    if (no_memory)
        Ri_no_memory("RiDeclare");
    if (v != nullptr)
        Engine_note_name(v->name);
    return v;
}
