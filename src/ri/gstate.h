// The graphics state: three stacks of option, attribute and transformation
// records. Changes are copy-on-write: a call pushes a copy of the current
// record and changes the copy, so records that objects point to never change
// (apart from the few in-place calls).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/stack.h"
#include "math/matrix.h"

// Slots of TransformRecord::matrix.
enum : int32_t {
    XFORM_WORLD = 1,  // object transformation, current inside a world block
    XFORM_CAMERA = 2, // camera transformation, current outside one
};

struct TransformRecord {
    Matrix matrix[6];
};

struct AttributeRecord {
    float color[3];
    float shading_rate;
    const float (*ubasis)[4];
    const float (*vbasis)[4];
    int32_t ustep;
    int32_t vstep;
    int32_t sides;
    // RI_OUTSIDE, RI_INSIDE, RI_LH or RI_RH: as RiOrientation set it, turned
    // by each RiReverseOrientation
    const char* orientation = nullptr;
};

struct OptionRecord {
    const char* display_name;
    const char* display_type;
    const char* display_mode;
    const char* projection;
    float fov; // degrees
    int32_t xresolution;
    int32_t yresolution;
    float frame_aspect;
    float pixel_aspect;
    float crop_xmin, crop_xmax, crop_ymin, crop_ymax;
    float screen_left, screen_right, screen_bottom, screen_top;
    float clip_near, clip_far;
    // samples per pixel in x and y, and the pixel filter with its widths in
    // pixels; a null filter is the box
    float pixel_xsamples, pixel_ysamples;
    float (*pixel_filter)(float, float, float, float);
    float filter_xwidth, filter_ywidth;
};

struct GraphicsState {
    int32_t frame;
    int32_t xform_index;
    OptionRecord* options;
    AttributeRecord* attributes;
    TransformRecord* xform;
    Stack* option_stack;
    Stack* attribute_stack;
    Stack* xform_stack;
    Matrix* current_matrix; // always &xform->matrix[xform_index]
};

// False when the heap cannot hold the three bottom records; GS_free then
// releases what was made.
bool GS_init(GraphicsState* gs);
void GS_free(GraphicsState* gs);
void GS_xform_set(GraphicsState* gs, int32_t index);
// The pushes return false, with nothing changed, when the heap cannot hold
// the new record.
bool GS_xform_push(GraphicsState* gs);
void GS_xform_pop(GraphicsState* gs);
bool GS_attr_push(GraphicsState* gs);
void GS_attr_pop(GraphicsState* gs);
bool GS_opt_push(GraphicsState* gs);
void GS_opt_pop(GraphicsState* gs);
// Takes back the pushes of a call that then failed, down to the given tops:
// nothing can point to those records yet, so they are released.
void GS_unpush(GraphicsState* gs, Stack* options, Stack* attributes, Stack* xform);
// Releases the popped records and their stack nodes that no address of
// `refs` (sorted, ascending) points into; the others stay retired.
void GS_release_unreferenced(const uintptr_t* refs, size_t n);
