// The scene lists: adding objects, each numbered and given the context level
// it was added at, copies of retained primitives, and deleting the objects
// of one level or of all.
#pragma once

#include <stdint.h>

#include "scene/object.h"

// Where Scene_Add finds the current context level: the Ri layer's engine
// sets it (ri/engine.cpp); until then the level is 0, as without a context
// record.
void Scene_set_level_source(uint32_t (*level)());

// False, with the scene unchanged, when the heap cannot supply the node.
bool Scene_Add(Scene* scene, Object* obj);
void Scene_Del(Scene* scene, Object* obj);
// Adds a copy of a primitive (its record and variables, not its grid) with
// the given transformation and attributes, numbered as the next of its type.
// False, with nothing added, for a type that cannot be copied or for want of
// memory.
bool Scene_AddCopy(Scene* scene, const Object* src, Matrix* xform, AttributeRecord* attr);
// Deletes every object of the scene.
void Scene_Free(Scene* scene);
// Deletes the objects added at `level`; the handle is left on the last node
// of the list.
void Scene_DeleteLevel(Scene* scene, uint32_t level);
