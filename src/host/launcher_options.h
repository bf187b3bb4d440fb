// Command line of the host launchers (the demo and the RIB renderer): the
// options that belong to the host (where to write the frames, which
// rasteriser, the echo's digits), never to the board program.
#pragma once

#include "host/cli.h"

struct LauncherOptions {
    const char* frames_dir = nullptr; // --frames DIR; null when no frames are written
    bool filled = false;              // --filled: draw with the filled rasteriser
    bool exact_rib = false;           // --exact-rib: the RIB echo's floats with nine digits
    bool window = false;              // --window: the screen in a live window
};

// Adds --frames DIR (also --frames=DIR), --filled, --exact-rib and --window to `cli`,
// kept in `out`.
void Launcher_add_options(host::Cli& cli, LauncherOptions& out);
