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
#include "host/launch.h"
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
    const char* input = nullptr;      // "-" for the standard input
    const char* frames_dir = nullptr; // --frames DIR
    bool filled = false;              // --filled
    bool echo = false;                // --echo: the RIB echo is written
    const char* echo_file = nullptr;  // --echo FILE; null: the error stream
    bool exact_rib = false;           // --exact-rib: the echo's floats with nine digits
    bool display = false;             // --display: each frame also to its Display file
    bool ranged = false;              // --frame-range A-B
    long first = 0, last = 0;
};

void usage(FILE* out) {
    fprintf(out,
            "usage: %s FILE.rib [--frames DIR] [--filled] [--echo [FILE]] [--exact-rib]\n"
            "         [--display] [--frame-range A-B]\n"
            "Renders a RIB file (- reads the standard input; gzip-compressed files are read\n"
            "as well) on the simulated board. Frame statistics go to the standard output,\n"
            "messages to the error stream.\n"
            "  --frames DIR  write each frame at its own size to DIR/frame-NNN.png and all\n"
            "                frames to DIR/contact-sheet.png (DIR is created)\n"
            "  --display     write each frame also to the file its Display request names\n"
            "                (TIFF, or PNG for a .png name), in DIR or the working folder\n"
            "  --frame-range A-B  render only the frames numbered A to B by FrameBegin;\n"
            "                the others are read and checked\n"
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
        } else if (strcmp(arg, "--display") == 0) {
            o->display = true;
        } else if (strcmp(arg, "--frame-range") == 0 || strncmp(arg, "--frame-range=", 14) == 0) {
            const char* range = arg[13] == '=' ? arg + 14 : (i + 1 < argc ? argv[++i] : "");
            char* end = nullptr;
            errno = 0;
            o->first = strtol(range, &end, 10);
            const bool dash = end != range && *end == '-';
            const char* second = dash ? end + 1 : end;
            o->last = dash ? strtol(second, &end, 10) : 0;
            if (!dash || end == second || *end != '\0' || errno != 0 || o->first > o->last ||
                o->first < INT32_MIN || o->last > INT32_MAX)
                error = "option --frame-range needs A-B, frame numbers with A at most B";
            o->ranged = true;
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
            : fs::path(options.frames_dir != nullptr ? options.frames_dir : ".") / name;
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
        return sim::LAUNCH_EXIT_REFUSED;
    }
    const bool from_stdin = strcmp(options.input, "-") == 0;
    RenderTarget target;
    const char* name = from_stdin ? "<stdin>" : options.input;
    const RibReadResult result = RibReader_read_file(input, name, stderr, &target);
    RiEnd();
    if (engine.rib_out != nullptr)
        fflush(engine.rib_out);
    if (result.read_error != 0) {
        fprintf(stderr, "%s: cannot read %s: %s\n", PROGRAM, name, strerror(result.read_error));
        return sim::LAUNCH_EXIT_REFUSED;
    }
    return result.errors > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const int status = parse(argc, argv, &options);
    if (status >= 0)
        return status;
    const bool from_stdin = strcmp(options.input, "-") == 0;
    // outputs that are the input itself are refused before anything is written
    if (!from_stdin) {
        struct stat st;
        if (stat(options.input, &st) == 0 && S_ISDIR(st.st_mode)) {
            fprintf(stderr, "%s: cannot read %s: it is a directory\n", PROGRAM, options.input);
            return sim::LAUNCH_EXIT_REFUSED;
        }
        if (options.echo_file != nullptr && (strcmp(options.echo_file, options.input) == 0 ||
                                             same_file(options.echo_file, options.input))) {
            fprintf(stderr, "%s: the echo file %s is the input file; refused\n", PROGRAM,
                    options.echo_file);
            return sim::LAUNCH_EXIT_REFUSED;
        }
        if (options.frames_dir != nullptr) {
            namespace fs = std::filesystem;
            const fs::path in = options.input;
            const std::string base = in.filename().string();
            const bool frame_name = base == "contact-sheet.png" ||
                                    (base.rfind("frame-", 0) == 0 && ends_with(base, ".png"));
            const fs::path parent = in.has_parent_path() ? in.parent_path() : fs::path(".");
            if (frame_name && same_file(parent.c_str(), options.frames_dir)) {
                fprintf(stderr, "%s: the frames would overwrite the input file %s; refused\n",
                        PROGRAM, options.input);
                return sim::LAUNCH_EXIT_REFUSED;
            }
        }
    }
    errno = 0;
    input = host::rib_stream(from_stdin ? stdin : fopen(options.input, "rb"));
    if (input == nullptr) {
        fprintf(stderr, "%s: cannot open %s: %s\n", PROGRAM, options.input,
                strerror(errno != 0 ? errno : ENOMEM));
        return sim::LAUNCH_EXIT_REFUSED;
    }
    RibReader_set_open(host::rib_open, nullptr);
    if (options.ranged)
        RibReader_set_frame_range(static_cast<int32_t>(options.first),
                                  static_cast<int32_t>(options.last));
    if (options.frames_dir != nullptr &&
        !sim::launch_prepare_frames_dir(PROGRAM, options.frames_dir))
        return sim::LAUNCH_EXIT_REFUSED;
    Render_set_filled(options.filled);
    if (options.exact_rib)
        Ribgen_set_digits(RIBGEN_DIGITS_EXACT);
    sim::LaunchPictures pictures;
    pictures.size = Render_current_picture_size;
    if (options.display)
        pictures.taken = write_display;
    const int result = sim::launch_board_main(PROGRAM, render_main, options.frames_dir, pictures);
    fclose(input);
    return result;
}
