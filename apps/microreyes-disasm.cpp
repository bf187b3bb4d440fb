// microreyes-disasm: lists a file of big-endian 32-bit MIPS-I instruction
// words with the board's disassembler, one line per word.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "board/disasm.h"
#include "host/tool.h"

namespace {

constexpr uint32_t DEFAULT_BASE = 0x40000000;
constexpr int EXIT_USAGE = 2;

void usage(std::FILE* out) {
    std::fputs("usage: microreyes-disasm FILE [--base ADDR]\n"
               "\n"
               "Disassembles FILE, a sequence of big-endian 32-bit MIPS-I instruction words,\n"
               "as the board's debug monitor shows them.\n"
               "\n"
               "options:\n"
               "  --base ADDR   address of the first word, hexadecimal with or without 0x,\n"
               "                a multiple of 4 below 2^32 (default 40000000); the listing\n"
               "                may not run past address ffffffff\n"
               "  --help        print this help and exit\n"
               "\n"
               "output: one line per word, \"AAAAAAAA: WWWWWWWW  TEXT\", where AAAAAAAA is the\n"
               "word's address and WWWWWWWW the word, both eight lower-case hexadecimal digits,\n"
               "and TEXT the instruction: the mnemonic, a tab (shown here as \\t) and the\n"
               "operands separated by commas; jump and branch targets are absolute addresses\n"
               "in hexadecimal, e.g.\n"
               "  40000000: 00851021  addu\\tv0,a0,a1\n"
               "  40000004: 1000ffff  b.T\\t0x40000004\n"
               "\n"
               "exit status: 0 on success; 2 for a bad command line, a missing or unreadable\n"
               "file, a length that is not a multiple of 4 or a bad address.\n",
               out);
}

// hexadecimal, with or without 0x, at most 32 bits
std::optional<uint32_t> parse_address(const char* s) {
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
    }
    if (*s == '\0') {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (; *s != '\0'; ++s) {
        const char c = *s;
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
        if (value > 0xffffffffu) {
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(value);
}

bool read_file(const char* path, std::vector<unsigned char>& data) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "microreyes-disasm: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    unsigned char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.insert(data.end(), buf, buf + got);
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        std::fprintf(stderr, "microreyes-disasm: cannot read %s: %s\n", path, std::strerror(err));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    sim::tool_watch_signals("microreyes-disasm");
    const char* path = nullptr;
    const char* base_text = nullptr;
    bool options_done = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--help") {
            usage(stdout);
            return sim::tool_output_ok("microreyes-disasm") ? 0 : 1;
        }
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg == "--base") {
            if (i + 1 >= argc) {
                std::fputs("microreyes-disasm: --base needs an address\n", stderr);
                return EXIT_USAGE;
            }
            base_text = argv[++i];
        } else if (!options_done && arg.rfind("--base=", 0) == 0) {
            base_text = argv[i] + 7;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "microreyes-disasm: unknown option %s\n", argv[i]);
            usage(stderr);
            return EXIT_USAGE;
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            std::fprintf(stderr, "microreyes-disasm: more than one file given (%s)\n", argv[i]);
            return EXIT_USAGE;
        }
    }
    if (path == nullptr) {
        std::fputs("microreyes-disasm: no file given\n", stderr);
        usage(stderr);
        return EXIT_USAGE;
    }

    uint32_t base = DEFAULT_BASE;
    if (base_text != nullptr) {
        const std::optional<uint32_t> parsed = parse_address(base_text);
        if (!parsed) {
            std::fprintf(stderr,
                         "microreyes-disasm: bad address '%s': expected hexadecimal of at most "
                         "32 bits\n",
                         base_text);
            return EXIT_USAGE;
        }
        if (*parsed % 4 != 0) {
            std::fprintf(stderr, "microreyes-disasm: bad address '%s': not a multiple of 4\n",
                         base_text);
            return EXIT_USAGE;
        }
        base = *parsed;
    }

    std::vector<unsigned char> data;
    if (!sim::tool_input_readable("microreyes-disasm", path) || !read_file(path, data)) {
        return EXIT_USAGE;
    }
    if (data.size() % 4 != 0) {
        std::fprintf(stderr, "microreyes-disasm: %s: length %zu is not a multiple of 4 bytes\n",
                     path, data.size());
        return EXIT_USAGE;
    }
    // the listing must not wrap around the top of the address space
    if (!data.empty() && data.size() - 4 > 0xffffffffu - base) {
        std::fprintf(stderr, "microreyes-disasm: %s: %zu words at %08x run past address ffffffff\n",
                     path, data.size() / 4, static_cast<unsigned>(base));
        return EXIT_USAGE;
    }

    char text[TDIS_TEXT_SIZE];
    for (size_t i = 0; i < data.size(); i += 4) {
        const uint32_t word = (uint32_t{data[i]} << 24) | (uint32_t{data[i + 1]} << 16) |
                              (uint32_t{data[i + 2]} << 8) | uint32_t{data[i + 3]};
        const uint32_t pc = base + static_cast<uint32_t>(i);
        uint32_t used, target, reg;
        tdisasm(text, pc, word, 0, &used, &target, &reg);
        std::printf("%08x: %08x  %s\n", static_cast<unsigned>(pc), static_cast<unsigned>(word),
                    text);
    }
    return sim::tool_output_ok("microreyes-disasm") ? 0 : 1;
}
