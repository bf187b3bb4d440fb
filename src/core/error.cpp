// Error reports through the current handler.
#include "core/error.h"

#include <stdarg.h>
#include <stdio.h>

// Formats each report on the stack, records its code and calls the current handler, which must
// copy any text it keeps.
int RiLastError = 0;

namespace {
ErrorHandler current = Error_print;
} // namespace

void Error_set_handler(ErrorHandler handler) {
    current = handler != nullptr ? handler : Error_print;
}

ErrorHandler Error_handler() {
    return current;
}

void Error_report(int code, int severity, const char* format, ...) {
    char message[ERROR_MAX_MESSAGE];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    // After a formatting error the handler gets an empty string.
    if (n < 0)
        message[0] = '\0';
    // Set first, so the handler can already read it.
    RiLastError = code;
    current(code, severity, message);
}

void Error_print(int, int, char* message) {
    fputs(message, stderr);
}
