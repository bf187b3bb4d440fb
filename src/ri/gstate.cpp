// The graphics state: defaults, the three record stacks and their pushes and
// pops. Records popped during a job may still be pointed to by objects and
// lights, so they are kept on the retired list until nothing points to them
// (GS_release_unreferenced) or GS_free ends the job.
#include "ri/gstate.h"

#include <stdlib.h>

#include "core/jmalloc.h"
#include "core/linkedlist.h"
#include "math/basis.h"
#include "ri.h"

namespace {
// Stack nodes popped since the last GS_free; each list node holds a Stack*.
LinkedList* retired = nullptr;
// Popped nodes the heap had no list node for, chained through their own
// `below`, which nothing follows once a node is off its stack.
Stack* unlisted = nullptr;

// Takes over a node that a pop has just unlinked, so its record stays valid for whatever still
// points to it. The null case is a pop on an empty stack, which has nothing to keep.
void retire(Stack* node) {
    if (node == nullptr)
        return;
    // The list node stores the pointer to the Stack, not the Stack itself. Freeing the list
    // therefore never frees a node or its record; that is left to free_node.
    LinkedList* n = LinkedList_add(retired, 1, &node, sizeof(Stack*));
    if (n != nullptr) {
        retired = n;
        return;
    }
    // an object may still point to the record: keep it, reachable
    node->below = unlisted;
    unlisted = node;
}

// The record and its stack node are separate heap blocks. The record goes first because its
// address is read from the node.
void free_node(Stack* node) {
    if (node->record != nullptr)
        jfree(node->record);
    jfree(node);
}

void release_retired() {
    while (unlisted != nullptr) {
        // `below` is read before free_node, since the link lives inside the block being freed.
        Stack* below = unlisted->below;
        free_node(unlisted);
        unlisted = below;
    }
    // `retired` is the last node of the list, so the walk has to begin at find_first. The list
    // nodes are freed only after the loop, because each one's data is needed to find its Stack.
    for (LinkedList* n = LinkedList_find_first(retired); n != nullptr; n = n->next) {
        free_node(*static_cast<Stack**>(n->data));
    }
    retired = LinkedList_free(retired);
}

void set_identity(TransformRecord* t) {
    for (Matrix& m : t->matrix)
        IdentityMatrix(&m);
}
} // namespace

bool GS_init(GraphicsState* gs) {
    gs->attribute_stack = nullptr;
    gs->option_stack = nullptr;
    gs->xform_stack = nullptr;
    gs->attributes = nullptr;
    gs->options = nullptr;
    gs->xform = nullptr;
    // The defaults below are written through the pointers these pushes set, so all three bottom
    // records must exist first. The test stops at the first failure, and stacks not reached keep
    // the null set above, which leaves GS_free a consistent state.
    if (!GS_attr_push(gs) || !GS_opt_push(gs) || !GS_xform_push(gs))
        return false;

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
    // A Bezier basis goes with a step of 3: neighbouring cubic segments share an end point, so
    // each one starts three control points after the last.
    a->ubasis = RiBezierBasis;
    a->vbasis = RiBezierBasis;
    a->ustep = 3;
    a->vstep = 3;
    a->sides = 1;
    a->orientation = RI_OUTSIDE;
    return true;
}

void GS_free(GraphicsState* gs) {
    gs->attribute_stack = Stack_free(gs->attribute_stack);
    gs->option_stack = Stack_free(gs->option_stack);
    gs->xform_stack = Stack_free(gs->xform_stack);
    // Popped records are no longer reachable from the three stacks, so they need this separate
    // release. Both retired chains are file-wide rather than part of `gs`, so this empties them
    // whichever state the records came from.
    release_retired();
    gs->attributes = nullptr;
    gs->options = nullptr;
    gs->xform = nullptr;
    gs->current_matrix = nullptr;
}

// Chooses the slot that current_matrix points at. It has to be called again whenever gs->xform
// changes, as the push, the pop and GS_unpush do, or current_matrix would keep pointing into the
// former record.
void GS_xform_set(GraphicsState* gs, int32_t index) {
    gs->xform_index = index;
    gs->current_matrix = gs->xform != nullptr ? &gs->xform->matrix[index] : nullptr;
}

bool GS_xform_push(GraphicsState* gs) {
    // `current` goes in as the record to copy and comes back as the new copy. An unchanged top is
    // how a failed push shows, and gs is written only after that test, so failure leaves the state
    // as it was.
    void* current = gs->xform;
    Stack* top = Stack_push(gs->xform_stack, &current, sizeof(TransformRecord));
    if (top == gs->xform_stack)
        return false;
    gs->xform_stack = top;
    gs->xform = static_cast<TransformRecord*>(current);
    GS_xform_set(gs, gs->xform_index);
    return true;
}

void GS_xform_pop(GraphicsState* gs) {
    Stack* popped = gs->xform_stack;
    void* current = gs->xform;
    gs->xform_stack = Stack_pop(gs->xform_stack, &current);
    gs->xform = static_cast<TransformRecord*>(current);
    // Retiring must come after Stack_pop: when the heap has no list node, retire overwrites the
    // node's `below`, the link that leads to the new top.
    retire(popped);
    GS_xform_set(gs, gs->xform_index);
}

bool GS_attr_push(GraphicsState* gs) {
    void* current = gs->attributes;
    Stack* top = Stack_push(gs->attribute_stack, &current, sizeof(AttributeRecord));
    if (top == gs->attribute_stack)
        return false;
    gs->attribute_stack = top;
    gs->attributes = static_cast<AttributeRecord*>(current);
    return true;
}

// The popped record is retired rather than freed, because objects made while it was current may
// still point to it.
void GS_attr_pop(GraphicsState* gs) {
    Stack* popped = gs->attribute_stack;
    void* current = gs->attributes;
    gs->attribute_stack = Stack_pop(gs->attribute_stack, &current);
    gs->attributes = static_cast<AttributeRecord*>(current);
    retire(popped);
}

bool GS_opt_push(GraphicsState* gs) {
    void* current = gs->options;
    Stack* top = Stack_push(gs->option_stack, &current, sizeof(OptionRecord));
    if (top == gs->option_stack)
        return false;
    gs->option_stack = top;
    gs->options = static_cast<OptionRecord*>(current);
    return true;
}

void GS_opt_pop(GraphicsState* gs) {
    Stack* popped = gs->option_stack;
    void* current = gs->options;
    gs->option_stack = Stack_pop(gs->option_stack, &current);
    gs->options = static_cast<OptionRecord*>(current);
    retire(popped);
}

namespace {
// Frees nodes from the top down to `saved`, which stays. `saved` has to be a node of this stack,
// as the walk otherwise ends only at the bottom. With tops C, B, A and `saved` at A, it frees C
// and B and sets *current to A's record.
Stack* drop_to(Stack* top, Stack* saved, void** current) {
    while (top != nullptr && top != saved) {
        Stack* below = top->below;
        jfree(top->record);
        jfree(top);
        top = below;
    }
    if (top != nullptr)
        *current = top->record;
    return top;
}
} // namespace

// The three tops must be those noted before the failed call pushed anything. The records are freed
// at once instead of retired, so this is only for pushes whose records have not been handed to an
// object or light.
void GS_unpush(GraphicsState* gs, Stack* options, Stack* attributes, Stack* xform) {
    void* current = gs->options;
    gs->option_stack = drop_to(gs->option_stack, options, &current);
    gs->options = static_cast<OptionRecord*>(current);
    current = gs->attributes;
    gs->attribute_stack = drop_to(gs->attribute_stack, attributes, &current);
    gs->attributes = static_cast<AttributeRecord*>(current);
    current = gs->xform;
    gs->xform_stack = drop_to(gs->xform_stack, xform, &current);
    gs->xform = static_cast<TransformRecord*>(current);
    GS_xform_set(gs, gs->xform_index);
}

namespace {
// Whether a sorted array holds an address in [from, from + size).
bool holds_within(const uintptr_t* sorted, size_t n, uintptr_t from, size_t size) {
    // Finds the first element not below `from`. With {100, 200, 300} and from 150, the range
    // narrows to lo = 1, the element 200.
    size_t lo = 0;
    size_t hi = n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (sorted[mid] < from)
            lo = mid + 1;
        else
            hi = mid;
    }
    // sorted[lo] is at least `from` here, so the unsigned subtraction cannot wrap. In the example
    // 200 - 150 = 50, which is inside a size of 64 but outside one of 40. An empty array fails the
    // first test.
    return lo < n && sorted[lo] - from < size;
}

// A pointer into the middle counts too, such as the address of one matrix within a
// TransformRecord, so the whole extent of both blocks is checked.
bool referenced(const uintptr_t* refs, size_t n, const Stack* node) {
    return holds_within(refs, n, reinterpret_cast<uintptr_t>(node), sizeof(Stack)) ||
           (node->record != nullptr &&
            holds_within(refs, n, reinterpret_cast<uintptr_t>(node->record), node->size));
}
} // namespace

void GS_release_unreferenced(const uintptr_t* refs, size_t n) {
    // `at` is the link that leads to the node, either the head or the previous node's `below`, so
    // unlinking needs no special case for the first one.
    for (Stack** at = &unlisted; *at != nullptr;) {
        Stack* node = *at;
        if (referenced(refs, n, node)) {
            at = &node->below;
            continue;
        }
        *at = node->below;
        free_node(node);
    }
    LinkedList* n_node = LinkedList_find_first(retired);
    while (n_node != nullptr) {
        Stack* node = *static_cast<Stack**>(n_node->data);
        if (referenced(refs, n, node)) {
            n_node = n_node->next;
            continue;
        }
        free_node(node);
        // `next` is taken before LinkedList_del removes n_node, as the walk could not go on from a
        // deleted node.
        LinkedList* next = n_node->next;
        LinkedList* rest = LinkedList_del(n_node);
        // the handle is the last node: it moves back when the last one goes
        if (n_node == retired)
            retired = rest;
        n_node = next;
    }
}
