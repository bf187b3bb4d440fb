// Host launch of a board program: resets the simulated board, plays the
// board's start-up around the program's main, and writes every frame the
// screen showed as a PNG (plus a contact sheet of them all). Shared by the
// host programs that run a renderer job on the simulated board.
#pragma once

#include "host/exit_status.h"

namespace sim {

// Exit status of a launcher that refuses to run (a bad command line, a frame
// folder that cannot be made) or whose frames could not be written.
inline constexpr int LAUNCH_EXIT_REFUSED = host::EXIT_REFUSED;
// Exit status of a launcher whose standard output or error stream could not
// be written.
inline constexpr int LAUNCH_EXIT_OUTPUT = host::EXIT_FAILED;

// Makes `dir` if needed and proves that files can be written in it; on
// failure writes "<program>: cannot ..." on the error stream.
bool launch_prepare_frames_dir(const char* program, const char* dir);

// Runs `main_fn` with the start-up's one argument on a freshly reset board.
// With a `frames_dir` (already prepared), every released frame is written to
// frames_dir/frame-NNN.png and all of them to contact-sheet.png. Returns
// main_fn's result, LAUNCH_EXIT_REFUSED when a frame could not be written, or
// LAUNCH_EXIT_OUTPUT (after "<program>: cannot write output: ...") when the
// standard output or error stream could not.
int launch_board_main(const char* program, int (*main_fn)(int argc, char** argv),
                      const char* frames_dir);

} // namespace sim
