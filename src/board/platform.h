// The few things the runtime does differently on the board and on the host's
// simulated board. The board's versions are in board/start/platform.cpp, the
// host's in board/host/host_start.cpp.
#pragma once

#include <stdint.h>
#include <stdio.h>

namespace board {

// Where the zero-initialised data ends and the heap begins.
char* platform_end();
// The endless loop after _exit (the status stays in a0, where a debugger or
// the board emulator finds it); on the host the simulator's halted state with
// the status recorded.
[[noreturn]] void platform_halt(int status);
// The end of _exit, also of an unhandled exception: the standard output and
// the error stream flushed, then the halt.
[[noreturn]] inline void platform_flush_and_halt(int status) {
    fflush(stdout);
    fflush(stderr);
    platform_halt(status);
}
// The library's exit: exit handlers, then _exit. The host has no exit
// handlers of the board program: _exit.
[[noreturn]] void platform_exit(int status);
// The library's line reader on the standard input (on the host the same
// over the board's standard input, read on fd 0, with the library's
// buffering).
char* platform_gets(char* buffer, int size);
// The library's formatted input "%x" on the standard input (blanks and line
// ends skipped, an optional 0x, hexadecimal digits; a value beyond 32 bits
// saturates), then the rest of the line is dropped, so that a line without a
// number is not read again. Returns whether a number was read.
bool platform_read_hex(uint32_t* value);
// Forgets the line reader's buffered input (nothing on the board).
void platform_clear_state();

} // namespace board
