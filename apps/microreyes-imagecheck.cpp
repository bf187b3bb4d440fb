// Post-link check of a board image: disassembles every word of the ELF
// file's executable sections with the project's disassembler and fails when
// one is outside MIPS-I (a MIPS II or later instruction, or an encoding the
// MIPS-I processor does not have) or a floating-point (coprocessor 1)
// instruction: the board has no floating-point unit. It fails as well on a
// load-use hazard: an instruction that reads a register in the delay slot of
// the load that writes it (the R3000 hands it the old value).
//
// Exit status 0 when the image is clean, 1 with one line per offending
// instruction (at most 20) otherwise, 2 when the file is no 32-bit
// big-endian MIPS ELF file.
#include <stdio.h>
#include <string.h>

#include <map>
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

uint32_t field_rs(uint32_t w) {
    return (w >> 21) & 31;
}
uint32_t field_rt(uint32_t w) {
    return (w >> 16) & 31;
}

// The register a MIPS-I load (lb to lwr) or an mfc0 writes, which the next
// instruction does not see yet; 0 for anything else.
uint32_t loaded_register(uint32_t w) {
    const uint32_t op = w >> 26;
    const bool mfc0 = op == 0x10 && field_rs(w) == 0;
    return (op >= 0x20 && op <= 0x26) || mfc0 ? field_rt(w) : 0;
}

// The general registers an instruction reads, one bit each. lwl and lwr
// read their rt too, but the processor hands them a loaded value still on
// its way, so that rt is left out.
uint32_t registers_read(uint32_t w) {
    const uint32_t op = w >> 26;
    const uint32_t rs = 1u << field_rs(w);
    const uint32_t rt = 1u << field_rt(w);
    uint32_t mask = 0;
    switch (op) {
    case 0x00:
        switch (w & 0x3f) {
        case 0x00:
        case 0x02:
        case 0x03:
            mask = rt;
            break;
        case 0x08:
        case 0x09:
        case 0x11:
        case 0x13:
            mask = rs;
            break;
        case 0x0c:
        case 0x0d:
        case 0x10:
        case 0x12:
            break;
        default:
            mask = rs | rt;
            break;
        }
        break;
    case 0x01:
    case 0x06:
    case 0x07:
        mask = rs;
        break;
    case 0x02:
    case 0x03:
    case 0x0f:
        break;
    case 0x04:
    case 0x05:
        mask = rs | rt;
        break;
    case 0x10:
        mask = field_rs(w) == 4 ? rt : 0; // mtc0
        break;
    default:
        if (op >= 0x28 && op <= 0x2e) {
            mask = rs | rt; // stores
        } else if (op >= 0x08 && op <= 0x26) {
            mask = rs; // immediates and loads
        }
        break;
    }
    return mask & ~1u;
}

// Whether the instruction after `w`'s delay slot is reached only by coming
// back (j, jal, jr, jalr, b, bal): a load in that delay slot is followed by
// the target.
bool always_jumps(uint32_t w) {
    const uint32_t op = w >> 26;
    if (op == 0x02 || op == 0x03) {
        return true;
    }
    if (op == 0x00 && ((w & 0x3f) == 0x08 || (w & 0x3f) == 0x09)) {
        return true;
    }
    if (op == 0x04 && field_rs(w) == field_rt(w)) {
        return true; // beq x, x
    }
    return op == 0x01 && field_rs(w) == 0 && (field_rt(w) == 0x01 || field_rt(w) == 0x11);
}

// The target of a jump or branch with a fixed one, false for the others.
bool fixed_target(uint32_t pc, uint32_t w, uint32_t& target) {
    const uint32_t op = w >> 26;
    if (op == 0x02 || op == 0x03) {
        target = ((pc + 4) & 0xf0000000u) | ((w & 0x03ffffff) << 2);
        return true;
    }
    const bool regimm_branch = op == 0x01 && (field_rt(w) & 0x0e) == 0;
    if (regimm_branch || (op >= 0x04 && op <= 0x07)) {
        const auto offset = static_cast<int32_t>(static_cast<int16_t>(w & 0xffff));
        target = pc + 4 + static_cast<uint32_t>(offset) * 4;
        return true;
    }
    return false;
}

// Why the instruction cannot run on the board, or null when it can.
const char* reject_reason(uint32_t pc, uint32_t word, std::string& text) {
    char buffer[TDIS_TEXT_SIZE];
    tdisasm(buffer, pc, word, 0, nullptr, nullptr, nullptr);
    text = buffer;
    const uint32_t op = word >> 26;
    // ll, sc and pref sit where MIPS-I has lwc0, swc0 and lwc3
    if (op == 0x30 || op == 0x38 || op == 0x33) {
        return "not MIPS-I";
    }
    if (op == 0x12 || op == 0x13 || op == 0x32 || op == 0x3a || op == 0x3b) {
        return "no such coprocessor";
    }
    // MIPS32's select field of mfc0 and mtc0, the hazard barrier of jr.hb
    // and jalr.hb: MIPS-I wants those bits zero
    if (op == 0x10 && (field_rs(word) & 0x1b) == 0 && (word & 0x7ff) != 0) {
        return "not MIPS-I";
    }
    if (op == 0x00 && (((word & 0x3f) == 0x08 && (word & 0x1fffc0) != 0) ||
                       ((word & 0x3f) == 0x09 && (word & 0x1f07c0) != 0))) {
        return "not MIPS-I";
    }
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
    std::map<uint32_t, uint32_t> code; // address to word, all executable sections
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
            code[addr + at] = word;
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
    // Load-use hazards: the instruction after a load (the next word, or the
    // target when the load is in a branch's delay slot) sees the old value.
    int hazards = 0;
    auto hazard = [&](uint32_t load_at, uint32_t load, uint32_t use_at) {
        const auto it = code.find(use_at);
        const uint32_t reg = loaded_register(load);
        if (it == code.end() || (registers_read(it->second) & (1u << reg)) == 0) {
            return;
        }
        if (bad + hazards < MAX_REPORTED) {
            char text[TDIS_TEXT_SIZE];
            tdisasm(text, use_at, it->second, 0, nullptr, nullptr, nullptr);
            printf("%s: %08X: %08X  %s  (load-use hazard: %s loaded at %08X)\n", path, use_at,
                   it->second, text, tdis_reg_names[0][reg], load_at);
        }
        ++hazards;
    };
    for (const auto& [at, word] : code) {
        if (loaded_register(word) == 0) {
            continue;
        }
        const auto before = code.find(at - 4);
        uint32_t target = 0;
        if (before != code.end() && fixed_target(at - 4, before->second, target)) {
            hazard(at, word, target);
        }
        if (before == code.end() || !always_jumps(before->second)) {
            hazard(at, word, at + 4);
        }
    }
    if (bad + hazards > 0) {
        if (bad > 0) {
            printf("%s: %d instruction(s) the board cannot run\n", path, bad);
        }
        if (hazards > 0) {
            printf("%s: %d load-use hazard(s)\n", path, hazards);
        }
        sim::tool_output_ok("microreyes-imagecheck");
        return host::EXIT_FAILED;
    }
    printf("%s: %llu instructions, all MIPS-I, no floating point, no load-use hazards\n", path,
           static_cast<unsigned long long>(checked));
    // the verdict is the output: one that did not arrive is no success
    return sim::tool_output_ok("microreyes-imagecheck") ? host::EXIT_OK : host::EXIT_FAILED;
}
