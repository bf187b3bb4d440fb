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
#include "host/cli.h"
#include "host/tool.h"

namespace {

// Turns the command line into a base address and a byte buffer, then walks the buffer four bytes
// at a time, handing each word and its address to tdisasm. The checks in main come before the
// first listing line, so a refused input prints no part of a listing. parse_address only signals
// bad text and leaves the message to main, while read_file reports its own errors.
constexpr uint32_t DEFAULT_BASE = 0x40000000;

// hexadecimal, with or without 0x, at most 32 bits
std::optional<uint32_t> parse_address(const char* s) {
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
    }
    // Tested after the prefix is dropped, so a bare "0x" is refused like empty text instead of
    // being read as 0.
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
            // Signs, spaces and trailing characters end up here too, so the whole text must be
            // digits.
            return std::nullopt;
        }
        // The limit is tested after each digit, so value is at most ffffffff before the
        // multiplication and 64 bits cannot overflow however long the text is. Leading zeros do no
        // harm; 100000000 is refused at its ninth digit.
        value = value * 16 + digit;
        if (value > 0xffffffffu) {
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(value);
}

// Appends the file's bytes to data in chunks. On false the message is already printed, and data
// may hold the part read before the error.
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
    // fread returns 0 both at the end of the file and on an error, so ferror tells them apart.
    // errno is saved because fclose may change it before the message is made.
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
    host::Cli cli(
        "microreyes-disasm",
        "Disassembles FILE, a sequence of big-endian 32-bit MIPS-I instruction words, as the "
        "board's debug monitor shows them.",
        "output: one line per word, \"AAAAAAAA: WWWWWWWW  TEXT\", where AAAAAAAA is the\n"
        "word's address and WWWWWWWW the word, both eight lower-case hexadecimal digits,\n"
        "and TEXT the instruction: the mnemonic, a tab (shown here as \\t) and the\n"
        "operands separated by commas; jump and branch targets are absolute addresses\n"
        "in hexadecimal, e.g.\n"
        "  40000000: 00851021  addu\\tv0,a0,a1\n"
        "  40000004: 1000ffff  b.T\\t0x40000004\n"
        "A missing or unreadable file, a length that is not a multiple of 4 or a bad\n"
        "address is a refused input.\n");
    const char* path = nullptr;
    std::string base_text;
    cli.input("FILE", path, "file");
    cli.app.add_option("--base", base_text,
                       "address of the first word, hexadecimal with or without 0x, a multiple "
                       "of 4 below 2^32 (default 40000000); the listing may not run past "
                       "address ffffffff")
        ->type_name("ADDR");
    if (const int status = cli.parse(argc, argv); status >= 0) {
        return status;
    }

    uint32_t base = DEFAULT_BASE;
    // Asks whether the option was given, not whether its text is empty, so an explicit empty
    // address is refused and not replaced by the default.
    if (cli.app.count("--base") > 0) {
        const std::optional<uint32_t> parsed = parse_address(base_text.c_str());
        if (!parsed) {
            return cli.refuse("bad address '" + base_text +
                              "': expected hexadecimal of at most 32 bits");
        }
        if (*parsed % 4 != 0) {
            return cli.refuse("bad address '" + base_text + "': not a multiple of 4");
        }
        base = *parsed;
    }

    std::vector<unsigned char> data;
    if (!sim::tool_input_readable("microreyes-disasm", path) || !read_file(path, data)) {
        return host::EXIT_REFUSED;
    }
    // The loop below reads data[i + 3] without a further test and relies on this check.
    if (data.size() % 4 != 0) {
        std::fprintf(stderr, "microreyes-disasm: %s: length %zu is not a multiple of 4 bytes\n",
                     path, data.size());
        return host::EXIT_REFUSED;
    }
    // the listing must not wrap around the top of the address space
    if (!data.empty() && data.size() - 4 > 0xffffffffu - base) {
        // With base fffffffc one word passes, as 0 > 3 is false, but two words are refused, as 4 >
        // 3.
        std::fprintf(stderr, "microreyes-disasm: %s: %zu words at %08x run past address ffffffff\n",
                     path, data.size() / 4, static_cast<unsigned>(base));
        return host::EXIT_REFUSED;
    }

    char text[TDIS_TEXT_SIZE];
    for (size_t i = 0; i < data.size(); i += 4) {
        // Each byte is widened before its shift, since a plain unsigned char would become a signed
        // int and a first byte of 80 or more would not fit it after << 24. Bytes 00 85 10 21 give
        // 00851021 on any host.
        const uint32_t word = (uint32_t{data[i]} << 24) | (uint32_t{data[i + 1]} << 16) |
                              (uint32_t{data[i + 2]} << 8) | uint32_t{data[i + 3]};
        const uint32_t pc = base + static_cast<uint32_t>(i);
        uint32_t used, target, reg;
        tdisasm(text, pc, word, 0, &used, &target, &reg);
        std::printf("%08x: %08x  %s\n", static_cast<unsigned>(pc), static_cast<unsigned>(word),
                    text);
    }
    return sim::tool_output_ok("microreyes-disasm") ? host::EXIT_OK : host::EXIT_FAILED;
}
