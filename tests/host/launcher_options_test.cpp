// The host launcher's command line: accepted forms, help, and the errors that
// make it exit with status 2.
#include "host/launcher_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Tests read the directory from error, where parse appends it as "|dir=...", and not from
// options.frames_dir, whose characters are gone once parse returns.
struct Parsed {
    LauncherParse result;
    LauncherOptions options;
    std::string error;
};

// Runs the words through Launcher_parse behind a program name, as main would. All the words are in
// storage before their addresses are taken, because a growing vector would move them.
Parsed parse(std::initializer_list<const char*> args) {
    std::vector<std::string> storage = {"microreyes-demo"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    Parsed p{};
    // Not initialised, yet read as a string whatever the result, so Launcher_parse has to leave a
    // terminated text here on success too.
    char error[256];
    p.result = Launcher_parse(static_cast<int>(storage.size()), argv.data(), &p.options, error,
                              sizeof error);
    p.error = error;
    // frames_dir points into storage, which ends here
    if (p.options.frames_dir)
        p.error += std::string("|dir=") + p.options.frames_dir;
    return p;
}

TEST(LauncherOptions, AcceptedForms) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* dir; // expected directory, or null
        bool filled;
        bool exact_rib = false;
    };
    // Unlike a program with an input file, the launcher also runs with no words at all. When
    // --frames is repeated the last directory counts.
    const Case cases[] = {
        {{}, nullptr, false},
        {{"--frames", "out/demo"}, "out/demo", false},
        {{"--frames=out/x"}, "out/x", false},
        {{"--filled"}, nullptr, true},
        {{"--filled", "--frames", "d"}, "d", true},
        {{"--frames", "a", "--frames", "b"}, "b", false},
        {{"--exact-rib", "--frames", "d"}, "d", false, true},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.result, LAUNCHER_RUN) << p.error;
        // One comparison checks two things: there is no message, and the directory is the expected
        // one. The repeated --frames case, for example, must give exactly "|dir=b".
        EXPECT_EQ(p.error, c.dir ? std::string("|dir=") + c.dir : std::string());
        EXPECT_EQ(p.options.filled, c.filled);
        EXPECT_EQ(p.options.exact_rib, c.exact_rib);
    }
}

TEST(LauncherOptions, HelpWinsWherever) {
    EXPECT_EQ(parse({"--help"}).result, LAUNCHER_HELP);
    EXPECT_EQ(parse({"-h"}).result, LAUNCHER_HELP);
    // The unknown option after --help is not reported.
    EXPECT_EQ(parse({"--filled", "--help", "--bogus"}).result, LAUNCHER_HELP);
}

TEST(LauncherOptions, ErrorsNameTheProblem) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* message;
    };
    // The launcher takes no positional words, so "stray" is an error. The messages come without
    // the program name and the "(try --help)" that host::Cli prints around them.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "option --frames needs a directory"},
        {{"--frames", ""}, "option --frames needs a directory"},
        {{"--frames="}, "option --frames needs a directory"},
        {{"--frames", "--filled"}, "option --frames needs a directory"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.result, LAUNCHER_ERROR) << c.message;
        // This also fails if a directory was stored despite the error: even an empty one would add
        // "|dir=" to the text.
        EXPECT_EQ(p.error, c.message);
    }
}

TEST(LauncherOptions, UsageNamesProgramAndOptions) {
    char text[1024];
    Launcher_usage("prog", text, sizeof text);
    const std::string s = text;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(s.rfind("usage: prog ", 0), 0u);
    for (const char* opt : {"--frames DIR", "--filled", "--help"})
        EXPECT_NE(s.find(opt), std::string::npos) << opt;
    EXPECT_EQ(s.back(), '\n');
}

} // namespace
