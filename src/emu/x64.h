// A small x86-64 instruction encoder for the emulator's block compiler: the
// few forms it emits (32-bit arithmetic on registers and memory, moves,
// shifts, compares and conditional jumps, calls through a register), written
// byte by byte into a code buffer. Memory operands are a base register and a
// displacement, with an optional scaled index.
#pragma once

#include <cstdint>
#include <cstring>

namespace sim::x64 {

// Writes x86-64 instructions one after another through a pointer that only moves forward. The
// public emitters choose an opcode and pass registers or a Mem to the private helpers, which write
// the optional REX prefix, the opcode, the ModRM byte and whatever address bytes follow; an
// immediate is appended last. Register values are the hardware numbers: the low three bits go into
// ModRM or the opcode and bit 3 into REX. A jump to code not yet emitted hands back the place of
// its displacement, to be patched once the target is known. The caller provides enough writable
// room, since the pointer advances without a limit.
enum Reg : uint8_t { RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };
inline constexpr uint8_t NO_INDEX = 0xff;

// Condition codes, as the low nibble of jcc, setcc and cmovcc.
enum Cond : uint8_t {
    CC_O = 0x0,
    // Below and above-or-equal test the carry flag, so they order unsigned values; the L, GE, LE
    // and G codes order signed ones.
    CC_B = 0x2,
    CC_AE = 0x3,
    CC_E = 0x4,
    CC_NE = 0x5,
    CC_L = 0xc,
    CC_GE = 0xd,
    CC_LE = 0xe,
    CC_G = 0xf,
};

struct Mem {
    Reg base;
    int32_t disp = 0;
    // RSP cannot be an index: its number, 4, is the encoding for no index. R12 can, because REX
    // carries its high bit.
    uint8_t index = NO_INDEX;
    // Ranges from 0 to 3, as it fills a two-bit field; 2 multiplies the index by 4.
    uint8_t scale = 0; // log2 of the index's factor
};

// Group-1 arithmetic: the /digit of 81 and 83, and the base of the
// register-register opcodes (op + 1: r/m32, r32; op + 3: r32, r/m32).
enum Alu : uint8_t { ADD = 0, OR = 1, AND = 4, SUB = 5, XOR = 6, CMP = 7 };
// Shifts: the /digit of C1 and D3.
enum Shift : uint8_t { ROL = 0, SHL = 4, SHR = 5, SAR = 7 };

class Asm {
  public:
    explicit Asm(uint8_t* at) : p_(at) {}
    uint8_t* here() const { return p_; }

    void byte(uint32_t b) { *p_++ = static_cast<uint8_t>(b); }
    // The copy allows any alignment and keeps the host's byte order, little-endian as the
    // instruction stream needs.
    void dword(uint32_t v) {
        std::memcpy(p_, &v, 4);
        p_ += 4;
    }
    void qword(uint64_t v) {
        std::memcpy(p_, &v, 8);
        p_ += 8;
    }

    // ---- moves ----
    void mov_rm(Reg r, Mem m) { op_mem(0x8b, r, m); }      // mov r32, [m]
    void mov_mr(Mem m, Reg r) { op_mem(0x89, r, m); }      // mov [m], r32
    // Opcode 0x89 stores its reg field into its r/m field, so the source is passed first.
    void mov_rr(Reg dst, Reg src) { op_rr(0x89, src, dst); } // mov dst32, src32
    void mov_rr64(Reg dst, Reg src) { op_rr(0x89, src, dst, true); }
    // Writing a 32-bit register also clears the upper half of the 64-bit one.
    void mov_ri(Reg r, uint32_t imm) {
        rex(false, 0, 0, r);
        byte(0xb8 + (r & 7));
        dword(imm);
    }
    void mov_mi(Mem m, uint32_t imm) {
        op_mem(0xc7, 0, m);
        dword(imm);
    }
    void mov_ri64(Reg r, uint64_t imm) {
        rex(true, 0, 0, r);
        byte(0xb8 + (r & 7));
        qword(imm);
    }
    void mov_rm64(Reg r, Mem m) { op_mem(0x8b, r, m, true); }
    void mov_mr64(Mem m, Reg r) { op_mem(0x89, r, m, true); }
    // The 0x66 operand-size prefix has to precede any REX prefix, which must stand directly before
    // the opcode.
    void mov_m16r(Mem m, Reg r) {
        byte(0x66);
        op_mem(0x89, r, m);
    }
    void mov_m8r(Mem m, Reg r) { op_mem(0x88, r, m, false, true); } // r: al, cl, dl or bl
    void mov_m8i(Mem m, uint8_t imm) {
        op_mem(0xc6, 0, m);
        byte(imm);
    }
    void movzx8_rm(Reg r, Mem m) { op_mem2(0xb6, r, m); }
    void movzx16_rm(Reg r, Mem m) { op_mem2(0xb7, r, m); }
    void movsx8_rm(Reg r, Mem m) { op_mem2(0xbe, r, m); }
    void movzx8_rr(Reg dst, Reg src) { op_rr2(0xb6, dst, src, true); }
    void movzx16_rr(Reg dst, Reg src) { op_rr2(0xb7, dst, src); }
    void movsx16_rr(Reg dst, Reg src) { op_rr2(0xbf, dst, src); }
    void movsxd_rm(Reg r, Mem m) { op_mem(0x63, r, m, true); }
    void lea64(Reg r, Mem m) { op_mem(0x8d, r, m, true); }
    void bswap(Reg r) {
        rex(false, 0, 0, r);
        byte(0x0f);
        byte(0xc8 + (r & 7));
    }
    // The 16-bit rotate leaves the upper half alone: 0x11223344 becomes 0x11224433.
    void rol16_8(Reg r) { // swaps the two low bytes
        byte(0x66);
        rex(false, 0, 0, r);
        byte(0xc1);
        byte(0xc0 | (r & 7));
        byte(8);
    }

    // ---- arithmetic ----
    void alu_rm(Alu op, Reg r, Mem m) { op_mem(static_cast<uint8_t>(op * 8 + 3), r, m); }
    void alu_rr(Alu op, Reg dst, Reg src) { op_rr(static_cast<uint8_t>(op * 8 + 1), src, dst); }
    void alu_rr64(Alu op, Reg dst, Reg src) {
        op_rr(static_cast<uint8_t>(op * 8 + 1), src, dst, true);
    }
    // The processor sign-extends the short immediate, so 0xffffffff (-1) fits in one byte while
    // 0x80 (128) needs the long form. With wide set, the 32-bit immediate is sign-extended to 64
    // bits too.
    void alu_ri(Alu op, Reg r, uint32_t imm, bool wide = false) {
        const auto s = static_cast<int32_t>(imm);
        rex(wide, 0, 0, r);
        if (s >= -128 && s <= 127) {
            byte(0x83);
            byte(0xc0u | static_cast<unsigned>(op) << 3 | (r & 7u));
            byte(imm);
        } else {
            byte(0x81);
            byte(0xc0u | static_cast<unsigned>(op) << 3 | (r & 7u));
            dword(imm);
        }
    }
    void alu_mi(Alu op, Mem m, uint32_t imm) {
        const auto s = static_cast<int32_t>(imm);
        if (s >= -128 && s <= 127) {
            op_mem(0x83, op, m);
            byte(imm);
        } else {
            op_mem(0x81, op, m);
            dword(imm);
        }
    }
    void cmp_m8i(Mem m, uint8_t imm) {
        op_mem(0x80, CMP, m);
        byte(imm);
    }
    void test_ri(Reg r, uint32_t imm) {
        rex(false, 0, 0, r);
        byte(0xf7);
        byte(0xc0 | (r & 7));
        dword(imm);
    }
    void test_rr(Reg a, Reg b) { op_rr(0x85, b, a); }
    void test8_rr(Reg a, Reg b) { op_rr(0x84, b, a); } // al, cl, dl or bl
    void not_r(Reg r) {
        rex(false, 0, 0, r);
        byte(0xf7);
        byte(0xd0 | (r & 7));
    }
    void shift_ri(Shift op, Reg r, uint8_t n, bool wide = false) {
        rex(wide, 0, 0, r);
        byte(0xc1);
        byte(0xc0u | static_cast<unsigned>(op) << 3 | (r & 7u));
        byte(n);
    }
    void shift_rcl(Shift op, Reg r) { // by cl
        rex(false, 0, 0, r);
        byte(0xd3);
        byte(0xc0u | static_cast<unsigned>(op) << 3 | (r & 7u));
    }
    void imul_rr64(Reg dst, Reg src) { op_rr2(0xaf, dst, src, false, true); }
    // Only the low byte of the register is written; the other bits keep their old value until
    // something such as movzx8_rr clears them.
    void setcc(Cond cc, Reg r) {
        // a REX prefix, so that registers 4 to 7 are spl..dil, not ah..bh
        byte(0x40 | ((r & 8) != 0 ? 1 : 0));
        byte(0x0f);
        byte(0x90 + cc);
        byte(0xc0 | (r & 7));
    }
    // The 32-bit form clears the upper half of dst even when the condition fails.
    void cmov(Cond cc, Reg dst, Reg src) { op_rr2(static_cast<uint8_t>(0x40 + cc), dst, src); }

    // ---- control ----
    // A jump whose 32-bit displacement is patched later (patch()): returns
    // where the displacement is.
    uint8_t* jcc(Cond cc) {
        byte(0x0f);
        byte(0x80 + cc);
        uint8_t* at = p_;
        dword(0);
        return at;
    }
    uint8_t* jmp() {
        byte(0xe9);
        uint8_t* at = p_;
        dword(0);
        return at;
    }
    void jcc_to(Cond cc, const uint8_t* target) { patch(jcc(cc), target); }
    void jmp_to(const uint8_t* target) { patch(jmp(), target); }
    // The displacement counts from the end of its own four bytes, which is the next instruction. A
    // jcc at 0x1000 has it at 0x1002, so jumping back to 0x1000 gives 0x1000 - 0x1006 = -6. The
    // distance must fit in 32 signed bits.
    static void patch(uint8_t* at, const uint8_t* target) {
        const auto rel = static_cast<int32_t>(target - (at + 4));
        std::memcpy(at, &rel, 4);
    }
    // The jump target is a 64-bit address read from memory; near indirect jumps need no REX.W for
    // that.
    void jmp_m(Mem m) { op_mem(0xff, 4, m); }
    void call_r(Reg r) {
        rex(false, 0, 0, r);
        byte(0xff);
        byte(0xd0 | (r & 7));
    }
    void jmp_r(Reg r) {
        rex(false, 0, 0, r);
        byte(0xff);
        byte(0xe0 | (r & 7));
    }
    void push(Reg r) {
        rex(false, 0, 0, r);
        byte(0x50 + (r & 7));
    }
    void pop(Reg r) {
        rex(false, 0, 0, r);
        byte(0x58 + (r & 7));
    }
    void ret() { byte(0xc3); }

  private:
    uint8_t* p_;

    void rex(bool w, unsigned reg, unsigned index, unsigned base, bool force = false) {
        // The bits are W = 8, R = 4, X = 2 and B = 1. For mov_rr(R8, RAX) only B is set, giving
        // 0x41 0x89 0xc0.
        const unsigned v = (w ? 8u : 0u) | ((reg & 8) >> 1) | ((index & 8) >> 2) | ((base & 8) >> 3);
        if (v != 0 || force) {
            byte(0x40 | v);
        }
    }
    void modrm_mem(unsigned reg, Mem m) {
        const unsigned base = m.base & 7;
        const bool has_index = m.index != NO_INDEX;
        unsigned mod;
        // Base number 5 (RBP or R13) without a displacement would encode a different address form,
        // so those bases get an explicit zero byte through mod 1.
        if (m.disp == 0 && base != 5) {
            mod = 0;
        } else if (m.disp >= -128 && m.disp <= 127) {
            mod = 1;
        } else {
            mod = 2;
        }
        // An r/m value of 4 announces a SIB byte, so RSP and R12 as bases need one even without an
        // index. Loading RAX from RSP + 8 gives 0x8b 0x44 0x24 0x08.
        if (has_index || base == 4) {
            byte(mod << 6 | (reg & 7) << 3 | 4);
            const unsigned index = has_index ? (m.index & 7u) : 4u;
            byte(static_cast<unsigned>(m.scale) << 6 | index << 3 | base);
        } else {
            byte(mod << 6 | (reg & 7) << 3 | base);
        }
        if (mod == 1) {
            byte(static_cast<uint32_t>(m.disp));
        } else if (mod == 2) {
            dword(static_cast<uint32_t>(m.disp));
        }
    }
    void op_mem(uint8_t op, unsigned reg, Mem m, bool wide = false, bool byte_reg = false) {
        // NO_INDEX has bit 3 set and would switch on REX.X, hence the 0 in its place. Byte
        // registers 4 to 7 need a prefix even if empty, or they would mean ah to bh.
        rex(wide, reg, m.index == NO_INDEX ? 0 : m.index, m.base, byte_reg && reg >= 4);
        byte(op);
        modrm_mem(reg, m);
    }
    void op_mem2(uint8_t op, unsigned reg, Mem m) {
        rex(false, reg, m.index == NO_INDEX ? 0 : m.index, m.base);
        byte(0x0f);
        byte(op);
        modrm_mem(reg, m);
    }
    void op_rr(uint8_t op, unsigned reg, unsigned rm, bool wide = false) {
        rex(wide, reg, 0, rm);
        byte(op);
        byte(0xc0 | (reg & 7) << 3 | (rm & 7));
    }
    void op_rr2(uint8_t op, unsigned reg, unsigned rm, bool byte_src = false, bool wide = false) {
        // Here the byte operand is the r/m source, so its number decides whether an empty prefix
        // is forced.
        rex(wide, reg, 0, rm, byte_src && rm >= 4);
        byte(0x0f);
        byte(op);
        byte(0xc0 | (reg & 7) << 3 | (rm & 7));
    }
};

} // namespace sim::x64
