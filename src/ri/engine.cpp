// The engine record, its context stack, the token constants and the standard
// variables that every RiBegin declares.
#include "ri/engine.h"

#include <stdio.h>
#include <stdlib.h>

#include "core/jmalloc.h"
#include "core/linkedlist.h"
#include "ri.h"
#include "scene/scene.h"

Engine engine;
Scene* pW = nullptr;
Scene* pL = nullptr;
GraphicsState* pG = nullptr;

namespace {
uint32_t current_level() {
    return Engine_context_get(&engine, CONTEXT_SLOT_LEVEL);
}
// objects record the engine's context level from the program's start on
const bool level_source_set = (Scene_set_level_source(current_level), true);
} // namespace

// Tokens are compared by address, so each text lives in its own array: an
// equal string literal elsewhere never shares the address.
namespace {
char s_framebuffer[] = "framebuffer";
char s_file[] = "file";
char s_rgb[] = "rgb";
char s_rgba[] = "rgba";
char s_rgbz[] = "rgbz";
char s_rgbaz[] = "rgbaz";
char s_a[] = "a";
char s_z[] = "z";
char s_az[] = "az";
char s_perspective[] = "perspective";
char s_orthographic[] = "orthographic";
char s_fov[] = "fov";
char s_bilinear[] = "bilinear";
char s_bicubic[] = "bicubic";
char s_linear[] = "linear";
char s_cubic[] = "cubic";
char s_periodic[] = "periodic";
char s_nonperiodic[] = "nonperiodic";
char s_hidden[] = "hidden";
char s_paint[] = "paint";
char s_constant[] = "constant";
char s_smooth[] = "smooth";
char s_flatness[] = "flatness";
char s_ambientlight[] = "ambientlight";
char s_pointlight[] = "pointlight";
char s_distantlight[] = "distantlight";
char s_spotlight[] = "spotlight";
char s_intensity[] = "intensity";
char s_lightcolor[] = "lightcolor";
char s_from[] = "from";
char s_to[] = "to";
char s_coneangle[] = "coneangle";
char s_conedeltaangle[] = "conedeltaangle";
char s_beamdistribution[] = "beamdistribution";
char s_matte[] = "matte";
char s_metal[] = "metal";
char s_shinymetal[] = "shinymetal";
char s_plastic[] = "plastic";
char s_paintedplastic[] = "paintedplastic";
char s_ka[] = "Ka";
char s_kd[] = "Kd";
char s_ks[] = "Ks";
char s_roughness[] = "roughness";
char s_kr[] = "Kr";
char s_texturename[] = "texturename";
char s_specularcolor[] = "specularcolor";
char s_depthcue[] = "depthcue";
char s_fog[] = "fog";
char s_bumpy[] = "bumpy";
char s_mindistance[] = "mindistance";
char s_maxdistance[] = "maxdistance";
char s_background[] = "background";
char s_distance[] = "distance";
char s_amplitude[] = "amplitude";
char s_raster[] = "raster";
char s_screen[] = "screen";
char s_camera[] = "camera";
char s_world[] = "world";
char s_object[] = "object";
char s_inside[] = "inside";
char s_outside[] = "outside";
char s_lh[] = "lh";
char s_rh[] = "rh";
char s_primitive[] = "primitive";
char s_intersection[] = "intersection";
char s_union[] = "union";
char s_difference[] = "difference";
char s_wrap[] = "wrap";
char s_nowrap[] = "nowrap";
char s_clamp[] = "clamp";
char s_black[] = "black";
char s_ignore[] = "ignore";
char s_print[] = "print";
char s_abort[] = "abort";
char s_handler[] = "handler";
char s_identifier[] = "identifier";
char s_name[] = "name";
char s_comment[] = "comment";
char s_structure[] = "structure";
char s_verbatim[] = "verbatim";
char s_current[] = "current";
char s_shader[] = "shader";
char s_eye[] = "eye";
char s_ndc[] = "NDC";
} // namespace

RtToken RI_FRAMEBUFFER = s_framebuffer;
RtToken RI_FILE = s_file;
RtToken RI_RGB = s_rgb;
RtToken RI_RGBA = s_rgba;
RtToken RI_RGBZ = s_rgbz;
RtToken RI_RGBAZ = s_rgbaz;
RtToken RI_A = s_a;
RtToken RI_Z = s_z;
RtToken RI_AZ = s_az;
RtToken RI_PERSPECTIVE = s_perspective;
RtToken RI_ORTHOGRAPHIC = s_orthographic;
RtToken RI_FOV = s_fov;
RtToken RI_BILINEAR = s_bilinear;
RtToken RI_BICUBIC = s_bicubic;
RtToken RI_LINEAR = s_linear;
RtToken RI_CUBIC = s_cubic;
RtToken RI_PERIODIC = s_periodic;
RtToken RI_NONPERIODIC = s_nonperiodic;
char RI_DEFAULT_FILNAME[] = "ri.pic";
RtToken RI_HIDDEN = s_hidden;
RtToken RI_PAINT = s_paint;
RtToken RI_CONSTANT = s_constant;
RtToken RI_SMOOTH = s_smooth;
RtToken RI_FLATNESS = s_flatness;
RtToken RI_AMBIENTLIGHT = s_ambientlight;
RtToken RI_POINTLIGHT = s_pointlight;
RtToken RI_DISTANTLIGHT = s_distantlight;
RtToken RI_SPOTLIGHT = s_spotlight;
RtToken RI_INTENSITY = s_intensity;
RtToken RI_LIGHTCOLOR = s_lightcolor;
RtToken RI_FROM = s_from;
RtToken RI_TO = s_to;
RtToken RI_CONEANGLE = s_coneangle;
RtToken RI_CONEDELTAANGLE = s_conedeltaangle;
RtToken RI_BEAMDISTRIBUTION = s_beamdistribution;
RtToken RI_MATTE = s_matte;
RtToken RI_METAL = s_metal;
RtToken RI_SHINYMETAL = s_shinymetal;
RtToken RI_PLASTIC = s_plastic;
RtToken RI_PAINTEDPLASTIC = s_paintedplastic;
RtToken RI_KA = s_ka;
RtToken RI_KD = s_kd;
RtToken RI_KS = s_ks;
RtToken RI_ROUGHNESS = s_roughness;
RtToken RI_KR = s_kr;
RtToken RI_TEXTURENAME = s_texturename;
RtToken RI_SPECULARCOLOR = s_specularcolor;
RtToken RI_DEPTHCUE = s_depthcue;
RtToken RI_FOG = s_fog;
RtToken RI_BUMPY = s_bumpy;
RtToken RI_MINDISTANCE = s_mindistance;
RtToken RI_MAXDISTANCE = s_maxdistance;
RtToken RI_BACKGROUND = s_background;
RtToken RI_DISTANCE = s_distance;
RtToken RI_AMPLITUDE = s_amplitude;
RtToken RI_RASTER = s_raster;
RtToken RI_SCREEN = s_screen;
RtToken RI_CAMERA = s_camera;
RtToken RI_WORLD = s_world;
RtToken RI_OBJECT = s_object;
RtToken RI_INSIDE = s_inside;
RtToken RI_OUTSIDE = s_outside;
RtToken RI_LH = s_lh;
RtToken RI_RH = s_rh;
RtToken RI_PRIMITIVE = s_primitive;
RtToken RI_INTERSECTION = s_intersection;
RtToken RI_UNION = s_union;
RtToken RI_DIFFERENCE = s_difference;
RtToken RI_WRAP = s_wrap;
RtToken RI_NOWRAP = s_nowrap;
RtToken RI_CLAMP = s_clamp;
RtToken RI_BLACK = s_black;
RtToken RI_IGNORE = s_ignore;
RtToken RI_PRINT = s_print;
RtToken RI_ABORT = s_abort;
RtToken RI_HANDLER = s_handler;
RtToken RI_IDENTIFIER = s_identifier;
RtToken RI_NAME = s_name;
RtToken RI_COMMENT = s_comment;
RtToken RI_STRUCTURE = s_structure;
RtToken RI_VERBATIM = s_verbatim;
RtToken RI_CURRENT = s_current;
RtToken RI_SHADER = s_shader;
RtToken RI_EYE = s_eye;
RtToken RI_NDC = s_ndc;

RtToken RI_P = nullptr, RI_PZ = nullptr, RI_PW = nullptr, RI_N = nullptr, RI_NP = nullptr,
        RI_CS = nullptr, RI_OS = nullptr, RI_S = nullptr, RI_T = nullptr, RI_ST = nullptr,
        RI_WIDTH = nullptr, RI_CONSTANTWIDTH = nullptr;

Var *V_P = nullptr, *V_PZ = nullptr, *V_PW = nullptr, *V_N = nullptr, *V_NP = nullptr,
    *V_CS = nullptr, *V_OS = nullptr, *V_S = nullptr, *V_T = nullptr, *V_ST = nullptr,
    *V_WIDTH = nullptr, *V_CONSTANTWIDTH = nullptr;

const StandardVar Engine_standard_vars[ENGINE_STANDARD_VARS] = {
    {"P", "varying", "point", &RI_P, &V_P},
    {"Pz", "varying", "float", &RI_PZ, &V_PZ},
    {"Pw", "varying", "float", &RI_PW, &V_PW},
    {"N", "varying", "point", &RI_N, &V_N},
    {"Np", "uniform", "point", &RI_NP, &V_NP},
    {"Cs", "varying", "color", &RI_CS, &V_CS},
    {"Os", "varying", "color", &RI_OS, &V_OS},
    {"s", "varying", "float", &RI_S, &V_S},
    {"t", "varying", "float", &RI_T, &V_T},
    {"st", "varying", "float", &RI_ST, &V_ST},
    {"width", "varying", "float", &RI_WIDTH, &V_WIDTH},
    {"constantwidth", "constant", "float", &RI_CONSTANTWIDTH, &V_CONSTANTWIDTH},
};

namespace {
// The RIB file Engine_init opened; the error stream is never closed.
FILE* opened_rib = nullptr;

// Declaration names are never released, since copies of a variable share its
// name; the standard names of the first job are kept and every later job
// declares its standard variables with them, so jobs do not add up.
char* kept_names[ENGINE_STANDARD_VARS] = {};

void keep_standard_name(int i, Var* v) {
    if (kept_names[i] == nullptr) {
        kept_names[i] = v->name;
        return;
    }
    jfree(v->name);
    v->name = kept_names[i];
}
} // namespace

namespace {
// The names noted, in plain heap memory: the allocation report counts the
// interface's own blocks.
bool noting = false;
char** noted = nullptr;
size_t noted_count = 0;
size_t noted_capacity = 0;
} // namespace

void Engine_note_names(bool on) {
    noting = on;
    VarListDeclare_kept_name = on ? Engine_note_name : nullptr;
}

void Engine_note_name(char* name) {
    if (!noting || name == nullptr)
        return;
    if (noted_count == noted_capacity) {
        const size_t capacity = noted_capacity == 0 ? 16 : 2 * noted_capacity;
        auto* grown = static_cast<char**>(realloc(noted, capacity * sizeof(char*)));
        // a name that cannot be noted stays allocated, as without noting
        if (grown == nullptr)
            return;
        noted = grown;
        noted_capacity = capacity;
    }
    noted[noted_count++] = name;
}

bool Engine_release_names() {
    if (engine.context != nullptr)
        return false;
    // declarations made between jobs, which the next RiBegin would drop
    VarListFree(&engine.declared);
    for (size_t i = 0; i < noted_count; ++i)
        jfree(noted[i]);
    free(noted);
    noted = nullptr;
    noted_count = 0;
    noted_capacity = 0;
    for (char*& kept : kept_names) {
        if (kept != nullptr)
            jfree(kept);
        kept = nullptr;
    }
    return true;
}

bool Engine_init(Engine* e, const char* name) {
    e->context_stack = nullptr;
    e->context = nullptr;
    if (!Engine_context_push(e))
        return false;

    // declarations made before RiBegin are dropped; their names stay allocated
    VarListFree(&e->declared);
    VarListIndex(&e->declared);

    e->rib_out = stderr;
    opened_rib = nullptr;
    if (name != nullptr) {
        e->rib_out = fopen(name, "wb");
        opened_rib = e->rib_out;
    }

    bool complete = true;
    for (int i = 0; i < ENGINE_STANDARD_VARS; ++i) {
        const StandardVar& sv = Engine_standard_vars[i];
        Var* v = VarListDeclare(&e->declared, sv.name, sv.vclass, sv.type);
        if (v != nullptr)
            keep_standard_name(i, v);
        *sv.var = v;
        *sv.token = v != nullptr ? v->name : nullptr;
        complete = complete && v != nullptr;
    }
    Engine_context_set(e, CONTEXT_NONE, CONTEXT_SLOT_LEVEL);
    return complete;
}

void Engine_free(Engine* e) {
    if (Engine_context_get(e, CONTEXT_SLOT_LEVEL) == CONTEXT_NONE)
        return;
    Engine_release(e);
}

void Engine_release(Engine* e) {
    e->context_stack = Stack_free(e->context_stack);
    e->context = nullptr;
    VarListFree(&e->declared);
    // the standard variables went with the declarations: no stale pointer to them stays
    for (const StandardVar& sv : Engine_standard_vars) {
        *sv.var = nullptr;
        *sv.token = nullptr;
    }
}

bool Engine_rib_close(Engine* e) {
    if (e->rib_out == nullptr || e->rib_out != opened_rib)
        return true;
    const bool written = ferror(e->rib_out) == 0;
    const bool closed = fclose(e->rib_out) == 0;
    e->rib_out = nullptr;
    opened_rib = nullptr;
    return written && closed;
}

uint32_t Engine_context_get(Engine* e, uint32_t slot) {
    if (e->context == nullptr || slot > CONTEXT_SLOT_BLOCK)
        return 0;
    return e->context->slot[slot];
}

void Engine_context_set(Engine* e, uint32_t value, uint32_t slot) {
    if (e->context == nullptr || slot > CONTEXT_SLOT_BLOCK)
        return;
    e->context->slot[slot] = value;
}

bool Engine_context_push(Engine* e) {
    void* current = e->context;
    Stack* top = Stack_push(e->context_stack, &current, sizeof(ContextRecord));
    if (top == e->context_stack)
        return false;
    e->context_stack = top;
    e->context = static_cast<ContextRecord*>(current);
    return true;
}

void Engine_context_pop(Engine* e) {
    Stack* popped = e->context_stack;
    void* current = e->context;
    e->context_stack = Stack_pop(e->context_stack, &current);
    e->context = static_cast<ContextRecord*>(current);
    // nothing refers to a context record once it is popped; the bottom one
    // stays current, so it is kept
    if (popped != nullptr && e->context_stack != nullptr) {
        jfree(popped->record);
        jfree(popped);
    }
}

namespace {
int compare_addresses(const void* a, const void* b) {
    const uintptr_t x = *static_cast<const uintptr_t*>(a);
    const uintptr_t y = *static_cast<const uintptr_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

size_t add_scene_refs(const Scene* scene, uintptr_t* refs, size_t at) {
    for (LinkedList* n = LinkedList_find_first(scene->objects); n != nullptr; n = n->next) {
        const Object* o = static_cast<const Object*>(n->data);
        if (refs != nullptr) {
            refs[at] = reinterpret_cast<uintptr_t>(o->attr);
            refs[at + 1] = reinterpret_cast<uintptr_t>(o->xform);
        }
        at += 2;
    }
    return at;
}

size_t add_context_refs(const Engine* e, uintptr_t* refs, size_t at) {
    for (const Stack* s = e->context_stack; s != nullptr; s = s->below) {
        const auto* c = static_cast<const ContextRecord*>(s->record);
        const SavedTops* const tops[3] = {&c->world, &c->attribute, &c->transform};
        for (const SavedTops* t : tops) {
            if (refs != nullptr) {
                refs[at] = reinterpret_cast<uintptr_t>(t->option_stack);
                refs[at + 1] = reinterpret_cast<uintptr_t>(t->attribute_stack);
                refs[at + 2] = reinterpret_cast<uintptr_t>(t->xform_stack);
            }
            at += 3;
        }
    }
    return at;
}
} // namespace

void Engine_release_records(Engine* e, Engine_references more) {
    // what still points into the graphics state: the objects and lights, and
    // the stack tops the open blocks will return to, and what `more` names
    // (the retained objects' primitives)
    const size_t n =
        more(nullptr, add_context_refs(e, nullptr,
                                       add_scene_refs(&e->lights, nullptr,
                                                      add_scene_refs(&e->world, nullptr, 0))));
    auto* refs = static_cast<uintptr_t*>(malloc(n * sizeof(uintptr_t) + 1));
    // without the working array nothing is released this time
    if (refs == nullptr)
        return;
    more(refs, add_context_refs(
                   e, refs, add_scene_refs(&e->lights, refs, add_scene_refs(&e->world, refs, 0))));
    qsort(refs, n, sizeof(uintptr_t), compare_addresses);
    GS_release_unreferenced(refs, n);
    free(refs);
}

namespace {
// A light made inside a world block belongs to it: it leaves the light list
// with the world's objects, so that a job whose every world makes its own
// light lights each frame with that light alone. Lights made outside any
// world stay for the rest of the job.
void delete_world_lights(Engine* e) {
    Scene* l = &e->lights;
    if (Engine_context_get(e, CONTEXT_SLOT_LEVEL) != CONTEXT_WORLD || l->objects == nullptr)
        return;
    LinkedList* node = LinkedList_find_first(l->objects);
    LinkedList* keep = nullptr;
    while (node != nullptr) {
        Object* o = static_cast<Object*>(node->data);
        if (o->level != CONTEXT_WORLD) {
            keep = node;
            node = node->next;
            continue;
        }
        Light_free(o);
        --l->light_count;
        --l->total;
        LinkedList* next = node->next;
        LinkedList_del(node);
        node = next;
    }
    // the handle is the last node left
    l->objects = keep;
}
} // namespace

void Engine_DeleteScene(Engine* e) {
    Scene_DeleteLevel(&e->world, Engine_context_get(e, CONTEXT_SLOT_LEVEL));
    delete_world_lights(e);
}

void Engine_DeleteWorld(Engine* e) {
    Scene_Free(&e->world);
}
