// Host launch of a board program: resets the simulated board, plays the
// board's start-up around the program's main, and writes every frame the
// screen showed as a PNG (plus a contact sheet of them all). Shared by the
// host programs that run a renderer job on the simulated board.
#pragma once

#include <stdint.h>

#include "host/exit_status.h"
#include "host/tool.h"

namespace sim {

// Exit status of a launcher that refuses to run (a bad command line, a frame
// folder that cannot be made) or whose frames could not be written.
inline constexpr int LAUNCH_EXIT_REFUSED = host::EXIT_REFUSED;
// Exit status of a launcher whose standard output or error stream could not
// be written.
inline constexpr int LAUNCH_EXIT_OUTPUT = host::EXIT_FAILED;
// Exit status of a launcher when the board's memory cannot be reserved.
inline constexpr int LAUNCH_EXIT_MEMORY = host::EXIT_FAILED;
// Exit status of a launcher whose window was closed during the run.
inline constexpr int LAUNCH_EXIT_INTERRUPTED = host::EXIT_INTERRUPTED;

// Makes `dir` if needed and proves that files can be written in it; on
// failure writes "<program>: cannot ..." on the error stream.
bool launch_prepare_frames_dir(const char* program, const char* dir);

struct Frame;

// What a launcher's program tells about the pictures it shows, both optional.
struct LaunchPictures {
    // The size of the picture in the store the screen shows, as the store is
    // released; false: the screen's view is taken (800 x 600 words).
    bool (*size)(uint32_t* width, uint32_t* height) = nullptr;
    // Called with every picture taken; false (after its message) fails the run.
    bool (*taken)(const Frame& picture) = nullptr;
    // The screen shown in the live window (host/window.h) as each frame ends.
    bool window = false;
};

// Runs `main_fn` with the start-up's one argument on a freshly reset board.
// With a `frames_dir` (already prepared), every released frame is written to
// frames_dir/frame-NNN.png (at the picture's own size where `pictures` gives
// it) and all of them to contact-sheet.png. Returns main_fn's result,
// LAUNCH_EXIT_REFUSED when a frame could not be written, or
// LAUNCH_EXIT_OUTPUT (after "<program>: cannot write output: ...") when the
// standard output or error stream could not, LAUNCH_EXIT_MEMORY (after
// "<program>: cannot reserve the board's memory ...") before running.
// Interruptions are handled as tool_watch_signals says. With `pictures.window` the
// screen is shown in the live window (host/window.h), redrawn as each frame
// ends; when the window cannot be opened the reason is written and the result
// is LAUNCH_EXIT_REFUSED, when it is closed the run ends with
// LAUNCH_EXIT_INTERRUPTED.
int launch_board_main(const char* program, int (*main_fn)(int argc, char** argv),
                      const char* frames_dir, const LaunchPictures& pictures = {});

} // namespace sim
