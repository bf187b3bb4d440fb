// The board emulator's command line: runs a board program image on the
// emulated board with the run policy of emu/run.h.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "emu/run.h"

namespace {

const char* const USAGE =
    "usage: microreyes-emu IMAGE [--frames DIR] [--input FILE] [--max-instructions N]\n"
    "                            [--stats] [--trace]\n"
    "Runs a board program image (32-bit big-endian MIPS ELF) on the emulated board.\n"
    "  --frames DIR            write every frame the screen shows as DIR/frame-NNN.png\n"
    "                          and a contact sheet DIR/contact-sheet.png\n"
    "  --input FILE            feed serial port 0 from FILE instead of the standard input\n"
    "  --max-instructions N    stop with status 3 after N instructions\n"
    "  --stats                 print the instruction counts, in all and per frame\n"
    "  --trace                 print every instruction executed on the error stream\n"
    "Serial port 0 is the standard output, the character screen the error stream.\n"
    "Ctrl-T on the keyboard is the board's debug key; Ctrl-C ends the emulator.\n";

using Options = sim::EmuRunOptions;

// 0: run; 1: help printed; -1: bad command line (message in error)
int parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            return 1;
        } else if (a == "--frames") {
            if (!value(o.frames_dir))
                return -1;
        } else if (a == "--input") {
            if (!value(o.input))
                return -1;
        } else if (a == "--max-instructions") {
            const char* v = nullptr;
            if (!value(v))
                return -1;
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(v, &end, 10);
            if (*v < '0' || *v > '9' || *end != '\0' || errno != 0) {
                error = std::string("bad instruction count: ") + v;
                return -1;
            }
            o.max_instructions = n;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return -1;
        } else if (o.image == nullptr) {
            o.image = argv[i];
        } else {
            error = "more than one image: " + a;
            return -1;
        }
    }
    if (o.image == nullptr) {
        error = "no image given";
        return -1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    const int parsed = parse(argc, argv, o, error);
    if (parsed == 1) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (parsed < 0) {
        std::fprintf(stderr, "microreyes-emu: %s\n%s", error.c_str(), USAGE);
        return sim::EMU_EXIT_REFUSED;
    }

    return sim::emu_run_image(o);
}
