// Error reports: every message of the system goes through one handler, which
// the client may replace (RiErrorHandler). The default writes the text to the
// error stream exactly as given, line end included.
#pragma once

#include <stdint.h>

// Codes and severities of the RenderMan Interface (the RIE_* values of ri.h).
enum : int {
    ERROR_NOMEM = 1,
    ERROR_SYSTEM = 2,
    ERROR_NOFILE = 3,
    ERROR_INCAPABLE = 11,
    ERROR_UNIMPLEMENT = 12,
    ERROR_LIMIT = 13,
    ERROR_BUG = 14,
    ERROR_NOTSTARTED = 23,
    ERROR_NESTING = 24,
    ERROR_NOTOPTIONS = 25,
    ERROR_NOTATTRIBS = 26,
    ERROR_NOTPRIMS = 27,
    ERROR_ILLSTATE = 28,
    ERROR_BADMOTION = 29,
    ERROR_BADTOKEN = 41,
    ERROR_RANGE = 42,
    ERROR_CONSISTENCY = 43,
    ERROR_BADHANDLE = 44,
    ERROR_MISSINGDATA = 46,
    ERROR_SYNTAX = 47,
    ERROR_MATH = 61,
};
enum : int { ERROR_INFO = 0, ERROR_WARNING = 1, ERROR_ERROR = 2, ERROR_SEVERE = 3 };

// The interface's handler type (RtErrorHandler): plain int, as RtInt is.
using ErrorHandler = void (*)(int code, int severity, char* message);

// The code of the last report; declared by ri.h as well, for clients.
extern "C" int RiLastError;

// A null handler restores the default.
void Error_set_handler(ErrorHandler handler);
ErrorHandler Error_handler();

// Formats the message (printf rules; at most ERROR_MAX_MESSAGE - 1 bytes are
// kept), sets RiLastError and hands the text to the current handler.
inline constexpr uint32_t ERROR_MAX_MESSAGE = 1024;
void Error_report(int code, int severity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The default handler: the message as it is, on the error stream.
void Error_print(int code, int severity, char* message);
