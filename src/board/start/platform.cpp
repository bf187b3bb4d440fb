// The board's side of the platform services (board/platform.h).
#include "board/platform.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" char end[];

namespace board {

// Where the zero-initialised data ends and the heap begins.
char* platform_end() {
    return end;
}
// The endless loop after _exit. The status stays in a0, where a debugger or
// the board emulator finds it.
[[noreturn]] void platform_halt(int status) {
    register int a0 __asm__("$4") = status;
    __asm__ __volatile__(".set push\n\t.set noreorder\n1:\tb 1b\n\tnop\n\t.set pop"
                         :
                         : "r"(a0)
                         : "memory");
    __builtin_unreachable();
}
// The library's exit: exit handlers, then _exit.
[[noreturn]] void platform_exit(int status) {
    ::exit(status);
}
// The library's line reader on the standard input.
char* platform_gets(char* buffer, int size) {
    return fgets(buffer, size, stdin);
}
// The library's formatted input "%x" on the standard input, then the rest of
// the line is dropped, so that a line without a number is not read again.
// Returns whether a number was read.
bool platform_read_hex(uint32_t* value) {
    unsigned int v = 0;
    const bool got = scanf("%x", &v) == 1;
    int c = 0;
    while (c != '\n' && c != EOF) {
        c = getchar();
    }
    *value = v;
    return got;
}

void platform_clear_state() {}

} // namespace board
