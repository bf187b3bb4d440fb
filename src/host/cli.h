// The command line of every host program: one CLI11 parser, set up alike in
// all of them, with the same --help text layout, the same messages for a bad
// command line and the same exit statuses.
//
//   host::Cli cli("microreyes-x", "What the program does.");
//   cli.input("FILE", o.input, "file");                     // a positional
//   cli.value("--frames", o.frames_dir, "DIR", "write ...");  // const char* option
//   cli.app.add_flag("--stats", o.stats, "print ...");        // any CLI11 option
//   if (const int status = cli.parse(argc, argv); status >= 0) return status;
//
// A missing or bad value reads "option --frames needs a directory": the noun
// comes from the option's type_name (DIR, FILE, ADDR, N; others "a value").
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "host/exit_status.h"

namespace host {

// Accepts decimal digits only, of a number that fits 64 bits (CLI11 alone
// would take 010 as octal and -5 as a huge unsigned number); it drops
// leading zeros, so it is attached with ->transform(host::decimal).
extern const CLI::Validator decimal;

class Cli {
  public:
    // In --help the description is wrapped to the width, the `footer`
    // (after the options) is shown as written; the common line on exit
    // statuses follows it.
    Cli(std::string program, std::string description, std::string footer = "");

    CLI::App app;

    // A required positional argument kept as a pointer into the parser's
    // storage; `noun` names it in "no <noun> given".
    CLI::Option* input(const std::string& name, const char*& into, const std::string& noun,
                       const std::string& help = "");
    // An option with one value (--name VALUE or --name=VALUE), a file or
    // folder name: neither empty nor beginning with '-' ("--frames --filled"
    // lacks its folder). `metavar` is DIR, FILE or the like.
    CLI::Option* value(const std::string& name, const char*& into, const std::string& metavar,
                       const std::string& help);

    // Parses argv. Returns -1 to run; otherwise the exit status after the
    // help text was printed (--help or -h anywhere before "--") or after a
    // bad command line got its one line "<program>: <problem> (try --help)".
    int parse(int argc, char** argv);
    // The one line of a bad command line, for the checks done after parse();
    // returns EXIT_REFUSED.
    int refuse(const std::string& problem) const;
    // The --help text.
    std::string help() const;

  private:
    std::string message(const CLI::ParseError& e) const;

    std::string program_;
    std::list<std::string> values_;             // what the const char* options point to
    std::map<std::string, std::string> nouns_;  // option name -> "a directory" etc.
};

} // namespace host
