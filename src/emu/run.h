// The board emulator's run policy (host only): loads a board program image
// (a 32-bit big-endian MIPS ELF executable) and runs it on the emulated
// processor. Serial port 0 is the standard output, the character screen's text
// the error stream, the standard input (or a file) feeds serial port 0's
// receiver; a terminal is put in raw mode for the run; the frames the video
// interface shows may be written as PNG, and shown live in a window whose
// keys reach PS/2 port 0.
#pragma once

#include <cstdint>

#include "host/exit_status.h"

namespace sim {

// Exit statuses besides the program's own: the run was refused (the image or
// the input cannot be read, the frame folder cannot be made) or a frame could
// not be written, or the window cannot be opened; the instruction limit was
// reached; Ctrl-C on the terminal, or the window closed.
inline constexpr int EMU_EXIT_REFUSED = host::EXIT_REFUSED;
inline constexpr int EMU_EXIT_LIMIT = host::EXIT_LIMIT;
inline constexpr int EMU_EXIT_INTERRUPTED = host::EXIT_INTERRUPTED;

struct EmuRunOptions {
    const char* image = nullptr;
    const char* frames_dir = nullptr; // null: no frames written
    const char* input = nullptr;      // null: the standard input
    uint64_t max_instructions = UINT64_MAX;
    bool stats = false; // the instruction counts, in all and per frame
    // every instruction executed, to this file (null: no trace)
    const char* trace = nullptr;
    bool hazards = false;    // each load-use site, once, after the run
    bool window = false;     // the screen live in a window (host/window.h)
    bool real_speed = false; // paced to the board's 50 MHz
    // the blocks run by the threaded loop, not compiled to host code (the
    // same results, slower)
    bool interpret = false;
};

// Runs the image; returns the program's exit status or one of the above.
int emu_run_image(const EmuRunOptions& options);

} // namespace sim
