// The graphics state: defaults, the three record stacks and their pushes and
// pops. Records popped during a job may still be pointed to by objects and
// lights, so they are kept (on the retired list) until GS_free ends the job.
#include "ri/gstate.h"

#include "core/jmalloc.h"
#include "core/linkedlist.h"
#include "math/basis.h"
#include "ri.h"

namespace {
// Stack nodes popped since the last GS_free; each list node holds a Stack*.
LinkedList* retired = nullptr;

void retire(Stack* node) {
    if (node != nullptr)
        retired = LinkedList_add(retired, 1, &node, sizeof(Stack*));
}

void release_retired() {
    for (LinkedList* n = LinkedList_find_first(retired); n != nullptr; n = n->next) {
        Stack* node = *static_cast<Stack**>(n->data);
        if (node->record != nullptr)
            jfree(node->record);
        jfree(node);
    }
    retired = LinkedList_free(retired);
}

void set_identity(TransformRecord* t) {
    for (Matrix& m : t->matrix)
        IdentityMatrix(&m);
}
} // namespace

void GS_init(GraphicsState* gs) {
    gs->attribute_stack = nullptr;
    gs->option_stack = nullptr;
    gs->xform_stack = nullptr;
    GS_attr_push(gs);
    GS_opt_push(gs);
    GS_xform_push(gs);

    set_identity(gs->xform);

    OptionRecord* o = gs->options;
    o->display_name = RI_DEFAULT_FILNAME;
    o->display_type = RI_FILE;
    o->display_mode = RI_RGBA;
    o->projection = RI_PERSPECTIVE;
    o->fov = 90.0f;
    o->xresolution = 640;
    o->yresolution = 480;
    o->frame_aspect = 1.0f;
    o->pixel_aspect = 1.0f;
    o->crop_xmin = 0.0f;
    o->crop_xmax = 1.0f;
    o->crop_ymin = 0.0f;
    o->crop_ymax = 1.0f;
    o->screen_left = -1.33f;
    o->screen_right = 1.33f;
    o->screen_bottom = -1.0f;
    o->screen_top = 1.0f;
    o->clip_near = 0.0f;
    o->clip_far = 0.0f;

    AttributeRecord* a = gs->attributes;
    a->color[0] = a->color[1] = a->color[2] = 1.0f;
    a->ubasis = RiBezierBasis;
    a->vbasis = RiBezierBasis;
    a->ustep = 3;
    a->vstep = 3;
    a->sides = 1;
    a->orientation = RI_OUTSIDE;
}

void GS_free(GraphicsState* gs) {
    gs->attribute_stack = Stack_free(gs->attribute_stack);
    gs->option_stack = Stack_free(gs->option_stack);
    gs->xform_stack = Stack_free(gs->xform_stack);
    release_retired();
    gs->attributes = nullptr;
    gs->options = nullptr;
    gs->xform = nullptr;
    gs->current_matrix = nullptr;
}

void GS_xform_set(GraphicsState* gs, int32_t index) {
    gs->xform_index = index;
    gs->current_matrix = gs->xform != nullptr ? &gs->xform->matrix[index] : nullptr;
}

void GS_xform_push(GraphicsState* gs) {
    void* current = gs->xform;
    gs->xform_stack = Stack_push(gs->xform_stack, &current, sizeof(TransformRecord));
    gs->xform = static_cast<TransformRecord*>(current);
    GS_xform_set(gs, gs->xform_index);
}

void GS_xform_pop(GraphicsState* gs) {
    Stack* popped = gs->xform_stack;
    void* current = gs->xform;
    gs->xform_stack = Stack_pop(gs->xform_stack, &current);
    gs->xform = static_cast<TransformRecord*>(current);
    retire(popped);
    GS_xform_set(gs, gs->xform_index);
}

void GS_attr_push(GraphicsState* gs) {
    void* current = gs->attributes;
    gs->attribute_stack = Stack_push(gs->attribute_stack, &current, sizeof(AttributeRecord));
    gs->attributes = static_cast<AttributeRecord*>(current);
}

void GS_attr_pop(GraphicsState* gs) {
    Stack* popped = gs->attribute_stack;
    void* current = gs->attributes;
    gs->attribute_stack = Stack_pop(gs->attribute_stack, &current);
    gs->attributes = static_cast<AttributeRecord*>(current);
    retire(popped);
}

void GS_opt_push(GraphicsState* gs) {
    void* current = gs->options;
    gs->option_stack = Stack_push(gs->option_stack, &current, sizeof(OptionRecord));
    gs->options = static_cast<OptionRecord*>(current);
}

void GS_opt_pop(GraphicsState* gs) {
    Stack* popped = gs->option_stack;
    void* current = gs->options;
    gs->option_stack = Stack_pop(gs->option_stack, &current);
    gs->options = static_cast<OptionRecord*>(current);
    retire(popped);
}
