// The block calls: RiBegin/RiEnd, frame, world, attribute and transform
// blocks. An End call returns the graphics-state stacks to the records that
// were current at its matching Begin, which the Begin saved in the context
// record it pushed.
#include <stdio.h>

#include "core/error.h"
#include "math/matrix.h"
#include "render/render.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "ri/retained.h"
#include "rib/ribgen.h"

namespace {
// The nesting level held in the current context record. RiFrameEnd and RiWorldEnd test it with <,
// so they depend on the order of the CONTEXT_ values.
uint32_t level() {
    return Engine_context_get(&engine, CONTEXT_SLOT_LEVEL);
}
// The kind of the innermost attribute or transform block. It has its own slot, so opening such a
// block leaves the frame or world level alone.
uint32_t block() {
    return Engine_context_get(&engine, CONTEXT_SLOT_BLOCK);
}

// Walks from top down through the below links. A null saved is not found even on an empty stack,
// since the walk stops at null before comparing, and the restore helpers then pop nothing.
bool in_chain(Stack* top, Stack* saved) {
    for (Stack* s = top; s != nullptr; s = s->below)
        if (s == saved)
            return true;
    return false;
}

// Pops until `saved` is the top again; a record that is not below the top
// (it cannot be, with the block checks) leaves the stack as it is.
void restore_options(Stack* saved) {
    // Checked before any pop: the loop below stops only at saved, so for a record outside the
    // chain it would empty the stack without meeting it.
    if (!in_chain(pG->option_stack, saved))
        return;
    while (pG->option_stack != saved)
        GS_opt_pop(pG);
}
void restore_attributes(Stack* saved) {
    if (!in_chain(pG->attribute_stack, saved))
        return;
    while (pG->attribute_stack != saved)
        GS_attr_pop(pG);
}
void restore_xform(Stack* saved) {
    if (!in_chain(pG->xform_stack, saved))
        return;
    while (pG->xform_stack != saved)
        GS_xform_pop(pG);
}
} // namespace

RtVoid RiBegin(RtToken name) {
    if (level() != CONTEXT_NONE) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiBegin() cannot be nested!\n");
        return;
    }
    // The shared pointers are set before anything can fail, because GS_init and the failure path
    // below both work through pG.
    pW = &engine.world;
    pL = &engine.lights;
    pG = &engine.gstate;
    const bool made = Engine_init(&engine, name);
    // GS_init is skipped when Engine_init fails, yet GS_free runs in both cases, so it must accept
    // a graphics state that GS_init has not set up.
    if (!made || !GS_init(pG)) {
        GS_free(pG);
        Engine_release(&engine);
        Engine_rib_close(&engine);
        Error_report(ERROR_NOMEM, ERROR_ERROR, "RiBegin(): Not enough memory!\n");
        return;
    }
    engine.world.objects = nullptr;
    engine.lights.objects = nullptr;
    GS_xform_set(pG, XFORM_CAMERA);
    Engine_context_set(&engine, CONTEXT_BEGIN, CONTEXT_SLOT_LEVEL);
    Retained_begin_job();
    Ri_unsupported_begin_job();
}

RtVoid RiEnd(void) {
    if (level() == CONTEXT_NONE) {
        Error_report(ERROR_NOTSTARTED, ERROR_ERROR, "RiBegin() not declared previously!\n");
        return;
    }
    // Objects hold attribute records, so retained and scene objects go first, and the graphics
    // state and the engine are freed after them.
    Retained_end_job();
    Engine_DeleteScene(&engine);
    // an attribute or transform block opened around a world block may end
    // it without a render, leaving its objects at a level that is no longer
    // current: nothing after RiEnd can reach them
    Engine_DeleteWorld(&engine);
    GS_free(pG);
    Engine_free(&engine);
    // the file of this run is complete: later runs open their own, and a
    // client that fails after RiEnd loses none of its text
    if (!Engine_rib_close(&engine))
        Error_report(ERROR_SYSTEM, ERROR_ERROR, "RiEnd(): Cannot write the RIB file!\n");
}

RtVoid RiFrameBegin(RtInt frame) {
    switch (level()) {
    case CONTEXT_NONE:
        Error_report(ERROR_NOTSTARTED, ERROR_ERROR, "RiBegin() not declared previously!\n");
        return;
    case CONTEXT_FRAME:
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiFrameBegin() cannot be nested!\n");
        return;
    case CONTEXT_WORLD:
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiFrameBegin() is invalid within world block!\n");
        return;
    default:
        break;
    }
    // The level is set on the pushed record, so the pop in RiFrameEnd brings back the level that
    // was current outside the frame.
    if (!Engine_context_push(&engine)) {
        Error_report(ERROR_NOMEM, ERROR_ERROR, "RiFrameBegin(): Not enough memory!\n");
        return;
    }
    pG->frame = frame;
    // Transforms given between RiBegin and the frame do not carry into it: each matrix of the
    // current transform record restarts as identity.
    for (Matrix& m : pG->xform->matrix)
        IdentityMatrix(&m);
    Engine_context_set(&engine, CONTEXT_FRAME, CONTEXT_SLOT_LEVEL);
    Ribgen_FrameBegin(&engine, frame);
}

RtVoid RiFrameEnd(void) {
    if (level() < CONTEXT_FRAME) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiFrameBegin() not declared previously!\n");
        return;
    }
    // The scene is deleted while the frame's context is still current; after the pop the level
    // would be the outer one.
    Engine_DeleteScene(&engine);
    Engine_context_pop(&engine);
    Engine_release_records(&engine, Retained_references);
    Ribgen_FrameEnd(&engine);
}

RtVoid RiWorldBegin(void) {
    switch (level()) {
    case CONTEXT_NONE:
        Error_report(ERROR_NOTSTARTED, ERROR_ERROR, "RiBegin() not declared previously!\n");
        return;
    case CONTEXT_WORLD:
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiWorldBegin() cannot be nested!\n");
        return;
    default:
        break;
    }
    if (!Engine_context_push(&engine)) {
        Error_report(ERROR_NOMEM, ERROR_ERROR, "RiWorldBegin(): Not enough memory!\n");
        return;
    }
    // Taken before the three pushes, so these are the tops that RiWorldEnd has to return to.
    const SavedTops saved = {pG->option_stack, pG->attribute_stack, pG->xform_stack};
    // The pushes stop at the first failure, so none, one or two may have succeeded. GS_unpush
    // takes the saved tops and covers each case; the context pushed earlier is popped separately.
    if (!GS_opt_push(pG) || !GS_attr_push(pG) || !GS_xform_push(pG)) {
        GS_unpush(pG, saved.option_stack, saved.attribute_stack, saved.xform_stack);
        Engine_context_pop(&engine);
        Error_report(ERROR_NOMEM, ERROR_ERROR, "RiWorldBegin(): Not enough memory!\n");
        return;
    }
    GS_xform_set(pG, XFORM_WORLD);
    Engine_context_set(&engine, CONTEXT_WORLD, CONTEXT_SLOT_LEVEL);
    // engine.context is the record pushed above, so each world block carries its own saved tops.
    engine.context->world = saved;
    Ribgen_WorldBegin(&engine);
}

RtVoid RiWorldEnd(void) {
    if (level() < CONTEXT_WORLD) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiWorldBegin() not declared previously!\n");
        return;
    }
    // Undoes the XFORM_WORLD selection of RiWorldBegin before rendering starts.
    GS_xform_set(pG, XFORM_CAMERA);
    Engine_Render(&engine);
    // Must stay between the render and the deletion: it prints the times and counts from the
    // objects still listed in the world.
    Engine_SceneInfo(&engine);
    Engine_DeleteScene(&engine);
    // Copied out before the pop, because engine.context no longer refers to this world's record
    // afterwards.
    const SavedTops saved = engine.context->world;
    Engine_context_pop(&engine);
    restore_options(saved.option_stack);
    restore_attributes(saved.attribute_stack);
    restore_xform(saved.xform_stack);
    // Comes after the restores, when the records pushed inside the world block are off the stacks.
    Engine_release_records(&engine, Retained_references);
    Ribgen_WorldEnd(&engine);
}

RtVoid RiAttributeBegin(void) {
    if (level() == CONTEXT_NONE) {
        Error_report(ERROR_NOTSTARTED, ERROR_ERROR, "RiBegin() not declared previously!\n");
        return;
    }
    Stack* const saved_attributes = pG->attribute_stack;
    Stack* const saved_xform = pG->xform_stack;
    // The context push comes last, so a failure here leaves no context to pop, unlike in
    // RiWorldBegin. Options are not pushed, so their present top is passed to GS_unpush unchanged.
    if (!GS_attr_push(pG) || !GS_xform_push(pG) || !Engine_context_push(&engine)) {
        GS_unpush(pG, pG->option_stack, saved_attributes, saved_xform);
        Error_report(ERROR_NOMEM, ERROR_ERROR, "RiAttributeBegin(): Not enough memory!\n");
        return;
    }
    Engine_context_set(&engine, CONTEXT_ATTRIBUTE, CONTEXT_SLOT_BLOCK);
    engine.context->attribute.attribute_stack = saved_attributes;
    engine.context->attribute.xform_stack = saved_xform;
    Ribgen_AttributeBegin(&engine);
}

RtVoid RiAttributeEnd(void) {
    if (level() == CONTEXT_NONE) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiWorldBegin() not declared previously!\n");
        return;
    }
    // Only the innermost block may be closed. After RiAttributeBegin and then RiTransformBegin,
    // block() is CONTEXT_TRANSFORM, so RiAttributeEnd reports an error and pops nothing until
    // RiTransformEnd has run.
    if (block() != CONTEXT_ATTRIBUTE) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiAttributeBegin() not declared previously!\n");
        return;
    }
    // Both restores read the saved tops from the current context record, so they must come before
    // Engine_context_pop.
    restore_attributes(engine.context->attribute.attribute_stack);
    restore_xform(engine.context->attribute.xform_stack);
    Engine_context_pop(&engine);
    Ribgen_AttributeEnd(&engine);
}

RtVoid RiTransformBegin(void) {
    if (level() == CONTEXT_NONE) {
        Error_report(ERROR_NOTSTARTED, ERROR_ERROR, "RiBegin() not declared previously!\n");
        return;
    }
    // Only the transform top is saved, so attributes changed inside a transform block stay in
    // force after RiTransformEnd.
    Stack* const saved_xform = pG->xform_stack;
    if (!GS_xform_push(pG) || !Engine_context_push(&engine)) {
        GS_unpush(pG, pG->option_stack, pG->attribute_stack, saved_xform);
        Error_report(ERROR_NOMEM, ERROR_ERROR, "RiTransformBegin(): Not enough memory!\n");
        return;
    }
    Engine_context_set(&engine, CONTEXT_TRANSFORM, CONTEXT_SLOT_BLOCK);
    engine.context->transform.xform_stack = saved_xform;
    Ribgen_TransformBegin(&engine);
}

RtVoid RiTransformEnd(void) {
    if (level() == CONTEXT_NONE) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiWorldBegin() not declared previously!\n");
        return;
    }
    // The mirror of the test in RiAttributeEnd: an attribute block opened inside this one has to
    // be closed first.
    if (block() != CONTEXT_TRANSFORM) {
        Error_report(ERROR_NESTING, ERROR_ERROR, "RiTransformBegin() not declared previously!\n");
        return;
    }
    // The saved top lives in the context record popped next, so the order of these two calls
    // matters.
    restore_xform(engine.context->transform.xform_stack);
    Engine_context_pop(&engine);
    Ribgen_TransformEnd(&engine);
}
