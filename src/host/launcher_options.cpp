// Command line of the host launchers.
#include "host/launcher_options.h"

// Registers the host options on the caller's parser, before its parse(). The parser keeps
// references to the fields of `out` and fills them while parsing, so `out` must live until then.
// Options not given leave their defaults.
void Launcher_add_options(host::Cli& cli, LauncherOptions& out) {
    cli.value("--frames", out.frames_dir, "DIR",
              "write each frame as the screen shows it to DIR/frame-NNN.png and all frames to "
              "DIR/contact-sheet.png (DIR is created)");
    cli.app.add_flag("--filled", out.filled, "draw with the filled rasteriser instead of outlines");
    cli.app.add_flag("--exact-rib", out.exact_rib,
                     "write the RIB echo's numbers with nine significant digits, so that "
                     "rendering the echo gives the same frames");
    cli.app.add_flag("--window", out.window,
                     "show the screen in a window as each frame ends; its keys are the board's "
                     "PS/2 keyboard, closing it ends the run");
}
