// The exit statuses of every host program, in one place. A program run on
// the emulated board may also end with a status of its own.
#pragma once

namespace host {

inline constexpr int EXIT_OK = 0;
// a failure while running: output that could not be written, a RIB file with
// errors, instructions the board cannot run
inline constexpr int EXIT_FAILED = 1;
// a bad command line, or an input or a place refused: a file that cannot be
// read, a frame folder that cannot be made, a frame that cannot be written
inline constexpr int EXIT_REFUSED = 2;
// the emulator's instruction limit was reached
inline constexpr int EXIT_LIMIT = 3;
// ended by Ctrl-C (128 + SIGINT)
inline constexpr int EXIT_INTERRUPTED = 130;

} // namespace host
