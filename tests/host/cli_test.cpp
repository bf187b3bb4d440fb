// The host programs' common command line: accepted forms, the one-line
// messages and status 2 of a bad command line, --help anywhere, and the help
// text's layout.
#include "host/cli.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "host/launcher_options.h"

namespace {

// A program with the launchers' options, a positional, an optional value
// like the renderer's --echo and a count like the emulator's.
struct Program {
    // The options added in the constructor write straight into the members below, so a Program has
    // to stay where it was built while its cli is in use.
    host::Cli cli{"prog", "Does things."};
    LauncherOptions launcher;
    const char* input = nullptr;
    const char* echo = nullptr;
    // Neither 0 nor a number that the cases pass, so an untouched count can be told from a parsed
    // one: "--count 000" must give 0, no --count must give 7.
    uint64_t count = 7;

    Program() {
        cli.input("FILE", input, "input file");
        Launcher_add_options(cli, launcher);
        // With zero words allowed, a bare --echo is accepted and leaves echo null, just as a
        // missing --echo does. Only the option's count in cli.app separates the two.
        cli.value("--echo", echo, "FILE", "echo")->expected(0, 1);
        // The transform works on the word before it is converted to a number. That is where "010"
        // is settled as 10 rather than octal 8, and where "0x10" and "-5" are turned down.
        cli.app.add_option("--count", count, "a count")->type_name("N")->transform(host::decimal);
    }
};

// The status is -1 when the command line was accepted and the program should go on to run; any
// other value is the exit status to end with. The two strings hold what was printed during the
// parse.
struct Parsed {
    int status;
    std::string out, err;
};

// Runs the words through p's cli as main would, with "prog" as word 0. The words are copied
// because argv needs writable characters, and storage is complete before the first pointer is
// taken, since a growing vector would move its strings.
Parsed parse(Program& p, std::initializer_list<const char*> args) {
    std::vector<std::string> storage = {"prog"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    // argv ends with a null pointer as main's does, but the count passed below is storage's size,
    // which leaves it out.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = p.cli.parse(static_cast<int>(storage.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// Turns an option's value into a string, so that the checks compare characters and not addresses.
// Null gets a text of its own because a std::string can't be built from it.
std::string text(const char* s) {
    return s != nullptr ? s : "(null)";
}

TEST(Cli, AcceptedForms) {
    // The defaults equal those of an untouched Program, so a case spells out its fields only up to
    // the last one that it changes.
    struct Case {
        std::initializer_list<const char*> args;
        const char* input;
        const char* dir;
        bool filled = false, exact_rib = false;
        const char* echo = nullptr;
        // True when --echo was given at all, with or without a value.
        bool echoed = false;
        uint64_t count = 7;
    };
    // The largest count here, 18446744073709551615, is 2^64 - 1 and just fits a uint64_t. In
    // "--echo a" the only word goes to the required input, while in "--echo e.rib a" there is one
    // for each.
    const Case cases[] = {
        {{"a.rib"}, "a.rib", nullptr},
        {{"-"}, "-", nullptr},
        {{"a", "--frames", "out/demo"}, "a", "out/demo"},
        {{"--frames=out/x", "a"}, "a", "out/x"},
        {{"a", "--filled", "--exact-rib"}, "a", nullptr, true, true},
        // the last of a repeated option counts
        {{"a", "--frames", "d1", "--frames", "d2", "--filled", "--filled"}, "a", "d2", true},
        // the optional value is the input when no other word follows
        {{"a", "--echo"}, "a", nullptr, false, false, nullptr, true},
        {{"--echo", "a"}, "a", nullptr, false, false, nullptr, true},
        {{"--echo", "e.rib", "a"}, "a", nullptr, false, false, "e.rib", true},
        {{"a", "--echo", "e.rib", "--filled"}, "a", nullptr, true, false, "e.rib", true},
        {{"a", "--echo=e.rib"}, "a", nullptr, false, false, "e.rib", true},
        {{"a", "--count", "10"}, "a", nullptr, false, false, nullptr, false, 10},
        {{"a", "--count=010"}, "a", nullptr, false, false, nullptr, false, 10},
        {{"a", "--count", "000"}, "a", nullptr, false, false, nullptr, false, 0},
        {{"a", "--count", "18446744073709551615"}, "a", nullptr, false, false, nullptr, false,
         UINT64_MAX},
        {{"--", "-x"}, "-x", nullptr},
    };
    for (const Case& c : cases) {
        // A new Program for each case, so that no value or option count is left over from the case
        // before.
        Program p;
        const Parsed r = parse(p, c.args);
        // Reads the first word without a check, so every case in this table needs at least one.
        SCOPED_TRACE(*c.args.begin());
        EXPECT_EQ(r.status, -1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(text(p.input), text(c.input));
        EXPECT_EQ(text(p.launcher.frames_dir), text(c.dir));
        EXPECT_EQ(p.launcher.filled, c.filled);
        EXPECT_EQ(p.launcher.exact_rib, c.exact_rib);
        EXPECT_EQ(text(p.echo), text(c.echo));
        EXPECT_EQ(p.cli.app.count("--echo") > 0, c.echoed);
        EXPECT_EQ(p.count, c.count);
    }
}

TEST(Cli, BadCommandLinesGetOneLineAndStatusTwo) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* problem;
    };
    // 18446744073709551616 is 2^64, one more than a uint64_t holds: it must be refused, not
    // wrapped to 0 or clamped. A word that starts with a dash, as in "--frames --filled", is not
    // taken as the directory.
    const Case cases[] = {
        {{}, "no input file given"},
        {{"a", "--bogus"}, "unknown option '--bogus'"},
        {{"a", "-x"}, "unknown option '-x'"},
        {{"a", "stray"}, "unexpected argument 'stray'"},
        {{"a", "--frames"}, "option --frames needs a directory"},
        {{"a", "--frames", ""}, "option --frames needs a directory"},
        {{"a", "--frames="}, "option --frames needs a directory"},
        {{"a", "--frames", "--filled"}, "option --frames needs a directory"},
        {{"a", "--count"}, "option --count needs a number"},
        {{"a", "--count", "12x"}, "option --count needs a number, not '12x'"},
        {{"a", "--count", "-5"}, "option --count needs a number, not '-5'"},
        {{"a", "--count", "0x10"}, "option --count needs a number, not '0x10'"},
        {{"a", "--count", "18446744073709551616"},
         "option --count needs a number, not '18446744073709551616'"},
    };
    for (const Case& c : cases) {
        Program p;
        const Parsed r = parse(p, c.args);
        EXPECT_EQ(r.status, host::EXIT_REFUSED) << c.problem;
        // Compares the whole of stderr, so a second line or a usage text after the message would
        // fail too.
        EXPECT_EQ(r.err, std::string("prog: ") + c.problem + " (try --help)\n");
        EXPECT_EQ(r.out, "");
    }
    // refuse called directly, with no parse before it, has the same line format and status as the
    // parser's own errors.
    Program p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.cli.refuse("bad thing"), host::EXIT_REFUSED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: bad thing (try --help)\n");
}

TEST(Cli, HelpWinsAnywhereBeforeTheEndOfOptions) {
    // None of these lists has an input file, and two hold a further mistake: an unknown option,
    // and --frames without its directory. Help must come before all such complaints. The first
    // list names its type so that the plain braces after it can be deduced.
    for (auto args : {std::initializer_list<const char*>{"--help"}, {"-h"},
                      {"--filled", "--help", "--bogus"}, {"--frames", "-h"}}) {
        Program p;
        const Parsed r = parse(p, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, p.cli.help());
    }
    Program p;
    // After "--" the same word is an ordinary input name.
    const Parsed r = parse(p, {"--", "--help"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(text(p.input), "--help");
}

TEST(Cli, HelpLayout) {
    // The doubled spaces in the footer show that it is printed as written, while the description
    // is wrapped again.
    host::Cli cli("prog", "One sentence of description that is long enough to need a second "
                          "line at seventy-nine columns.",
                  "footer  as  written\n");
    const char* a = nullptr;
    const char* b = nullptr;
    bool flag = false;
    uint64_t n = 0;
    cli.input("IMAGE", a, "image");
    cli.value("--frames", b, "DIR", "short");
    // At 20 characters "--max-instructions N" is the widest entry and sets the text column: 2 + 20
    // + 2 = 24. Wrapped lines start in that column too.
    cli.app.add_option("--max-instructions", n, "a text long enough to be wrapped onto a second "
                                                "line under the first")
        ->type_name("N");
    cli.app.add_flag("--stats", flag, "counts");
    cli.app.add_flag("--trace", flag, "trace");
    // The usage line is 75 columns long before this option; a space and its brackets would make it
    // 92, so it moves to a second line, indented by the 12 columns of "usage: prog ".
    cli.app.add_flag("--another-flag", flag, "more");
    const std::string help = cli.help();
    EXPECT_EQ(help,
              "usage: prog IMAGE [--frames DIR] [--max-instructions N] [--stats] [--trace]\n"
              "            [--another-flag]\n"
              "One sentence of description that is long enough to need a second line at\n"
              "seventy-nine columns.\n"
              "  --frames DIR          short\n"
              "  --max-instructions N  a text long enough to be wrapped onto a second line\n"
              "                        under the first\n"
              "  --stats               counts\n"
              "  --trace               trace\n"
              "  --another-flag        more\n"
              "  --help                show this text\n"
              "footer  as  written\n"
              "exit status: 0 ok, 1 failed while running, 2 bad command line or refused input\n");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
}

} // namespace
