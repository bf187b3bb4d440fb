// MIPS-I instruction disassembler: decodes the fields of one word, picks the
// layout of its instruction group and writes the line with one snprintf.
#include "board/disasm.h"

#include <stdint.h>
#include <stdio.h>

namespace {

// major opcodes
constexpr uint32_t OP_SPECIAL = 0, OP_REGIMM = 1, OP_J = 2, OP_JAL = 3, OP_BEQ = 4, OP_BGTZ = 7;
constexpr uint32_t OP_ADDI = 8, OP_ADDIU = 9, OP_ANDI = 12, OP_ORI = 13, OP_XORI = 14, OP_LUI = 15;
constexpr uint32_t OP_COP0 = 16, OP_COP1 = 17, OP_COP3 = 19, OP_BEQL = 20, OP_BGTZL = 23;
constexpr uint32_t OP_LB = 32, OP_OPB0 = 44, OP_OPB4 = 45, OP_SD = 47;
constexpr uint32_t OP_LWC1 = 49, OP_LDC1 = 53, OP_SWC1 = 57, OP_SDC1 = 61;

// special function codes
constexpr uint32_t FN_SLL = 0, FN_SRL = 2, FN_SRA = 3, FN_SLLV = 4, FN_SRLV = 6, FN_SRAV = 7;
constexpr uint32_t FN_JR = 8, FN_JALR = 9, FN_SYSCALL = 12, FN_BREAK = 13, FN_VCALL = 14;
constexpr uint32_t FN_MFHI = 16, FN_MTHI = 17, FN_MFLO = 18, FN_MTLO = 19, FN_MULT = 24;
constexpr uint32_t FN_DIVU = 27;

// floating-point function codes
constexpr uint32_t CF_SQRT = 4, CF_MOV = 6, CF_CVT_S = 32, CF_CVT_E = 34, CF_CVT_W = 36;
constexpr uint32_t CF_C_F = 48;

// hands out register names and collects the used mask
struct Decoder {
    uint8_t options;
    uint32_t used;

    const char* reg(uint32_t n, uint8_t bits) {
        if ((options & bits) != 0) {
            return tdis_reg_names[1][n];
        }
        used |= 1u << n;
        return tdis_reg_names[0][n];
    }
};

inline int as_int(uint32_t v) {
    return static_cast<int>(v);
}
inline unsigned as_hex(uint32_t v) {
    return static_cast<unsigned>(v);
}

// loads and stores whose rt is a general register
bool is_load_store(uint32_t op) {
    return (op >= OP_LB && op <= OP_SD) && op != OP_OPB0 && op != OP_OPB4;
}

// register moves and condition branches, the rs codes every coprocessor shares
bool is_cop_transfer(uint32_t rs) {
    return rs == 0 || rs == 2 || rs == 4 || rs == 6 || rs == 8 || rs == 10;
}

bool is_float_load_store(uint32_t op) {
    return op == OP_LWC1 || op == OP_LDC1 || op == OP_SWC1 || op == OP_SDC1;
}

} // namespace

int32_t tdisasm(char* text, uint32_t pc, uint32_t word, uint8_t options, uint32_t* used,
                uint32_t* target, uint32_t* base) {
    const uint32_t op = word >> 26;
    const uint32_t rs = (word >> 21) & 0x1f;
    const uint32_t rt = (word >> 16) & 0x1f;
    const uint32_t rd = (word >> 11) & 0x1f;
    const uint32_t shamt = (word >> 6) & 0x1f;
    const uint32_t funct = word & 0x3f;
    const uint32_t imm = word & 0xffff;
    const int simm = static_cast<int16_t>(imm);
    const uint32_t branch_target =
        pc + 4 + (static_cast<uint32_t>(static_cast<int32_t>(simm)) << 2);
    constexpr uint32_t n = TDIS_TEXT_SIZE;

    Decoder d{options, 0};
    const char* p = (options & TDIS_OPT_D) != 0 ? "D." : "";
    const char* s = (options & TDIS_OPT_RD) != 0 ? ".B" : "";
    int32_t cls = TDIS_CLASS_OTHER;
    uint32_t tgt = 0;
    uint32_t bas = 0;

    if (word == 0x00000020) {
        snprintf(text, n, "%snop%s", p, s);
    } else if (op == OP_SPECIAL) {
        const char* name = spec_name[funct];
        if ((word & 0x1f003f) == 0x21) {
            snprintf(text, n, "%smove%s\t%s,%s", p, s, d.reg(rd, TDIS_OPT_RD),
                     d.reg(rs, TDIS_OPT_RS));
        } else if (funct == FN_SLL || funct == FN_SRL || funct == FN_SRA) {
            snprintf(text, n, "%s%s%s\t%s,%s,%d", p, name, s, d.reg(rd, TDIS_OPT_RD),
                     d.reg(rt, TDIS_OPT_RT), as_int(shamt));
        } else if (funct == FN_SLLV || funct == FN_SRLV || funct == FN_SRAV) {
            snprintf(text, n, "%s%s%s\t%s,%s,%s", p, name, s, d.reg(rd, TDIS_OPT_RD),
                     d.reg(rt, TDIS_OPT_RT), d.reg(rs, TDIS_OPT_RS));
        } else if (funct == FN_JR) {
            snprintf(text, n, "%s%s%s\t%s", p, name, s, d.reg(rs, TDIS_OPT_RS));
            cls = TDIS_CLASS_JUMPREG;
            bas = rs;
        } else if (funct == FN_JALR) {
            snprintf(text, n, "%s%s%s\t%s,%s", p, name, s, d.reg(rd, TDIS_OPT_RD),
                     d.reg(rs, TDIS_OPT_RS));
            cls = TDIS_CLASS_JUMPREG;
            bas = rs;
        } else if (funct == FN_SYSCALL) {
            snprintf(text, n, "%s%s%s", p, name, s);
        } else if (funct == FN_BREAK || funct == FN_VCALL) {
            const uint32_t hi = (word >> 16) & 0x3ff;
            const uint32_t lo = (word >> 6) & 0x3ff;
            if (lo != 0) {
                snprintf(text, n, "%s%s%s\t%d,%d", p, name, s, as_int(hi), as_int(lo));
            } else {
                snprintf(text, n, "%s%s%s\t%d", p, name, s, as_int(hi));
            }
        } else if (funct == FN_MFHI || funct == FN_MFLO) {
            snprintf(text, n, "%s%s%s\t%s", p, name, s, d.reg(rd, TDIS_OPT_RD));
        } else if (funct == FN_MTHI || funct == FN_MTLO) {
            snprintf(text, n, "%s%s%s\t%s", p, name, s, d.reg(rs, TDIS_OPT_RS));
        } else if (funct >= FN_MULT && funct <= FN_DIVU) {
            snprintf(text, n, "%s%s%s\t%s,%s", p, name, s, d.reg(rs, TDIS_OPT_RS),
                     d.reg(rt, TDIS_OPT_RT));
        } else {
            snprintf(text, n, "%s%s%s\t%s,%s,%s", p, name, s, d.reg(rd, TDIS_OPT_RD),
                     d.reg(rs, TDIS_OPT_RS), d.reg(rt, TDIS_OPT_RT));
        }
    } else if (op == OP_REGIMM) {
        snprintf(text, n, "%s%s%s\t%s,%#x", p, bcond_name[rt], s, d.reg(rs, TDIS_OPT_RS),
                 as_hex(branch_target));
        cls = TDIS_CLASS_BRANCH;
        tgt = branch_target;
    } else if (op == OP_J || op == OP_JAL) {
        // the jump stays in the 256 MB region of its delay slot
        tgt = ((pc + 4) & 0xf0000000) | ((word & 0x03ffffff) << 2);
        snprintf(text, n, "%s%s%s\t%#x", p, op_name[op], s, as_hex(tgt));
        cls = TDIS_CLASS_JUMP;
    } else if ((op >= OP_BEQ && op <= OP_BGTZ) || (op >= OP_BEQL && op <= OP_BGTZL)) {
        if ((op == OP_BEQ || op == OP_BEQL) && rs == 0 && rt == 0) {
            snprintf(text, n, "%sb%s%s\t%#x", p, op == OP_BEQ ? ".T" : ".N", s,
                     as_hex(branch_target));
        } else if ((op & 0x3) < 2) {
            // beq, bne and their likely forms compare two registers
            snprintf(text, n, "%s%s%s\t%s,%s,%#x", p, op_name[op], s, d.reg(rs, TDIS_OPT_RS),
                     d.reg(rt, TDIS_OPT_RT), as_hex(branch_target));
        } else {
            snprintf(text, n, "%s%s%s\t%s,%#x", p, op_name[op], s, d.reg(rs, TDIS_OPT_RS),
                     as_hex(branch_target));
        }
        cls = TDIS_CLASS_BRANCH;
        tgt = branch_target;
    } else if (op >= OP_ADDI && op <= OP_LUI) {
        if ((op == OP_ADDI || op == OP_ADDIU) && rs == 0) {
            snprintf(text, n, "%sli%s\t%s,%d", p, s, d.reg(rt, TDIS_OPT_RT), simm);
        } else if ((op == OP_ORI || op == OP_XORI) && rs == 0) {
            snprintf(text, n, "%sli%s\t%s,%d", p, s, d.reg(rt, TDIS_OPT_RT), as_int(imm));
        } else if (op >= OP_ANDI && op <= OP_XORI) {
            snprintf(text, n, "%s%s%s\t%s,%s,%#x", p, op_name[op], s, d.reg(rt, TDIS_OPT_RT),
                     d.reg(rs, TDIS_OPT_RS), as_hex(imm));
        } else if (op == OP_LUI) {
            snprintf(text, n, "%s%s%s\t%s,%#x", p, op_name[op], s, d.reg(rt, TDIS_OPT_RT),
                     as_hex(imm));
        } else {
            snprintf(text, n, "%s%s%s\t%s,%s,%d", p, op_name[op], s, d.reg(rt, TDIS_OPT_RT),
                     d.reg(rs, TDIS_OPT_RS), simm);
        }
    } else if (op >= OP_COP0 && op <= OP_COP3 && (op <= OP_COP1 || is_cop_transfer(rs))) {
        const int z = as_int(op - OP_COP0);
        const char letter = z == 1 ? 'f' : 'r';
        if ((rs == 0 || rs == 4) && z == 0) {
            snprintf(text, n, "%s%s%d%s\t%s,%s", p, rs == 0 ? "mfc" : "mtc", z, s,
                     d.reg(rt, TDIS_OPT_RT), c0_reg[rd]);
        } else if (rs == 0 || rs == 2 || rs == 4 || rs == 6) {
            static constexpr const char* move_name[4] = {"mfc", "cfc", "mtc", "ctc"};
            snprintf(text, n, "%s%s%d%s\t%s,%c%d", p, move_name[rs / 2], z, s,
                     d.reg(rt, TDIS_OPT_RT), letter, as_int(rd));
        } else if (rs == 8 || rs == 10) {
            // rt bit 0 picks the condition (true/false), bit 1 the likely form
            snprintf(text, n, "%sbc%d%c%s%s\t%#x", p, z, (rt & 1) != 0 ? 't' : 'f',
                     (rt & 2) != 0 ? ".N" : ".T", s, as_hex(branch_target));
            cls = TDIS_CLASS_BRANCH;
            tgt = branch_target;
        } else if (z == 0) {
            snprintf(text, n, "%sc0%s\t%s", p, s, c0_opname[funct]);
        } else {
            const char* fop = cop1_name[funct];
            const char* fmt = fmt_name[rs & 0xf];
            const int ft = as_int(rt);
            const int fs = as_int(rd);
            const int fd = as_int(shamt);
            if ((funct >= CF_SQRT && funct <= CF_MOV) || (funct >= CF_CVT_S && funct <= CF_CVT_E) ||
                funct == CF_CVT_W) {
                snprintf(text, n, "%s%s.%s%s\tf%d,f%d", p, fop, fmt, s, fd, fs);
            } else if (funct >= CF_C_F) {
                snprintf(text, n, "%s%s.%s%s\tf%d,f%d", p, fop, fmt, s, fs, ft);
            } else {
                snprintf(text, n, "%s%s.%s%s\tf%d,f%d,f%d", p, fop, fmt, s, fd, fs, ft);
            }
        }
    } else if (is_load_store(op) || is_float_load_store(op)) {
        if (is_float_load_store(op)) {
            snprintf(text, n, "%s%s%s\tf%d,%d(%s)", p, op_name[op], s, as_int(rt), simm,
                     d.reg(rs, TDIS_OPT_RS));
        } else {
            snprintf(text, n, "%s%s%s\t%s,%d(%s)", p, op_name[op], s, d.reg(rt, TDIS_OPT_RT), simm,
                     d.reg(rs, TDIS_OPT_RS));
        }
        cls = TDIS_CLASS_LOADSTORE;
        tgt = static_cast<uint32_t>(static_cast<int32_t>(simm));
        bas = rs;
    } else {
        snprintf(text, n, "%s%s%s\t%s,%s,%d", p, op_name[op], s, d.reg(rt, TDIS_OPT_RT),
                 d.reg(rs, TDIS_OPT_RS), simm);
    }

    if (used != nullptr) {
        *used = d.used;
    }
    if (target != nullptr) {
        *target = tgt;
    }
    if (base != nullptr) {
        *base = bas;
    }
    return cls;
}
