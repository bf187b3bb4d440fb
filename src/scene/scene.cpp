// The scene lists: objects added with their number and level, copies of
// retained primitives, the deletion of one level's objects or of all.
#include "scene/scene.h"

#include <string.h>

#include "core/jmalloc.h"
#include "core/linkedlist.h"
#include "core/var.h"
#include "scene/quadric.h"

namespace {
// no context record: level 0
uint32_t no_level() {
    return 0;
}
uint32_t (*level_source)() = no_level;

void free_with_vars(Object* obj) {
    VarListFree(&obj->vars);
    Object_free(obj);
}

// Deletes the objects of one level of a scene, or of every level.
void delete_objects(Scene* w, uint32_t current, bool every_level) {
    // the handle walks the list and is left on its last node
    w->objects = LinkedList_find_first(w->objects);
    while (w->objects != nullptr) {
        Object* o = static_cast<Object*>(w->objects->data);
        if (!every_level && o->level != current) {
            if (w->objects->next == nullptr)
                break;
            w->objects = w->objects->next;
            continue;
        }
        if (o->type == OBJECT_TYPE_POLYGON) {
            Polygon_free(o);
            --w->polygons;
        } else if (o->type == OBJECT_TYPE_PATCH) {
            Patch_free(o);
            --w->patches;
        } else if (o->type == OBJECT_TYPE_PATCHMESH) {
            Patchmesh_free(o);
            --w->patchmeshes;
        } else if (o->type == OBJECT_TYPE_CURVE) {
            Curve_free(o);
            --w->curves;
        } else if (o->type == OBJECT_TYPE_SPHERE) {
            Sphere_free(o);
            --w->spheres;
        } else if (Object_is_quadric(o)) {
            --*Quadric_counter(w, o->type);
            Quadric_free(o);
        } else {
            // no other type is ever added to the world; release it all the same
            free_with_vars(o);
        }
        w->objects = LinkedList_del(w->objects);
        --w->total;
    }
}

// The per-type counter of a scene and the size of the type's record.
int32_t* type_counter(Scene* s, const char* type, size_t* data_size) {
    int32_t* quadric = Quadric_counter(s, type);
    if (quadric != nullptr) {
        *data_size = sizeof(QuadricData);
        return quadric;
    }
    if (type == OBJECT_TYPE_POLYGON) {
        *data_size = sizeof(PolygonData);
        return &s->polygons;
    }
    if (type == OBJECT_TYPE_PATCH) {
        *data_size = sizeof(PatchData);
        return &s->patches;
    }
    if (type == OBJECT_TYPE_PATCHMESH) {
        *data_size = sizeof(PatchmeshData);
        return &s->patchmeshes;
    }
    if (type == OBJECT_TYPE_CURVE) {
        *data_size = sizeof(CurveData);
        return &s->curves;
    }
    if (type == OBJECT_TYPE_SPHERE) {
        *data_size = sizeof(SphereData);
        return &s->spheres;
    }
    *data_size = 0;
    return nullptr;
}

} // namespace

void Scene_set_level_source(uint32_t (*level)()) {
    level_source = level;
}

bool Scene_Add(Scene* scene, Object* obj) {
    obj->id = scene->total + 1;
    obj->level = level_source();
    LinkedList* node = LinkedList_add(scene->objects, 1, obj, sizeof(Object));
    if (node == nullptr)
        return false;
    scene->objects = node;
    scene->total += 1;
    return true;
}

void Scene_Del(Scene*, Object*) {}

bool Scene_AddCopy(Scene* scene, const Object* src, Matrix* xform, AttributeRecord* attr) {
    size_t data_size = 0;
    int32_t* counter = type_counter(scene, src->type, &data_size);
    if (counter == nullptr || src->data == nullptr)
        return false;
    Object obj;
    Object_init(&obj);
    obj.type = src->type;
    for (int i = 0; i < 6; ++i)
        obj.bound[i] = src->bound[i];
    obj.data = jmalloc(data_size);
    if (obj.data == nullptr)
        return false;
    memcpy(obj.data, src->data, data_size);
    // every record starts with its number among the objects of its type
    *static_cast<int32_t*>(obj.data) = *counter + 1;
    for (LinkedList* n = LinkedList_find_first(src->vars); n != nullptr; n = n->next) {
        const Var* v = static_cast<const Var*>(n->data);
        Var empty = *v;
        empty.data = nullptr;
        empty.count = 0;
        Var* copy = VarListAdd(&obj.vars, &empty);
        if (copy == nullptr || (v->count > 0 && VarSet(copy, v->data, v->count) == nullptr)) {
            free_with_vars(&obj);
            return false;
        }
    }
    Object_set_xform(&obj, xform);
    Object_set_attr(&obj, attr);
    if (!Scene_Add(scene, &obj)) {
        free_with_vars(&obj);
        return false;
    }
    *counter += 1;
    return true;
}

void Scene_Free(Scene* scene) {
    delete_objects(scene, 0, true);
}

void Scene_DeleteLevel(Scene* scene, uint32_t level) {
    delete_objects(scene, level, false);
}
