// The error handler calls: the client's handler receives every message of
// the system; the three standard handlers ignore, print or print and stop.
#include <stdlib.h>

#include "core/error.h"
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "rib/ribgen.h"

RtVoid RiErrorHandler(RtErrorHandler handler) {
    Error_set_handler(handler);
    if (Ri_in_job())
        Ribgen_ErrorHandler(&engine, handler);
}

RtVoid RiErrorIgnore(RtInt, RtInt, char*) {}

RtVoid RiErrorPrint(RtInt code, RtInt severity, char* message) {
    Error_print(code, severity, message);
}

RtVoid RiErrorAbort(RtInt code, RtInt severity, char* message) {
    Error_print(code, severity, message);
    if (severity >= RIE_ERROR)
        exit(1);
}

// One rendering context: the handle is the engine while a job runs.
RtContextHandle RiGetContext(void) {
    return Ri_in_job() ? &engine : nullptr;
}

RtVoid RiContext(RtContextHandle handle) {
    if (handle != &engine || !Ri_in_job())
        Error_report(ERROR_BADHANDLE, ERROR_ERROR, "RiContext(): Invalid context handle!\n");
}
