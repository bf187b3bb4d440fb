// Command line of the host launcher of the demo.
#include "host/launcher_options.h"

#include <stdio.h>
#include <string.h>

LauncherParse Launcher_parse(int argc, char** argv, LauncherOptions* out, char* error,
                             size_t error_size) {
    out->frames_dir = nullptr;
    out->filled = false;
    out->exact_rib = false;
    if (error_size > 0)
        error[0] = '\0';
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            return LAUNCHER_HELP;
        if (strcmp(arg, "--filled") == 0) {
            out->filled = true;
        } else if (strcmp(arg, "--exact-rib") == 0) {
            out->exact_rib = true;
        } else if (strcmp(arg, "--frames") == 0) {
            // "--frames --filled" lacks its directory rather than naming one "--filled"
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
                snprintf(error, error_size, "option --frames needs a directory");
                return LAUNCHER_ERROR;
            }
            out->frames_dir = argv[++i];
        } else if (strncmp(arg, "--frames=", 9) == 0) {
            if (arg[9] == '\0') {
                snprintf(error, error_size, "option --frames needs a directory");
                return LAUNCHER_ERROR;
            }
            out->frames_dir = arg + 9;
        } else if (arg[0] == '-') {
            snprintf(error, error_size, "unknown option '%s'", arg);
            return LAUNCHER_ERROR;
        } else {
            snprintf(error, error_size, "unexpected argument '%s'", arg);
            return LAUNCHER_ERROR;
        }
    }
    return LAUNCHER_RUN;
}

void Launcher_usage(const char* program, char* buffer, size_t size) {
    snprintf(buffer, size,
             "usage: %s [--frames DIR] [--filled] [--exact-rib] [--help]\n"
             "Renders the 25-frame demo on the simulated board. Frame statistics go to the\n"
             "standard output, the RIB echo to the error stream.\n"
             "  --frames DIR  write each frame as the screen shows it to DIR/frame-NNN.png\n"
             "                and all frames to DIR/contact-sheet.png (DIR is created)\n"
             "  --filled      draw with the filled rasteriser instead of outlines\n"
             "  --exact-rib   write the RIB echo's numbers with nine significant digits, so\n"
             "                that rendering the echo gives the same frames\n"
             "  --help        show this text\n",
             program);
}
