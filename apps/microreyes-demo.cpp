// Host launcher of the demo: plays the board's start-up on the simulated
// board, runs the demo with the start-up's one argument, and writes every frame
// the screen showed as a PNG, plus a contact sheet of them all, or shows them
// in a window.
#include "host/launch.h"
#include "demo/demo.h"
#include "host/launcher_options.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "rib/ribgen.h"

int main(int argc, char** argv) {
    host::Cli cli("microreyes-demo",
                  "Renders the 25-frame demo on the simulated board. Frame statistics go to the "
                  "standard output, the RIB echo to the error stream.");
    LauncherOptions options;
    Launcher_add_options(cli, options);
    if (const int status = cli.parse(argc, argv); status >= 0)
        return status;

    if (options.frames_dir != nullptr &&
        !sim::launch_prepare_frames_dir("microreyes-demo", options.frames_dir))
        return host::EXIT_REFUSED;
    Render_set_filled(options.filled);
    if (options.exact_rib)
        Ribgen_set_digits(RIBGEN_DIGITS_EXACT);
    // each frame at its picture's size
    sim::LaunchPictures pictures;
    pictures.size = Render_current_picture_size;
    pictures.window = options.window;
    return sim::launch_board_main("microreyes-demo", demo_main, options.frames_dir, pictures);
}
