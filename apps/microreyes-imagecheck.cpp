// Post-link check of a board image: reads every word of the ELF file's
// executable sections by the list of encodings of board/opcodes.h (shown
// with the project's disassembler) and fails when one is outside MIPS-I (a
// MIPS II or later instruction, or an encoding the MIPS-I processor does not
// have) or a floating-point (coprocessor 1) instruction: the board has no
// floating-point unit. It fails as well on a load-use hazard: an instruction
// that reads a register in the delay slot of the load that writes it (the
// R3000 hands it the old value).
//
// Exit status 0 when the image is clean, 1 with one line per offending
// instruction (at most 20) otherwise, 2 when the file is no 32-bit
// big-endian MIPS ELF file.
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "board/disasm.h"
#include "board/opcodes.h"
#include "host/cli.h"
#include "host/tool.h"

namespace {

uint32_t be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t be16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t field_rs(uint32_t w) {
    return (w >> 21) & 31;
}
uint32_t field_rt(uint32_t w) {
    return (w >> 16) & 31;
}

// The entry of board/opcodes.h of a word, read as the disassembler reads it
// (mips::OPCODE_COUNT when it has none). Coprocessor 0's transfers (rs 0, 2,
// 4, 6) and branches (rs 8, 10: bc0f, bc0t) sit in its rs field, its other
// words in the function field.
uint16_t opcode_id(uint32_t w) {
    const uint32_t op = w >> 26;
    const uint32_t rs = field_rs(w);
    switch (op) {
    case 0x00:
        return mips::SPECIAL_IDS.id[w & 0x3f];
    case 0x01:
        return mips::REGIMM_IDS.id[field_rt(w)];
    case 0x10:
        if (rs == 8 || rs == 10) {
            return mips::ID_BC0F;
        }
        return rs < 8 && (rs & 1) == 0 ? mips::COP0RS_IDS.id[rs] : mips::COP0FN_IDS.id[w & 0x3f];
    default:
        return mips::PRIMARY_IDS.id[op];
    }
}

// The list's registers field of a word; an encoding outside the list may
// read both its rs and its rt.
uint32_t registers_of(uint32_t w) {
    const uint16_t id = opcode_id(w);
    return id == mips::OPCODE_COUNT ? MIPS_READS_RS | MIPS_READS_RT : mips::OPCODES[id].registers;
}

// The register a load or an mfc0 writes, which the next instruction does not
// see yet; 0 for anything else.
uint32_t loaded_register(uint32_t w) {
    return (registers_of(w) & MIPS_LOADS_RT) != 0 ? field_rt(w) : 0;
}

// The general registers an instruction reads, one bit each. lwl and lwr
// read their rt too, but the processor hands them a loaded value still on
// its way, so that rt is left out (the list's registers field says so).
uint32_t registers_read(uint32_t w) {
    const uint32_t r = registers_of(w);
    const uint32_t mask = ((r & MIPS_READS_RS) != 0 ? 1u << field_rs(w) : 0) |
                          ((r & MIPS_READS_RT) != 0 ? 1u << field_rt(w) : 0);
    return mask & ~1u;
}

// Whether the instruction after `w`'s delay slot is reached only by coming
// back (j, jal, jr, jalr, b, bal): a load in that delay slot is followed by
// the target.
bool always_jumps(uint32_t w) {
    const uint16_t id = opcode_id(w);
    return id == mips::ID_J || id == mips::ID_JAL || id == mips::ID_JR || id == mips::ID_JALR ||
           (id == mips::ID_BEQ && field_rs(w) == field_rt(w)) ||
           ((id == mips::ID_BGEZ || id == mips::ID_BGEZAL) && field_rs(w) == 0);
}

// The target of a jump or branch with a fixed one (of MIPS-I), false for the
// others.
bool fixed_target(uint32_t pc, uint32_t w, uint32_t& target) {
    const uint16_t id = opcode_id(w);
    if (id == mips::OPCODE_COUNT || mips::OPCODES[id].isa != mips::CPU) {
        return false;
    }
    switch (mips::OPCODES[id].format) {
    case mips::JUMP:
        target = ((pc + 4) & 0xf0000000u) | ((w & 0x03ffffff) << 2);
        return true;
    case mips::BRANCH1:
    case mips::BRANCH2: {
        const auto offset = static_cast<int32_t>(static_cast<int16_t>(w & 0xffff));
        target = pc + 4 + static_cast<uint32_t>(offset) * 4;
        return true;
    }
    default:
        return false;
    }
}

// Why the instruction cannot run on the board, or null when it can.
const char* reject_reason(uint32_t pc, uint32_t word, std::string& text) {
    char buffer[TDIS_TEXT_SIZE];
    tdisasm(buffer, pc, word, 0, nullptr, nullptr, nullptr);
    text = buffer;
    const uint32_t op = word >> 26;
    // MIPS32's select field of mfc0 and mtc0, the hazard barrier of jr.hb
    // and jalr.hb: MIPS-I wants those bits zero
    if (op == 0x10 && (field_rs(word) & 0x1b) == 0 && (word & 0x7ff) != 0) {
        return "not MIPS-I";
    }
    if (op == 0x00 && (((word & 0x3f) == 0x08 && (word & 0x1fffc0) != 0) ||
                       ((word & 0x3f) == 0x09 && (word & 0x1f07c0) != 0))) {
        return "not MIPS-I";
    }
    // coprocessor 1 in all its forms: transfers, branches, arithmetic
    if (op == 0x11) {
        return "floating point";
    }
    // the likely forms of coprocessor 0's branches (rt bit 1)
    if (op == 0x10 && opcode_id(word) == mips::ID_BC0F && (field_rt(word) & 2) != 0) {
        return "not MIPS-I";
    }
    const uint16_t id = opcode_id(word);
    switch (id == mips::OPCODE_COUNT ? mips::LATER : mips::OPCODES[id].isa) {
    case mips::CPU:
    case mips::MIPS1:
        return nullptr;
    case mips::FPU:
        return "floating point";
    case mips::NOCOP:
        return "no such coprocessor";
    default:
        return "not MIPS-I";
    }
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
