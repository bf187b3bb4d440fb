// MIPS-I instruction disassembler: one instruction word to one line of
// assembler text, plus the jump/branch and load/store classification that the
// debug monitor needs to place breakpoints. Stateless; touches no device.
#pragma once

#include <stdint.h>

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

// clang-format off
inline constexpr const char* op_name[64] = {
    "special", "regimm", "j", "jal", "beq", "bne", "blez", "bgtz",
    "addi", "addiu", "slti", "sltiu", "andi", "ori", "xori", "lui",
    "cop0", "cop1", "cop2", "cop3", "beql", "bnel", "blezl", "bgtzl",
    "op60", "op64", "op68", "op6c", "op70", "op74", "op78", "op7c",
    "lb", "lh", "lwl", "lw", "lbu", "lhu", "lwr", "ld",
    "sb", "sh", "swl", "sw", "opb0", "opb4", "swr", "sd",
    "lwc0", "lwc1", "lwc2", "lwc3", "ldc0", "ldc1", "ldc2", "ldc3",
    "swc0", "swc1", "swc2", "swc3", "sdc0", "sdc1", "sdc2", "sdc3",
};
inline constexpr const char* spec_name[64] = {
    "sll", "spec01", "srl", "sra", "sllv", "spec05", "srlv", "srav",
    "jr", "jalr", "spec12", "spec13", "syscall", "break", "vcall", "spec17",
    "mfhi", "mthi", "mflo", "mtlo", "spec24", "spec25", "spec26", "spec27",
    "mult", "multu", "div", "divu", "spec34", "spec35", "spec36", "spec37",
    "add", "addu", "sub", "subu", "and", "or", "xor", "nor",
    "spec50", "spec51", "slt", "sltu", "spec54", "spec55", "spec56", "spec57",
    "spec60", "spec61", "spec62", "spec63", "spec64", "spec65", "spec66", "spec67",
    "spec70", "spec71", "spec72", "spec73", "spec74", "spec75", "spec76", "spec77",
};
inline constexpr const char* bcond_name[32] = {
    "bltz", "bgez", "bltzl", "bgezl", "bcond04", "bcond05", "bcond06", "bcond07",
    "tgei", "tgeiu", "tlti", "tltiu", "teqi", "bcond0d", "tnei", "bcond0f",
    "bltzal", "bgezal", "bltzall", "bgezall", "bcond14", "bcond15", "bcond16", "bcond17",
    "bcond18", "bcond19", "bcond1a", "bcond1b", "bcond1c", "bcond1d", "bcond1e", "bcond1f",
};
inline constexpr const char* c0_reg[32] = {
    "index", "random", "tlblo", "c0r3", "context", "c0r5", "c0r6", "c0r7",
    "badvaddr", "c0r9", "tlbhi", "epcn", "sr", "cause", "epc", "c0r15",
    "c0r16", "c0r17", "c0r18", "c0r19", "c0r20", "c0r21", "c0r22", "c0r23",
    "c0r24", "c0r25", "c0r26", "c0r27", "c0r28", "c0r29", "c0r30", "c0r31",
};
inline constexpr const char* c0_opname[64] = {
    "c0op0", "tlbr", "tlbwi", "c0op3", "c0op4", "c0op5", "tlbwr", "c0op7",
    "tlbp", "c0op9", "c0op10", "c0op11", "c0op12", "c0op13", "c0op14", "c0op15",
    "rfe", "c0op17", "c0op18", "c0op19", "c0op20", "c0op21", "c0op22", "c0op23",
    "c0op24", "c0op25", "c0op26", "c0op27", "c0op28", "c0op29", "c0op30", "c0op31",
    "c0op32", "c0op33", "c0op34", "c0op35", "c0op36", "c0op37", "c0op38", "c0op39",
    "c0op40", "c0op41", "c0op42", "c0op43", "c0op44", "c0op45", "c0op46", "c0op47",
    "c0op48", "c0op49", "c0op50", "c0op51", "c0op52", "c0op53", "c0op54", "c0op55",
    "c0op56", "c0op57", "c0op58", "c0op59", "c0op60", "c0op61", "c0op62", "c0op63",
};
inline constexpr const char* cop1_name[64] = {
    "add", "sub", "mul", "div", "sqrt", "abs", "mov", "neg",
    "fop08", "fop09", "fop0a", "fop0b", "fop0c", "fop0d", "fop0e", "fop0f",
    "fop10", "fop11", "fop12", "fop13", "fop14", "fop15", "fop16", "fop17",
    "fop18", "fop19", "fop1a", "fop1b", "fop1c", "fop1d", "fop1e", "fop1f",
    "cvt.s", "cvt.d", "cvt.e", "fop23", "cvt.w", "fop25", "fop26", "fop27",
    "fop28", "fop29", "fop2a", "fop2b", "fop2c", "fop2d", "fop2e", "fop2f",
    "c.f", "c.un", "c.eq", "c.ueq", "c.olt", "c.ult", "c.ole", "c.ule",
    "c.sf", "c.ngle", "c.seq", "c.ngl", "c.lt", "c.nge", "c.le", "c.ngt",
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
