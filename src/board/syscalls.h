// Start-up, memory and system services: the board initialisation, the
// system-call service, the heap, the time services on the board timer and
// the runtime library's file-descriptor layer over the console channels.
// On the host these live in namespace board and never replace the host C
// library's functions of the same names.
#pragma once

#include <stdint.h>
// newlib's header has no extern "C" guard of its own
extern "C" {
#include <sys/resource.h>
}
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/times.h>
#include <time.h>

#include "board/xcpt.h"

namespace board {

// The start-up argument vector's one argument (the quotes are part of it).
inline constexpr const char* START_ARG = "\"This-MIPS-program\"";

// Board initialisation, called once by the start-up: screen cleared, control
// and video control registers 0, system calls registered, the debug monitor
// hooked up (dbg_init), console input 0 flushed.
void libsys_init();
void syscalls_init();
uint32_t syscalls_handler(xcpt_frame* frame);

// The decimal text of value in a static buffer the next call overwrites.
char* itoa(int value);

// The heap from `end` up to the stack top.
void* sbrk(int increment);
// Where the zero-initialised data ends (the symbol `end`).
char* board_end();

// Time on the board timer; clock ticks are milliseconds.
clock_t times(struct tms* buffer);
int getrusage(int who, struct rusage* usage);
int gettimeofday(struct timeval* tv, void* tz);
int settimeofday(const struct timeval* tv, const struct timezone* tz);
// Busy-waits n milliseconds.
unsigned int sleep(unsigned int n);

// File descriptors name console channels: fd 2 is channel 2 (the screen and
// the keyboard on PS/2 port 0), every other fd channel 0 (serial port 0).
int write(int fd, const void* data, int count);
int read(int fd, void* buffer, int count);
int open(const char* name, int flags, int mode);
int close(int fd);
int lseek(int fd, int offset, int whence);
int fstat(int fd, struct stat* st);
int isatty(int fd);
int getpid();
int kill(int pid, int sig);
int link(const char* existing, const char* name);
int unlink(const char* name);
// Flushes the standard output and the error stream, then halts for ever.
[[noreturn]] void _exit(int status);
// The library's exit.
[[noreturn]] void exit(int status);

// Zeroes the runtime's zero-initialised state as the board's start-up clears
// its data, for a runtime that starts more than once in one process (the
// host's start-up, board/host/host_start.h).
void libsys_clear_state();

} // namespace board
