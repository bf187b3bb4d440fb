// MIPS-I instruction disassembler: one instruction word to one line of
// assembler text, plus the jump/branch and load/store classification that the
// debug monitor needs to place breakpoints. Stateless; touches no device.
#pragma once

#include <stdint.h>

#include "board/opcodes.h"

// size of the caller's text buffer; the longest line is well under it
inline constexpr uint32_t TDIS_TEXT_SIZE = 80;

// options bits: a non-zero field prints that operand with the ".B" names of
// set 1 and leaves it out of the used mask
inline constexpr uint8_t TDIS_OPT_RD = 0x03; // rd field; also appends ".B" to the mnemonic
inline constexpr uint8_t TDIS_OPT_RT = 0x0c; // rt field
inline constexpr uint8_t TDIS_OPT_RS = 0x30; // rs field
inline constexpr uint8_t TDIS_OPT_D = 0x40;  // starts the text with "D."

// results of tdisasm
inline constexpr int32_t TDIS_CLASS_OTHER = 0;
inline constexpr int32_t TDIS_CLASS_JUMP = 1;       // j, jal: target set
inline constexpr int32_t TDIS_CLASS_BRANCH = 2;     // conditional branches: target set
inline constexpr int32_t TDIS_CLASS_JUMPREG = 3;    // jr, jalr: base set
inline constexpr int32_t TDIS_CLASS_LOADSTORE = -1; // target = offset, base set

// general-register name sets: 0 plain, 1 with ".B"; 2 and 3 numbered (held, not selected)
inline constexpr uint32_t TDIS_REG_SETS = 4;

// the mnemonics of the primary opcodes, the special functions, the regimm
// branches and traps, the coprocessor-0 and coprocessor-1 functions, from the
// list of opcodes.h; numbered names (op60, spec05, bcond0d, c0op3, fop1f) for
// the codes without an instruction
inline constexpr const char* const (&op_name)[64] = mips::PRIMARY_NAMES.at;
inline constexpr const char* const (&spec_name)[64] = mips::SPECIAL_NAMES.at;
inline constexpr const char* const (&bcond_name)[32] = mips::REGIMM_NAMES.at;
inline constexpr const char* const (&c0_opname)[64] = mips::COP0FN_NAMES.at;
inline constexpr const char* const (&cop1_name)[64] = mips::COP1FN_NAMES.at;

// clang-format off
inline constexpr const char* c0_reg[32] = {
    "index", "random", "tlblo", "c0r3", "context", "c0r5", "c0r6", "c0r7",
    "badvaddr", "c0r9", "tlbhi", "epcn", "sr", "cause", "epc", "c0r15",
    "c0r16", "c0r17", "c0r18", "c0r19", "c0r20", "c0r21", "c0r22", "c0r23",
    "c0r24", "c0r25", "c0r26", "c0r27", "c0r28", "c0r29", "c0r30", "c0r31",
};
inline constexpr const char* fmt_name[16] = {
    "s", "d", "e", "q", "w", "fmt5", "fmt6", "fmt7",
    "fmt8", "fmt9", "fmta", "fmtb", "fmtc", "fmtd", "fmte", "fmtf",
};
inline constexpr const char* tdis_reg_names[TDIS_REG_SETS][32] = {
    {
        "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3",
        "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
        "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7",
        "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra",
    },
    {
        "zero.B", "at.B", "v0.B", "v1.B", "a0.B", "a1.B", "a2.B", "a3.B",
        "t0.B", "t1.B", "t2.B", "t3.B", "t4.B", "t5.B", "t6.B", "t7.B",
        "s0.B", "s1.B", "s2.B", "s3.B", "s4.B", "s5.B", "s6.B", "s7.B",
        "t8.B", "t9.B", "k0.B", "k1.B", "gp.B", "sp.B", "s8.B", "ra.B",
    },
    {
        "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7",
        "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
        "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23",
        "r24", "r25", "r26", "r27", "r28", "r29", "r30", "r31",
    },
    {
        "$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7",
        "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15",
        "$16", "$17", "$18", "$19", "$20", "$21", "$22", "$23",
        "$24", "$25", "$26", "$27", "$28", "$29", "$30", "$31",
    },
};
// clang-format on

// Disassembles word, found at address pc, into text (TDIS_TEXT_SIZE bytes,
// zero-terminated). used receives bit n for every general register n named
// in the text with a plain name; target the jump or branch target, or for a
// load or store the signed offset as a 32-bit two's-complement value; base
// the register of a jump-register or load/store base. All three are reset to
// 0 first and may be null.
int32_t tdisasm(char* text, uint32_t pc, uint32_t word, uint8_t options, uint32_t* used,
                uint32_t* target, uint32_t* base);
