// Renders a RIB file on the simulated board: the reader makes the Ri calls of
// its requests, the renderer draws every world block, and the frames the
// screen showed are written as PNG files as the demo launcher writes them.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "host/launch.h"
#include "render/drivers.h"
#include "ri.h"
#include "ri/engine.h"
#include "rib/ribgen.h"
#include "rib/ribreader.h"

namespace {

constexpr const char* PROGRAM = "microreyes-render";

struct RenderOptions {
    const char* input = nullptr;      // "-" for the standard input
    const char* frames_dir = nullptr; // --frames DIR
    bool filled = false;              // --filled
    bool echo = false;                // --echo: the RIB echo is written
    const char* echo_file = nullptr;  // --echo FILE; null: the error stream
    bool exact_rib = false;           // --exact-rib: the echo's floats with nine digits
};

void usage(FILE* out) {
    fprintf(out,
            "usage: %s FILE.rib [--frames DIR] [--filled] [--echo [FILE]] [--exact-rib]\n"
            "Renders a RIB file (- reads the standard input) on the simulated board. Frame\n"
            "statistics go to the standard output, messages to the error stream.\n"
            "  --frames DIR  write each frame as the screen shows it to DIR/frame-NNN.png\n"
            "                and all frames to DIR/contact-sheet.png (DIR is created)\n"
            "  --filled      draw with the filled rasteriser instead of outlines\n"
            "  --echo [FILE] write the RIB echo of the Ri calls to the error stream, or\n"
            "                to FILE (also --echo=FILE)\n"
            "  --exact-rib   write the echo's numbers with nine significant digits\n"
            "  --help        show this text\n",
            PROGRAM);
}

bool is_word(const char* s) {
    return s != nullptr && s[0] != '\0' && s[0] != '-';
}

// Returns -1 to run, else the exit status.
int parse(int argc, char** argv, RenderOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            usage(stdout);
            return 0;
        }
        const char* error = nullptr;
        if (strcmp(arg, "--filled") == 0) {
            o->filled = true;
        } else if (strcmp(arg, "--exact-rib") == 0) {
            o->exact_rib = true;
        } else if (strcmp(arg, "--frames") == 0) {
            if (!is_word(i + 1 < argc ? argv[i + 1] : nullptr))
                error = "option --frames needs a directory";
            else
                o->frames_dir = argv[++i];
        } else if (strncmp(arg, "--frames=", 9) == 0) {
            if (arg[9] == '\0')
                error = "option --frames needs a directory";
            o->frames_dir = arg + 9;
        } else if (strcmp(arg, "--echo") == 0) {
            o->echo = true;
            // the next word is the echo's file once the input is named, or
            // when another word (the input) follows it
            const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
            const bool more =
                i + 2 < argc && (is_word(argv[i + 2]) || strcmp(argv[i + 2], "-") == 0);
            if (is_word(next) && (o->input != nullptr || more))
                o->echo_file = argv[++i];
        } else if (strncmp(arg, "--echo=", 7) == 0) {
            o->echo = true;
            if (arg[7] == '\0')
                error = "option --echo= needs a file";
            o->echo_file = arg + 7;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr, "%s: unknown option '%s' (try --help)\n", PROGRAM, arg);
            return sim::LAUNCH_EXIT_REFUSED;
        } else if (o->input != nullptr) {
            fprintf(stderr, "%s: unexpected argument '%s' (try --help)\n", PROGRAM, arg);
            return sim::LAUNCH_EXIT_REFUSED;
        } else {
            o->input = arg;
        }
        if (error != nullptr) {
            fprintf(stderr, "%s: %s (try --help)\n", PROGRAM, error);
            return sim::LAUNCH_EXIT_REFUSED;
        }
    }
    if (o->input == nullptr) {
        fprintf(stderr, "%s: no RIB file given (try --help)\n", PROGRAM);
        return sim::LAUNCH_EXIT_REFUSED;
    }
    return -1;
}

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
        return sim::LAUNCH_EXIT_REFUSED;
    }
    const bool from_stdin = strcmp(options.input, "-") == 0;
    const RibReadResult result =
        RibReader_read_file(input, from_stdin ? "<stdin>" : options.input, stderr, true);
    RiEnd();
    if (engine.rib_out != nullptr)
        fflush(engine.rib_out);
    return result.errors > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const int status = parse(argc, argv, &options);
    if (status >= 0)
        return status;
    if (strcmp(options.input, "-") == 0) {
        input = stdin;
    } else {
        input = fopen(options.input, "rb");
        if (input == nullptr) {
            fprintf(stderr, "%s: cannot open %s: %s\n", PROGRAM, options.input, strerror(errno));
            return sim::LAUNCH_EXIT_REFUSED;
        }
    }
    if (options.frames_dir != nullptr &&
        !sim::launch_prepare_frames_dir(PROGRAM, options.frames_dir))
        return sim::LAUNCH_EXIT_REFUSED;
    Render_set_filled(options.filled);
    if (options.exact_rib)
        Ribgen_set_digits(RIBGEN_DIGITS_EXACT);
    const int result = sim::launch_board_main(PROGRAM, render_main, options.frames_dir);
    if (input != stdin)
        fclose(input);
    return result;
}
