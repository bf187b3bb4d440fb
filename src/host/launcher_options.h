// Command line of the host launcher of the demo: the options that belong to
// the host (where to write the frames, which rasteriser), never to the demo.
#pragma once

#include <cstddef>

struct LauncherOptions {
    const char* frames_dir; // --frames DIR; null when no frames are written
    bool filled;            // --filled: draw with the filled rasteriser
    bool exact_rib;         // --exact-rib: the RIB echo's floats with nine digits
};

enum LauncherParse {
    LAUNCHER_RUN,   // options in `out`, run the demo
    LAUNCHER_HELP,  // print the usage, exit 0
    LAUNCHER_ERROR, // the message is in `error`, exit 2
};

// Parses argv[1..argc-1]. Accepts --frames DIR, --frames=DIR, --filled,
// --exact-rib, --help and -h; after --frames, a word beginning with '-' is taken for a
// missing directory (--frames=DIR names such a one). On LAUNCHER_ERROR a one-line message naming
// the problem (without line end) is written into `error`.
LauncherParse Launcher_parse(int argc, char** argv, LauncherOptions* out, char* error,
                             size_t error_size);

// The usage text, ending with a line end; `program` is the name shown.
void Launcher_usage(const char* program, char* buffer, size_t size);
