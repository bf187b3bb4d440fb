// Motion blocks and retained objects.
#include "ri/retained.h"

#include <stdarg.h>
#include <stdint.h>

#include "core/error.h"
#include "core/jmalloc.h"
#include "core/linkedlist.h"
#include "math/matrix.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribgen.h"
#include "scene/scene.h"

namespace {
// State of the motion block across calls. RiMotionBeginV opens it and restarts the count,
// Motion_later_sample counts, and RiMotionEnd only closes it.
struct Motion {
    bool open;
    // Keeps the "only the first sample" warning to one per job: a new block leaves it set, and
    // only the job's begin and end clear it.
    bool said;
    RtInt samples; // calls seen in the open block
};
Motion motion = {};

// One definition: its number (the handle's RIB form) and its primitives.
struct RetainedObject {
    RtInt id;
    Scene scene;
};

// The definitions of the job; each node holds a RetainedObject*.
LinkedList* objects = nullptr;
// Source of the RIB numbers: the first definition of a job gets 1. A number is used up even when
// RiObjectBegin fails after taking it.
RtInt object_count = 0;

// The definition open now, and what RiObjectBegin saved.
RetainedObject* defining = nullptr;
// The three saved pointers mean something only while `defining` is set; RiObjectEnd does not clear
// them.
Scene* saved_world = nullptr;
Stack* saved_attributes = nullptr;
Stack* saved_xform = nullptr;

// The handle is compared by address and never dereferenced, so a null or stale one simply matches
// no node. A node's data holds the pointer itself, hence the double indirection.
RetainedObject* find(RtObjectHandle handle) {
    for (LinkedList* n = LinkedList_find_first(objects); n != nullptr; n = n->next) {
        RetainedObject* o = *static_cast<RetainedObject**>(n->data);
        if (o == handle)
            return o;
    }
    return nullptr;
}

// A null `saved` is never found, because the walk ends before comparing it; the restore functions
// then pop nothing.
bool in_chain(Stack* top, Stack* saved) {
    for (Stack* s = top; s != nullptr; s = s->below)
        if (s == saved)
            return true;
    return false;
}

// Pops until `saved` is the top again; a record that is no longer below the
// top (a block of another kind ended first) leaves the stack as it is.
void restore_xform(Stack* saved) {
    // Without this test the loop below would pop every record while looking for one that is not
    // there.
    if (!in_chain(pG->xform_stack, saved))
        return;
    while (pG->xform_stack != saved)
        GS_xform_pop(pG);
}
void restore_attributes(Stack* saved) {
    if (!in_chain(pG->attribute_stack, saved))
        return;
    while (pG->attribute_stack != saved)
        GS_attr_pop(pG);
}
} // namespace

bool Motion_later_sample() {
    if (!motion.open)
        return false;
    // Asking is what counts the call. In a block with two RiTranslate calls the first makes
    // samples 1 and gets false, the second makes it 2 and gets true.
    return ++motion.samples > 1;
}

bool Retained_defining() {
    return defining != nullptr;
}

// Works in two passes: with null refs it only counts, so a caller can size the array and call
// again. Both passes must advance `at` alike.
size_t Retained_references(uintptr_t* refs, size_t at) {
    for (LinkedList* n = LinkedList_find_first(objects); n != nullptr; n = n->next) {
        const RetainedObject* o = *static_cast<RetainedObject**>(n->data);
        for (LinkedList* p = LinkedList_find_first(o->scene.objects); p != nullptr; p = p->next) {
            const Object* obj = static_cast<const Object*>(p->data);
            if (refs != nullptr) {
                refs[at] = reinterpret_cast<uintptr_t>(obj->xform);
                refs[at + 1] = reinterpret_cast<uintptr_t>(obj->attr);
            }
            at += 2;
        }
    }
    // While a definition is open, its saved stack tops must survive too, since RiObjectEnd pops
    // back to them.
    if (defining != nullptr) {
        if (refs != nullptr) {
            refs[at] = reinterpret_cast<uintptr_t>(saved_attributes);
            refs[at + 1] = reinterpret_cast<uintptr_t>(saved_xform);
        }
        at += 2;
    }
    return at;
}

void Retained_begin_job() {
    motion = {};
    defining = nullptr;
    objects = nullptr;
    object_count = 0;
}

void Retained_end_job() {
    // With a definition still open, pW points into an object freed below, so the world comes back
    // first.
    if (defining != nullptr)
        pW = saved_world;
    defining = nullptr;
    for (LinkedList* n = LinkedList_find_first(objects); n != nullptr; n = n->next) {
        RetainedObject* o = *static_cast<RetainedObject**>(n->data);
        // The scene is a member of the object, so its contents go before the object's own memory.
        Scene_Free(&o->scene);
        jfree(o);
    }
    objects = LinkedList_free(objects);
    object_count = 0;
    motion = {};
}

RtVoid RiMotionBeginV(RtInt n, RtFloat times[]) {
    if (!Ri_have_state())
        return;
    // A nested begin leaves the outer block open with its count untouched, and it is not echoed.
    if (motion.open) {
        Error_report(ERROR_BADMOTION, ERROR_ERROR, "RiMotionBegin() cannot be nested!\n");
        return;
    }
    motion.open = true;
    motion.samples = 0;
    if (!motion.said) {
        motion.said = true;
        Error_report(ERROR_INCAPABLE, ERROR_WARNING,
                     "RiMotionBegin(): only the first sample is used\n");
    }
    Ribgen_MotionBegin(&engine, n, times);
}

RtVoid RiMotionBegin(RtInt n, ...) {
    // the times follow as doubles (default promotions)
    const RtInt count = n > 0 ? n : 0;
    // Up to 16 times fit on the stack; a 17th moves the whole array to the heap, which is why the
    // end compares `times` with `store`.
    RtFloat store[16];
    RtFloat* times = store;
    if (count > 16)
        times = static_cast<RtFloat*>(jmalloc(sizeof(RtFloat) * static_cast<size_t>(count)));
    va_list ap;
    va_start(ap, n);
    for (RtInt i = 0; i < count; ++i)
        times[i] = static_cast<RtFloat>(va_arg(ap, double));
    va_end(ap);
    RiMotionBeginV(n, times);
    if (times != store)
        jfree(times);
}

RtVoid RiMotionEnd(void) {
    if (!Ri_have_state())
        return;
    if (!motion.open) {
        Error_report(ERROR_BADMOTION, ERROR_ERROR, "RiMotionBegin() not declared previously!\n");
        return;
    }
    motion.open = false;
    Ribgen_MotionEnd(&engine);
}

RtObjectHandle RiObjectBegin(void) {
    if (!Ri_have_state())
        return nullptr;
    if (defining != nullptr) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiObjectBegin() cannot be nested!\n");
        return nullptr;
    }
    RetainedObject* o = static_cast<RetainedObject*>(jmalloc(sizeof(RetainedObject)));
    LinkedList* node =
        o != nullptr ? LinkedList_add(objects, 1, &o, sizeof(RetainedObject*)) : nullptr;
    // The list head is replaced only after success, so a failed add leaves the earlier definitions
    // reachable.
    if (node == nullptr) {
        if (o != nullptr)
            jfree(o);
        Ri_no_memory("RiObjectBegin");
        return nullptr;
    }
    objects = node;
    o->id = ++object_count;
    o->scene = Scene{};

    // the primitives land in the object's scene, relative to its own space
    saved_attributes = pG->attribute_stack;
    saved_xform = pG->xform_stack;
    // If the first push fails, the second is not tried and there is nothing to undo; if the second
    // fails, the attribute record is popped. The object stays in the list, empty, until
    // Retained_end_job frees it.
    if (!GS_attr_push(pG) || !GS_xform_push(pG)) {
        restore_attributes(saved_attributes);
        Ri_no_memory("RiObjectBegin");
        return nullptr;
    }
    defining = o;
    saved_world = pW;
    pW = &o->scene;
    // This changes the record just pushed, so the client's own matrix is back once RiObjectEnd
    // pops it.
    IdentityMatrix(pG->current_matrix);
    Ribgen_ObjectBegin(&engine, o->id);
    return o;
}

RtVoid RiObjectEnd(void) {
    if (!Ri_have_state())
        return;
    if (defining == nullptr) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiObjectBegin() not declared previously!\n");
        return;
    }
    restore_attributes(saved_attributes);
    restore_xform(saved_xform);
    pW = saved_world;
    defining = nullptr;
    Ribgen_ObjectEnd(&engine);
}

RtVoid RiObjectInstance(RtObjectHandle handle) {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) < CONTEXT_WORLD) {
        Error_report(ERROR_NOTPRIMS, ERROR_ERROR, "RiObjectInstance(): Invalid context!\n");
        return;
    }
    RetainedObject* o = find(handle);
    // An object may not instance itself while open: pW is then its own scene, and the loop below
    // would append to the list it walks.
    if (o == nullptr || o == defining) {
        Error_report(ERROR_BADHANDLE, ERROR_ERROR, "RiObjectInstance(): Invalid object handle!\n");
        return;
    }
    // each copy gets a transformation record of its own: the current one
    // times the primitive's own within the object; the records stay alive
    // (retired) until RiEnd, as every popped record does
    const Matrix instance = *pG->current_matrix;
    Stack* const saved = pG->xform_stack;
    for (LinkedList* n = LinkedList_find_first(o->scene.objects); n != nullptr; n = n->next) {
        const Object* src = static_cast<const Object*>(n->data);
        if (!GS_xform_push(pG)) {
            Ri_no_memory("RiObjectInstance");
            break;
        }
        MultiplyMatrices(&instance, src->xform, pG->current_matrix);
        if (!Scene_AddCopy(pW, src, pG->current_matrix, pG->attributes)) {
            Ri_no_memory("RiObjectInstance");
            break;
        }
    }
    restore_xform(saved);
    // Reached after an early break as well, so the echo is written even when only some copies were
    // added.
    Ribgen_ObjectInstance(&engine, o->id);
}
