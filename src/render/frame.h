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
// screen_width, screen_height, xscale and yscale of the context; false, with
// one line on stderr, for an empty screen window.
bool Render_projection(const OptionRecord* opt, RenderContext* ctx);
