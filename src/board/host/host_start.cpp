// The board runtime's start-up and platform services on the host: the
// launcher's start-up, the halted state of _exit and the standard input's
// line reader.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/hw.h"
#include "board/platform.h"
#include "board/regs.h"
#include "board/syscalls.h"
#include "board/sim/sim.h"
#include "board/host/host_start.h"

namespace board {
namespace {

// what the library's standard input holds between reads
struct LineBuffer {
    char data[1024];
    int start = 0;
    int count = 0;
};

LineBuffer& line_buffer() {
    static LineBuffer b;
    return b;
}

} // namespace

char* platform_end() {
    return static_cast<char*>(hw_pointer(sim::HOST_PROGRAM_END));
}

void platform_halt(int status) {
    sim::halt(status);
}

void platform_exit(int status) {
    _exit(status);
}

namespace {

// The next character of the standard input without taking it; EOF when a
// read gives nothing.
int peek_input() {
    LineBuffer& b = line_buffer();
    if (b.count == 0) {
        b.start = 0;
        b.count = read(0, b.data, static_cast<int>(sizeof b.data));
        if (b.count <= 0) {
            b.count = 0;
            return EOF;
        }
    }
    return static_cast<unsigned char>(b.data[b.start]);
}

void take_input() {
    LineBuffer& b = line_buffer();
    ++b.start;
    --b.count;
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

char* platform_gets(char* buffer, int size) {
    if (size <= 0) {
        return nullptr;
    }
    char* s = buffer;
    int room = size - 1;
    while (room > 0) {
        int c = peek_input();
        if (c == EOF) {
            if (s == buffer) {
                return nullptr;
            }
            break;
        }
        take_input();
        *s++ = static_cast<char>(c);
        --room;
        if (c == '\n') {
            break;
        }
    }
    *s = '\0';
    return buffer;
}

bool platform_read_hex(uint32_t* value) {
    int c = peek_input();
    while (c == ' ' || (c >= '\t' && c <= '\r')) {
        take_input();
        c = peek_input();
    }
    bool digits = false;
    if (c == '0') {
        take_input();
        digits = true;
        c = peek_input();
        if (c == 'x' || c == 'X') {
            take_input();
            c = peek_input();
        }
    }
    uint64_t v = 0;
    for (int d = hex_digit(c); d >= 0; d = hex_digit(c)) {
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > UINT32_MAX) {
            v = UINT32_MAX + uint64_t{1};
        }
        digits = true;
        take_input();
        c = peek_input();
    }
    while (c != '\n' && c != EOF) {
        take_input();
        c = peek_input();
    }
    if (c == '\n') {
        take_input();
    }
    *value = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
    return digits;
}

void platform_clear_state() {
    line_buffer() = LineBuffer{};
}

// Start-up on the host, against the simulated board:
// 1. the stack pointer is the simulated register file's (the global pointer
//    has no use for host code);
// 2. the host loader clears the program's zero-initialised data; the
//    runtime's own state is cleared here, since a host process may start the
//    runtime more than once;
// 3. no exception stub is copied to the vector: the simulator delivers
//    exceptions to the dispatcher itself (sim::raise_exception);
// 4. the host C++ runtime has run the static constructors before main;
// 5. libsys_init;
// 6. interrupts enabled (Status bits 0 and 1).
// Steps 7 and 8, main and exit, are board_host_main's.
void board_host_start() {
    sim::cpu().r[29] = STACK_TOP;
    libsys_clear_state();
    libsys_init();
    CP0_SR_write(CP0_SR_read() | 0x3);
}

int board_host_main(int (*main_fn)(int argc, char** argv)) {
    board_host_start();
    static std::string arg;
    static char* argv[2];
    arg = START_ARG;
    argv[0] = arg.data();
    argv[1] = nullptr;
    return sim::run([main_fn]() -> int { exit(main_fn(1, argv)); });
}

} // namespace board
