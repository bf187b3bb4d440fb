// The compiler of the emulator's blocks to x86-64 code. Each word of a block
// becomes a few host instructions on the register file in memory; the code
// leaves the block as cpu.cpp's dispatcher expects (compile_x64.h).
#include "emu/compile_x64.h"

#if EMU_COMPILED_BLOCKS
#include <sys/mman.h>

#include <functional>
#include <utility>
#include <vector>

#include "emu/x64.h"

namespace sim::detail {

// A field of the JitState that rbp points at.
#define JIT_FIELD(f) x64::Mem{x64::RBP, static_cast<int32_t>(offsetof(JitState, f))}
static_assert(offsetof(Cpu, r) == 0); // rbx points at both

Jit& jit() {
    static Jit j = [] {
        Jit n;
        void* p = mmap(nullptr, JIT_CODE_BYTES, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            return n;
        }
        n.code = static_cast<uint8_t*>(p);
        using namespace x64;
        Asm a(n.code);
        n.enter = a.here();
        for (const Reg reg : {RBX, RBP, R12, R13, R14, R15}) {
            a.push(reg);
        }
        a.alu_ri(SUB, RSP, 8, true); // calls from the blocks find the stack aligned
        a.mov_rr64(RBP, RDI);
        a.mov_rm64(RBX, JIT_FIELD(r));
        a.mov_rm64(R12, JIT_FIELD(mem));
        a.mov_rm64(R13, JIT_FIELD(stored));
        a.mov_rm64(R14, JIT_FIELD(budget));
        a.jmp_r(RSI);
        n.exit = a.here();
        a.mov_mr64(JIT_FIELD(budget), R14);
        a.alu_ri(ADD, RSP, 8, true);
        for (const Reg reg : {R15, R14, R13, R12, RBP, RBX}) {
            a.pop(reg);
        }
        a.ret();
        n.exit_chain = a.here();
        a.mov_mr64(JIT_FIELD(next), RAX);
        a.mov_mi(JIT_FIELD(exit), JIT_CHAIN);
        a.jmp_to(n.exit);
        n.exit_off_ram = a.here();
        a.mov_mr(JIT_FIELD(jump_pc), R15);
        a.mov_mi(JIT_FIELD(exit), JIT_OFF_RAM);
        a.jmp_to(n.exit);
        n.blocks = a.here();
        n.free = n.blocks;
        return n;
    }();
    return j;
}

namespace {

// Compiles one block.
class BlockCompiler {
  public:
    BlockCompiler(Jit& j, const Decoded* dcache, const Decoded* b, uint32_t len)
        : j_(j), dcache_(dcache), b_(b), len_(len),
          pc0_(RAM_BASE + 4 * static_cast<uint32_t>(b - dcache)), a_(j.free) {}

    const void* compile() {
        const uint8_t* const entry = a_.here();
        bool ended = false;
        for (uint32_t k = 0; k < len_ && !ended;) {
            const Decoded& d = b_[k];
            if (is_side_exit(d.op)) {
                ended = side_exit(k);
                k += 2;
            } else if (is_branch(d.op)) {
                jump(k);
                ended = true;
                k += 2;
            } else {
                ended = word(k, k + 1 == len_ ? nullptr : &b_[k + 1], Into::BailNext, Npc{});
                ++k;
            }
        }
        if (!ended) {
            chain(b_ + len_);
        }
        // the stubs may add stubs of their own
        for (size_t i = 0; i < stubs_.size(); ++i) {
            auto stub = std::move(stubs_[i]);
            stub();
        }
        j_.free = a_.here();
        return entry;
    }

  private:
    using Mem = x64::Mem;
    // Where a jump goes when its delay slot is left to the single-step loop.
    struct Npc {
        enum { None, Const, R15 } kind = None;
        uint32_t value = 0;
    };
    // What a store into the running block does (its words must be seen as
    // they are now): the block ends after it, and the single-step loop
    // goes on; nothing, when the store is the block's last; or, in a
    // conditional branch's delay slot, that only when the branch falls
    // through.
    enum class Into { BailNext, Ignore, BailNextIfNotTaken };

    Jit& j_;
    const Decoded* dcache_;
    const Decoded* b_;
    uint32_t len_;
    uint32_t pc0_;
    x64::Asm a_;
    std::vector<std::function<void()>> stubs_;

    static Mem R(uint32_t reg) { return Mem{x64::RBX, static_cast<int32_t>(4 * reg)}; }
    static Mem HI() { return Mem{x64::RBX, static_cast<int32_t>(offsetof(Cpu, hi))}; }
    static Mem LO() { return Mem{x64::RBX, static_cast<int32_t>(offsetof(Cpu, lo))}; }
    static Mem ram_at_rcx() { return Mem{x64::R12, 0, x64::RCX, 0}; }
    uint32_t pc_of(uint32_t k) const { return pc0_ + 4 * k; }
    const Decoded* entry_of(uint32_t index) const { return dcache_ + index; }

    // A jump to a stub emitted after the block's code.
    void jcc_stub(x64::Cond cc, std::function<void()> body) {
        uint8_t* const at = a_.jcc(cc);
        stubs_.push_back([this, at, body = std::move(body)] {
            x64::Asm::patch(at, a_.here());
            body();
        });
    }
    // Leaves the block before word k for the single-step loop.
    void bail_code(uint32_t k, Npc npc) {
        using namespace x64;
        if (len_ > k) {
            a_.alu_ri(ADD, R14, len_ - k, true); // the words not run go back to the budget
        }
        a_.mov_mi(JIT_FIELD(done), k);
        if (npc.kind == Npc::Const) {
            a_.mov_mi(JIT_FIELD(npc), npc.value);
        } else if (npc.kind == Npc::R15) {
            a_.mov_mr(JIT_FIELD(npc), R15);
        }
        a_.mov_ri64(RAX, reinterpret_cast<uint64_t>(b_));
        a_.mov_mr64(JIT_FIELD(first), RAX);
        a_.mov_mi(JIT_FIELD(exit), JIT_BAIL);
        a_.jmp_to(j_.exit);
    }
    void bail_if(x64::Cond cc, uint32_t k, Npc npc) {
        jcc_stub(cc, [this, k, npc] { bail_code(k, npc); });
    }
    // Leaves with the load in eax on its way into the block at npc.
    void load_exit(uint32_t reg, Npc npc) {
        using namespace x64;
        a_.mov_mi(JIT_FIELD(load_reg), reg);
        a_.mov_mr(JIT_FIELD(load_value), RAX);
        if (npc.kind == Npc::Const) {
            a_.mov_mi(JIT_FIELD(npc), npc.value);
        } else {
            a_.mov_mr(JIT_FIELD(npc), R15);
        }
        a_.mov_mi(JIT_FIELD(exit), JIT_LOAD);
        a_.jmp_to(j_.exit);
    }
    // Goes on at the entry in rax: into its code when it has some and fits
    // the budget, otherwise out.
    void chain_rax() {
        using namespace x64;
        a_.movzx8_rm(RCX, Mem{RAX, static_cast<int32_t>(offsetof(Decoded, len))});
        a_.lea64(RDX, Mem{RCX, -1});
        a_.alu_rr64(CMP, RDX, R14);
        a_.jcc_to(CC_AE, j_.exit_chain); // no code (length 0), or len > budget
        a_.alu_rr64(SUB, R14, RCX);
        a_.mov_mi(JIT_FIELD(pending), 0);
        a_.jmp_m(Mem{RAX, static_cast<int32_t>(offsetof(Decoded, handler))});
    }
    void chain(const Decoded* entry) {
        a_.mov_ri64(x64::RAX, reinterpret_cast<uint64_t>(entry));
        chain_rax();
    }
    // Goes on at the address in r15d.
    void chain_r15() {
        using namespace x64;
        a_.mov_rr(RCX, R15);
        a_.alu_ri(SUB, RCX, RAM_BASE);
        a_.test_ri(RCX, ~(RAM_SIZE - 1) | 3u);
        a_.jcc_to(CC_NE, j_.exit_off_ram);
        a_.lea64(RAX, Mem{RCX, 0, RCX, 1}); // an entry is 24 bytes: 6 per byte of offset
        a_.alu_rr64(ADD, RAX, RAX);
        a_.mov_ri64(RDX, reinterpret_cast<uint64_t>(dcache_));
        a_.alu_rr64(ADD, RAX, RDX);
        chain_rax();
    }

    // rcx: the offset into RAM of d's address; out to the single-step loop
    // when that is not an aligned RAM address.
    void address(const Decoded& d, uint32_t size, uint32_t k, Npc npc) {
        using namespace x64;
        a_.mov_rm(RCX, R(d.rs));
        a_.alu_ri(ADD, RCX, d.imm - RAM_BASE);
        a_.test_ri(RCX, ~(RAM_SIZE - 1) | (size - 1));
        bail_if(CC_NE, k, npc);
    }
    static uint32_t access_size(uint8_t op) {
        return op == OP_LW || op == OP_SW ? 4 : op == OP_LH || op == OP_LHU || op == OP_SH ? 2 : 1;
    }
    // The loaded value into eax.
    void load(const Decoded& d, uint32_t k, Npc npc) {
        using namespace x64;
        address(d, access_size(d.op), k, npc);
        switch (d.op) {
        case OP_LW:
            a_.mov_rm(RAX, ram_at_rcx());
            a_.bswap(RAX);
            break;
        case OP_LH:
        case OP_LHU:
            a_.movzx16_rm(RAX, ram_at_rcx());
            a_.rol16_8(RAX);
            if (d.op == OP_LH) {
                a_.movsx16_rr(RAX, RAX);
            } else {
                a_.movzx16_rr(RAX, RAX);
            }
            break;
        case OP_LB:
            a_.movsx8_rm(RAX, ram_at_rcx());
            break;
        default:
            a_.movzx8_rm(RAX, ram_at_rcx());
            break;
        }
    }
    // A load's value in eax where its form puts it: its register, or kept
    // aside when the next instruction writes the register (or it is r0).
    void land(const Decoded& d, const Decoded& next) {
        if (d.rt != 0 && written_register(next) != d.rt) {
            a_.mov_mr(R(d.rt), x64::RAX);
        } else {
            a_.mov_mr(JIT_FIELD(loaded), x64::RAX);
        }
    }
    void store(const Decoded& d, uint32_t k, Into into, Npc npc) {
        using namespace x64;
        const uint32_t size = access_size(d.op);
        address(d, size, k, npc);
        a_.mov_rm(RAX, R(d.rt));
        if (size == 4) {
            a_.bswap(RAX);
            a_.mov_mr(ram_at_rcx(), RAX);
        } else if (size == 2) {
            a_.rol16_8(RAX);
            a_.mov_m16r(ram_at_rcx(), RAX);
        } else {
            a_.mov_m8r(ram_at_rcx(), RAX);
        }
        // the word counts as written; a store into a page of code goes out
        // of line
        a_.mov_rr(RDX, RCX);
        a_.shift_ri(SHR, RCX, 2);
        a_.mov_m8i(Mem{R13, 0, RCX, 0}, 1);
        a_.mov_rr(RCX, RDX);
        a_.shift_ri(SHR, RCX, PAGE_SHIFT);
        a_.cmp_m8i(Mem{R13, static_cast<int32_t>(RAM_SIZE / 4), RCX, 0}, 0);
        uint8_t* const back_from = a_.jcc(CC_NE);
        uint8_t* const back = a_.here();
        const uint32_t begin = pc0_ - RAM_BASE;
        stubs_.push_back([this, back_from, back, begin, k, into] {
            Asm::patch(back_from, a_.here());
            a_.mov_rr(RDI, RDX);
            a_.mov_ri(RSI, begin);
            a_.mov_ri(RDX, len_);
            a_.mov_ri64(RAX, reinterpret_cast<uint64_t>(&emu_store_into_code));
            a_.call_r(RAX);
            if (into == Into::BailNext) {
                a_.test8_rr(RAX, RAX);
                bail_if(CC_NE, k + 1, Npc{});
            } else if (into == Into::BailNextIfNotTaken) {
                a_.test8_rr(RAX, RAX);
                a_.jcc_to(CC_E, back);
                a_.test_rr(R15, R15); // taken: the slot is the block's last
                a_.jcc_to(CC_NE, back);
                bail_code(k + 1, Npc{});
                return;
            }
            a_.jmp_to(back);
        });
    }

    // Register operations (and the multiply and divide unit).
    void alu(const Decoded& d) {
        using namespace x64;
        if ((OP_REGISTERS.bits[d.op] & (WRITES_RD | WRITES_RT)) != 0 && written_register(d) == 0) {
            return; // writes r0 only: a nop
        }
        const uint8_t rd = d.rd, rt = d.rt, rs = d.rs;
        auto shift_imm = [&](Shift s) {
            a_.mov_rm(RAX, R(rt));
            if (d.imm != 0) {
                a_.shift_ri(s, RAX, static_cast<uint8_t>(d.imm));
            }
            a_.mov_mr(R(rd), RAX);
        };
        auto shift_var = [&](Shift s) {
            a_.mov_rm(RCX, R(rs));
            a_.mov_rm(RAX, R(rt));
            a_.shift_rcl(s, RAX);
            a_.mov_mr(R(rd), RAX);
        };
        auto three = [&](Alu op) {
            a_.mov_rm(RAX, R(rs));
            a_.alu_rm(op, RAX, R(rt));
            a_.mov_mr(R(rd), RAX);
        };
        auto set_if = [&](Cond cc, uint8_t dest, bool imm) {
            a_.alu_rr(XOR, RCX, RCX);
            if (imm) {
                a_.alu_mi(CMP, R(rs), d.imm);
            } else {
                a_.mov_rm(RAX, R(rs));
                a_.alu_rm(CMP, RAX, R(rt));
            }
            a_.setcc(cc, RCX);
            a_.mov_mr(R(dest), RCX);
        };
        auto with_imm = [&](Alu op) {
            a_.mov_rm(RAX, R(rs));
            a_.alu_ri(op, RAX, d.imm);
            a_.mov_mr(R(rt), RAX);
        };
        auto move = [&](Mem to, Mem from) {
            a_.mov_rm(RAX, from);
            a_.mov_mr(to, RAX);
        };
        auto product = [&](bool is_signed) {
            if (is_signed) {
                a_.movsxd_rm(RAX, R(rs));
                a_.movsxd_rm(RCX, R(rt));
            } else {
                a_.mov_rm(RAX, R(rs));
                a_.mov_rm(RCX, R(rt));
            }
            a_.imul_rr64(RAX, RCX);
            a_.mov_mr(LO(), RAX);
            a_.shift_ri(SHR, RAX, 32, true);
            a_.mov_mr(HI(), RAX);
        };
        auto call = [&](void (*f)(uint32_t, uint32_t)) {
            a_.mov_ri(RDI, rs);
            a_.mov_ri(RSI, rt);
            a_.mov_ri64(RAX, reinterpret_cast<uint64_t>(f));
            a_.call_r(RAX);
        };
        switch (d.op) {
        case OP_SLL:
            return shift_imm(SHL);
        case OP_SRL:
            return shift_imm(SHR);
        case OP_SRA:
            return shift_imm(SAR);
        case OP_SLLV:
            return shift_var(SHL);
        case OP_SRLV:
            return shift_var(SHR);
        case OP_SRAV:
            return shift_var(SAR);
        case OP_MFHI:
            return move(R(rd), HI());
        case OP_MFLO:
            return move(R(rd), LO());
        case OP_MTHI:
            return move(HI(), R(rs));
        case OP_MTLO:
            return move(LO(), R(rs));
        case OP_MULT:
            return product(true);
        case OP_MULTU:
            return product(false);
        case OP_DIV:
            return call(&emu_div);
        case OP_DIVU:
            return call(&emu_divu);
        case OP_ADDU:
            return three(ADD);
        case OP_SUBU:
            return three(SUB);
        case OP_AND:
            return three(AND);
        case OP_OR:
            return three(OR);
        case OP_XOR:
            return three(XOR);
        case OP_NOR:
            a_.mov_rm(RAX, R(rs));
            a_.alu_rm(OR, RAX, R(rt));
            a_.not_r(RAX);
            a_.mov_mr(R(rd), RAX);
            return;
        case OP_SLT:
            return set_if(CC_L, rd, false);
        case OP_SLTU:
            return set_if(CC_B, rd, false);
        case OP_SLTI:
            return set_if(CC_L, rt, true);
        case OP_SLTIU:
            return set_if(CC_B, rt, true);
        case OP_ADDIU:
            return with_imm(ADD);
        case OP_ANDI:
            return with_imm(AND);
        case OP_ORI:
            return with_imm(OR);
        case OP_XORI:
            return with_imm(XOR);
        default: // OP_LUI
            a_.mov_mi(R(rt), d.imm);
            return;
        }
    }
    // add, sub and addi: out to the single-step loop, which raises the
    // exception, on an overflow.
    void trap(const Decoded& d, uint32_t k, Npc npc) {
        using namespace x64;
        a_.mov_rm(RAX, R(d.rs));
        if (d.op == OP_ADDI) {
            a_.alu_ri(ADD, RAX, d.imm);
        } else {
            a_.alu_rm(d.op == OP_SUB ? SUB : ADD, RAX, R(d.rt));
        }
        bail_if(CC_O, k, npc);
        const uint32_t dest = d.op == OP_ADDI ? d.rt : d.rd;
        if (dest != 0) {
            a_.mov_mr(R(dest), RAX);
        }
    }
    static bool is_trap(uint8_t op) { return op == OP_ADD || op == OP_SUB || op == OP_ADDI; }

    // Word k, no branch; next: the word after it in the block (none: k is
    // the last). True when the code leaves the block here (a load on its
    // way).
    bool word(uint32_t k, const Decoded* next, Into into, Npc npc) {
        const Decoded& d = b_[k];
        if (is_load(d.op)) {
            load(d, k, npc);
            if (next == nullptr) {
                load_exit(d.rt, npc.kind == Npc::None ? Npc{Npc::Const, pc_of(len_)} : npc);
                return true;
            }
            land(d, *next);
        } else if (d.op == OP_SB || d.op == OP_SH || d.op == OP_SW) {
            store(d, k, next == nullptr ? Into::Ignore : into, npc);
        } else if (is_trap(d.op)) {
            trap(d, k, npc);
        } else {
            alu(d);
        }
        return false;
    }

    // The branch's compare; the condition under which it is taken.
    x64::Cond condition(const Decoded& d) {
        using namespace x64;
        if (d.op == OP_BEQ || d.op == OP_BNE) {
            a_.mov_rm(RAX, R(d.rs));
            a_.alu_rm(CMP, RAX, R(d.rt));
            return d.op == OP_BEQ ? CC_E : CC_NE;
        }
        a_.alu_mi(CMP, R(d.rs), 0);
        switch (d.op) {
        case OP_BLTZ:
            return CC_L;
        case OP_BGEZ:
            return CC_GE;
        case OP_BLEZ:
            return CC_LE;
        default:
            return CC_G;
        }
    }

    // A conditional branch at k and its delay slot: when taken the block
    // ends after the slot (the words after it go back to the budget). True
    // when the code leaves the block after the slot either way.
    bool side_exit(uint32_t k) {
        using namespace x64;
        const Decoded& br = b_[k];
        const Decoded& slot = b_[k + 1];
        const uint32_t rest = len_ - k - 2;
        const Decoded* const after = rest == 0 ? nullptr : &b_[k + 2];
        const Decoded* const target = entry_of(br.target);
        auto taken = [this, rest, target] {
            if (rest != 0) {
                a_.alu_ri(x64::ADD, R14, rest, true);
            }
            chain(target);
        };
        const uint32_t w = written_register(slot);
        if (writes_only_r0(slot)) {
            jcc_stub(condition(br), taken);
        } else if (!is_load(slot.op) && slot.op != OP_SB && slot.op != OP_SH &&
                   slot.op != OP_SW && (w == 0 || (w != br.rs && w != br.rt))) {
            // the slot leaves the compare's registers alone: it runs first
            word(k + 1, after, Into::BailNext, Npc{});
            jcc_stub(condition(br), taken);
        } else {
            a_.alu_rr(XOR, R15, R15);
            a_.setcc(condition(br), R15);
            if (is_load(slot.op)) {
                load(slot, k + 1, Npc{});
                a_.test_rr(R15, R15);
                jcc_stub(CC_NE, [this, rest, &slot, &br] {
                    if (rest != 0) {
                        a_.alu_ri(x64::ADD, R14, rest, true);
                    }
                    load_exit(slot.rt, Npc{Npc::Const, br.imm});
                });
                if (after == nullptr) {
                    load_exit(slot.rt, Npc{Npc::Const, pc_of(len_)});
                    return true;
                }
                land(slot, *after);
            } else {
                word(k + 1, after, Into::BailNextIfNotTaken, Npc{});
                a_.test_rr(R15, R15);
                jcc_stub(CC_NE, taken);
            }
        }
        return false;
    }

    // A jump (or a linking branch) at k; its delay slot is the block's last.
    void jump(uint32_t k) {
        using namespace x64;
        const Decoded& br = b_[k];
        const uint32_t link = pc_of(k) + 8;
        Npc npc{Npc::R15, 0};
        switch (br.op) {
        case OP_J:
            npc = Npc{Npc::Const, br.imm};
            break;
        case OP_JAL:
            a_.mov_mi(R(REG_RA), link);
            npc = Npc{Npc::Const, br.imm};
            break;
        case OP_JR:
            a_.mov_rm(R15, R(br.rs));
            break;
        case OP_JALR:
            a_.mov_rm(R15, R(br.rs));
            if (br.rd != 0) {
                a_.mov_mi(R(br.rd), link);
            }
            break;
        default: // bltzal, bgezal: the condition is read before the link is written
            a_.mov_ri(R15, link);
            a_.mov_ri(RAX, br.imm);
            a_.alu_mi(CMP, R(br.rs), 0);
            a_.cmov(br.op == OP_BLTZAL ? CC_L : CC_GE, R15, RAX);
            a_.mov_mi(R(REG_RA), link);
            break;
        }
        if (word(k + 1, nullptr, Into::Ignore, npc)) {
            return;
        }
        if (npc.kind == Npc::Const) {
            chain(entry_of(br.target));
        } else {
            chain_r15();
        }
    }
};
#undef JIT_FIELD

} // namespace

const void* compile_block(Jit& j, const Decoded* dcache, const Decoded* b, uint32_t len) {
    return BlockCompiler(j, dcache, b, len).compile();
}

} // namespace sim::detail
#endif
