// MIPS-I instruction disassembler: decodes the fields of one word, picks the
// layout of its operand format (from the list of board/opcodes.h) and writes
// the line with one snprintf.
#include "board/disasm.h"

#include <stdint.h>
#include <stdio.h>

#include "board/opcodes.h"

namespace {

// the opcodes of the groups whose layout their own table decides
constexpr uint32_t OP_SPECIAL = 0, OP_REGIMM = 1, OP_COP0 = 16, OP_COP1 = 17, OP_COP3 = 19;

// The operand format of an encoding in one of the list's tables; an
// encoding without an entry prints as the table's most common layout.
template <unsigned N>
mips::Format format_of(const mips::ByCode<N>& ids, uint32_t code, mips::Format otherwise) {
    // An entry equal to OPCODE_COUNT marks a code with no instruction, so it has to be tested
    // before it indexes OPCODES. The code itself is not range-checked; callers pass fields already
    // masked to the table's size.
    const uint16_t id = ids.id[code];
    return id == mips::OPCODE_COUNT ? otherwise : mips::OPCODES[id].format;
}

// hands out register names and collects the used mask
struct Decoder {
    // The caller's option byte, unchanged for the whole line. Each reg() call tests its own
    // operand's bits in it.
    uint8_t options;
    uint32_t used;

    // Any set bit within the operand's mask selects the ".B" name and returns before the used mask
    // is touched. With no bit set, the plain name is returned and bit n recorded, register zero
    // included as bit 0. n must be below 32, which the 5-bit fields guarantee.
    const char* reg(uint32_t n, uint8_t bits) {
        if ((options & bits) != 0) {
            return tdis_reg_names[1][n];
        }
        used |= 1u << n;
        return tdis_reg_names[0][n];
    }
};

// The variadic snprintf does no conversion to the format's type, so %d needs exactly an int.
inline int as_int(uint32_t v) {
    return static_cast<int>(v);
}
// Same for %#x, which needs unsigned int; uint32_t may be another type on some targets.
inline unsigned as_hex(uint32_t v) {
    return static_cast<unsigned>(v);
}

// register moves and condition branches, the rs codes every coprocessor shares
bool is_cop_transfer(uint32_t rs) {
    return rs == 0 || rs == 2 || rs == 4 || rs == 6 || rs == 8 || rs == 10;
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
    // Going through int16_t sign-extends the field: 0xfffc becomes -4, while imm keeps 65532 for
    // the logical instructions.
    const int simm = static_cast<int16_t>(imm);
    // Branch offsets count words from the delay slot. The shift is done unsigned so a negative
    // offset wraps cleanly: pc 0x1000 with immediate 0xfffc gives 0x1004 - 16 = 0xff4.
    const uint32_t branch_target =
        pc + 4 + (static_cast<uint32_t>(static_cast<int32_t>(simm)) << 2);
    constexpr uint32_t n = TDIS_TEXT_SIZE;

    // Several reg() calls often sit in one snprintf argument list, whose evaluation order is
    // unspecified. That is harmless because each call only ORs a bit into used.
    Decoder d{options, 0};
    const char* p = (options & TDIS_OPT_D) != 0 ? "D." : "";
    const char* s = (options & TDIS_OPT_RD) != 0 ? ".B" : "";
    int32_t cls = TDIS_CLASS_OTHER;
    uint32_t tgt = 0;
    uint32_t bas = 0;

    // This is add with all three registers zero. It must be tested before the special group, which
    // would print it as a three-register add and mark register zero as used.
    if (word == 0x00000020) {
        snprintf(text, n, "%snop%s", p, s);
    } else if (op == OP_SPECIAL) {
        const char* name = spec_name[funct];
        // The mask keeps rt and funct, so this matches addu with rt zero, a plain copy. Word
        // 0x00a02021 has rs 5 and rd 4 and prints "move a0,a1", leaving used at 0x30.
        if ((word & 0x1f003f) == 0x21) {
            snprintf(text, n, "%smove%s\t%s,%s", p, s, d.reg(rd, TDIS_OPT_RD),
                     d.reg(rs, TDIS_OPT_RS));
        } else {
            switch (format_of(mips::SPECIAL_IDS, funct, mips::R3)) {
            case mips::SHIFT:
                snprintf(text, n, "%s%s%s\t%s,%s,%d", p, name, s, d.reg(rd, TDIS_OPT_RD),
                         d.reg(rt, TDIS_OPT_RT), as_int(shamt));
                break;
            case mips::SHIFTV:
                // The shifted value is in rt and the amount in rs, so rs is printed last, unlike
                // in the three-register layout.
                snprintf(text, n, "%s%s%s\t%s,%s,%s", p, name, s, d.reg(rd, TDIS_OPT_RD),
                         d.reg(rt, TDIS_OPT_RT), d.reg(rs, TDIS_OPT_RS));
                break;
            case mips::JR:
                snprintf(text, n, "%s%s%s\t%s", p, name, s, d.reg(rs, TDIS_OPT_RS));
                // The destination depends on a register's contents, so tgt stays 0 and the caller
                // must read register bas itself.
                cls = TDIS_CLASS_JUMPREG;
                bas = rs;
                break;
            case mips::JALR:
                snprintf(text, n, "%s%s%s\t%s,%s", p, name, s, d.reg(rd, TDIS_OPT_RD),
                         d.reg(rs, TDIS_OPT_RS));
                cls = TDIS_CLASS_JUMPREG;
                bas = rs;
                break;
            case mips::NONE:
                snprintf(text, n, "%s%s%s", p, name, s);
                break;
            case mips::CODE: {
                // The 20-bit code in bits 6-25 is shown as two 10-bit halves, the lower one only
                // when non-zero. The debug monitor's word for user breakpoint 3, 0x004000cd,
                // prints as 64,3.
                const uint32_t hi = (word >> 16) & 0x3ff;
                const uint32_t lo = (word >> 6) & 0x3ff;
                if (lo != 0) {
                    snprintf(text, n, "%s%s%s\t%d,%d", p, name, s, as_int(hi), as_int(lo));
                } else {
                    snprintf(text, n, "%s%s%s\t%d", p, name, s, as_int(hi));
                }
                break;
            }
            case mips::FROMHL:
                snprintf(text, n, "%s%s%s\t%s", p, name, s, d.reg(rd, TDIS_OPT_RD));
                break;
            case mips::TOHL:
                snprintf(text, n, "%s%s%s\t%s", p, name, s, d.reg(rs, TDIS_OPT_RS));
                break;
            case mips::MULDIV:
                snprintf(text, n, "%s%s%s\t%s,%s", p, name, s, d.reg(rs, TDIS_OPT_RS),
                         d.reg(rt, TDIS_OPT_RT));
                break;
            // Takes the three-register instructions and also the codes without an entry, since
            // format_of falls back to R3 here.
            default:
                snprintf(text, n, "%s%s%s\t%s,%s,%s", p, name, s, d.reg(rd, TDIS_OPT_RD),
                         d.reg(rs, TDIS_OPT_RS), d.reg(rt, TDIS_OPT_RT));
                break;
            }
        }
    } else if (op == OP_REGIMM) {
        // In this group rt selects the operation instead of naming a register, so it indexes the
        // names and never enters the used mask.
        snprintf(text, n, "%s%s%s\t%s,%#x", p, bcond_name[rt], s, d.reg(rs, TDIS_OPT_RS),
                 as_hex(branch_target));
        cls = TDIS_CLASS_BRANCH;
        tgt = branch_target;
    } else if (op >= OP_COP0 && op <= OP_COP3 && (op <= OP_COP1 || is_cop_transfer(rs))) {
        // z is the coprocessor number. Coprocessors 2 and 3 get here only with a transfer code in
        // rs, which the move and branch cases below use up, so the last else is reached for
        // coprocessor 1 alone.
        const int z = as_int(op - OP_COP0);
        const char letter = z == 1 ? 'f' : 'r';
        // Only these two moves show coprocessor 0 registers by name: 0x40026000 prints "mfc0
        // v0,sr". The control moves, rs 2 and 6, print a numbered register below.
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
            // Coprocessor 1 arithmetic reuses the general fields: rt holds ft, rd holds fs and
            // shamt holds fd. These registers bypass reg(), so used stays 0.
            const char* fop = cop1_name[funct];
            // The low four bits of rs choose the operand format; rs 17 gives "d".
            const char* fmt = fmt_name[rs & 0xf];
            const int ft = as_int(rt);
            const int fs = as_int(rd);
            const int fd = as_int(shamt);
            const mips::Format format = format_of(mips::COP1FN_IDS, funct, mips::F3);
            if (format == mips::F2) {
                snprintf(text, n, "%s%s.%s%s\tf%d,f%d", p, fop, fmt, s, fd, fs);
            } else if (format == mips::FCMP) {
                // A compare writes no register, so both sources are printed and fd is left out.
                snprintf(text, n, "%s%s.%s%s\tf%d,f%d", p, fop, fmt, s, fs, ft);
            } else {
                snprintf(text, n, "%s%s.%s%s\tf%d,f%d,f%d", p, fop, fmt, s, fd, fs, ft);
            }
        }
    } else {
        // May be OPCODE_COUNT for an unassigned opcode. It is only compared with known ids below,
        // never used as an index.
        const uint16_t id = mips::PRIMARY_IDS.id[op];
        const char* name = op_name[op];
        const mips::Format format = format_of(mips::PRIMARY_IDS, op, mips::SIGNED);
        switch (format) {
        // The 26-bit field counts words: at pc 0x80001000 a field of 0x400 gives 0x80000000 |
        // 0x1000 = 0x80001000.
        case mips::JUMP:
            // the jump stays in the 256 MB region of its delay slot
            tgt = ((pc + 4) & 0xf0000000) | ((word & 0x03ffffff) << 2);
            snprintf(text, n, "%s%s%s\t%#x", p, name, s, as_hex(tgt));
            cls = TDIS_CLASS_JUMP;
            break;
        case mips::BRANCH1:
        case mips::BRANCH2:
            // Comparing register zero with itself always succeeds, so the branch is printed as
            // unconditional, ".N" marking the likely form. It is still classed as a branch.
            if ((id == mips::ID_BEQ || id == mips::ID_BEQL) && rs == 0 && rt == 0) {
                snprintf(text, n, "%sb%s%s\t%#x", p, id == mips::ID_BEQ ? ".T" : ".N", s,
                         as_hex(branch_target));
            } else if (format == mips::BRANCH2) {
                snprintf(text, n, "%s%s%s\t%s,%s,%#x", p, name, s, d.reg(rs, TDIS_OPT_RS),
                         d.reg(rt, TDIS_OPT_RT), as_hex(branch_target));
            } else {
                snprintf(text, n, "%s%s%s\t%s,%#x", p, name, s, d.reg(rs, TDIS_OPT_RS),
                         as_hex(branch_target));
            }
            cls = TDIS_CLASS_BRANCH;
            tgt = branch_target;
            break;
        case mips::MEM:
            snprintf(text, n, "%s%s%s\t%s,%d(%s)", p, name, s, d.reg(rt, TDIS_OPT_RT), simm,
                     d.reg(rs, TDIS_OPT_RS));
            cls = TDIS_CLASS_LOADSTORE;
            // This is the offset alone, not an address; the caller has to add the contents of
            // register bas. An offset of -8 is returned as 0xfffffff8.
            tgt = static_cast<uint32_t>(static_cast<int32_t>(simm));
            bas = rs;
            break;
        case mips::CPMEM:
            // the loads and stores of coprocessor 1; the others print as below
            if ((op & 3) == 1) {
                snprintf(text, n, "%s%s%s\tf%d,%d(%s)", p, name, s, as_int(rt), simm,
                         d.reg(rs, TDIS_OPT_RS));
                cls = TDIS_CLASS_LOADSTORE;
                tgt = static_cast<uint32_t>(static_cast<int32_t>(simm));
                bas = rs;
                break;
            }
            // The remaining coprocessor loads and stores keep class OTHER with tgt and bas at 0,
            // and print in the signed-immediate layout.
            [[fallthrough]];
        default:
            // Adding to register zero just loads the constant, so rs is neither printed nor marked
            // as used.
            if ((id == mips::ID_ADDI || id == mips::ID_ADDIU) && rs == 0) {
                snprintf(text, n, "%sli%s\t%s,%d", p, s, d.reg(rt, TDIS_OPT_RT), simm);
            } else if ((id == mips::ID_ORI || id == mips::ID_XORI) && rs == 0) {
                // The logical immediates are zero-extended: 0xffff prints as 65535 here but as -1
                // in the addi form above.
                snprintf(text, n, "%sli%s\t%s,%d", p, s, d.reg(rt, TDIS_OPT_RT), as_int(imm));
            } else if (format == mips::UNSIGNED) {
                snprintf(text, n, "%s%s%s\t%s,%s,%#x", p, name, s, d.reg(rt, TDIS_OPT_RT),
                         d.reg(rs, TDIS_OPT_RS), as_hex(imm));
            } else if (format == mips::UPPER) {
                // Prints the raw 16-bit field, not the value shifted into the upper half.
                snprintf(text, n, "%s%s%s\t%s,%#x", p, name, s, d.reg(rt, TDIS_OPT_RT),
                         as_hex(imm));
            } else {
                // the signed immediates, and the encodings without a layout of their own
                snprintf(text, n, "%s%s%s\t%s,%s,%d", p, name, s, d.reg(rt, TDIS_OPT_RT),
                         d.reg(rs, TDIS_OPT_RS), simm);
            }
            break;
        }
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
    // The class tells the caller how to read tgt and bas; for OTHER both are 0.
    return cls;
}
