// The command line of every host program (see cli.h).
#include "host/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

// Maps argv onto the caller's variables through CLI11 while wording the help and refusals itself.
// A program first registers its options, where input() and value() store callbacks that fill
// caller pointers from strings kept in values_. parse() then either prints help(), built from
// whatever is registered by then, or hands argv to CLI11. A parse error comes back as an
// exception, which message() rewords and refuse() prints. noun_of() serves both value()'s check
// and message(), so a missing and a malformed value read alike.
constexpr size_t WIDTH = 79; // of the --help text

const char* const EXIT_LINE =
    "exit status: 0 ok, 1 failed while running, 2 bad command line or refused input\n";

// "option --frames needs a directory": the noun of a value's metavar
std::string noun_of(const std::string& metavar) {
    if (metavar == "DIR")
        return "a directory";
    if (metavar == "FILE")
        return "a file";
    if (metavar == "ADDR")
        return "an address";
    if (metavar == "N")
        return "a number";
    // Also the answer for an empty metavar, which message() passes when it cannot find the option.
    return "a value";
}

// The option's name in --help: "--frames DIR", "--echo [FILE]", "--stats".
std::string label(const CLI::Option& opt) {
    std::string s = !opt.get_lnames().empty() ? "--" + opt.get_lnames().front()
                                              : "-" + opt.get_snames().front();
    // A flag takes no value and gets its bare name. A minimum of 0 expected values means the value
    // may be left out, hence the brackets.
    if (opt.get_type_size_max() > 0 && opt.get_expected_max() > 0)
        s += opt.get_expected_min() == 0 ? " [" + opt.get_type_name() + "]"
                                         : " " + opt.get_type_name();
    return s;
}

// Appends `words` wrapped to WIDTH, lines after the first (and after each
// line end in `words`) indented by `indent`; `column` is where the text
// starts on the current line.
void wrap(std::string& out, const std::string& words, size_t indent, size_t column) {
    size_t at = column;
    bool line_start = true;
    size_t i = 0;
    while (i < words.size()) {
        if (words[i] == '\n') {
            out += '\n' + std::string(indent, ' ');
            at = indent;
            line_start = true;
            ++i;
            continue;
        }
        if (words[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < words.size() && words[end] != ' ' && words[end] != '\n')
            ++end;
        const size_t length = end - i;
        // The 1 is the joining space: at column 74 a word of 4 ends at 79 and stays, one of 5
        // moves down. A word longer than the line is never split, and line_start keeps it from
        // causing an empty line.
        if (!line_start && at + 1 + length > WIDTH) {
            out += '\n' + std::string(indent, ' ');
            at = indent;
            line_start = true;
        }
        if (!line_start) {
            out += ' ';
            ++at;
        }
        out.append(words, i, length);
        at += length;
        line_start = false;
        i = end;
    }
    out += '\n';
}

// "--frames: 1 required DIR missing" -> "--frames"
std::string name_before_colon(const std::string& what) {
    // Without a colon find() gives npos and the whole text is the name.
    return what.substr(0, what.find(':'));
}

} // namespace

// An empty result accepts the value, other text is the error. The erase keeps at least one digit:
// "007" loses two characters and becomes "7", "000" becomes "0".
const CLI::Validator decimal(
    [](std::string& s) {
        const bool digits = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
        // strtoull reports overflow only through errno and does not clear it on success, so an old
        // error would refuse a good number. 18446744073709551615 passes, one more does not.
        errno = 0;
        const bool fits = digits && (std::strtoull(s.c_str(), nullptr, 10), errno == 0);
        if (!fits)
            return "needs a number, not '" + s + "'";
        // no leading zeros left for the conversion to read as octal
        s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
        return std::string();
    },
    "", "decimal");

// `app` is declared before `program_`, so it is built from `program` before the string is moved
// away. The option defaults reach only options added later, so they are set here, ahead of every
// registration.
Cli::Cli(std::string program, std::string description, std::string footer)
    : app(std::move(description), program), program_(std::move(program)) {
    app.footer(std::move(footer));
    // --help is answered before CLI11 sees the command line
    app.set_help_flag();
    // the last of a repeated option counts
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The callback holds `this` and a reference to the caller's pointer: both must stay in place until
// parsing is over, and the pointer is valid only as long as this Cli lives. values_ is a list
// because its strings do not move when more are added.
CLI::Option* Cli::input(const std::string& name, const char*& into, const std::string& noun,
                        const std::string& help) {
    nouns_[name] = noun;
    return app
        .add_option_function<std::string>(
            name,
            [this, &into](const std::string& v) {
                values_.push_back(v);
                into = values_.back().c_str();
            },
            help)
        ->required();
}

// The same storage rules as for input() apply. An option that is not given, or comes with an empty
// value, leaves `into` as the caller set it. The check's text begins with "needs ", which
// message() looks for when it joins name and problem.
CLI::Option* Cli::value(const std::string& name, const char*& into, const std::string& metavar,
                        const std::string& help) {
    const std::string needs = "needs " + noun_of(metavar);
    return app
        .add_option_function<std::string>(
            name,
            // an optional value left out comes as ""
            [this, &into](const std::string& v) {
                if (v.empty())
                    return;
                values_.push_back(v);
                into = values_.back().c_str();
            },
            help)
        ->type_name(metavar)
        ->check(CLI::Validator(
            [needs](std::string& s) { return s.empty() || s[0] == '-' ? needs : std::string(); },
            "", "name"));
}

std::string Cli::help() const {
    // the usage line: the positionals, then each option in brackets, broken
    // between items only
    std::string out = "usage: " + program_;
    const size_t indent = out.size() + 1;
    std::vector<std::string> items;
    std::vector<const CLI::Option*> listed;
    for (const CLI::Option* opt : app.get_options()) {
        if (opt->nonpositional())
            listed.push_back(opt);
        else
            items.push_back(opt->get_name());
    }
    for (const CLI::Option* opt : listed)
        items.push_back("[" + label(*opt) + "]");
    size_t at = out.size();
    for (const std::string& item : items) {
        // `at > indent` holds only once an item is on the line, so the first item never breaks
        // away from the program name. A new line starts one column short of indent because each
        // item brings its own leading space.
        if (at > indent && at + 1 + item.size() > WIDTH) {
            out += '\n' + std::string(indent - 1, ' ');
            at = indent - 1;
        }
        out += ' ' + item;
        at += 1 + item.size();
    }
    out += '\n';
    if (!app.get_description().empty())
        wrap(out, app.get_description(), 0, 0);

    size_t column = std::string("--help").size();
    for (const CLI::Option* opt : listed)
        column = std::max(column, label(*opt).size());
    // Two columns of left margin and two of gap: with "--exact-rib" (11) as the longest name,
    // texts start at column 15. It also keeps the padding count in `entry` from going below zero.
    column += 4;
    auto entry = [&out, column](const std::string& name, const std::string& text) {
        out += "  " + name + std::string(column - 2 - name.size(), ' ');
        wrap(out, text, column, column);
    };
    for (const CLI::Option* opt : listed)
        entry(label(*opt), opt->get_description());
    entry("--help", "show this text");
    out += app.get_footer();
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += EXIT_LINE;
    return out;
}

int Cli::refuse(const std::string& problem) const {
    std::fprintf(stderr, "%s: %s (try --help)\n", program_.c_str(), problem.c_str());
    return EXIT_REFUSED;
}

std::string Cli::message(const CLI::ParseError& e) const {
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        const std::vector<std::string> rest = app.remaining();
        const std::string first = rest.empty() ? std::string() : rest.front();
        // A lone "-" counts as an argument, not an option.
        if (first.size() > 1 && first[0] == '-')
            return "unknown option '" + first + "'";
        return "unexpected argument '" + first + "'";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        const std::string name = name_before_colon(what);
        if (const CLI::Option* opt = app.get_option_no_throw(name))
            return "option " + name + " needs " + noun_of(opt->get_type_name());
    }
    if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) {
        const std::string name = name_before_colon(what);
        // Skips the ": " after the name; the size test keeps substr() in range when the text has
        // no colon.
        const std::string problem = what.size() > name.size() + 2 ? what.substr(name.size() + 2) : "";
        return "option " + name + (problem.rfind("needs ", 0) == 0 ? " " : ": ") + problem;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr) {
        // "Could not convert: --max-instructions = 99999999999999999999"
        const std::string head = "Could not convert: ";
        const size_t equals = what.find(" = ");
        // The name lies between the head and " = ", the value after it. Text of another shape
        // falls through to the end and is shown as CLI11 wrote it.
        if (what.rfind(head, 0) == 0 && equals != std::string::npos) {
            const std::string name = what.substr(head.size(), equals - head.size());
            const CLI::Option* opt = app.get_option_no_throw(name);
            return "option " + name + " needs " + noun_of(opt ? opt->get_type_name() : "") +
                   ", not '" + what.substr(equals + 3) + "'";
        }
    }
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
        // "FILE is required"
        const auto found = nouns_.find(what.substr(0, what.find(' ')));
        if (found != nouns_.end())
            return "no " + found->second + " given";
    }
    return what;
}

int Cli::parse(int argc, char** argv) {
    // Looking for help first lets it work even when a required argument is missing or another
    // option is wrong. After "--" the same word is an ordinary argument.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            const std::string text = help();
            errno = 0;
            // fputs may only fill the buffer, so the flush is what reveals a full disk or closed
            // pipe. EIO stands in when the failure set no errno.
            if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
                std::fprintf(stderr, "%s: cannot write output: %s\n", program_.c_str(),
                             std::strerror(errno != 0 ? errno : EIO));
                return EXIT_FAILED;
            }
            return EXIT_OK;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return refuse(message(e));
    }
    // No exit status is negative, so callers can test for >= 0.
    return -1;
}

} // namespace host
