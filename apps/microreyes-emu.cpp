// The board emulator's command line: runs a board program image on the
// emulated board with the run policy of emu/run.h.
#include <string>

#include "emu/run.h"
#include "host/cli.h"

// Fills one sim::EmuRunOptions from the command line and passes it to sim::emu_run_image, whose
// result becomes the exit status. The options are tied to fields of o before cli.parse runs, so
// their values count only after it returns. The speed alone goes through a local string and is
// turned into a flag afterwards.
int main(int argc, char** argv) {
    host::Cli cli("microreyes-emu",
                  "Runs a board program image (32-bit big-endian MIPS ELF) on the emulated board.",
                  "Serial port 0 is the standard output, the character screen the error stream.\n"
                  "Ctrl-T on the keyboard is the board's debug key; Ctrl-C ends the emulator.\n"
                  "A program that ends by itself gives its own exit status; 3 is the instruction\n"
                  "limit's, 130 Ctrl-C's.\n");
    sim::EmuRunOptions o;
    cli.input("IMAGE", o.image, "image");
    cli.value("--frames", o.frames_dir, "DIR",
              "write every frame the screen shows as DIR/frame-NNN.png and a contact sheet "
              "DIR/contact-sheet.png");
    cli.value("--input", o.input, "FILE",
              "feed serial port 0 from FILE instead of the standard input");
    // The transform works on the argument's text before CLI11 converts it to the field's type.
    cli.app.add_option("--max-instructions", o.max_instructions, "stop with status 3 after N instructions")
        ->type_name("N")
        ->transform(host::decimal);
    cli.app.add_flag("--stats", o.stats, "print the instruction counts, in all and per frame");
    cli.value("--trace", o.trace, "FILE",
              "write every instruction executed to FILE");
    cli.app.add_flag("--hazards", o.hazards,
                     "report each place that reads a register in a load's delay slot (it sees "
                     "the old value), once, after the run");
    cli.app.add_flag("--window", o.window,
                     "show the board's screen live in a window; its keys are PS/2 port 0's "
                     "keyboard, Ctrl-T the debug key, closing it ends the run (status 130)");
    cli.app.add_flag("--interpret", o.interpret,
                     "run the program without compiling its code to host code (the same "
                     "results and counts, two to four times slower)");
    // This start value stands when --speed is not given, which leaves real_speed false.
    std::string speed = "fast";
    // The match is exact, so "Real" is refused. The check's own description is emptied because the
    // type name already shows both choices in the help.
    cli.app.add_option("--speed", speed,
                       "real: run at the board's 50 MHz; fast (the default): as fast as possible")
        ->type_name("real|fast")
        ->check(CLI::IsMember({"real", "fast"}).description(""));
    // A status of 0 or more ends the program here with that status; a negative one means the run
    // goes on.
    if (const int status = cli.parse(argc, argv); status >= 0)
        return status;
    // Has to follow the parse, as speed still holds its start value before it.
    o.real_speed = speed == "real";
    return sim::emu_run_image(o);
}
