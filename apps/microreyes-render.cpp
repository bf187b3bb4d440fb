// Renders a RIB file on the simulated board: the reader makes the Ri calls of
// its requests, the renderer draws every world block, and the frames the
// screen showed are written as PNG files as the demo launcher writes them.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "host/cli.h"
#include "host/launch.h"
#include "host/launcher_options.h"
#include "render/drivers.h"
#include "ri.h"
#include "ri/engine.h"
#include "rib/ribgen.h"
#include "rib/ribreader.h"

namespace {

constexpr const char* PROGRAM = "microreyes-render";

struct RenderOptions {
    const char* input = nullptr;     // "-" for the standard input
    LauncherOptions launcher;        // --frames DIR, --filled, --exact-rib
    bool echo = false;               // --echo: the RIB echo is written
    const char* echo_file = nullptr; // --echo FILE; null: the error stream
};

RenderOptions options;
FILE* input;

// The board program: one Ri job made of the file's requests.
int render_main(int, char**) {
    RiBegin(options.echo ? options.echo_file : nullptr);
    if (!options.echo) {
        engine.rib_out = nullptr;
    } else if (engine.rib_out == nullptr) {
        fprintf(stderr, "%s: cannot write %s\n", PROGRAM, options.echo_file);
        RiEnd();
        return host::EXIT_REFUSED;
    }
    if (options.echo_file != nullptr)
        sim::tool_flush_on_interrupt(engine.rib_out);
    const bool from_stdin = strcmp(options.input, "-") == 0;
    const RibReadResult result =
        RibReader_read_file(input, from_stdin ? "<stdin>" : options.input, stderr, true);
    // an echo file that could not be written is a failed run (RiEnd says so)
    FILE* echo = options.echo_file != nullptr ? engine.rib_out : nullptr;
    const bool echo_failed = echo != nullptr && (fflush(echo) != 0 || ferror(echo) != 0);
    sim::tool_flush_on_interrupt(nullptr);
    RiEnd();
    if (engine.rib_out != nullptr)
        fflush(engine.rib_out);
    return result.errors > 0 || echo_failed ? host::EXIT_FAILED : host::EXIT_OK;
}

} // namespace

int main(int argc, char** argv) {
    host::Cli cli(PROGRAM,
                  "Renders a RIB file (- reads the standard input) on the simulated board. Frame "
                  "statistics go to the standard output, messages to the error stream.");
    cli.input("FILE.rib", options.input, "RIB file");
    Launcher_add_options(cli, options.launcher);
    // the next word is the echo's file unless it is the input
    cli.value("--echo", options.echo_file, "FILE",
              "write the RIB echo of the Ri calls to the error stream, or to FILE (also "
              "--echo=FILE)")
        ->expected(0, 1);
    if (const int status = cli.parse(argc, argv); status >= 0)
        return status;
    options.echo = cli.app.count("--echo") > 0;

    if (strcmp(options.input, "-") == 0) {
        input = stdin;
    } else {
        struct stat st {};
        if (stat(options.input, &st) == 0 && S_ISDIR(st.st_mode)) {
            fprintf(stderr, "%s: cannot read %s: %s\n", PROGRAM, options.input, strerror(EISDIR));
            return host::EXIT_REFUSED;
        }
        input = fopen(options.input, "rb");
        if (input == nullptr) {
            fprintf(stderr, "%s: cannot open %s: %s\n", PROGRAM, options.input, strerror(errno));
            return host::EXIT_REFUSED;
        }
    }
    const LauncherOptions& launcher = options.launcher;
    if (launcher.frames_dir != nullptr &&
        !sim::launch_prepare_frames_dir(PROGRAM, launcher.frames_dir))
        return host::EXIT_REFUSED;
    Render_set_filled(launcher.filled);
    if (launcher.exact_rib)
        Ribgen_set_digits(RIBGEN_DIGITS_EXACT);
    const int result = sim::launch_board_main(PROGRAM, render_main, launcher.frames_dir);
    if (input != stdin)
        fclose(input);
    return result;
}
