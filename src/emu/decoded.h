// The emulator's decoded form of an instruction word and what the loops ask
// of it (src/emu only): the operations, the entry kept for each word of
// board memory, the registers an operation reads and writes.
#pragma once

#include <cstdint>

#include "board/opcodes.h"
#include "board/sim/sim.h"

namespace sim::detail {

inline constexpr uint32_t RAM_SIZE = RAM_END - RAM_BASE;
inline constexpr uint32_t PAGE_SHIFT = 12;
inline constexpr uint32_t REG_RA = 31;

// The operations: one for each instruction of board/opcodes.h the board
// runs (OP_SLL ... OP_SWR, in the list's order), then the emulator's own.
#define EMU_OP_CPU(id) OP_##id,
#define EMU_OP_MIPS1(id)
#define EMU_OP_LATER(id)
#define EMU_OP_FPU(id)
#define EMU_OP_NOCOP(id)
#define EMU_OP_GROUP(id)
#define EMU_OP(id, mnemonic, table, code, format, isa, registers) EMU_OP_##isa(id)
// OP_CACHE's imm: the function code 0x20 to 0x23.
enum Op : uint8_t {
    OP_UNDECODED = 0,        // zero-filled entries: decode on first execution
    MIPS_OPCODE_LIST(EMU_OP) // OP_SLL ... OP_SWR
    OP_RI,
    OP_CPU,   // rt: the coprocessor number
    OP_HALT,  // an unconditional jump to itself; imm: its target
    OP_ENDED, // a zero word outside the image
    OP_HOOK,  // a pc hook; imm: the word to execute after it
};

// rs, rt, rd are register numbers; imm is the sign- or zero-extended
// immediate, the shift amount, or the absolute jump or branch target.
// len, xop, rest, exit_xop, target and handler belong to the blocks
// (cpu.cpp): the length of the block that starts at this word (0: none, or not
// built yet), the word's form in the blocks that hold it, for a conditional
// branch the number of words its blocks hold after its delay slot and the
// delay slot's form when the branch is taken, for a branch or jump with a
// fixed target that target's entry (its index in the cache), and the address
// of xop's handler in the threaded loop (at a block's first word, when the
// blocks are compiled: the block's code).
struct Decoded {
    uint8_t op;
    uint8_t rs;
    uint8_t rt;
    uint8_t rd;
    uint32_t imm;
    uint8_t len = 0;
    uint8_t xop = 0;
    uint8_t rest = 0;
    uint8_t exit_xop = 0;
    uint32_t target = 0;
    const void* handler = nullptr;
};
static_assert(sizeof(Decoded) == 24);

// Which registers an operation reads and writes, for the load delay: a
// loaded value reaches its register after the next instruction, unless that
// instruction writes the register itself (its write is the later one). From
// the list's registers field.
enum : uint8_t {
    READS_RS = MIPS_READS_RS,
    READS_RT = MIPS_READS_RT,
    WRITES_RD = MIPS_WRITES_RD,
    WRITES_RT = MIPS_WRITES_RT,
    WRITES_RA = MIPS_WRITES_RA
};
#define EMU_REGISTERS_CPU(registers) static_cast<uint8_t>((registers) & ~MIPS_LOADS_RT),
#define EMU_REGISTERS_MIPS1(registers)
#define EMU_REGISTERS_LATER(registers)
#define EMU_REGISTERS_FPU(registers)
#define EMU_REGISTERS_NOCOP(registers)
#define EMU_REGISTERS_GROUP(registers)
#define EMU_REGISTERS(id, mnemonic, table, code, format, isa, registers)                           \
    EMU_REGISTERS_##isa(registers)
inline constexpr uint8_t OP_REGISTER_BITS[] = {0, MIPS_OPCODE_LIST(EMU_REGISTERS)};
constexpr uint8_t op_registers(uint8_t op) {
    return op < sizeof OP_REGISTER_BITS ? OP_REGISTER_BITS[op] : 0;
}
struct OpRegisterTable {
    uint8_t bits[256] = {};
    constexpr OpRegisterTable() {
        for (unsigned i = 0; i < 256; ++i) {
            bits[i] = op_registers(static_cast<uint8_t>(i));
        }
    }
};
inline constexpr OpRegisterTable OP_REGISTERS{};

// The register `d` writes (0 for none).
inline uint32_t written_register(const Decoded& d) {
    const uint8_t b = OP_REGISTERS.bits[d.op];
    return (b & WRITES_RD) != 0   ? d.rd
           : (b & WRITES_RT) != 0 ? d.rt
           : (b & WRITES_RA) != 0 ? 31
                                  : 0;
}
inline bool reads_register(const Decoded& d, uint32_t reg) {
    const uint8_t b = OP_REGISTERS.bits[d.op];
    return ((b & READS_RS) != 0 && d.rs == reg) || ((b & READS_RT) != 0 && d.rt == reg);
}

constexpr bool is_branch(uint8_t op) {
    return (op >= OP_BLTZ && op <= OP_BGTZ) || op == OP_JR || op == OP_JALR;
}

constexpr bool is_load(uint8_t op) {
    return op == OP_LB || op == OP_LBU || op == OP_LH || op == OP_LHU || op == OP_LW;
}
// The register a block's load leaves on its way (0: none).
inline uint32_t block_load(const Decoded& d) {
    return is_load(d.op) ? d.rt : 0;
}

constexpr bool is_side_exit(uint8_t op) {
    return op == OP_BLTZ || op == OP_BGEZ || op == OP_BEQ || op == OP_BNE || op == OP_BLEZ ||
           op == OP_BGTZ;
}

// An operation that writes no register but r0, and nothing else: a nop
// (add, sub and addi still trap, jalr still jumps, a load still makes its
// access).
inline bool writes_only_r0(const Decoded& d) {
    return (OP_REGISTERS.bits[d.op] & (WRITES_RD | WRITES_RT)) != 0 && written_register(d) == 0 &&
           d.op != OP_ADD && d.op != OP_SUB && d.op != OP_ADDI && d.op != OP_JALR && !is_load(d.op);
}

} // namespace sim::detail
