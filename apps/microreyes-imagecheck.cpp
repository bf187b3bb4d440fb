// Post-link check of a board image: disassembles every word of the ELF
// file's executable sections with the project's disassembler and fails when
// one is outside MIPS-I (a MIPS II or later instruction, or an encoding the
// MIPS-I processor does not have) or a floating-point (coprocessor 1)
// instruction: the board has no floating-point unit.
//
// Exit status 0 when the image is clean, 1 with one line per offending
// instruction (at most 20) otherwise, 2 when the file is no 32-bit
// big-endian MIPS ELF file.
#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "board/disasm.h"
#include "host/cli.h"
#include "host/tool.h"

namespace {

uint32_t be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t be16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// mnemonics the disassembler knows that MIPS-I does not have
constexpr std::string_view later_isa[] = {
    "beql",    "bnel", "blezl", "bgtzl", "b.N",   "bltzl", "bgezl", "bltzall",
    "bgezall", "tgei", "tgeiu", "tlti",  "tltiu", "teqi",  "tnei",  "ld",
    "sd",      "ldc0", "ldc2",  "ldc3",  "sdc0",  "sdc2",  "sdc3",  "vcall",
};
// coprocessor-1 transfers and loads
constexpr std::string_view float_ops[] = {
    "lwc1", "swc1", "ldc1", "sdc1", "mfc1", "mtc1", "cfc1", "ctc1",
};
// the board's own coprocessor-0 functions 0x20 to 0x23 (cache invalidation)
constexpr std::string_view board_c0_ops[] = {"c0op32", "c0op33", "c0op34", "c0op35"};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
template <size_t N> bool one_of(std::string_view s, const std::string_view (&set)[N]) {
    for (std::string_view x : set) {
        if (s == x) {
            return true;
        }
    }
    return false;
}

// Why the instruction cannot run on the board, or null when it can.
const char* reject_reason(uint32_t pc, uint32_t word, std::string& text) {
    char buffer[TDIS_TEXT_SIZE];
    tdisasm(buffer, pc, word, 0, nullptr, nullptr, nullptr);
    text = buffer;
    const std::string_view line = text;
    const std::string_view mnemonic = line.substr(0, line.find('\t'));
    const std::string_view operands =
        mnemonic.size() < line.size() ? line.substr(mnemonic.size() + 1) : std::string_view{};
    if (one_of(mnemonic, float_ops) || starts_with(mnemonic, "bc1")) {
        return "floating point";
    }
    // the arithmetic of coprocessor 1 carries its format: add.s, cvt.d.w
    if (mnemonic.find('.') != std::string_view::npos && !starts_with(mnemonic, "b")) {
        return "floating point";
    }
    // encodings the disassembler has no name for carry their table's name and
    // number: spec05, op60, bcond04, c0op3
    if (one_of(mnemonic, later_isa) || starts_with(mnemonic, "spec") ||
        starts_with(mnemonic, "op") || starts_with(mnemonic, "bcond") ||
        (starts_with(mnemonic, "bc") && mnemonic.ends_with(".N"))) {
        return "not MIPS-I";
    }
    if (mnemonic == "c0" && starts_with(operands, "c0op") && !one_of(operands, board_c0_ops)) {
        return "not MIPS-I";
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    sim::tool_watch_signals("microreyes-imagecheck");
    host::Cli cli("microreyes-imagecheck",
                  "Checks that every word of the executable sections of IMAGE.elf, a 32-bit "
                  "big-endian MIPS ELF file, is a MIPS-I instruction and no floating-point one: "
                  "the board's processor has no floating-point unit. Offending instructions "
                  "(at most 20) are listed on the standard output.",
                  "Offending instructions are a failure (1); a file that is no 32-bit big-endian\n"
                  "MIPS ELF file is a refused input (2).\n");
    const char* path = nullptr;
    cli.input("IMAGE.elf", path, "image");
    if (const int status = cli.parse(argc, argv); status >= 0) {
        return status;
    }
    if (!sim::tool_input_readable("microreyes-imagecheck", path)) {
        return host::EXIT_REFUSED;
    }
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        fprintf(stderr, "microreyes-imagecheck: cannot open %s\n", path);
        return host::EXIT_REFUSED;
    }
    std::vector<unsigned char> elf;
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        elf.insert(elf.end(), chunk, chunk + got);
    }
    fclose(f);

    // ELF32, big-endian, machine MIPS (8)
    if (elf.size() < 52 || memcmp(elf.data(), "\177ELF", 4) != 0 || elf[4] != 1 || elf[5] != 2 ||
        be16(&elf[18]) != 8) {
        fprintf(stderr, "microreyes-imagecheck: %s is no 32-bit big-endian MIPS ELF file\n", path);
        return host::EXIT_REFUSED;
    }
    const uint32_t shoff = be32(&elf[32]);
    const uint16_t shentsize = be16(&elf[46]);
    const uint16_t shnum = be16(&elf[48]);
    if (shentsize < 40 || shoff > elf.size() || uint64_t{shnum} * shentsize > elf.size() - shoff) {
        fprintf(stderr, "microreyes-imagecheck: %s has a broken section table\n", path);
        return host::EXIT_REFUSED;
    }

    constexpr uint32_t SHT_PROGBITS = 1;
    constexpr uint32_t SHF_EXECINSTR = 0x4;
    constexpr int MAX_REPORTED = 20;
    uint64_t checked = 0;
    int bad = 0;
    for (uint32_t i = 0; i < shnum; ++i) {
        const unsigned char* sh = &elf[shoff + i * shentsize];
        const uint32_t type = be32(sh + 4);
        const uint32_t flags = be32(sh + 8);
        const uint32_t addr = be32(sh + 12);
        const uint32_t offset = be32(sh + 16);
        const uint32_t size = be32(sh + 20);
        if (type != SHT_PROGBITS || (flags & SHF_EXECINSTR) == 0) {
            continue;
        }
        if (offset > elf.size() || size > elf.size() - offset) {
            fprintf(stderr, "microreyes-imagecheck: %s: section %u lies outside the file\n", path,
                    i);
            return host::EXIT_REFUSED;
        }
        for (uint32_t at = 0; at + 4 <= size; at += 4) {
            const uint32_t word = be32(&elf[offset + at]);
            std::string text;
            const char* reason = reject_reason(addr + at, word, text);
            ++checked;
            if (reason == nullptr) {
                continue;
            }
            if (bad < MAX_REPORTED) {
                printf("%s: %08X: %08X  %s  (%s)\n", path, addr + at, word, text.c_str(), reason);
            }
            ++bad;
        }
    }
    if (bad > 0) {
        printf("%s: %d instruction(s) the board cannot run\n", path, bad);
        sim::tool_output_ok("microreyes-imagecheck");
        return host::EXIT_FAILED;
    }
    printf("%s: %llu instructions, all MIPS-I, no floating point\n", path,
           static_cast<unsigned long long>(checked));
    // the verdict is the output: one that did not arrive is no success
    return sim::tool_output_ok("microreyes-imagecheck") ? host::EXIT_OK : host::EXIT_FAILED;
}
