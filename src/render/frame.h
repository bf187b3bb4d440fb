// The frame driver's two derivations from the options, offered to tests and
// tools: the picture size and the projection scales.
#pragma once

#include <cstdint>

#include "render/render.h"
#include "ri/gstate.h"

// Width and height of the picture; false, with one line on stderr, when the
// options give none (resolutions not positive, a frame aspect that leaves no
// rows, a store too large for the board's addresses).
bool Render_picture_size(const OptionRecord* opt, uint32_t* width, uint32_t* height);
// The picture size of the current options, quietly; false without a job.
// Host launchers ask it when a frame's store is released.
bool Render_current_picture_size(uint32_t* width, uint32_t* height);
// The bytes of a width x height frame's buffers at most: the pixel store and
// the sample buffer with every row written.
uint64_t Render_frame_bytes(uint32_t width, uint32_t height);
// The most those buffers may take: the board's memory from the program's
// start to the stack top. A frame that needs more could not be had on the
// board, so neither build draws it.
extern const uint64_t RENDER_MAX_FRAME_BYTES;
// screen_width, screen_height, xscale and yscale of the context; false, with
// one line on stderr, for an empty screen window.
bool Render_projection(const OptionRecord* opt, RenderContext* ctx);
