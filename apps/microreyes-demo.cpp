// Host launcher of the demo: plays the board's start-up on the simulated
// board, runs the demo with the start-up's one argument, and writes every frame
// the screen showed as a PNG, plus a contact sheet of them all.
#include <stdio.h>

#include "host/launch.h"
#include "demo/demo.h"
#include "host/launcher_options.h"
#include "render/drivers.h"
#include "rib/ribgen.h"

int main(int argc, char** argv) {
    LauncherOptions options;
    char error[256];
    switch (Launcher_parse(argc, argv, &options, error, sizeof error)) {
    case LAUNCHER_HELP: {
        char usage[1024];
        Launcher_usage("microreyes-demo", usage, sizeof usage);
        fputs(usage, stdout);
        return 0;
    }
    case LAUNCHER_ERROR:
        fprintf(stderr, "microreyes-demo: %s (try --help)\n", error);
        return sim::LAUNCH_EXIT_REFUSED;
    case LAUNCHER_RUN:
        break;
    }

    if (options.frames_dir != nullptr &&
        !sim::launch_prepare_frames_dir("microreyes-demo", options.frames_dir))
        return sim::LAUNCH_EXIT_REFUSED;
    Render_set_filled(options.filled);
    if (options.exact_rib)
        Ribgen_set_digits(RIBGEN_DIGITS_EXACT);
    return sim::launch_board_main("microreyes-demo", demo_main, options.frames_dir);
}
