// The live window (host only, SDL2): what the simulated board's display shows
// (the video interface's pixel store with the character screen over it, as the
// interface lays them out: both planes cover the same screen, the text's
// 8 x 16 cells in front of the picture) and a status line below, and the
// host's keyboard as the keyboard on PS/2 port 0. Reads the device models'
// state and never touches a device register, so a program runs the same with
// the window as without. One window per process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// Height of the status line under the screen, in pixels (one text row).
inline constexpr uint32_t WINDOW_STATUS_HEIGHT = 16;
// Colour of the character screen's glyphs and cursor (0x00RRGGBB).
inline constexpr uint32_t WINDOW_TEXT_RGB = 0x00d8d8d8;
// The cursor: an underline in the cell's last two pixel rows.
inline constexpr uint32_t WINDOW_CURSOR_ROWS = 2;

// Whether this build has the window (SDL2 was found when it was configured).
bool window_built();

// Opens the window at the screen's size. Without a display (neither DISPLAY
// nor WAYLAND_DISPLAY set, and no SDL_VIDEODRIVER chosen), in a build without
// SDL2, or when SDL fails, returns false with a one-line reason (no line end).
bool window_open(const char* title, std::string& error);
void window_close();
bool window_is_open();

// What the status line shows; fields with no value are left out.
struct WindowStatus {
    double instructions_per_second = -1.0; // < 0: not shown
    uint64_t frame = 0;                    // frames begun so far
    uint64_t board_time_us = 0;
    const char* note = nullptr; // e.g. the speed mode
};

// Draws what the display shows now and the status line.
void window_refresh(const WindowStatus& status);
// A display period (one over the screen's frame rate, host time) has passed
// since the last refresh.
bool window_refresh_due();

// Takes the window's pending events. Keys pressed and released go to PS/2
// port 0 as the keyboard's scan codes (key repeat as repeated make codes);
// Ctrl+T runs the debug-key action instead of sending the T. Returns false
// once the window has been closed (or the process asked to quit), and from
// then on.
bool window_poll();
// The action of Ctrl+T (null: the T is sent like any key, the default).
void window_set_debug_key(std::function<void()> action);

// Test side: the window's surface as 0x00RRGGBB words, row-major, top row
// first; false when no window is open.
bool window_surface(std::vector<uint32_t>& rgb, uint32_t& width, uint32_t& height);

} // namespace sim
