// The MIPS instruction encodings the project knows, one list: the
// disassembler's mnemonic tables, the emulator's operations and decode tables
// and the image check's verdicts all come from it.
//
// Each entry is X(ID, mnemonic, table, code, format, isa, registers):
//   table, code  where the encoding sits: PRIMARY (the opcode, bits 31..26),
//                SPECIAL (opcode 0, the function field), REGIMM (opcode 1,
//                the rt field), COP0RS (opcode 0x10, the rs field), COP0FN
//                (opcode 0x10 with bit 25 set, the function field) or COP1FN
//                (opcode 0x11, the function field)
//   format       the operands and, for the emulator, the immediate kept
//   isa          CPU: MIPS-I, run by the board (the emulator has OP_ID for
//                it, in the order of this list); MIPS1: MIPS-I, but the
//                board's processor has no TLB and no coprocessor-0 control
//                registers or condition (it raises a reserved-instruction
//                exception); LATER: MIPS II or later (or taken by it: ll, sc
//                and pref sit at lwc0, swc0 and lwc3); FPU: floating point;
//                NOCOP: a coprocessor the board does not have; GROUP: the
//                opcode's table decides
//   registers    the general registers it reads and writes (MIPS_READS_RS,
//                ...; loads write rt one instruction late)
// A null mnemonic keeps the disassembler's numbered name (the board's cache
// functions of coprocessor 0).
#pragma once

#include <stdint.h>

// clang-format off
#define MIPS_OPCODE_LIST(X) \
    X(SLL,     "sll",     SPECIAL, 0x00, SHIFT,   CPU,   MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SRL,     "srl",     SPECIAL, 0x02, SHIFT,   CPU,   MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SRA,     "sra",     SPECIAL, 0x03, SHIFT,   CPU,   MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SLLV,    "sllv",    SPECIAL, 0x04, SHIFTV,  CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SRLV,    "srlv",    SPECIAL, 0x06, SHIFTV,  CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SRAV,    "srav",    SPECIAL, 0x07, SHIFTV,  CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(JR,      "jr",      SPECIAL, 0x08, JR,      CPU,   MIPS_READS_RS) \
    X(JALR,    "jalr",    SPECIAL, 0x09, JALR,    CPU,   MIPS_READS_RS | MIPS_WRITES_RD) \
    X(SYSCALL, "syscall", SPECIAL, 0x0c, NONE,    CPU,   0) \
    X(BREAK,   "break",   SPECIAL, 0x0d, CODE,    CPU,   0) \
    X(VCALL,   "vcall",   SPECIAL, 0x0e, CODE,    LATER, 0) \
    X(MFHI,    "mfhi",    SPECIAL, 0x10, FROMHL,  CPU,   MIPS_WRITES_RD) \
    X(MTHI,    "mthi",    SPECIAL, 0x11, TOHL,    CPU,   MIPS_READS_RS) \
    X(MFLO,    "mflo",    SPECIAL, 0x12, FROMHL,  CPU,   MIPS_WRITES_RD) \
    X(MTLO,    "mtlo",    SPECIAL, 0x13, TOHL,    CPU,   MIPS_READS_RS) \
    X(MULT,    "mult",    SPECIAL, 0x18, MULDIV,  CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(MULTU,   "multu",   SPECIAL, 0x19, MULDIV,  CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(DIV,     "div",     SPECIAL, 0x1a, MULDIV,  CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(DIVU,    "divu",    SPECIAL, 0x1b, MULDIV,  CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(ADD,     "add",     SPECIAL, 0x20, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(ADDU,    "addu",    SPECIAL, 0x21, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SUB,     "sub",     SPECIAL, 0x22, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SUBU,    "subu",    SPECIAL, 0x23, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(AND,     "and",     SPECIAL, 0x24, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(OR,      "or",      SPECIAL, 0x25, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(XOR,     "xor",     SPECIAL, 0x26, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(NOR,     "nor",     SPECIAL, 0x27, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SLT,     "slt",     SPECIAL, 0x2a, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(SLTU,    "sltu",    SPECIAL, 0x2b, R3,      CPU,   MIPS_READS_RS | MIPS_READS_RT | MIPS_WRITES_RD) \
    X(BLTZ,    "bltz",    REGIMM,  0x00, BRANCH1, CPU,   MIPS_READS_RS) \
    X(BGEZ,    "bgez",    REGIMM,  0x01, BRANCH1, CPU,   MIPS_READS_RS) \
    X(BLTZL,   "bltzl",   REGIMM,  0x02, BRANCH1, LATER, MIPS_READS_RS) \
    X(BGEZL,   "bgezl",   REGIMM,  0x03, BRANCH1, LATER, MIPS_READS_RS) \
    X(TGEI,    "tgei",    REGIMM,  0x08, BRANCH1, LATER, MIPS_READS_RS) \
    X(TGEIU,   "tgeiu",   REGIMM,  0x09, BRANCH1, LATER, MIPS_READS_RS) \
    X(TLTI,    "tlti",    REGIMM,  0x0a, BRANCH1, LATER, MIPS_READS_RS) \
    X(TLTIU,   "tltiu",   REGIMM,  0x0b, BRANCH1, LATER, MIPS_READS_RS) \
    X(TEQI,    "teqi",    REGIMM,  0x0c, BRANCH1, LATER, MIPS_READS_RS) \
    X(TNEI,    "tnei",    REGIMM,  0x0e, BRANCH1, LATER, MIPS_READS_RS) \
    X(BLTZAL,  "bltzal",  REGIMM,  0x10, BRANCH1, CPU,   MIPS_READS_RS | MIPS_WRITES_RA) \
    X(BGEZAL,  "bgezal",  REGIMM,  0x11, BRANCH1, CPU,   MIPS_READS_RS | MIPS_WRITES_RA) \
    X(BLTZALL, "bltzall", REGIMM,  0x12, BRANCH1, LATER, MIPS_READS_RS | MIPS_WRITES_RA) \
    X(BGEZALL, "bgezall", REGIMM,  0x13, BRANCH1, LATER, MIPS_READS_RS | MIPS_WRITES_RA) \
    X(SPECIAL, "special", PRIMARY, 0x00, NONE,    GROUP, 0) \
    X(REGIMM,  "regimm",  PRIMARY, 0x01, NONE,    GROUP, 0) \
    X(J,       "j",       PRIMARY, 0x02, JUMP,    CPU,   0) \
    X(JAL,     "jal",     PRIMARY, 0x03, JUMP,    CPU,   MIPS_WRITES_RA) \
    X(BEQ,     "beq",     PRIMARY, 0x04, BRANCH2, CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(BNE,     "bne",     PRIMARY, 0x05, BRANCH2, CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(BLEZ,    "blez",    PRIMARY, 0x06, BRANCH1, CPU,   MIPS_READS_RS) \
    X(BGTZ,    "bgtz",    PRIMARY, 0x07, BRANCH1, CPU,   MIPS_READS_RS) \
    X(ADDI,    "addi",    PRIMARY, 0x08, SIGNED,  CPU,   MIPS_READS_RS | MIPS_WRITES_RT) \
    X(ADDIU,   "addiu",   PRIMARY, 0x09, SIGNED,  CPU,   MIPS_READS_RS | MIPS_WRITES_RT) \
    X(SLTI,    "slti",    PRIMARY, 0x0a, SIGNED,  CPU,   MIPS_READS_RS | MIPS_WRITES_RT) \
    X(SLTIU,   "sltiu",   PRIMARY, 0x0b, SIGNED,  CPU,   MIPS_READS_RS | MIPS_WRITES_RT) \
    X(ANDI,    "andi",    PRIMARY, 0x0c, UNSIGNED, CPU,  MIPS_READS_RS | MIPS_WRITES_RT) \
    X(ORI,     "ori",     PRIMARY, 0x0d, UNSIGNED, CPU,  MIPS_READS_RS | MIPS_WRITES_RT) \
    X(XORI,    "xori",    PRIMARY, 0x0e, UNSIGNED, CPU,  MIPS_READS_RS | MIPS_WRITES_RT) \
    X(LUI,     "lui",     PRIMARY, 0x0f, UPPER,   CPU,   MIPS_WRITES_RT) \
    X(COP0,    "cop0",    PRIMARY, 0x10, NONE,    GROUP, 0) \
    X(MFC0,    "mfc0",    COP0RS,  0x00, C0MOVE,  CPU,   MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(CFC0,    "cfc0",    COP0RS,  0x02, C0MOVE,  MIPS1, MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(MTC0,    "mtc0",    COP0RS,  0x04, C0MOVE,  CPU,   MIPS_READS_RT) \
    X(CTC0,    "ctc0",    COP0RS,  0x06, C0MOVE,  MIPS1, MIPS_READS_RT) \
    X(BC0F,    "bc0f",    COP0RS,  0x08, BRANCHC, MIPS1, 0) \
    X(TLBR,    "tlbr",    COP0FN,  0x01, NONE,    MIPS1, 0) \
    X(TLBWI,   "tlbwi",   COP0FN,  0x02, NONE,    MIPS1, 0) \
    X(TLBWR,   "tlbwr",   COP0FN,  0x06, NONE,    MIPS1, 0) \
    X(TLBP,    "tlbp",    COP0FN,  0x08, NONE,    MIPS1, 0) \
    X(RFE,     "rfe",     COP0FN,  0x10, NONE,    CPU,   0) \
    X(CACHE,   nullptr,   COP0FN,  0x20, NONE,    CPU,   0) \
    X(COP1,    "cop1",    PRIMARY, 0x11, NONE,    GROUP, 0) \
    X(COP2,    "cop2",    PRIMARY, 0x12, NONE,    NOCOP, 0) \
    X(COP3,    "cop3",    PRIMARY, 0x13, NONE,    NOCOP, 0) \
    X(BEQL,    "beql",    PRIMARY, 0x14, BRANCH2, LATER, MIPS_READS_RS | MIPS_READS_RT) \
    X(BNEL,    "bnel",    PRIMARY, 0x15, BRANCH2, LATER, MIPS_READS_RS | MIPS_READS_RT) \
    X(BLEZL,   "blezl",   PRIMARY, 0x16, BRANCH1, LATER, MIPS_READS_RS) \
    X(BGTZL,   "bgtzl",   PRIMARY, 0x17, BRANCH1, LATER, MIPS_READS_RS) \
    X(LB,      "lb",      PRIMARY, 0x20, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LH,      "lh",      PRIMARY, 0x21, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LWL,     "lwl",     PRIMARY, 0x22, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LW,      "lw",      PRIMARY, 0x23, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LBU,     "lbu",     PRIMARY, 0x24, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LHU,     "lhu",     PRIMARY, 0x25, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LWR,     "lwr",     PRIMARY, 0x26, MEM,     CPU,   MIPS_READS_RS | MIPS_WRITES_RT | MIPS_LOADS_RT) \
    X(LD,      "ld",      PRIMARY, 0x27, MEM,     LATER, MIPS_READS_RS | MIPS_WRITES_RT) \
    X(SB,      "sb",      PRIMARY, 0x28, MEM,     CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(SH,      "sh",      PRIMARY, 0x29, MEM,     CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(SWL,     "swl",     PRIMARY, 0x2a, MEM,     CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(SW,      "sw",      PRIMARY, 0x2b, MEM,     CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(SWR,     "swr",     PRIMARY, 0x2e, MEM,     CPU,   MIPS_READS_RS | MIPS_READS_RT) \
    X(SD,      "sd",      PRIMARY, 0x2f, MEM,     LATER, MIPS_READS_RS | MIPS_READS_RT) \
    X(LWC0,    "lwc0",    PRIMARY, 0x30, CPMEM,   LATER, MIPS_READS_RS) \
    X(LWC1,    "lwc1",    PRIMARY, 0x31, CPMEM,   FPU,   MIPS_READS_RS) \
    X(LWC2,    "lwc2",    PRIMARY, 0x32, CPMEM,   NOCOP, MIPS_READS_RS) \
    X(LWC3,    "lwc3",    PRIMARY, 0x33, CPMEM,   LATER, MIPS_READS_RS) \
    X(LDC0,    "ldc0",    PRIMARY, 0x34, CPMEM,   LATER, MIPS_READS_RS) \
    X(LDC1,    "ldc1",    PRIMARY, 0x35, CPMEM,   FPU,   MIPS_READS_RS) \
    X(LDC2,    "ldc2",    PRIMARY, 0x36, CPMEM,   LATER, MIPS_READS_RS) \
    X(LDC3,    "ldc3",    PRIMARY, 0x37, CPMEM,   LATER, MIPS_READS_RS) \
    X(SWC0,    "swc0",    PRIMARY, 0x38, CPMEM,   LATER, MIPS_READS_RS) \
    X(SWC1,    "swc1",    PRIMARY, 0x39, CPMEM,   FPU,   MIPS_READS_RS) \
    X(SWC2,    "swc2",    PRIMARY, 0x3a, CPMEM,   NOCOP, MIPS_READS_RS) \
    X(SWC3,    "swc3",    PRIMARY, 0x3b, CPMEM,   NOCOP, MIPS_READS_RS) \
    X(SDC0,    "sdc0",    PRIMARY, 0x3c, CPMEM,   LATER, MIPS_READS_RS) \
    X(SDC1,    "sdc1",    PRIMARY, 0x3d, CPMEM,   FPU,   MIPS_READS_RS) \
    X(SDC2,    "sdc2",    PRIMARY, 0x3e, CPMEM,   LATER, MIPS_READS_RS) \
    X(SDC3,    "sdc3",    PRIMARY, 0x3f, CPMEM,   LATER, MIPS_READS_RS) \
    X(FADD,    "add",     COP1FN,  0x00, F3,      FPU,   0) \
    X(FSUB,    "sub",     COP1FN,  0x01, F3,      FPU,   0) \
    X(FMUL,    "mul",     COP1FN,  0x02, F3,      FPU,   0) \
    X(FDIV,    "div",     COP1FN,  0x03, F3,      FPU,   0) \
    X(FSQRT,   "sqrt",    COP1FN,  0x04, F2,      FPU,   0) \
    X(FABS,    "abs",     COP1FN,  0x05, F2,      FPU,   0) \
    X(FMOV,    "mov",     COP1FN,  0x06, F2,      FPU,   0) \
    X(FNEG,    "neg",     COP1FN,  0x07, F3,      FPU,   0) \
    X(CVTS,    "cvt.s",   COP1FN,  0x20, F2,      FPU,   0) \
    X(CVTD,    "cvt.d",   COP1FN,  0x21, F2,      FPU,   0) \
    X(CVTE,    "cvt.e",   COP1FN,  0x22, F2,      FPU,   0) \
    X(CVTW,    "cvt.w",   COP1FN,  0x24, F2,      FPU,   0) \
    X(CF,      "c.f",     COP1FN,  0x30, FCMP,    FPU,   0) \
    X(CUN,     "c.un",    COP1FN,  0x31, FCMP,    FPU,   0) \
    X(CEQ,     "c.eq",    COP1FN,  0x32, FCMP,    FPU,   0) \
    X(CUEQ,    "c.ueq",   COP1FN,  0x33, FCMP,    FPU,   0) \
    X(COLT,    "c.olt",   COP1FN,  0x34, FCMP,    FPU,   0) \
    X(CULT,    "c.ult",   COP1FN,  0x35, FCMP,    FPU,   0) \
    X(COLE,    "c.ole",   COP1FN,  0x36, FCMP,    FPU,   0) \
    X(CULE,    "c.ule",   COP1FN,  0x37, FCMP,    FPU,   0) \
    X(CSF,     "c.sf",    COP1FN,  0x38, FCMP,    FPU,   0) \
    X(CNGLE,   "c.ngle",  COP1FN,  0x39, FCMP,    FPU,   0) \
    X(CSEQ,    "c.seq",   COP1FN,  0x3a, FCMP,    FPU,   0) \
    X(CNGL,    "c.ngl",   COP1FN,  0x3b, FCMP,    FPU,   0) \
    X(CLT,     "c.lt",    COP1FN,  0x3c, FCMP,    FPU,   0) \
    X(CNGE,    "c.nge",   COP1FN,  0x3d, FCMP,    FPU,   0) \
    X(CLE,     "c.le",    COP1FN,  0x3e, FCMP,    FPU,   0) \
    X(CNGT,    "c.ngt",   COP1FN,  0x3f, FCMP,    FPU,   0)
// clang-format on

// the registers field of the list
#define MIPS_READS_RS 1u
#define MIPS_READS_RT 2u
#define MIPS_WRITES_RD 4u
#define MIPS_WRITES_RT 8u
#define MIPS_WRITES_RA 16u
#define MIPS_LOADS_RT 32u // the write reaches rt after the next instruction

namespace mips {

enum Table : uint8_t { PRIMARY, SPECIAL, REGIMM, COP0RS, COP0FN, COP1FN };
enum Format : uint8_t {
    NONE,
    SHIFT,    // rd, rt, sa
    SHIFTV,   // rd, rt, rs
    R3,       // rd, rs, rt
    JR,       // rs
    JALR,     // rd, rs
    CODE,     // a 20-bit code
    FROMHL,   // rd
    TOHL,     // rs
    MULDIV,   // rs, rt
    BRANCH1,  // rs, target
    BRANCH2,  // rs, rt, target
    BRANCHC,  // target, on the coprocessor's condition (rt 1: bc0t)
    JUMP,     // a target in the 256 MB region
    SIGNED,   // rt, rs, sign-extended immediate
    UNSIGNED, // rt, rs, zero-extended immediate
    UPPER,    // rt, the immediate shifted up 16
    MEM,      // rt, signed offset (rs)
    CPMEM,    // coprocessor register, signed offset (rs)
    C0MOVE,   // rt, coprocessor-0 register (rd)
    F2,       // fd, fs
    F3,       // fd, fs, ft
    FCMP,     // fs, ft
};
enum Isa : uint8_t { CPU, MIPS1, LATER, FPU, NOCOP, GROUP };

struct Opcode {
    const char* mnemonic;
    Table table;
    uint8_t code;
    Format format;
    Isa isa;
    uint8_t registers;
};

// MIPS_OPCODE_LIST as an array, indexed by ID_...
enum Id : uint16_t {
#define MIPS_ID(id, mnemonic, table, code, format, isa, registers) ID_##id,
    MIPS_OPCODE_LIST(MIPS_ID)
#undef MIPS_ID
        OPCODE_COUNT
};
inline constexpr Opcode OPCODES[OPCODE_COUNT] = {
#define MIPS_ENTRY(id, mnemonic, table, code, format, isa, registers)                              \
    {mnemonic, table, code, format, isa, registers},
    MIPS_OPCODE_LIST(MIPS_ENTRY)
#undef MIPS_ENTRY
};

// the board's coprocessor-0 cache functions: CACHE is 0x20 to 0x23
inline constexpr uint8_t CACHE_FUNCTIONS = 4;

// Each table's entries by code: ID of the entry, or OPCODE_COUNT for none.
template <unsigned N> struct ByCode { uint16_t id[N]; };
template <unsigned N> constexpr ByCode<N> by_code(Table table) {
    ByCode<N> t{};
    for (unsigned i = 0; i < N; ++i) {
        t.id[i] = OPCODE_COUNT;
    }
    for (unsigned i = 0; i < OPCODE_COUNT; ++i) {
        if (OPCODES[i].table == table) {
            const unsigned n = i == ID_CACHE ? CACHE_FUNCTIONS : 1;
            for (unsigned k = 0; k < n; ++k) {
                t.id[OPCODES[i].code + k] = static_cast<uint16_t>(i);
            }
        }
    }
    return t;
}
inline constexpr ByCode<64> PRIMARY_IDS = by_code<64>(PRIMARY);
inline constexpr ByCode<64> SPECIAL_IDS = by_code<64>(SPECIAL);
inline constexpr ByCode<32> REGIMM_IDS = by_code<32>(REGIMM);
inline constexpr ByCode<32> COP0RS_IDS = by_code<32>(COP0RS);
inline constexpr ByCode<64> COP0FN_IDS = by_code<64>(COP0FN);
inline constexpr ByCode<64> COP1FN_IDS = by_code<64>(COP1FN);

// The numbered names the disassembler gives a table's codes without an
// entry: a prefix and the code (times scale) in base with at least digits
// digits: "op60", "spec05", "bcond0d", "c0op3", "fop1f".
template <unsigned N> struct NumberedNames { char text[N][8]; };
template <unsigned N>
constexpr NumberedNames<N> numbered(const char* prefix, unsigned base, unsigned digits,
                                    unsigned scale) {
    NumberedNames<N> t{};
    for (unsigned i = 0; i < N; ++i) {
        unsigned at = 0;
        for (const char* p = prefix; *p != '\0'; ++p) {
            t.text[i][at++] = *p;
        }
        char d[4] = {};
        unsigned nd = 0;
        for (unsigned v = i * scale; v != 0 || nd < digits; v /= base) {
            d[nd++] = "0123456789abcdef"[v % base];
        }
        while (nd > 0) {
            t.text[i][at++] = d[--nd];
        }
    }
    return t;
}

// A table's mnemonics by code: the list's, else the numbered name.
template <unsigned N> struct Names { const char* at[N]; };
template <unsigned N>
constexpr Names<N> names(const ByCode<N>& ids, const NumberedNames<N>& numbered_names) {
    Names<N> t{};
    for (unsigned i = 0; i < N; ++i) {
        const uint16_t id = ids.id[i];
        t.at[i] = id != OPCODE_COUNT && OPCODES[id].mnemonic != nullptr ? OPCODES[id].mnemonic
                                                                        : numbered_names.text[i];
    }
    return t;
}

inline constexpr NumberedNames<64> PRIMARY_NUMBERED = numbered<64>("op", 16, 2, 4);
inline constexpr NumberedNames<64> SPECIAL_NUMBERED = numbered<64>("spec", 8, 2, 1);
inline constexpr NumberedNames<32> REGIMM_NUMBERED = numbered<32>("bcond", 16, 2, 1);
inline constexpr NumberedNames<64> COP0FN_NUMBERED = numbered<64>("c0op", 10, 1, 1);
inline constexpr NumberedNames<64> COP1FN_NUMBERED = numbered<64>("fop", 16, 2, 1);
inline constexpr Names<64> PRIMARY_NAMES = names<64>(PRIMARY_IDS, PRIMARY_NUMBERED);
inline constexpr Names<64> SPECIAL_NAMES = names<64>(SPECIAL_IDS, SPECIAL_NUMBERED);
inline constexpr Names<32> REGIMM_NAMES = names<32>(REGIMM_IDS, REGIMM_NUMBERED);
inline constexpr Names<64> COP0FN_NAMES = names<64>(COP0FN_IDS, COP0FN_NUMBERED);
inline constexpr Names<64> COP1FN_NAMES = names<64>(COP1FN_IDS, COP1FN_NUMBERED);

} // namespace mips
