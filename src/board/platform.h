// The few things the runtime does differently on the board and on the host's
// simulated board. The host side lives in board/sim/.
#pragma once

#include <stdio.h>
#include <stdlib.h>

namespace board {

#if defined(__mips__)

extern "C" char end[];

// Where the zero-initialised data ends and the heap begins.
inline char* platform_end() {
    return end;
}
// The endless loop after _exit. The status stays in a0, where a debugger or
// the board emulator finds it.
[[noreturn]] inline void platform_halt(int status) {
    register int a0 __asm__("$4") = status;
    __asm__ __volatile__(".set push\n\t.set noreorder\n1:\tb 1b\n\tnop\n\t.set pop"
                         :
                         : "r"(a0)
                         : "memory");
    __builtin_unreachable();
}
// The library's exit: exit handlers, then _exit.
[[noreturn]] inline void platform_exit(int status) {
    ::exit(status);
}
// The library's line reader on the standard input.
inline char* platform_gets(char* buffer, int size) {
    return fgets(buffer, size, stdin);
}

#else

char* platform_end();
// The simulator's halted state with the status recorded.
[[noreturn]] void platform_halt(int status);
// The host has no exit handlers of the board program: _exit.
[[noreturn]] void platform_exit(int status);
// The same line reader over the board's standard input (read on fd 0, with
// the library's buffering).
char* platform_gets(char* buffer, int size);
// Forgets the line reader's buffered input.
void platform_clear_state();

#endif

} // namespace board
