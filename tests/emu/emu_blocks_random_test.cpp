// The fast loop's blocks against the single-step loop on random programs.
// Each program is MIPS-I machine code written straight into board memory: a
// run of segments, each setting the exception handler's recovery address to
// the next segment's start, optionally looping a counted number of times,
// and holding random items that stress what a block executor can get wrong
// (the load delay, exceptions anywhere, device accesses, every branch and
// jump with every kind of delay slot, stores into the code, chunk
// boundaries). Branches go forward only but for the counted back edges, so
// every program ends in the halt loop; nothing writes Status, so interrupts
// stay off. Both loops run each program stopped every N instructions; the
// state at every stop, the final memory and what went to the serial port
// must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/disasm.h"
#include "board/regs.h"
#include "emu/emu.h"
#include "board/sim/sim.h"
#include "emu_snapshot.h"
#include "random_operand.h"

namespace {

// ---- the board as the programs use it ----

constexpr uint32_t CODE = sim::RAM_BASE + 0x1000;
constexpr uint32_t DATA = sim::RAM_BASE + 0x8000; // within reach of CODE_BASE + 16 bits
constexpr uint32_t DATA_SIZE = 0x200;
// From DATA: what the random stores write, below a table of pointers into
// it, below the handler's record of the last exception (Cause, EPC, BadVAddr).
constexpr uint32_t STORED_SIZE = 0x1c0;
constexpr uint32_t POINTERS = 0x1c0, POINTER_COUNT = 8;
constexpr uint32_t LOG = 0x1f0;
constexpr uint32_t IMAGE_END = sim::RAM_BASE + 0x10000;
constexpr uint32_t CHUNK_WORDS = 64; // the blocks' chunks

// Registers the random code never writes: the handler's hash of what it
// saw, a hash of values the code computed (so that a value that differs
// shows at every stop after it, not only until it is overwritten), the loop
// counter, the exception count, the handler's scratch, the recovery address,
// the data area's base, the code's base.
constexpr unsigned HASH = 22, SEEN = 23, COUNTER = 24, EXCEPTIONS = 25, K0 = 26, K1 = 27,
                   DATA_BASE = 28, CODE_BASE = 30, RA = 31;
constexpr uint32_t RESERVED = 1u << HASH | 1u << SEEN | 1u << COUNTER | 1u << EXCEPTIONS |
                              1u << K0 | 1u << K1 | 1u << DATA_BASE | 1u << CODE_BASE;

// ---- encoding ----

constexpr uint32_t rtype(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | funct;
}
constexpr uint32_t itype(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xffff);
}
constexpr uint32_t mfc0(uint32_t rt, uint32_t rd) {
    return 0x40000000u | rt << 16 | rd << 11;
}
constexpr uint32_t NOP = 0;
constexpr uint32_t RFE = 0x42000010;
constexpr uint32_t HALT = 0x1000ffff; // b . (with a nop after it)

// clang-format off
enum : uint32_t { // primary opcodes
    J = 2, JAL, BEQ, BNE, BLEZ, BGTZ, ADDI, ADDIU, SLTI, SLTIU, ANDI, ORI, XORI, LUI,
    LB = 32, LH, LWL, LW, LBU, LHU, LWR, SB = 40, SH, SWL, SW, SWR = 46
};
enum : uint32_t { // special functions
    SLL = 0, SRL = 2, SRA, SLLV, SRLV = 6, SRAV, JR, JALR, SYSCALL = 12, BREAK, MFHI = 16, MTHI,
    MFLO, MTLO, MULT = 24, MULTU, DIV, DIVU, ADD = 32, ADDU, SUB, SUBU, AND, OR, XOR, NOR,
    SLT = 42, SLTU
};
// clang-format on
enum : uint32_t { BLTZ = 0, BGEZ = 1, BLTZAL = 16, BGEZAL = 17 }; // regimm rt codes

// The exception handler at the vector: counts the exception, hashes
// BadVAddr, Cause and EPC into HASH and records them at DATA + LOG (mfc0 has
// a load delay), then goes on after the faulting instruction, or at the
// recovery address in k1 when that was in a delay slot or was a fetch (at a
// misaligned address or outside memory).
const std::vector<uint32_t> HANDLER = {
    mfc0(K0, 8),
    itype(ADDIU, EXCEPTIONS, EXCEPTIONS, 1),
    itype(SW, DATA_BASE, K0, LOG + 8),
    rtype(XOR, HASH, K0, HASH),
    mfc0(K0, 13),
    rtype(ADDU, HASH, HASH, HASH),
    itype(SW, DATA_BASE, K0, LOG),
    rtype(XOR, HASH, K0, HASH),
    itype(1, K0, BLTZ, 16), // in a delay slot: to the recovery
    mfc0(K0, 14),
    NOP,
    itype(SW, DATA_BASE, K0, LOG + 4),
    rtype(XOR, HASH, K0, HASH),
    itype(ANDI, K0, K0, 3),
    itype(BNE, K0, 0, 10), // a misaligned fetch
    mfc0(K0, 14),
    NOP,
    rtype(SRL, 0, K0, K0, 30),
    itype(ADDIU, K0, K0, 0xffff),
    itype(BNE, K0, 0, 5), // a fetch outside memory
    mfc0(K0, 14),
    NOP,
    itype(ADDIU, K0, K0, 4),
    rtype(JR, K0, 0, 0),
    RFE,
    rtype(JR, K1, 0, 0), // the recovery
    RFE,
};

// ---- programs ----

// What a word of a generated program may become when the program stores
// into it: FIXED words are part of an item's structure (a setup, a branch,
// a jump's register) and are never patched; PLAIN words may be replaced by
// a whole word of arithmetic or a load; IMM words (arithmetic with an
// immediate, loads) also may have their immediate rewritten.
enum class Role : uint8_t { FIXED, PLAIN, IMM };

struct Word {
    uint32_t w;
    const char* note;
    Role role = Role::FIXED;
    bool land = false;   // a branch or jump may go here
    bool slot = false;   // a delay slot
    uint8_t patched = 0; // a store of the program rewrites it: 1 the whole word, 2 its immediate
};

struct Program {
    uint32_t seed = 0;
    std::vector<Word> code; // from CODE
    std::vector<uint32_t> data;
};

class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) { p_.seed = seed; }

    Program make() {
        prologue();
        const uint32_t segments = 4 + pick(9);
        for (uint32_t i = 0; i < segments; ++i) {
            segment();
        }
        emit(HALT, "halt");
        emit(NOP, "halt slot");
        code()[code().size() - 2].land = true;
        for (uint32_t i = 0; i < DATA_SIZE / 4; ++i) {
            p_.data.push_back(operand());
        }
        for (uint32_t i = 0; i < POINTER_COUNT; ++i) {
            p_.data[POINTERS / 4 + i] = DATA + 4 * pick((STORED_SIZE - 0x10) / 4);
        }
        return std::move(p_);
    }

  private:
    // ---- randomness ----
    uint32_t pick(uint32_t n) { return random_below(rng_, n); }
    bool chance(uint32_t percent) { return pick(100) < percent; }
    uint32_t operand() { return random_operand(rng_); }
    uint32_t imm16() {
        static constexpr uint32_t edges[] = {0,      1,      0x7f,   0x80,   0xff,  0x7fff,
                                             0x8000, 0xff7f, 0xff80, 0xfff0, 0xffff};
        return chance(25) ? edges[pick(sizeof edges / sizeof edges[0])] : pick(0x10000);
    }
    // A register to write: mostly a few, so that instructions depend on each
    // other; sometimes r0; never a reserved or protected one.
    unsigned dst() {
        if (pick(12) == 0) {
            return 0;
        }
        return nonzero_dst();
    }
    unsigned nonzero_dst() {
        for (;;) {
            const unsigned r = pick(4) != 0 ? 1 + pick(11) : 1 + pick(31);
            if (((RESERVED | protect_) >> r & 1) == 0) {
                written_.push_back(r);
                return r;
            }
        }
    }
    // A register to read: any, r0 and the reserved ones included.
    unsigned src() {
        if (pick(10) == 0) {
            return 0;
        }
        return pick(4) != 0 ? 1 + pick(11) : pick(32);
    }

    // ---- emitting ----
    std::vector<Word>& code() { return p_.code; }
    size_t here() const { return p_.code.size(); }
    static uint32_t addr(size_t i) { return CODE + 4 * static_cast<uint32_t>(i); }
    size_t emit(uint32_t w, const char* note, Role role = Role::FIXED) {
        code().push_back(Word{w, note, role});
        return here() - 1;
    }
    void li(unsigned r, uint32_t v, const char* note) {
        emit(itype(LUI, 0, r, v >> 16), note);
        emit(itype(ORI, r, r, v), note);
    }
    // Fillers (arithmetic that cannot trap, writing no protected register)
    // until the next word is `from_end` words before its chunk's end, when
    // that is at most `most` words on: puts a branch or a load at a chunk's
    // last word.
    void pad_to_chunk_end(uint32_t from_end, uint32_t most = 24) {
        const uint32_t want = CHUNK_WORDS - 1 - from_end;
        const uint32_t at = static_cast<uint32_t>(here() + (CODE >> 2)) % CHUNK_WORDS;
        const uint32_t n = (want + CHUNK_WORDS - at) % CHUNK_WORDS;
        if (n > most) {
            return;
        }
        for (uint32_t i = 0; i < n; ++i) {
            emit(safe_alu(), "chunk pad");
        }
    }
    void maybe_pad(uint32_t from_end = 0) {
        if (chance(loop_start_ != SIZE_MAX ? 25 : 12)) {
            pad_to_chunk_end(from_end);
        }
    }

    // ---- instructions ----
    // R-type arithmetic of every kind (add and sub may trap).
    uint32_t alu_r(unsigned rd, unsigned rs, unsigned rt) {
        static constexpr uint32_t ops[] = {SLL,  SRL,  SRA,  SLLV,  SRLV, SRAV, MFHI, MTHI,
                                           MFLO, MTLO, MULT, MULTU, DIV,  DIVU, ADD,  ADDU,
                                           SUB,  SUBU, AND,  OR,    XOR,  NOR,  SLT,  SLTU};
        const uint32_t f = ops[pick(sizeof ops / sizeof ops[0])];
        switch (f) {
        case SLL:
        case SRL:
        case SRA:
            return rtype(f, 0, rt, rd, pick(32));
        case MFHI:
        case MFLO:
            return rtype(f, 0, 0, rd);
        case MTHI:
        case MTLO:
            return rtype(f, rs, 0, 0);
        case MULT:
        case MULTU:
        case DIV:
        case DIVU:
            return rtype(f, rs, rt, 0);
        default:
            return rtype(f, rs, rt, rd);
        }
    }
    // I-type arithmetic of every kind (addi may trap).
    uint32_t alu_i(unsigned rt, unsigned rs) {
        static constexpr uint32_t ops[] = {ADDI, ADDIU, SLTI, SLTIU, ANDI, ORI, XORI, LUI};
        const uint32_t op = ops[pick(sizeof ops / sizeof ops[0])];
        return itype(op, op == LUI ? 0 : rs, rt, imm16());
    }
    uint32_t safe_alu() {
        static constexpr uint32_t ops[] = {ADDU, SUBU, AND, OR, XOR, NOR, SLT, SLTU, SLLV};
        return rtype(ops[pick(sizeof ops / sizeof ops[0])], src(), src(), dst());
    }
    uint32_t any_alu(unsigned rd) {
        return chance(50) ? alu_r(rd, src(), src()) : alu_i(rd, src());
    }
    uint32_t data_offset(uint32_t size) { return pick(STORED_SIZE / size) * size; }
    uint32_t load_word(unsigned rt) {
        static constexpr uint32_t ops[] = {LB, LBU, LH, LHU, LW};
        static constexpr uint32_t sizes[] = {1, 1, 2, 2, 4};
        const uint32_t k = pick(5);
        return itype(ops[k], DATA_BASE, rt, data_offset(sizes[k]));
    }
    uint32_t store_word(unsigned rt) {
        static constexpr uint32_t ops[] = {SB, SH, SW};
        static constexpr uint32_t sizes[] = {1, 2, 4};
        const uint32_t k = pick(3);
        return itype(ops[k], DATA_BASE, rt, data_offset(sizes[k]));
    }
    // What a store into the code writes over a word: arithmetic or a load,
    // never a store, branch or jump, so that the program keeps its shape.
    uint32_t patch_value() {
        switch (pick(3)) {
        case 0:
            return alu_r(nonzero_dst(), src(), src());
        case 1:
            return alu_i(nonzero_dst(), src());
        default:
            return load_word(nonzero_dst());
        }
    }
    // Instructions that read register r (or write it, or load it again)
    // right after a load of it, in its delay slot.
    uint32_t follower(unsigned r) {
        switch (pick(9)) {
        case 0:
            return rtype(ADDU, r, src(), dst());
        case 1:
            return rtype(SUBU, src(), r, dst());
        case 2:
            return itype(ADDIU, r, r, imm16()); // reads and writes it
        case 3:
            return any_alu(r); // writes it: the loaded value is dropped
        case 4:
            return load_word(r); // another load of it
        case 5:
            return itype(SW, DATA_BASE, r, data_offset(4)); // stores the old value
        case 6:
            return rtype(MULT, r, r, 0);
        case 7:
            return itype(pick(2) != 0 ? LWL : LWR, DATA_BASE, r, pick(DATA_SIZE));
        default:
            return any_alu(dst());
        }
    }

    // ---- branch fixing ----
    enum class Fix : uint8_t { BRANCH, JUMP, LI, PATCH, PATCH_IMM };
    struct Fixup {
        Fix kind;
        size_t at;      // the word to fix (LI: the lui, the ori after it)
        size_t min;     // the earliest word it may go to or patch
        uint32_t delta; // LI: added to the target's address
    };
    void fix_later(Fix kind, size_t at, size_t min, uint32_t delta = 0) {
        fixups_.push_back(Fixup{kind, at, min, delta});
    }
    // A random word in [min, end) that `ok` accepts (SIZE_MAX: none).
    template <typename Ok> size_t choose(size_t min, size_t end, Ok ok) {
        std::vector<size_t> c;
        for (size_t i = min; i < end; ++i) {
            if (ok(code()[i])) {
                c.push_back(i);
            }
        }
        return c.empty() ? SIZE_MAX : c[pick(static_cast<uint32_t>(c.size()))];
    }
    static bool whole_patchable(const Word& w) { return w.role != Role::FIXED && w.patched != 2; }
    static bool imm_patchable(const Word& w) { return w.role == Role::IMM && w.patched != 1; }
    // The store at `at` (base CODE_BASE) writes into word t (or, there being
    // none, SIZE_MAX, into the data area).
    void aim_store(size_t at, size_t t, uint32_t byte, uint8_t how) {
        uint32_t off = DATA - CODE + data_offset(4) + byte;
        if (t != SIZE_MAX) {
            off = 4 * static_cast<uint32_t>(t) + byte;
            code()[t].patched = how;
        }
        code()[at].w = (code()[at].w & 0xffff0000u) | off;
    }
    // Where a forward branch or jump goes: a word that may be gone to in
    // [min, end], end being the next segment's start.
    size_t landing(size_t min, size_t end) {
        const size_t t = choose(min, end, [](const Word& x) { return x.land; });
        return t == SIZE_MAX || chance(10) ? end : t;
    }
    void resolve(size_t end) {
        for (const Fixup& f : fixups_) {
            Word& w = code()[f.at];
            switch (f.kind) {
            case Fix::BRANCH: {
                const size_t t = landing(f.min, end);
                w.w |= static_cast<uint32_t>(t - f.at - 1) & 0xffff;
                break;
            }
            case Fix::JUMP: {
                const size_t t = landing(f.min, end);
                w.w |= (addr(t) >> 2) & 0x03ffffff;
                break;
            }
            case Fix::LI: {
                const size_t t = landing(f.min, end);
                const uint32_t v = addr(t) + f.delta;
                w.w |= v >> 16;
                code()[f.at + 1].w |= v & 0xffff;
                break;
            }
            case Fix::PATCH:
                aim_store(f.at, choose(f.min, end, whole_patchable), 0, 1);
                break;
            case Fix::PATCH_IMM:
                aim_store(f.at, choose(f.min, end, imm_patchable),
                          code()[f.at].w >> 26 == SB ? 2 + pick(2) : 2, 2);
                break;
            }
        }
        fixups_.clear();
    }

    // ---- the program's frame ----
    void prologue() {
        li(DATA_BASE, DATA, "data base");
        li(CODE_BASE, CODE, "code base");
        for (unsigned r = 1; r < 32; ++r) {
            if ((RESERVED >> r & 1) == 0) {
                li(r, operand(), "initial value");
            }
        }
        emit(rtype(MTHI, src(), 0, 0), "initial hi");
        emit(rtype(MTLO, src(), 0, 0), "initial lo");
    }

    void segment() {
        const size_t k1 = here();
        emit(itype(LUI, 0, K1, 0), "recovery");
        emit(itype(ORI, K1, K1, 0), "recovery");
        code()[k1].land = true;
        loop_start_ = SIZE_MAX;
        const bool loop = chance(55);
        if (loop) {
            emit(itype(ADDIU, 0, COUNTER, chance(80) ? 2 + pick(7) : 10 + pick(30)), "loop count");
            loop_start_ = here();
        }
        // sometimes a tight loop, of one block or two
        const uint32_t items = loop && chance(25) ? 1 + pick(2) : 4 + pick(12);
        for (uint32_t i = 0; i < items; ++i) {
            item();
        }
        if (loop_start_ != SIZE_MAX) {
            back_edge();
        }
        const uint32_t end = addr(here());
        code()[k1].w |= end >> 16;
        code()[k1 + 1].w |= end & 0xffff;
        resolve(here());
    }

    // A counted loop's back edge: the counter stepped before the branch or
    // in its delay slot.
    void back_edge() {
        const auto back = [this](size_t at) {
            return static_cast<uint32_t>(loop_start_ - at - 1) & 0xffff;
        };
        maybe_pad();
        switch (pick(3)) {
        case 0: {
            emit(itype(ADDIU, COUNTER, COUNTER, 0xffff), "loop step");
            const size_t b = emit(itype(BGTZ, COUNTER, 0, 0), "loop back");
            code()[b].w |= back(b);
            delay_slot(COUNTER);
            break;
        }
        case 1: {
            const size_t b = emit(itype(BGTZ, COUNTER, 0, 0), "loop back");
            code()[b].w |= back(b);
            emit(itype(ADDIU, COUNTER, COUNTER, 0xffff), "loop step");
            break;
        }
        default: {
            const size_t b = emit(itype(BNE, COUNTER, 0, 0), "loop back");
            code()[b].w |= back(b);
            emit(itype(ADDIU, COUNTER, COUNTER, 0xffff), "loop step");
            break;
        }
        }
    }

    // ---- items ----
    using ItemFn = void (Generator::*)();
    struct Kind {
        const char* name;
        uint32_t weight;
        ItemFn fn;
    };
    void item() {
        static const Kind kinds[] = {
            {"alu", 14, &Generator::item_alu},
            {"run", 3, &Generator::item_run},
            {"value", 5, &Generator::item_value},
            {"overflow", 2, &Generator::item_overflow},
            {"load", 12, &Generator::item_load},
            {"store", 6, &Generator::item_store},
            {"pointer", 3, &Generator::item_pointer},
            {"chain after load", 1, &Generator::item_chain_after_load},
            {"partial", 4, &Generator::item_partial},
            {"bad access", 2, &Generator::item_bad_access},
            {"device", 3, &Generator::item_device},
            {"mfc0", 2, &Generator::item_mfc0},
            {"trap", 1, &Generator::item_trap},
            {"branch", 12, &Generator::item_branch},
            {"jump", 4, &Generator::item_jump},
            {"jump register", 5, &Generator::item_jump_register},
            {"patch later", 4, &Generator::item_patch_later},
            {"patch slot", 3, &Generator::item_patch_slot},
            {"patch loop", 3, &Generator::item_patch_loop},
            {"patch loop slot", 2, &Generator::item_patch_loop_slot},
        };
        uint32_t total = 0;
        for (const Kind& k : kinds) {
            total += k.weight;
        }
        uint32_t x = pick(total);
        const Kind* k = kinds;
        while (x >= k->weight) {
            x -= k->weight;
            ++k;
        }
        const size_t start = here();
        protect_ = 0;
        written_.clear();
        (this->*k->fn)();
        protect_ = 0;
        if (here() > start) {
            code()[start].land = true;
        }
        if (chance(50)) {
            // a register the item wrote into SEEN (SEEN := 2 SEEN ^ r)
            const unsigned r =
                written_.empty() ? src() : written_[pick(static_cast<uint32_t>(written_.size()))];
            code()[emit(rtype(ADDU, SEEN, SEEN, SEEN), "seen")].land = true;
            emit(rtype(XOR, SEEN, r, SEEN), "seen");
        }
    }

    // Arithmetic of any kind (an R-type word's low half is its function: no
    // immediate to rewrite).
    void emit_alu(const char* note) {
        const unsigned rd = dst();
        const uint32_t w = chance(50) ? alu_r(rd, src(), src()) : alu_i(rd, src());
        emit(w, note, w >> 26 == 0 ? Role::PLAIN : Role::IMM);
    }
    void item_alu() { emit_alu("alu"); }
    // A long straight run of arithmetic, loads and stores: long blocks,
    // across chunks.
    void item_run() {
        for (uint32_t n = 8 + pick(40); n > 0; --n) {
            switch (pick(4)) {
            case 0:
                emit(load_word(dst()), "run: load", Role::IMM);
                break;
            case 1:
                emit(store_word(src()), "run: store", Role::PLAIN);
                break;
            default:
                emit_alu("run: alu");
                break;
            }
        }
    }
    void item_value() {
        const unsigned r = dst();
        const uint32_t v = operand();
        emit(itype(LUI, 0, r, v >> 16), "value", Role::IMM);
        emit(itype(ORI, r, r, v), "value", Role::IMM);
    }
    // add, sub or addi at the edge of the signed range, trapping or just not.
    void item_overflow() {
        const unsigned a = nonzero_dst();
        protect_ = 1u << a;
        const bool high = chance(50);
        li(a, high ? 0x7fffffff : 0x80000000, "overflow operand");
        const unsigned d = chance(30) ? a : dst();
        switch (pick(4)) {
        case 0:
            emit(rtype(ADD, a, a, d), "overflow add");
            break;
        case 1:
            emit(itype(ADDI, a, d, high ? 1 : 0xffff), "overflow addi");
            break;
        case 2:
            emit(high ? rtype(SUB, a, 0, d) : rtype(SUB, 0, a, d),
                 high ? "sub, no overflow" : "overflow sub");
            break;
        default:
            emit(itype(ADDI, a, d, high ? 0xffff : 1), "addi, no overflow");
            break;
        }
    }
    // A load and what reads its register, writes it or loads it again in
    // its delay slot; sometimes the load is its chunk's last word.
    void item_load() {
        const unsigned r = dst();
        maybe_pad();
        emit(load_word(r), "load", Role::IMM);
        if (chance(80)) {
            emit(follower(r), "load follower", Role::PLAIN);
        }
    }
    // A load at a chunk's end, so on its way into the next block, which
    // writes its register (dropping it) and jumps to a block whose first
    // instruction overflows with that register: the fast loop leaves it to
    // the single-step loop, which must find the register as written.
    void item_chain_after_load() {
        const unsigned r = nonzero_dst();
        protect_ = 1u << r;
        pad_to_chunk_end(0, CHUNK_WORDS);
        emit(load_word(r), "load at a chunk's end");
        emit(itype(LUI, 0, r, 0x7fff), "writes the loaded register");
        const size_t at = emit(itype(J, 0, 0, 0), "jump");
        code()[at].w |= (addr(at + 2) >> 2) & 0x03ffffff;
        emit(NOP, "slot: nop");
        emit(rtype(ADD, r, r, dst()), "overflow");
    }
    void item_store() { emit(store_word(src()), "store", Role::PLAIN); }
    // A pointer from the table, and a load through it in the load's delay
    // slot (the old base: mostly a fault) or after it; a store only after
    // it (the old base might be anything).
    void item_pointer() {
        const unsigned b = nonzero_dst();
        protect_ = 1u << b;
        emit(itype(LW, DATA_BASE, b, POINTERS + 4 * pick(POINTER_COUNT)), "pointer");
        const bool gap = chance(60);
        if (gap) {
            emit(chance(50) ? NOP : safe_alu(), "after pointer");
        }
        static constexpr uint32_t ops[] = {LB, LBU, LH, LHU, LW, SB, SH, SW};
        const uint32_t op = ops[pick(gap ? 8 : 5)];
        const uint32_t size = op == LW || op == SW ? 4 : op == LH || op == LHU || op == SH ? 2 : 1;
        emit(itype(op, b, op >= SB ? src() : dst(), size * pick(16 / size)), "through pointer");
    }
    // lwl/lwr/swl/swr: pairs, single ones, and after a load of their register.
    void item_partial() {
        const unsigned r = dst();
        const uint32_t o = pick(STORED_SIZE - 3);
        switch (pick(5)) {
        case 0:
            emit(itype(LWL, DATA_BASE, r, o), "lwl", Role::IMM);
            emit(itype(LWR, DATA_BASE, r, o + 3), "lwr", Role::IMM);
            break;
        case 1:
            emit(itype(SWL, DATA_BASE, src(), o), "swl");
            emit(itype(SWR, DATA_BASE, src(), o + 3), "swr");
            break;
        case 2:
            emit(load_word(r), "load", Role::IMM);
            emit(itype(pick(2) != 0 ? LWL : LWR, DATA_BASE, r, o), "partial after load");
            break;
        case 3:
            emit(itype(pick(2) != 0 ? LWL : LWR, DATA_BASE, r, o), "partial", Role::IMM);
            emit(follower(r), "partial follower", Role::PLAIN);
            break;
        default:
            emit(itype(pick(2) != 0 ? SWL : SWR, DATA_BASE, src(), o), "partial store");
            break;
        }
    }
    // Address errors (misaligned) and bus errors (outside memory and devices).
    void item_bad_access() {
        static constexpr uint32_t outside[] = {0x20000000, 0x90000000, 0x00000100,
                                               0xa0014000, 0xfffffff0, 0x3ffffffc};
        const unsigned r = dst();
        switch (pick(3)) {
        case 0: {
            static constexpr uint32_t ops[] = {LH, LHU, LW, SH, SW};
            emit(itype(ops[pick(5)], DATA_BASE, r, data_offset(4) + 1 + pick(3)), "misaligned");
            break;
        }
        case 1: {
            const unsigned b = nonzero_dst();
            protect_ = 1u << b;
            li(b, outside[pick(sizeof outside / sizeof outside[0])], "outside");
            static constexpr uint32_t ops[] = {LB, LW, LHU, SB, SW};
            emit(itype(ops[pick(5)], b, r, 0), "bus error");
            break;
        }
        default:
            // a load through any register: mostly outside memory
            emit(itype(LW, src(), r, 0), "load anywhere", Role::PLAIN);
            break;
        }
    }
    // Serial port, LED port and timer registers through every access size.
    void device_setup(unsigned b) {
        static constexpr uint32_t regs[] = {
            board::UART0_BASE + board::UART_DATA, board::UART0_BASE + board::UART_STAT,
            board::UART1_BASE + board::UART_STAT, board::LED_PORT, board::TIMER_USEC};
        li(b, regs[pick(sizeof regs / sizeof regs[0])], "device");
    }
    uint32_t device_access(unsigned b, unsigned r) {
        static constexpr uint32_t ops[] = {LW, LB, LBU, LH, LHU, SW, SB, SH};
        const uint32_t op = ops[pick(sizeof ops / sizeof ops[0])];
        const uint32_t size = op == LW || op == SW ? 4 : op == LH || op == LHU || op == SH ? 2 : 1;
        return itype(op, b, op >= SB ? src() : r, pick(4 / size) * size);
    }
    void item_device() {
        const unsigned b = nonzero_dst();
        protect_ = 1u << b;
        device_setup(b);
        const unsigned r = dst();
        emit(device_access(b, r), "device access");
        if (chance(60)) {
            emit(follower(r), "device follower", Role::PLAIN);
        }
    }
    void item_mfc0() {
        static constexpr uint32_t regs[] = {12, 13, 14, 8, 15};
        const unsigned r = dst();
        emit(mfc0(r, regs[pick(5)]), "mfc0");
        emit(follower(r), "mfc0 follower", Role::PLAIN);
    }
    void item_trap() {
        static constexpr uint32_t words[] = {rtype(SYSCALL, 0, 0, 0), rtype(BREAK, 0, 0, 0),
                                             0x7c000000,  // reserved
                                             0x44020000}; // mfc1: coprocessor unusable
        emit(words[pick(4)], "trap");
    }

    // The delay slot of a branch or jump, of each kind by weight; `setup`
    // places what a slot needs before the branch (a register it uses).
    enum SlotKind : uint32_t {
        SLOT_NOP,
        SLOT_WRITES_OWN, // writes the branch's (or jump's) register
        SLOT_ALU,
        SLOT_LOADS_OWN, // a load of the branch's register
        SLOT_LOAD,
        SLOT_STORE,
        SLOT_MISALIGNED,
        SLOT_TRAP,
        SLOT_DEVICE,   // setup: the device register's address
        SLOT_OVERFLOW, // setup: an operand that overflows
        SLOT_PARTIAL,
        SLOT_PATCH,     // a store into a later word; setup: its value
        SLOT_PATCH_IMM, // a store into a later word's immediate
        SLOT_KINDS
    };
    struct Slot {
        uint32_t kind;
        unsigned base = 0; // the register the setup set
    };
    uint32_t slot_kind() {
        static constexpr uint32_t weights[SLOT_KINDS] = {3, 3, 3, 3, 3, 2, 1, 1, 2, 1, 2, 2, 1};
        uint32_t total = 0;
        for (const uint32_t w : weights) {
            total += w;
        }
        uint32_t x = pick(total);
        uint32_t k = 0;
        while (x >= weights[k]) {
            x -= weights[k++];
        }
        return k;
    }
    Slot slot_setup() {
        Slot s{slot_kind()};
        if (s.kind == SLOT_DEVICE || s.kind == SLOT_OVERFLOW || s.kind == SLOT_PATCH) {
            s.base = nonzero_dst();
            protect_ |= 1u << s.base;
            if (s.kind == SLOT_DEVICE) {
                device_setup(s.base);
            } else if (s.kind == SLOT_OVERFLOW) {
                li(s.base, 0x7fffffff, "overflow operand");
            } else {
                li(s.base, patch_value(), "patch value");
            }
        }
        return s;
    }
    // The slot of a branch or jump that reads `reads` (0: none).
    size_t slot(const Slot& s, unsigned reads) {
        const size_t at = slot_word(s, reads);
        code()[at].slot = true;
        return at;
    }
    size_t slot_word(const Slot& s, unsigned reads) {
        const unsigned own = reads != 0 && (RESERVED >> reads & 1) == 0 ? reads : dst();
        switch (s.kind) {
        case SLOT_NOP:
            return emit(NOP, "slot: nop");
        case SLOT_WRITES_OWN:
            return emit(itype(ADDIU, own, own, imm16()), "slot: writes the branch's register",
                        Role::IMM);
        case SLOT_ALU:
            return emit(any_alu(dst()), "slot: alu", Role::PLAIN);
        case SLOT_LOADS_OWN:
            return emit(load_word(own), "slot: load of the branch's register", Role::IMM);
        case SLOT_LOAD:
            return emit(load_word(dst()), "slot: load", Role::IMM);
        case SLOT_STORE:
            return emit(store_word(src()), "slot: store", Role::PLAIN);
        case SLOT_MISALIGNED:
            return emit(itype(LW, DATA_BASE, dst(), 2), "slot: misaligned load");
        case SLOT_TRAP:
            return emit(rtype(pick(2) != 0 ? SYSCALL : BREAK, 0, 0, 0), "slot: trap");
        case SLOT_DEVICE:
            return emit(device_access(s.base, dst()), "slot: device access");
        case SLOT_OVERFLOW:
            return emit(itype(ADDI, s.base, dst(), 1), "slot: overflow");
        case SLOT_PARTIAL:
            return emit(itype(pick(2) != 0 ? LWL : SWR, DATA_BASE, dst(), pick(64)),
                        "slot: partial");
        case SLOT_PATCH: {
            const size_t at = emit(itype(SW, CODE_BASE, s.base, 0), "slot: patch later");
            fix_later(Fix::PATCH, at, at + 1);
            return at;
        }
        default: {
            const size_t at = emit(itype(pick(2) != 0 ? SH : SB, CODE_BASE, src(), 0),
                                   "slot: patch an immediate later");
            fix_later(Fix::PATCH_IMM, at, at + 1);
            return at;
        }
        }
    }
    // A slot without a setup.
    size_t delay_slot(unsigned reads) {
        Slot s{slot_kind()};
        if (s.kind == SLOT_DEVICE || s.kind == SLOT_OVERFLOW || s.kind == SLOT_PATCH) {
            s.kind = SLOT_NOP;
        }
        return slot(s, reads);
    }

    // Every conditional branch, taken and not, after operands set to known
    // values or loaded right before it (the branch sees the old value).
    void item_branch() {
        const Slot s = slot_setup();
        unsigned a = src(), b = src();
        const uint32_t operands = pick(5);
        switch (operands) {
        case 0: { // known values
            a = nonzero_dst();
            protect_ |= 1u << a;
            static constexpr uint32_t values[] = {0, 1, 0xffffffff, 0x80000000, 0x7fffffff};
            const uint32_t v = values[pick(5)];
            li(a, v, "branch operand");
            if (chance(50)) {
                b = chance(50) ? a : 0;
            }
            break;
        }
        case 1: // a load of the operand in the instruction before
            a = nonzero_dst();
            protect_ |= 1u << a;
            maybe_pad(1);
            // (not patched when the delay slot needs a register set before)
            emit(load_word(a), "load before branch", s.base != 0 ? Role::FIXED : Role::IMM);
            break;
        case 2:
            b = a; // beq taken, bne not
            break;
        default:
            break;
        }
        if (operands != 1) {
            maybe_pad();
        }
        static constexpr uint32_t kinds[] = {BEQ,        BNE,        BLEZ,         BGTZ,
                                             100 + BLTZ, 100 + BGEZ, 100 + BLTZAL, 100 + BGEZAL};
        const uint32_t k = kinds[pick(8)];
        if ((k == 100 + BLTZAL || k == 100 + BGEZAL) && chance(20)) {
            // the link register as the condition, of either sign
            a = RA;
            if (operands != 1 && chance(70)) {
                li(RA, chance(50) ? 0x80000000u | pick(0x10000) : pick(0x10000), "branch operand");
            }
        }
        if ((k == 100 + BLTZAL || k == 100 + BGEZAL) && operands != 1 && chance(20)) {
            emit(load_word(RA), "load of the link before branch");
        }
        const uint32_t w = k >= 100 ? itype(1, a, k - 100, 0) : itype(k, a, k <= BNE ? b : 0, 0);
        const size_t at = emit(w, "branch");
        fix_later(Fix::BRANCH, at, at + 2);
        slot(s, a);
        if (s.base == 0 && chance(25)) {
            code().back().land = true; // the delay slot as a target of its own
        }
    }
    void item_jump() {
        const Slot s = slot_setup();
        maybe_pad();
        const bool link = chance(50);
        if (chance(25)) {
            // the jump's link (or a register of no concern) loaded just before
            emit(load_word(link && chance(70) ? RA : dst()), "load before jump");
        }
        const size_t at = emit(itype(link ? JAL : J, 0, 0, 0), "jump");
        fix_later(Fix::JUMP, at, at + 2);
        slot(s, 0);
    }
    // jr and jalr (rd == rs too) to a later word, a misaligned address or
    // one outside memory.
    void item_jump_register() {
        const Slot s = slot_setup();
        const unsigned r = nonzero_dst();
        protect_ |= 1u << r;
        const size_t lui = here();
        // 0 to 4 a word, 5 and 6 misaligned, 7 outside
        const uint32_t where = pick(8);
        static constexpr uint32_t outside[] = {0x20000000, 0xbfc00000, 0x00000000, 0x80000000};
        if (where < 7) {
            emit(itype(LUI, 0, r, 0), "jump target");
            emit(itype(ORI, r, r, 0), "jump target");
        } else {
            li(r, outside[pick(4)], "jump target outside");
        }
        if (chance(30)) {
            emit(safe_alu(), "before jump");
        }
        maybe_pad();
        uint32_t w;
        unsigned link = 0;
        switch (pick(4)) {
        case 0:
            w = rtype(JR, r, 0, 0);
            break;
        case 1:
            w = rtype(JALR, r, 0, r); // rd == rs
            link = r;
            break;
        case 2:
            w = rtype(JALR, r, 0, RA);
            link = RA;
            break;
        default:
            link = dst();
            w = rtype(JALR, r, 0, link);
            break;
        }
        if (chance(25)) {
            // a load of the jump's register (the jump and its slot see the
            // old value) or of its link (which the link overwrites)
            emit(load_word(link != 0 && chance(50) ? link : r), "load before jump");
        }
        const size_t at = emit(w, "jump register");
        if (where < 7) {
            fix_later(Fix::LI, lui, at + 2, where == 6 ? 2 : where == 5 ? 1 : 0);
        }
        slot(s, r);
    }

    // A store into a word further on in the same run (often the very next
    // one), a whole word or its immediate.
    void item_patch_later() {
        const unsigned r = nonzero_dst();
        switch (pick(3)) {
        case 0: { // the next word
            li(r, patch_value(), "patch value");
            const size_t st = emit(itype(SW, CODE_BASE, r, 0), "patch the next word");
            const size_t t = emit(any_alu(dst()), "patched", Role::PLAIN);
            aim_store(st, t, 0, 1);
            break;
        }
        case 1:
            li(r, patch_value(), "patch value");
            fix_later(Fix::PATCH, emit(itype(SW, CODE_BASE, r, 0), "patch later"), here());
            break;
        default:
            fix_later(Fix::PATCH_IMM,
                      emit(itype(pick(2) != 0 ? SH : SB, CODE_BASE, src(), 0),
                           "patch an immediate later"),
                      here());
            break;
        }
    }
    // A store into the delay slot of the branch or jump right after it.
    void item_patch_slot() {
        const unsigned r = nonzero_dst();
        li(r, patch_value(), "patch value");
        const size_t st = emit(itype(SW, CODE_BASE, r, 0), "patch the slot");
        for (uint32_t n = pick(3); n > 0; --n) {
            emit(safe_alu(), "before branch");
        }
        maybe_pad();
        size_t at;
        if (chance(70)) {
            at = emit(itype(chance(50) ? BEQ : BNE, src(), src(), 0), "branch");
            fix_later(Fix::BRANCH, at, at + 2);
        } else {
            at = emit(itype(J, 0, 0, 0), "jump");
            fix_later(Fix::JUMP, at, at + 2);
        }
        const size_t t = emit(any_alu(dst()), "slot: patched", Role::PLAIN);
        code()[t].slot = true;
        aim_store(st, t, 0, 1);
    }
    // In a loop: a store into the loop's body before it, with a word that
    // changes with the counter, so that each turn runs other code.
    void item_patch_loop() {
        if (loop_start_ == SIZE_MAX) {
            item_alu();
            return;
        }
        if (chance(50)) {
            // an immediate form (or a load) whose immediate stays small with
            // the count added
            static constexpr uint32_t ops[] = {ADDIU, ORI, XORI, ANDI, SLTI, LW};
            const uint32_t op = ops[pick(sizeof ops / sizeof ops[0])];
            const uint32_t value = op == LW ? itype(LW, DATA_BASE, nonzero_dst(), data_offset(4))
                                            : itype(op, src(), nonzero_dst(), pick(0x1000));
            const unsigned r = nonzero_dst();
            li(r, value, "patch value");
            emit(rtype(ADDU, r, COUNTER, r), "patch value plus the count");
            const size_t st = emit(itype(SW, CODE_BASE, r, 0), "patch the loop");
            // often a delay slot or a chunk's first word, whose change the
            // blocks before must see
            size_t t = SIZE_MAX;
            if (chance(60)) {
                t = choose(loop_start_, st, [this](const Word& w) {
                    const auto i = static_cast<size_t>(&w - code().data());
                    return whole_patchable(w) && w.slot && (addr(i) / 4) % CHUNK_WORDS == 0;
                });
            }
            if (t == SIZE_MAX && chance(50)) {
                t = choose(loop_start_, st,
                           [](const Word& w) { return whole_patchable(w) && w.slot; });
            }
            if (t == SIZE_MAX) {
                t = choose(loop_start_, st, whole_patchable);
            }
            aim_store(st, t, 0, 1);
        } else {
            const size_t st = emit(itype(SH, CODE_BASE, COUNTER, 0), "patch the loop's immediate");
            aim_store(st, choose(loop_start_, st, imm_patchable), 2, 2);
        }
    }

    // In a loop: a branch at a chunk's last word, and a store into its delay
    // slot, the next chunk's first word, after it: the next turn must run
    // the slot as written.
    void item_patch_loop_slot() {
        if (loop_start_ == SIZE_MAX) {
            item_alu();
            return;
        }
        pad_to_chunk_end(0, CHUNK_WORDS);
        // taken to the word after the slot, or not taken
        const unsigned a = src();
        emit(itype(chance(50) ? BNE : BEQ, a, a, 1), "branch");
        const size_t t = emit(any_alu(dst()), "slot: patched", Role::PLAIN);
        code()[t].slot = true;
        const unsigned r = nonzero_dst();
        li(r, itype(ADDIU, src(), nonzero_dst(), pick(0x1000)), "patch value");
        emit(rtype(ADDU, r, COUNTER, r), "patch value plus the count");
        aim_store(emit(itype(SW, CODE_BASE, r, 0), "patch the slot before"), t, 0, 1);
    }

    std::mt19937 rng_;
    Program p_;
    std::vector<unsigned> written_; // the registers the item at hand writes
    std::vector<Fixup> fixups_;
    uint32_t protect_ = 0;
    size_t loop_start_ = SIZE_MAX;
};

// ---- running ----

using Snapshot = EmuSnapshot;

// The first field in which two snapshots differ ("" when none).
std::string first_difference(const Snapshot& got, const Snapshot& want) {
    char b[160];
    for (unsigned i = 0; i < 32; ++i) {
        if (got.r[i] != want.r[i]) {
            std::snprintf(b, sizeof b, "r%u (%s): 0x%08x, the single-step loop 0x%08x", i,
                          tdis_reg_names[0][i], got.r[i], want.r[i]);
            return b;
        }
    }
    const struct {
        const char* name;
        uint64_t got, want;
    } fields[] = {
        {"hi", got.hi, want.hi},
        {"lo", got.lo, want.lo},
        {"pc", got.pc, want.pc},
        {"Status", got.sr, want.sr},
        {"Cause", got.cause, want.cause},
        {"EPC", got.epc, want.epc},
        {"BadVAddr", got.badvaddr, want.badvaddr},
        {"instructions", got.instructions, want.instructions},
        {"stop", static_cast<uint64_t>(got.stop), static_cast<uint64_t>(want.stop)},
    };
    for (const auto& f : fields) {
        if (f.got != f.want) {
            std::snprintf(b, sizeof b, "%s: 0x%llx, the single-step loop 0x%llx", f.name,
                          static_cast<unsigned long long>(f.got),
                          static_cast<unsigned long long>(f.want));
            return b;
        }
    }
    return "";
}

struct Outcome {
    std::vector<Snapshot> stops;
    std::vector<uint32_t> memory; // the code, then the data area
    std::string sent;             // serial port 0
    int status = 0;
    bool ran_off = false;
};

constexpr uint64_t MAX_INSTRUCTIONS = 200000;

void load(const std::vector<uint32_t>& code, const std::vector<uint32_t>& data) {
    sim::emu_reset();
    sim::emu_add_image_range(sim::RAM_BASE, IMAGE_END);
    for (size_t i = 0; i < HANDLER.size(); ++i) {
        sim::bus_write32(sim::EMU_VECTOR + 4 * static_cast<uint32_t>(i), HANDLER[i]);
    }
    for (size_t i = 0; i < code.size(); ++i) {
        sim::bus_write32(CODE + 4 * static_cast<uint32_t>(i), code[i]);
    }
    for (size_t i = 0; i < data.size(); ++i) {
        sim::bus_write32(DATA + 4 * static_cast<uint32_t>(i), data[i]);
    }
    sim::emu_set_pc(CODE);
}

// The loops that run a program: the single-step loop, and the fast loop
// with its blocks compiled to host code or threaded.
enum class Loop { SINGLE_STEP, COMPILED, THREADED };
const char* loop_name(Loop l) {
    return l == Loop::SINGLE_STEP ? "the single-step loop"
           : l == Loop::COMPILED  ? "the compiled blocks"
                                  : "the threaded blocks";
}
// The fast loop's ways, each to be held to the single-step loop (the
// compiled blocks where the host has them).
std::vector<Loop> fast_loops() {
    sim::emu_compile_blocks(true);
    std::vector<Loop> v;
    if (sim::emu_compiles_blocks()) {
        v.push_back(Loop::COMPILED);
    }
    v.push_back(Loop::THREADED);
    return v;
}
// Leaves the emulator compiling blocks, its default, at the end of a test.
struct RestoreCompiling {
    ~RestoreCompiling() { sim::emu_compile_blocks(true); }
};

// Runs the program in stretches of `step` instructions (up to `max` in all).
Outcome run(const std::vector<uint32_t>& code, const std::vector<uint32_t>& data, uint64_t step,
            Loop loop, uint64_t max = MAX_INSTRUCTIONS) {
    sim::emu_compile_blocks(loop != Loop::THREADED);
    load(code, data);
    // the hazard check runs every instruction through the single-step loop
    sim::emu_check_hazards(loop == Loop::SINGLE_STEP);
    Outcome out;
    for (uint64_t limit = step;; limit += step) {
        const sim::EmuStop stop = sim::emu_run(limit);
        out.stops.push_back(emu_snapshot(stop));
        if (stop != sim::EmuStop::Limit || limit >= max) {
            break;
        }
    }
    for (size_t i = 0; i < code.size(); ++i) {
        out.memory.push_back(sim::bus_read32(CODE + 4 * static_cast<uint32_t>(i)));
    }
    for (uint32_t a = DATA; a < DATA + DATA_SIZE; a += 4) {
        out.memory.push_back(sim::bus_read32(a));
    }
    out.sent = sim::uart_sent(0);
    out.status = sim::emu_halt_status();
    out.ran_off = sim::emu_ran_off_image();
    return out;
}

// How the fast loop's run differs from the single-step loop's ("" when not).
std::string compare(const std::vector<uint32_t>& code, const std::vector<uint32_t>& data,
                    uint64_t step, Loop loop, uint64_t max = MAX_INSTRUCTIONS) {
    const Outcome want = run(code, data, step, Loop::SINGLE_STEP, max);
    const Outcome got = run(code, data, step, loop, max);
    char b[200];
    const size_t n = std::min(want.stops.size(), got.stops.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string d = first_difference(got.stops[i], want.stops[i]);
        if (!d.empty()) {
            std::snprintf(b, sizeof b, "stop %zu (at %llu instructions, pc 0x%08x): ", i,
                          static_cast<unsigned long long>(want.stops[i].instructions),
                          want.stops[i].pc);
            return b + d;
        }
    }
    if (got.stops.size() != want.stops.size()) {
        std::snprintf(b, sizeof b, "%zu stops, the single-step loop %zu", got.stops.size(),
                      want.stops.size());
        return b;
    }
    for (size_t i = 0; i < want.memory.size(); ++i) {
        if (got.memory[i] != want.memory[i]) {
            const uint32_t a = i < code.size() ? CODE + 4 * static_cast<uint32_t>(i)
                                               : DATA + 4 * static_cast<uint32_t>(i - code.size());
            std::snprintf(b, sizeof b, "memory at 0x%08x: 0x%08x, the single-step loop 0x%08x", a,
                          got.memory[i], want.memory[i]);
            return b;
        }
    }
    if (got.sent != want.sent) {
        return "serial port 0 got \"" + got.sent + "\", the single-step loop \"" + want.sent + "\"";
    }
    if (got.status != want.status || got.ran_off != want.ran_off) {
        return "the halt differs";
    }
    return "";
}

std::string listing(const std::vector<uint32_t>& code, const std::vector<const char*>& notes,
                    bool skip_nops) {
    std::string out;
    char text[TDIS_TEXT_SIZE];
    char line[TDIS_TEXT_SIZE + 80];
    for (size_t i = 0; i < code.size(); ++i) {
        if (skip_nops && code[i] == 0) {
            continue;
        }
        const uint32_t a = CODE + 4 * static_cast<uint32_t>(i);
        tdisasm(text, a, code[i], 0, nullptr, nullptr, nullptr);
        std::snprintf(line, sizeof line, "%08x%s %08x  %-32s %s\n", a,
                      (a / 4) % CHUNK_WORDS == 0 ? "|" : " ", code[i], text,
                      i < notes.size() && notes[i] != nullptr ? notes[i] : "");
        out += line;
    }
    return out;
}

// The program with as many words turned into nops as keep the difference
// (one pass after another until none more can go); runs stop at `max`
// instructions, a nop where a setup was sending a shrunk program astray.
std::vector<uint32_t> shrink(std::vector<uint32_t> code, const std::vector<uint32_t>& data,
                             uint64_t step, Loop loop, uint64_t max) {
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = code.size(); i-- > 0;) {
            if (code[i] == 0 || code[i] == HALT) {
                continue;
            }
            const uint32_t w = code[i];
            code[i] = 0;
            if (compare(code, data, step, loop, max).empty()) {
                code[i] = w;
            } else {
                changed = true;
            }
        }
    }
    return code;
}

constexpr uint64_t STEPS[] = {1, 3, 7, 50, MAX_INSTRUCTIONS};

// The program of one seed at every step size: "" when the loops agree,
// else the step, the first difference and (when `report`) the listing and a
// shrunk one.
std::string check_seed(uint32_t seed, bool report) {
    const Program p = Generator(seed).make();
    std::vector<uint32_t> code;
    std::vector<const char*> notes;
    for (const Word& w : p.code) {
        code.push_back(w.w);
        notes.push_back(w.note);
    }
    for (const Loop loop : fast_loops()) {
        for (const uint64_t step : STEPS) {
            const std::string d = compare(code, p.data, step, loop);
            if (d.empty()) {
                continue;
            }
            std::string out = "seed " + std::to_string(seed) + ", " + loop_name(loop) +
                              " in steps of " + std::to_string(step) + ": " + d + "\n";
            if (report) {
                const uint64_t max = 2 * run(code, p.data, MAX_INSTRUCTIONS, Loop::SINGLE_STEP)
                                             .stops.back()
                                             .instructions +
                                     100;
                const std::vector<uint32_t> small = shrink(code, p.data, step, loop, max);
                out += "the program:\n" + listing(code, notes, false) + "shrunk to (" +
                       compare(small, p.data, step, loop, max) + "):\n" +
                       listing(small, notes, true);
            }
            return out;
        }
    }
    return "";
}

// How many seeds: MICROREYES_EMU_RANDOM_PROGRAMS in the environment, for
// longer runs by hand; fewer in the sanitizers' build, some ten times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t PROGRAMS = 100;
#else
constexpr uint32_t PROGRAMS = 300;
#endif
uint32_t program_count(uint32_t standard) {
    const char* v = std::getenv("MICROREYES_EMU_RANDOM_PROGRAMS");
    return v != nullptr ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : standard;
}

// The seeds from 1 on, each program at every step size in each way of the
// fast loop; the first that differs is reported in full.
TEST(EmuBlocksRandom, ProgramsRunAsInTheSingleStepLoop) {
    RestoreCompiling restore;
    const uint32_t n = program_count(PROGRAMS);
    std::string failures;
    uint32_t failed = 0;
    for (uint32_t seed = 1; seed <= n; ++seed) {
        const std::string d = check_seed(seed, failed == 0);
        if (!d.empty()) {
            failures += d;
            ++failed;
        }
    }
    EXPECT_EQ(failed, 0u) << failures;
}

// The generator's programs do what they are there for: they end in the
// halt loop, take exceptions, loop, and rewrite their code.
TEST(EmuBlocksRandom, ProgramsHaltAndReachWhatTheyStress) {
    uint64_t exceptions = 0, instructions = 0, patched = 0;
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        const Program p = Generator(seed).make();
        std::vector<uint32_t> code;
        for (const Word& w : p.code) {
            code.push_back(w.w);
        }
        const Outcome o = run(code, p.data, MAX_INSTRUCTIONS, Loop::SINGLE_STEP);
        ASSERT_EQ(o.stops.back().stop, sim::EmuStop::Halted) << "seed " << seed;
        EXPECT_FALSE(o.ran_off) << "seed " << seed;
        EXPECT_EQ(o.stops.back().pc, CODE + 4 * static_cast<uint32_t>(code.size() - 2))
            << "seed " << seed;
        exceptions += o.stops.back().r[EXCEPTIONS];
        instructions += o.stops.back().instructions;
        for (size_t i = 0; i < code.size(); ++i) {
            patched += o.memory[i] != code[i] ? 1 : 0;
        }
    }
    EXPECT_GT(exceptions, 50u * 4);
    EXPECT_GT(patched, 50u * 2);
    EXPECT_GT(instructions, 50u * 400);
}

} // namespace
