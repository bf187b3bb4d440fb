// What every host program of the system shares, whatever it runs: inputs it
// may read whole, output that must have arrived, and an orderly end on
// SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

namespace sim {

// No image or program for the board is larger than its memory, so no input
// file of the board's tools need be either.
inline constexpr uint64_t TOOL_MAX_INPUT_BYTES = uint64_t{1} << 30;

// Whether `path` may be read whole into memory: a regular file of at most
// `limit` bytes. False after "<program>: cannot read PATH: not a regular
// file\n" or "...: larger than the board's memory (N bytes)\n"; a path that
// cannot be examined is left to the program's own open to report.
bool tool_input_readable(const char* program, const char* path,
                         uint64_t limit = TOOL_MAX_INPUT_BYTES);

// Flushes the standard output and error stream. False, after "<program>:
// cannot write output: <reason>", when either could not be written.
bool tool_output_ok(const char* program);

// From here on SIGINT, SIGTERM and SIGHUP end the program in order: a thread
// waits for them, lets a frame being written finish, calls `on_interrupt`
// (which writes what the run has, such as the contact sheet), flushes the
// standard output and error and the file of tool_flush_on_interrupt, says "<program>: interrupted
// by SIG...\n" and exits with status 128 + the signal. Call from the only thread of the program.
void tool_watch_signals(const char* program, std::function<void()> on_interrupt = {});
// A file the program writes, flushed too at an interruption; null before
// the program closes it.
void tool_flush_on_interrupt(FILE* stream);
// The run is over: the signals have their ordinary effect again.
void tool_unwatch_signals();

// Held while a program writes a file it must not leave half written (a
// frame), and by the interruption while it writes what the run has.
std::mutex& tool_files_lock();

} // namespace sim
