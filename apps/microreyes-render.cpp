// Renders a RIB file on the simulated board: the reader makes the Ri calls of
// its requests, the renderer draws every world block, and each picture is
// written at its own size as a PNG file (and, when asked, to the file its
// Display request names).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "board/sim/sim.h"
#include "host/cli.h"
#include "host/launch.h"
#include "host/launcher_options.h"
#include "host/png.h"
#include "host/ribcapture.h"
#include "host/ribinput.h"
#include "host/tiff.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "ri.h"
#include "ri/engine.h"
#include "rib/ribgen.h"
#include "rib/ribreader.h"
#include "rib/ribtarget.h"

namespace {

constexpr const char* PROGRAM = "microreyes-render";

struct RenderOptions {
    const char* input = nullptr;     // "-" for the standard input
    LauncherOptions launcher;        // --frames DIR, --filled, --exact-rib
    bool echo = false;               // --echo: the RIB echo is written
    const char* echo_file = nullptr; // --echo FILE; null: the error stream
    bool display = false;            // --display: each frame also to its Display file
    const char* range = nullptr;     // --frame-range A-B
};

RenderOptions options;
FILE* input;

// The file the current Display request names, kept for --display (the Ri
// layer keeps only the request's pointer), and whether it was written.
std::string display_name, display_type;

// The Ri calls, with the place of each request on their messages; the echo
// gets the Declare requests it needs to be read back, ahead of their first
// use; Display names are kept.
struct RenderTarget final : RibCapturingTarget {
    void Declare(const char* name, const char* declaration) override {
        if (engine.rib_out != nullptr) {
            fputs("Declare \"", engine.rib_out);
            fputs(name, engine.rib_out);
            fputs("\" \"", engine.rib_out);
            fputs(declaration, engine.rib_out);
            fputs("\"\n", engine.rib_out);
        }
        RibCapturingTarget::Declare(name, declaration);
    }
    void Display(const char* name, RtToken type, RtToken mode, RtInt n, RtToken tokens[],
                 RtPointer values[]) override {
        display_name = name;
        display_type = type;
        RibCapturingTarget::Display(name, type, mode, n, tokens, values);
    }
};

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

// Two names of one file (both must exist to be the same).
bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// --display: the picture to the file the Display request names.
bool write_display(const sim::Frame& frame) {
    static bool noted = false;
    if (display_name.empty())
        return true;
    const bool png = ends_with(display_name, ".png");
    const bool tiff = !png && (display_type == "file" || display_type == "tiff" ||
                               ends_with(display_name, ".tif") || ends_with(display_name, ".tiff"));
    if (!png && !tiff) {
        if (!noted)
            fprintf(stderr, "%s: note: Display type \"%s\" is not written\n", PROGRAM,
                    display_type.c_str());
        noted = true;
        return true;
    }
    namespace fs = std::filesystem;
    const fs::path name = display_name;
    const fs::path path =
        name.is_absolute()
            ? name
            : fs::path(options.launcher.frames_dir != nullptr ? options.launcher.frames_dir : ".") /
                  name;
    if (strcmp(options.input, "-") != 0 && same_file(path.c_str(), options.input)) {
        fprintf(stderr, "%s: the Display file %s is the input file; not written\n", PROGRAM,
                path.c_str());
        return false;
    }
    const sim::RgbImage image = sim::rgb_from_pixel_words(frame.words.data(), frame.words.size(),
                                                          frame.width, frame.height);
    if (tiff && !sim::tiff_available()) {
        fprintf(stderr, "%s: cannot write %s: this build has no TIFF output (libtiff-dev)\n",
                PROGRAM, path.c_str());
        return false;
    }
    if (!(png ? sim::write_png(path.string(), image) : sim::write_tiff(path.string(), image))) {
        fprintf(stderr, "%s: cannot write %s\n", PROGRAM, path.c_str());
        return false;
    }
    return true;
}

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
    RenderTarget target;
    const char* name = from_stdin ? "<stdin>" : options.input;
    const RibReadResult result = RibReader_read_file(input, name, stderr, &target);
    // an echo file that could not be written is a failed run (RiEnd says so)
    FILE* echo = options.echo_file != nullptr ? engine.rib_out : nullptr;
    const bool echo_failed = echo != nullptr && (fflush(echo) != 0 || ferror(echo) != 0);
    sim::tool_flush_on_interrupt(nullptr);
    RiEnd();
    if (engine.rib_out != nullptr)
        fflush(engine.rib_out);
    if (result.read_error != 0) {
        fprintf(stderr, "%s: cannot read %s: %s\n", PROGRAM, name, strerror(result.read_error));
        return host::EXIT_REFUSED;
    }
    return result.errors > 0 || echo_failed ? host::EXIT_FAILED : host::EXIT_OK;
}

// "A-B", A at most B, into the reader's frame range.
bool set_frame_range(const char* range) {
    char* end = nullptr;
    errno = 0;
    const long first = strtol(range, &end, 10);
    if (end == range || *end != '-')
        return false;
    const char* second = end + 1;
    const long last = strtol(second, &end, 10);
    if (end == second || *end != '\0' || errno != 0 || first > last || first < INT32_MIN ||
        last > INT32_MAX)
        return false;
    RibReader_set_frame_range(static_cast<int32_t>(first), static_cast<int32_t>(last));
    return true;
}

// Outputs that are the input itself are refused before anything is written.
bool output_is_input() {
    if (options.echo_file != nullptr && (strcmp(options.echo_file, options.input) == 0 ||
                                         same_file(options.echo_file, options.input))) {
        fprintf(stderr, "%s: the echo file %s is the input file; refused\n", PROGRAM,
                options.echo_file);
        return true;
    }
    const char* frames_dir = options.launcher.frames_dir;
    if (frames_dir == nullptr)
        return false;
    namespace fs = std::filesystem;
    const fs::path in = options.input;
    const std::string base = in.filename().string();
    const bool frame_name =
        base == "contact-sheet.png" || (base.rfind("frame-", 0) == 0 && ends_with(base, ".png"));
    const fs::path parent = in.has_parent_path() ? in.parent_path() : fs::path(".");
    if (frame_name && same_file(parent.c_str(), frames_dir)) {
        fprintf(stderr, "%s: the frames would overwrite the input file %s; refused\n", PROGRAM,
                options.input);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    host::Cli cli(PROGRAM,
                  "Renders a RIB file (- reads the standard input; gzip-compressed files are "
                  "read as well) on the simulated board, each frame at its own size. Frame "
                  "statistics go to the standard output, messages to the error stream.");
    cli.input("FILE.rib", options.input, "RIB file");
    Launcher_add_options(cli, options.launcher);
    // the next word is the echo's file unless it is the input
    cli.value("--echo", options.echo_file, "FILE",
              "write the RIB echo of the Ri calls to the error stream, or to FILE (also "
              "--echo=FILE)")
        ->expected(0, 1);
    cli.app.add_flag("--display", options.display,
                     "write each frame also to the file its Display request names (TIFF, or PNG "
                     "for a .png name), in the frames folder or the working folder");
    cli.value("--frame-range", options.range, "A-B",
              "render only the frames numbered A to B by FrameBegin; the others are read and "
              "checked");
    if (const int status = cli.parse(argc, argv); status >= 0)
        return status;
    options.echo = cli.app.count("--echo") > 0;
    if (options.range != nullptr && !set_frame_range(options.range))
        return cli.refuse("option --frame-range needs A-B, frame numbers with A at most B");

    const bool from_stdin = strcmp(options.input, "-") == 0;
    if (!from_stdin) {
        struct stat st {};
        if (stat(options.input, &st) == 0 && S_ISDIR(st.st_mode)) {
            fprintf(stderr, "%s: cannot read %s: %s\n", PROGRAM, options.input, strerror(EISDIR));
            return host::EXIT_REFUSED;
        }
        if (output_is_input())
            return host::EXIT_REFUSED;
    }
    errno = 0;
    input = host::rib_stream(from_stdin ? stdin : fopen(options.input, "rb"));
    if (input == nullptr) {
        fprintf(stderr, "%s: cannot open %s: %s\n", PROGRAM, options.input,
                strerror(errno != 0 ? errno : ENOMEM));
        return host::EXIT_REFUSED;
    }
    RibReader_set_open(host::rib_open, nullptr);
    const LauncherOptions& launcher = options.launcher;
    if (launcher.frames_dir != nullptr &&
        !sim::launch_prepare_frames_dir(PROGRAM, launcher.frames_dir))
        return host::EXIT_REFUSED;
    Render_set_filled(launcher.filled);
    if (launcher.exact_rib)
        Ribgen_set_digits(RIBGEN_DIGITS_EXACT);
    sim::LaunchPictures pictures;
    pictures.size = Render_current_picture_size;
    if (options.display)
        pictures.taken = write_display;
    pictures.window = launcher.window;
    const int result = sim::launch_board_main(PROGRAM, render_main, launcher.frames_dir, pictures);
    fclose(input);
    return result;
}
