// The emulated processor's decoder and executor. Each instruction word is
// decoded once into a compact form kept beside board memory (one entry per
// word, committed lazily) and executed from there; a store into a word that
// has a decoded form drops it, so code that is patched or generated while the
// program runs is always seen as it is now. Straight-line runs of decoded
// words run as blocks: compiled to host code on x86-64 hosts, in a threaded
// loop of handlers elsewhere; a single-step loop takes the rest.
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <unordered_set>
#include <stdexcept>
#include <vector>

#include "board/opcodes.h"
#include "board/sim/devices.h"
#include "emu/cp0.h"
#include "emu/compile_x64.h"
#include "emu/decoded.h"
#include "emu/emu.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

using namespace detail;

constexpr uint32_t REG_A0 = 4;
// between two calls of the poll (when no poll is set: how long a stretch of
// instructions runs before the loop looks at its state again)
constexpr uint64_t DEFAULT_STRETCH = uint64_t{1} << 20;

// The operation of each entry of the list (OP_RI for those the board does
// not run).
#define EMU_OP_OF_CPU(id) OP_##id,
#define EMU_OP_OF_MIPS1(id) OP_RI,
#define EMU_OP_OF_LATER(id) OP_RI,
#define EMU_OP_OF_FPU(id) OP_RI,
#define EMU_OP_OF_NOCOP(id) OP_RI,
#define EMU_OP_OF_GROUP(id) OP_RI,
#define EMU_OP_OF(id, mnemonic, table, code, format, isa, registers) EMU_OP_OF_##isa(id)
constexpr Op OP_OF_OPCODE[mips::OPCODE_COUNT] = {MIPS_OPCODE_LIST(EMU_OP_OF)};

// A decode table's operations by code, with the format of each.
template <unsigned N> struct DecodeTable {
    Op op[N];
    mips::Format format[N];
    constexpr explicit DecodeTable(const mips::ByCode<N>& ids) : op(), format() {
        for (unsigned i = 0; i < N; ++i) {
            const uint16_t id = ids.id[i];
            op[i] = id == mips::OPCODE_COUNT ? OP_RI : OP_OF_OPCODE[id];
            format[i] = op[i] == OP_RI ? mips::NONE : mips::OPCODES[id].format;
        }
    }
};
constexpr DecodeTable<64> PRIMARY_OPS{mips::PRIMARY_IDS};
constexpr DecodeTable<64> SPECIAL_OPS{mips::SPECIAL_IDS};
constexpr DecodeTable<32> REGIMM_OPS{mips::REGIMM_IDS};


// A block is a run of words within one aligned chunk of CHUNK words (and the
// delay slot of a branch at the chunk's end, the next chunk's first word)
// that the fast loop executes without looking at the pc between them: plain
// instructions (arithmetic, loads and stores, which leave an unusual case to
// the single-step loop), ending at a branch with its delay slot folded in, or
// before an instruction that needs the single-step loop. Where a block ends
// depends only on the words themselves, not on where it starts, so that a
// word has the same part in every block that holds it. A load's value goes
// straight to its register when the next instruction neither reads nor
// writes it (the usual case: nothing can tell the difference); a block ends
// after a load whose next instruction reads the register, and after its last
// the value is on its way as in the single-step loop.
constexpr uint32_t CHUNK = 64;

struct Emu {
    // one entry per word of board memory, and one after the last (always
    // empty: where a block at the end of memory goes on)
    Decoded* dcache = nullptr;
    // per word: a store has written it; and right after it, per page: the
    // page holds decoded entries (one map, so that a store reaches both
    // from one pointer)
    uint8_t* stored = nullptr;
    uint8_t* code_pages = nullptr;
    std::vector<uint32_t> code_page_list;             // the same pages by number
    std::vector<std::pair<uint32_t, uint32_t>> image; // [begin, end)
    std::map<uint32_t, std::function<void()>> hooks;
    std::function<void(uint32_t, uint32_t)> trace;
    std::function<void()> poll;
    uint64_t poll_interval = DEFAULT_STRETCH;
    uint64_t next_poll = 0;

    // the pipeline between instructions: the next instruction, the one after
    // it, and whether the next is a branch delay slot
    uint32_t pc = RAM_BASE;
    uint32_t npc = RAM_BASE + 4;
    bool delay = false;
    // a load whose value reaches its register after the next instruction
    // (register 0: none)
    uint32_t load_reg = 0;
    uint32_t load_value = 0;
    uint32_t load_at = 0;

    bool check_hazards = false;
    std::vector<EmuHazard> hazards;
    std::unordered_set<uint32_t> hazard_sites;

    uint64_t icount = 0;
    uint64_t limit = 0; // the inner loop runs while icount < limit
    bool stop = false;
    bool halted = false;
    int status = 0;
    bool ran_off = false;
    uint32_t ran_off_at = 0;
    bool debug_key = false; // line 2 raised by the debug key
    // the debug key's interrupt was taken: its line falls at the rfe that
    // ends that exception, so the handler still finds it in Cause
    bool debug_key_taken = false;
};

constexpr size_t STORE_MAP_BYTES = RAM_SIZE / 4 + (RAM_SIZE >> PAGE_SHIFT);

Emu& emu() {
    static Emu e;
    if (e.dcache == nullptr) {
        const size_t bytes = (size_t{RAM_SIZE} / 4 + 1) * sizeof(Decoded);
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            throw std::runtime_error("sim: cannot reserve the decoded-instruction cache");
        }
        e.dcache = static_cast<Decoded*>(p);
        void* q = mmap(nullptr, STORE_MAP_BYTES, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (q == MAP_FAILED) {
            throw std::runtime_error("sim: cannot reserve the written-word map");
        }
        e.stored = static_cast<uint8_t*>(q);
        e.code_pages = e.stored + RAM_SIZE / 4;
    }
    return e;
}

uint8_t* ram() {
    return static_cast<uint8_t*>(mem_pointer(RAM_BASE));
}

// board memory is big-endian
uint32_t ld32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint16_t ld16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
void st32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
void st16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

bool is_device(uint32_t addr) {
    return addr >= DEVICE_BASE && addr < DEVICE_END;
}

bool in_image(const Emu& e, uint32_t addr) {
    for (const auto& [b, end] : e.image) {
        if (addr >= b && addr < end) {
            return true;
        }
    }
    return false;
}

// The decoded form of the word at off is stale, and so is every block whose
// shape it decides: those that start in its chunk up to the word after it
// (and in the chunk before, for a chunk's first word).
void invalidate_word(Emu& e, uint32_t off) {
    if (e.code_pages[off >> PAGE_SHIFT] != 0) {
        const uint32_t word = off >> 2;
        e.dcache[word].op = OP_UNDECODED;
        // a chunk's first word may be the delay slot of the chunk before's
        // last word, in the blocks that start there
        const uint32_t chunk = word & ~(CHUNK - 1);
        const uint32_t from = word == chunk && chunk != 0 ? chunk - CHUNK : chunk;
        const uint32_t last = std::min(word + 1, RAM_SIZE / 4 - 1);
        for (uint32_t w = from; w <= last; ++w) {
            e.dcache[w].len = 0;
        }
    }
}

// A store into the word at off: its decoded form is stale, and the word
// counts as written (a zero there is a nop to execute, not the end).
void note_store(Emu& e, uint32_t off) {
    e.stored[off >> 2] = 1;
    invalidate_word(e, off);
}

void invalidate_all(Emu& e) {
    // only the pages that hold code: a program may invalidate the whole
    // cache in a loop, and board memory has a quarter of a million pages
    const size_t per_page = (size_t{1} << PAGE_SHIFT) / 4;
    for (const uint32_t p : e.code_page_list) {
        std::memset(static_cast<void*>(e.dcache + size_t{p} * per_page), 0,
                    per_page * sizeof(Decoded));
        e.code_pages[p] = 0;
    }
    e.code_page_list.clear();
}

// A 5-bit register field (the low bits of v).
uint8_t reg_field(uint32_t v) {
    return static_cast<uint8_t>(v & 0x1f);
}

Decoded decode_word(uint32_t pc, uint32_t w) {
    const uint32_t opcode = w >> 26;
    const uint8_t rs = reg_field(w >> 21);
    const uint8_t rt = reg_field(w >> 16);
    const uint8_t rd = reg_field(w >> 11);
    const uint32_t sa = (w >> 6) & 0x1f;
    const uint32_t simm =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w & 0xffff)));
    const uint32_t zimm = w & 0xffff;
    const uint32_t branch = pc + 4 + (simm << 2);
    auto make = [&](Op op, uint32_t imm) { return Decoded{op, rs, rt, rd, imm}; };
    const Decoded ri = make(OP_RI, 0);

    switch (opcode) {
    case 0x00:
        return make(SPECIAL_OPS.op[w & 0x3f], sa);
    case 0x01: {
        const Op op = REGIMM_OPS.op[rt];
        if (op == OP_RI) {
            return ri; // the likely forms and the traps are not MIPS-I
        }
        return make(op == OP_BGEZ && rs == 0 && branch == pc ? OP_HALT : op, branch);
    }
    case 0x10:
        if ((w & 0x02000000) != 0) {
            const uint32_t fn = w & 0x3f;
            if ((w & 0x01ffffc0) != 0) {
                return ri;
            }
            const uint16_t function = mips::COP0FN_IDS.id[fn];
            if (function == mips::ID_RFE) {
                return make(OP_RFE, 0);
            }
            if (function == mips::ID_CACHE) {
                return make(OP_CACHE, fn);
            }
            return ri; // no TLB on the board
        }
        if ((w & 0x7ff) == 0 && mips::COP0RS_IDS.id[rs] == mips::ID_MFC0) {
            return make(OP_MFC0, 0);
        }
        if ((w & 0x7ff) == 0 && mips::COP0RS_IDS.id[rs] == mips::ID_MTC0) {
            return make(OP_MTC0, 0);
        }
        return ri;
    case 0x11:
    case 0x12:
    case 0x13: // the coprocessors 1 to 3 are not there (no floating-point unit)
        return Decoded{OP_CPU, rs, static_cast<uint8_t>(opcode & 3), rd, 0};
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x39:
    case 0x3a:
    case 0x3b:
        return Decoded{OP_CPU, rs, static_cast<uint8_t>(opcode & 3), rd, 0};
    default:
        break;
    }
    const Op op = PRIMARY_OPS.op[opcode];
    switch (PRIMARY_OPS.format[opcode]) {
    case mips::JUMP: {
        const uint32_t target = ((pc + 4) & 0xf0000000u) | ((w & 0x03ffffff) << 2);
        return make(op == OP_J && target == pc ? OP_HALT : op, target);
    }
    case mips::BRANCH1:
    case mips::BRANCH2:
        return make(op == OP_BEQ && rs == rt && branch == pc ? OP_HALT : op, branch);
    case mips::SIGNED:
    case mips::MEM:
        return make(op, simm);
    case mips::UNSIGNED:
        return make(op, zimm);
    case mips::UPPER:
        return make(op, zimm << 16);
    default:
        return ri; // branch-likely, ll/sc, special2 and the 64-bit forms
    }
}

// Decodes the word at board-memory offset off into the cache.
const Decoded* decode_at(Emu& e, uint32_t off) {
    const uint32_t pc = RAM_BASE + off;
    const uint32_t w = ld32(ram() + off);
    Decoded d;
    if (e.hooks.count(pc) != 0) {
        d = Decoded{OP_HOOK, 0, 0, 0, w};
    } else if (w == 0 && e.stored[off >> 2] == 0 && !in_image(e, pc)) {
        d = Decoded{OP_ENDED, 0, 0, 0, 0};
    } else {
        d = decode_word(pc, w);
    }
    if (e.code_pages[off >> PAGE_SHIFT] == 0) {
        e.code_pages[off >> PAGE_SHIFT] = 1;
        e.code_page_list.push_back(off >> PAGE_SHIFT);
    }
    e.dcache[off >> 2] = d;
    return &e.dcache[off >> 2];
}

// A load still on its way reaches its register (before an interrupt, or
// when the processor is sent elsewhere).
void land_load(Emu& e) {
    if (e.load_reg != 0) {
        cpu().r[e.load_reg] = e.load_value;
        e.load_reg = 0;
    }
}

// A word of board memory was written from outside the processor.
void code_written(uint32_t addr) {
    Emu& e = emu();
    note_store(e, (addr & ~3u) - RAM_BASE);
}

// Whether a is a naturally aligned address in RAM for an access of `size`
// bytes: one test, RAM being a power of two in size and aligned to it.
static_assert((RAM_SIZE & (RAM_SIZE - 1)) == 0 && RAM_BASE % RAM_SIZE == 0);
constexpr bool ram_aligned(uint32_t a, uint32_t size) {
    return ((a - RAM_BASE) & (~(RAM_SIZE - 1) | (size - 1))) == 0;
}

// Board memory through one pair of templates: the fast path, a naturally
// aligned access to RAM, is done here; false leaves the access (a device
// register, a bus error, an address error) to the caller's slow path.
// T's signedness gives the load's extension.
template <typename T> inline bool ram_load(const uint8_t* mem, uint32_t a, uint32_t& v) {
    const uint32_t off = a - RAM_BASE;
    if (!ram_aligned(a, sizeof(T))) {
        return false;
    }
    if constexpr (sizeof(T) == 4) {
        v = ld32(mem + off);
    } else if constexpr (sizeof(T) == 2) {
        v = static_cast<uint32_t>(static_cast<T>(ld16(mem + off)));
    } else {
        v = static_cast<uint32_t>(static_cast<T>(mem[off]));
    }
    return true;
}
template <typename T> inline bool ram_store(Emu& e, uint8_t* mem, uint32_t a, uint32_t v) {
    const uint32_t off = a - RAM_BASE;
    if (!ram_aligned(a, sizeof(T))) {
        return false;
    }
    if constexpr (sizeof(T) == 4) {
        st32(mem + off, v);
    } else if constexpr (sizeof(T) == 2) {
        st16(mem + off, v);
    } else {
        mem[off] = static_cast<uint8_t>(v);
    }
    note_store(e, off & ~3u);
    return true;
}

// The operations of alu<> and branch<>, for the case labels of both loops.
#define EMU_ALU_OPS(X) X(OP_SLL) X(OP_SRL) X(OP_SRA) X(OP_SLLV) X(OP_SRLV) X(OP_SRAV) X(OP_MFHI)    \
    X(OP_MTHI) X(OP_MFLO) X(OP_MTLO) X(OP_MULT) X(OP_MULTU) X(OP_DIV) X(OP_DIVU) X(OP_ADDU)         \
    X(OP_SUBU) X(OP_AND) X(OP_OR) X(OP_XOR) X(OP_NOR) X(OP_SLT) X(OP_SLTU) X(OP_ADDIU)              \
    X(OP_SLTI) X(OP_SLTIU) X(OP_ANDI) X(OP_ORI) X(OP_XORI) X(OP_LUI)
#define EMU_BRANCH_OPS(X) X(OP_JR) X(OP_JALR) X(OP_BLTZ) X(OP_BGEZ) X(OP_BLTZAL) X(OP_BGEZAL)       \
    X(OP_J) X(OP_JAL) X(OP_BEQ) X(OP_BNE) X(OP_BLEZ) X(OP_BGTZ)

// The operations that cannot raise an exception and touch only registers,
// for both loops.
template <uint8_t Op>
[[gnu::always_inline]] inline void alu(const Decoded& d, uint32_t* r, Cpu& c) {
    if constexpr (Op == OP_SLL) {
        r[d.rd] = r[d.rt] << d.imm;
    } else if constexpr (Op == OP_SRL) {
        r[d.rd] = r[d.rt] >> d.imm;
    } else if constexpr (Op == OP_SRA) {
        r[d.rd] = static_cast<uint32_t>(static_cast<int32_t>(r[d.rt]) >> d.imm);
    } else if constexpr (Op == OP_SLLV) {
        r[d.rd] = r[d.rt] << (r[d.rs] & 31);
    } else if constexpr (Op == OP_SRLV) {
        r[d.rd] = r[d.rt] >> (r[d.rs] & 31);
    } else if constexpr (Op == OP_SRAV) {
        r[d.rd] = static_cast<uint32_t>(static_cast<int32_t>(r[d.rt]) >> (r[d.rs] & 31));
    } else if constexpr (Op == OP_MFHI) {
        r[d.rd] = c.hi;
    } else if constexpr (Op == OP_MTHI) {
        c.hi = r[d.rs];
    } else if constexpr (Op == OP_MFLO) {
        r[d.rd] = c.lo;
    } else if constexpr (Op == OP_MTLO) {
        c.lo = r[d.rs];
    } else if constexpr (Op == OP_MULT) {
        const int64_t p =
            int64_t{static_cast<int32_t>(r[d.rs])} * int64_t{static_cast<int32_t>(r[d.rt])};
        c.lo = static_cast<uint32_t>(p);
        c.hi = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
    } else if constexpr (Op == OP_MULTU) {
        const uint64_t p = uint64_t{r[d.rs]} * uint64_t{r[d.rt]};
        c.lo = static_cast<uint32_t>(p);
        c.hi = static_cast<uint32_t>(p >> 32);
    } else if constexpr (Op == OP_DIV) {
        const auto a = static_cast<int32_t>(r[d.rs]);
        const auto b = static_cast<int32_t>(r[d.rt]);
        if (b == 0) {
            c.lo = a < 0 ? 1u : 0xffffffffu;
            c.hi = static_cast<uint32_t>(a);
        } else if (a == INT32_MIN && b == -1) {
            c.lo = 0x80000000u;
            c.hi = 0;
        } else {
            c.lo = static_cast<uint32_t>(a / b);
            c.hi = static_cast<uint32_t>(a % b);
        }
    } else if constexpr (Op == OP_DIVU) {
        const uint32_t a = r[d.rs];
        const uint32_t b = r[d.rt];
        if (b == 0) {
            c.lo = 0xffffffffu;
            c.hi = a;
        } else {
            c.lo = a / b;
            c.hi = a % b;
        }
    } else if constexpr (Op == OP_ADDU) {
        r[d.rd] = r[d.rs] + r[d.rt];
    } else if constexpr (Op == OP_SUBU) {
        r[d.rd] = r[d.rs] - r[d.rt];
    } else if constexpr (Op == OP_AND) {
        r[d.rd] = r[d.rs] & r[d.rt];
    } else if constexpr (Op == OP_OR) {
        r[d.rd] = r[d.rs] | r[d.rt];
    } else if constexpr (Op == OP_XOR) {
        r[d.rd] = r[d.rs] ^ r[d.rt];
    } else if constexpr (Op == OP_NOR) {
        r[d.rd] = ~(r[d.rs] | r[d.rt]);
    } else if constexpr (Op == OP_SLT) {
        r[d.rd] = static_cast<int32_t>(r[d.rs]) < static_cast<int32_t>(r[d.rt]) ? 1 : 0;
    } else if constexpr (Op == OP_SLTU) {
        r[d.rd] = r[d.rs] < r[d.rt] ? 1 : 0;
    } else if constexpr (Op == OP_ADDIU) {
        r[d.rt] = r[d.rs] + d.imm;
    } else if constexpr (Op == OP_SLTI) {
        r[d.rt] = static_cast<int32_t>(r[d.rs]) < static_cast<int32_t>(d.imm) ? 1 : 0;
    } else if constexpr (Op == OP_SLTIU) {
        r[d.rt] = r[d.rs] < d.imm ? 1 : 0;
    } else if constexpr (Op == OP_ANDI) {
        r[d.rt] = r[d.rs] & d.imm;
    } else if constexpr (Op == OP_ORI) {
        r[d.rt] = r[d.rs] | d.imm;
    } else if constexpr (Op == OP_XORI) {
        r[d.rt] = r[d.rs] ^ d.imm;
    } else {
        static_assert(Op == OP_LUI);
        r[d.rt] = d.imm;
    }
}

// A branch or jump at `at`: writes the link and returns where the processor
// goes after the delay slot (`fall` when not taken).
template <uint8_t Op>
[[gnu::always_inline]] inline uint32_t branch(const Decoded& d, uint32_t* r, uint32_t at,
                                              uint32_t fall) {
    const auto s = static_cast<int32_t>(r[d.rs]);
    if constexpr (Op == OP_JR) {
        return r[d.rs];
    } else if constexpr (Op == OP_JALR) {
        const uint32_t target = r[d.rs];
        r[d.rd] = at + 8;
        return target;
    } else if constexpr (Op == OP_BLTZ) {
        return s < 0 ? d.imm : fall;
    } else if constexpr (Op == OP_BGEZ) {
        return s >= 0 ? d.imm : fall;
    } else if constexpr (Op == OP_BLTZAL) {
        // the link is written whether or not the branch is taken
        r[REG_RA] = at + 8;
        return s < 0 ? d.imm : fall;
    } else if constexpr (Op == OP_BGEZAL) {
        r[REG_RA] = at + 8;
        return s >= 0 ? d.imm : fall;
    } else if constexpr (Op == OP_J) {
        return d.imm;
    } else if constexpr (Op == OP_JAL) {
        r[REG_RA] = at + 8;
        return d.imm;
    } else if constexpr (Op == OP_BEQ) {
        return r[d.rs] == r[d.rt] ? d.imm : fall;
    } else if constexpr (Op == OP_BNE) {
        return r[d.rs] != r[d.rt] ? d.imm : fall;
    } else if constexpr (Op == OP_BLEZ) {
        return s <= 0 ? d.imm : fall;
    } else {
        static_assert(Op == OP_BGTZ);
        return s > 0 ? d.imm : fall;
    }
}

// What a block may hold.
constexpr bool in_block(uint8_t op) {
    switch (op) {
    case OP_SYSCALL:
    case OP_BREAK:
    case OP_MFC0:
    case OP_MTC0:
    case OP_RFE:
    case OP_CACHE:
    case OP_LWL:
    case OP_LWR:
    case OP_SWL:
    case OP_SWR:
    case OP_RI:
    case OP_CPU:
    case OP_HALT:
    case OP_ENDED:
    case OP_HOOK:
    case OP_UNDECODED:
        return false;
    default:
        return true;
    }
}
const Decoded& decoded(Emu& e, uint32_t off) {
    const Decoded& d = e.dcache[off >> 2];
    return d.op == OP_UNDECODED ? *decode_at(e, off) : d;
}

// The block loop's operations: each operation a block may hold, in the
// forms its place in the block asks for. _LAST is the block's last
// instruction (after it the loop goes on at the next block); a load's plain
// form writes its register at once, _DROP drops the value (the next
// instruction writes the register, or it is r0), _LAST leaves it on its way.
// An operation that writes only r0 is XOP_NOP.
#define EMU_STORE_OPS(X) X(OP_SB, uint8_t) X(OP_SH, uint16_t) X(OP_SW, uint32_t)
#define EMU_LOAD_OPS(X)                                                                            \
    X(OP_LB, int8_t) X(OP_LBU, uint8_t) X(OP_LH, int16_t) X(OP_LHU, uint16_t) X(OP_LW, uint32_t)
#define EMU_TRAP_OPS(X) X(OP_ADD) X(OP_SUB) X(OP_ADDI)
// Branches: a conditional one goes on in its block when not taken (a side
// exit), the others end their block after the delay slot.
#define EMU_COND_OPS(X) X(OP_BLTZ) X(OP_BGEZ) X(OP_BEQ) X(OP_BNE) X(OP_BLEZ) X(OP_BGTZ)
#define EMU_JUMP_OPS(X) X(OP_JR) X(OP_JALR) X(OP_BLTZAL) X(OP_BGEZAL) X(OP_J) X(OP_JAL)
// Pairs of register operations that often follow each other in compiled
// code, as one handler each (the second not the block's last), two stores
// or two loads of words (each load writing its register at once), and a
// load or store of a word and the addiu after it (a pointer's step).
#define EMU_PAIR_OPS(X)                                                                            \
    X(OP_SRL, OP_ANDI) X(OP_ANDI, OP_ADDIU) X(OP_OR, OP_OR) X(OP_OR, OP_SRL) X(OP_SLL, OP_SRL)     \
        X(OP_SLL, OP_LUI) X(OP_SLL, OP_OR) X(OP_OR, OP_SLL) X(OP_ADDIU, OP_SRL) X(OP_XOR, OP_AND) \
            X(OP_LUI, OP_LUI) X(OP_ADDU, OP_SLL) X(OP_SRL, OP_SUBU) X(OP_SUBU, OP_OR)              \
                X(OP_MULTU, OP_XOR) X(OP_SLTU, OP_MFHI) X(OP_AND, OP_MFLO) X(OP_MFLO, OP_SLTU)     \
                    X(OP_MFHI, OP_OR) X(OP_SRL, OP_ADDU) X(OP_SRLV, OP_SLLV) X(OP_XOR, OP_SLTU)    \
                        X(OP_SLLV, OP_XOR) X(OP_SRL, OP_SLL) X(OP_LUI, OP_AND)
#define EMU_MEM_PAIR_OPS(X) X(OP_SW, OP_SW) X(OP_LW, OP_LW) X(OP_LW, OP_ADDIU) X(OP_SW, OP_ADDIU)
// A compare and the beq or bne against r0 that tests its result, as one
// handler (the usual form of a compiled condition).
#define EMU_FUSED_OPS(X)                                                                           \
    X(OP_SLT, OP_BEQ) X(OP_SLT, OP_BNE) X(OP_SLTU, OP_BEQ) X(OP_SLTU, OP_BNE) X(OP_SLTI, OP_BEQ)   \
        X(OP_SLTI, OP_BNE) X(OP_SLTIU, OP_BEQ) X(OP_SLTIU, OP_BNE)
// More forms, each one handler: an addiu, lui or or and the fused compare
// and branch after it (XA_, e.g. a counted loop's step and test, or a
// constant's upper half for the compare); a load and a nop in its
// delay slot (_NOP); a jump with a nop in its delay slot (_NOP, which skips
// the slot), and a jump and the `or` (a move) in its delay slot (XJ_, a
// call's argument or a return's result).
#define EMU_JUMP_SLOT_OPS(X) X(OP_JR, OP_OR) X(OP_JAL, OP_OR)
#define EMU_PRE_FUSED_WITH(X, pre)                                                                 \
    X(pre, OP_SLT, OP_BEQ) X(pre, OP_SLT, OP_BNE) X(pre, OP_SLTU, OP_BEQ) X(pre, OP_SLTU, OP_BNE)  \
        X(pre, OP_SLTI, OP_BEQ) X(pre, OP_SLTI, OP_BNE) X(pre, OP_SLTIU, OP_BEQ)                   \
            X(pre, OP_SLTIU, OP_BNE)
#define EMU_PRE_FUSED_OPS(X)                                                                       \
    EMU_PRE_FUSED_WITH(X, OP_ADDIU) EMU_PRE_FUSED_WITH(X, OP_LUI) EMU_PRE_FUSED_WITH(X, OP_OR)
#define EMU_XOP_PAIR(op) X##op, X##op##_LAST,
#define EMU_XOP_PAIR2(op, T) X##op, X##op##_LAST,
#define EMU_XOP_ONE(op) X##op,
// a conditional branch; with a nop in its delay slot (_NOP), which is also
// the block's last (_NOPLAST): these skip the slot
#define EMU_XOP_COND(op) X##op, X##op##_NOP, X##op##_NOPLAST,
#define EMU_XOP_LOAD(op, T) X##op, X##op##_DROP, X##op##_LAST,
#define EMU_XOP_FUSED(cmp, br) XF_##cmp##_##br,
#define EMU_XOP_PAIRED(a, b) XP_##a##_##b,
#define EMU_XOP_PRE_FUSED(pre, cmp, br) XA_##pre##_##cmp##_##br,
#define EMU_XOP_NOP2(op, ...) X##op##_NOP,
#define EMU_XOP_JUMP_SLOT(j, op) XJ_##j##_##op,
enum Xop : uint8_t {
    XOP_NONE, // not in a block
    XOP_NOP,
    XOP_NOP_LAST,
    EMU_ALU_OPS(EMU_XOP_PAIR) EMU_TRAP_OPS(EMU_XOP_PAIR) EMU_STORE_OPS(EMU_XOP_PAIR2)
        EMU_COND_OPS(EMU_XOP_COND) EMU_JUMP_OPS(EMU_XOP_ONE) EMU_LOAD_OPS(EMU_XOP_LOAD)
            EMU_FUSED_OPS(EMU_XOP_FUSED) EMU_PAIR_OPS(EMU_XOP_PAIRED)
                EMU_MEM_PAIR_OPS(EMU_XOP_PAIRED) EMU_PRE_FUSED_OPS(EMU_XOP_PRE_FUSED)
                    EMU_LOAD_OPS(EMU_XOP_NOP2) EMU_JUMP_OPS(EMU_XOP_NOP2)
                        EMU_JUMP_SLOT_OPS(EMU_XOP_JUMP_SLOT) XOP_COUNT
};
// The form of the same operation as its block's last instruction: a taken
// side exit runs its delay slot so.
struct LastForms {
    uint8_t x[XOP_COUNT] = {};
    constexpr LastForms() {
        for (unsigned i = 0; i < XOP_COUNT; ++i) {
            x[i] = static_cast<uint8_t>(i);
        }
#define EMU_LAST_PAIR(op) x[X##op] = X##op##_LAST;
#define EMU_LAST_PAIR2(op, T) x[X##op] = X##op##_LAST;
#define EMU_LAST_LOAD(op, T) x[X##op] = x[X##op##_DROP] = X##op##_LAST;
        x[XOP_NOP] = XOP_NOP_LAST;
        EMU_ALU_OPS(EMU_LAST_PAIR)
        EMU_TRAP_OPS(EMU_LAST_PAIR)
        EMU_STORE_OPS(EMU_LAST_PAIR2)
        EMU_LOAD_OPS(EMU_LAST_LOAD)
        // a compare fused with the branch after it, in a delay slot
#define EMU_LAST_FUSED(cmp, br) x[XF_##cmp##_##br] = X##cmp##_LAST;
        EMU_FUSED_OPS(EMU_LAST_FUSED)
#define EMU_LAST_PAIRED(a, b) x[XP_##a##_##b] = X##a##_LAST;
#define EMU_LAST_PRE_FUSED(pre, cmp, br) x[XA_##pre##_##cmp##_##br] = X##pre##_LAST;
#define EMU_LAST_LOAD_NOP(op, T) x[X##op##_NOP] = X##op##_LAST;
        EMU_PRE_FUSED_OPS(EMU_LAST_PRE_FUSED)
        EMU_LOAD_OPS(EMU_LAST_LOAD_NOP)
#undef EMU_LAST_PRE_FUSED
#undef EMU_LAST_LOAD_NOP
        EMU_PAIR_OPS(EMU_LAST_PAIRED)
        EMU_MEM_PAIR_OPS(EMU_LAST_PAIRED)
#undef EMU_LAST_PAIRED
#undef EMU_LAST_FUSED
#undef EMU_LAST_PAIR
#undef EMU_LAST_PAIR2
#undef EMU_LAST_LOAD
    }
};
constexpr LastForms LAST_FORMS{};

// Whether the conditional branch d is taken (registers as r has them).
template <uint8_t Op> [[gnu::always_inline]] inline bool taken(const Decoded& d, const uint32_t* r) {
    const auto v = static_cast<int32_t>(r[d.rs]);
    if constexpr (Op == OP_BLTZ) {
        return v < 0;
    } else if constexpr (Op == OP_BGEZ) {
        return v >= 0;
    } else if constexpr (Op == OP_BEQ) {
        return r[d.rs] == r[d.rt];
    } else if constexpr (Op == OP_BNE) {
        return r[d.rs] != r[d.rt];
    } else if constexpr (Op == OP_BLEZ) {
        return v <= 0;
    } else {
        static_assert(Op == OP_BGTZ);
        return v > 0;
    }
}
// The compare's result and the register it writes.
template <uint8_t Op> [[gnu::always_inline]] inline bool compare(const Decoded& d, const uint32_t* r) {
    if constexpr (Op == OP_SLT) {
        return static_cast<int32_t>(r[d.rs]) < static_cast<int32_t>(r[d.rt]);
    } else if constexpr (Op == OP_SLTU) {
        return r[d.rs] < r[d.rt];
    } else if constexpr (Op == OP_SLTI) {
        return static_cast<int32_t>(r[d.rs]) < static_cast<int32_t>(d.imm);
    } else {
        static_assert(Op == OP_SLTIU);
        return r[d.rs] < d.imm;
    }
}
template <uint8_t Op> constexpr uint8_t compare_dest(const Decoded& d) {
    return Op == OP_SLT || Op == OP_SLTU ? d.rd : d.rt;
}

#undef EMU_XOP_PAIR
#undef EMU_XOP_PAIR2
#undef EMU_XOP_ONE
#undef EMU_XOP_COND
#undef EMU_XOP_LOAD
#undef EMU_XOP_FUSED
#undef EMU_XOP_PAIRED
#undef EMU_XOP_PRE_FUSED
#undef EMU_XOP_NOP2
#undef EMU_XOP_JUMP_SLOT

// The form of the block word d (the next word: next, none when d is last).
uint8_t block_xop(const Decoded& d, const Decoded* next) {
    const bool last = next == nullptr;
    if (writes_only_r0(d)) {
        return last ? XOP_NOP_LAST : XOP_NOP;
    }
    if (!last && (next->op == OP_BEQ || next->op == OP_BNE) &&
        (d.op == OP_SLT || d.op == OP_SLTU || d.op == OP_SLTI || d.op == OP_SLTIU)) {
        const uint32_t w = written_register(d); // not r0: that is a nop
        if ((next->rs == w && next->rt == 0) || (next->rt == w && next->rs == 0)) {
            switch (d.op * 2 + (next->op == OP_BNE ? 1 : 0)) {
#define EMU_CASE_FUSED(cmp, br)                                                                    \
    case cmp * 2 + (br == OP_BNE ? 1 : 0):                                                         \
        return XF_##cmp##_##br;
                EMU_FUSED_OPS(EMU_CASE_FUSED)
#undef EMU_CASE_FUSED
            default:
                break;
            }
        }
    }
    switch (d.op) {
#define EMU_CASE_PAIR(op)                                                                          \
    case op:                                                                                       \
        return last ? X##op##_LAST : X##op;
#define EMU_CASE_PAIR2(op, T) EMU_CASE_PAIR(op)
#define EMU_CASE_ONE(op)                                                                           \
    case op:                                                                                       \
        return X##op;
#define EMU_CASE_LOAD(op, T)                                                                       \
    case op:                                                                                       \
        return last ? X##op##_LAST                                                                 \
               : d.rt != 0 && written_register(*next) != d.rt ? X##op                              \
                                                               : X##op##_DROP;
        EMU_ALU_OPS(EMU_CASE_PAIR)
        EMU_TRAP_OPS(EMU_CASE_PAIR)
        EMU_STORE_OPS(EMU_CASE_PAIR2)
        EMU_COND_OPS(EMU_CASE_ONE)
        EMU_JUMP_OPS(EMU_CASE_ONE)
        EMU_LOAD_OPS(EMU_CASE_LOAD)
#undef EMU_CASE_PAIR
#undef EMU_CASE_PAIR2
#undef EMU_CASE_ONE
#undef EMU_CASE_LOAD
    default:
        return XOP_NONE; // not reached: build_block takes only the above
    }
}

// Builds the block that starts at off; returns its length (0: none starts
// there, which it finds again each time; such a word is left to the
// single-step loop anyway).
[[gnu::noinline]] uint8_t build_block(Emu& e, uint32_t off) {
    Decoded* const b = &e.dcache[off >> 2];
    const uint32_t chunk_end = (off | (CHUNK * 4 - 1)) + 1;
    uint32_t len = 0;
    // a word after a branch is that branch's delay slot in the blocks that
    // hold the branch: none starts there
    if (off != 0 && is_branch(decoded(e, off - 4).op)) {
        b->len = 0;
        return 0;
    }
    for (uint32_t o = off; o < chunk_end;) {
        const Decoded* d = &decoded(e, o);
        if (!in_block(d->op)) {
            break;
        }
        if (is_branch(d->op)) {
            // a fixed target outside memory is the single-step loop's (the
            // block loop goes on at a target's entry)
            if (d->op != OP_JR && d->op != OP_JALR) {
                if (d->imm - RAM_BASE >= RAM_SIZE) {
                    break;
                }
                e.dcache[o >> 2].target = (d->imm - RAM_BASE) >> 2;
            }
            if (o + 4 >= RAM_SIZE) {
                break;
            }
            const uint8_t op = d->op;
            d = &decoded(e, o + 4);
            if (!in_block(d->op) || is_branch(d->op)) {
                break;
            }
            len += 2;
            o += 8;
            if (!is_side_exit(op)) {
                break;
            }
        } else {
            ++len;
            o += 4;
        }
        if (block_load(*d) != 0 && o < chunk_end && reads_register(decoded(e, o), d->rt)) {
            break; // the next instruction must see the old value
        }
    }
    for (uint32_t i = 0; i < len; ++i) {
        b[i].xop = block_xop(b[i], i + 1 < len ? &b[i + 1] : nullptr);
    }
    for (uint32_t i = 0; i + 2 < len; ++i) {
        switch (b[i].xop * 256 + b[i + 1].xop) {
#define EMU_CASE_PAIRED(op1, op2)                                                                  \
    case X##op1 * 256 + X##op2:                                                                    \
        b[i].xop = XP_##op1##_##op2;                                                               \
        break;
            EMU_PAIR_OPS(EMU_CASE_PAIRED)
            EMU_MEM_PAIR_OPS(EMU_CASE_PAIRED)
#undef EMU_CASE_PAIRED
#define EMU_CASE_PRE_FUSED(pre, cmp, br)                                                           \
    case X##pre * 256 + XF_##cmp##_##br:                                                           \
        b[i].xop = XA_##pre##_##cmp##_##br;                                                        \
        break;
            EMU_PRE_FUSED_OPS(EMU_CASE_PRE_FUSED)
#undef EMU_CASE_PRE_FUSED
#define EMU_CASE_LOAD_NOP(op, T)                                                                   \
    case X##op * 256 + XOP_NOP:                                                                    \
        b[i].xop = X##op##_NOP;                                                                    \
        break;
            EMU_LOAD_OPS(EMU_CASE_LOAD_NOP)
#undef EMU_CASE_LOAD_NOP
        default:
            break;
        }
    }
    for (uint32_t i = 0; i + 1 < len; ++i) {
        if (is_side_exit(b[i].op)) {
            b[i].rest = static_cast<uint8_t>(len - i - 2);
            b[i].exit_xop = LAST_FORMS.x[b[i + 1].xop];
            // (xop is X##op, then X##op##_NOP and X##op##_NOPLAST)
            const uint8_t slot = b[i + 1].xop;
            if (slot == XOP_NOP || slot == XOP_NOP_LAST) {
                b[i].xop = static_cast<uint8_t>(b[i].xop + (slot == XOP_NOP ? 1 : 2));
            }
        } else if (is_branch(b[i].op)) {
            // a jump: its delay slot is the block's last
            switch (b[i].xop * 256 + b[i + 1].xop) {
#define EMU_CASE_JUMP_NOP(op)                                                                      \
    case X##op * 256 + XOP_NOP_LAST:                                                               \
        b[i].xop = X##op##_NOP;                                                                    \
        break;
                EMU_JUMP_OPS(EMU_CASE_JUMP_NOP)
#undef EMU_CASE_JUMP_NOP
#define EMU_CASE_JUMP_SLOT(j, op)                                                                  \
    case X##j * 256 + X##op##_LAST:                                                                \
        b[i].xop = XJ_##j##_##op;                                                                  \
        break;
                EMU_JUMP_SLOT_OPS(EMU_CASE_JUMP_SLOT)
#undef EMU_CASE_JUMP_SLOT
            default:
                break;
            }
        }
    }
    b->len = static_cast<uint8_t>(len);
    return b->len;
}

// A store into a page that holds decoded words, the block loop's slow path
// (out of line, so that the stores' fast path keeps its registers): drops
// the forms it makes stale; true when the word is one of the `words` of the
// running block from `begin` (board-memory offsets).
[[gnu::noinline]] bool store_into_code(Emu& e, uint32_t off, uint32_t begin, uint32_t words) {
    invalidate_word(e, off & ~3u);
    return (off & ~3u) - begin < 4 * words;
}

} // namespace

#if EMU_COMPILED_BLOCKS
// called from the compiled blocks
bool detail::emu_store_into_code(uint32_t off, uint32_t begin, uint32_t words) {
    return store_into_code(emu(), off, begin, words);
}
void detail::emu_div(uint32_t rs, uint32_t rt) {
    Cpu& c = cpu();
    alu<OP_DIV>(Decoded{OP_DIV, static_cast<uint8_t>(rs), static_cast<uint8_t>(rt), 0, 0}, c.r, c);
}
void detail::emu_divu(uint32_t rs, uint32_t rt) {
    Cpu& c = cpu();
    alu<OP_DIVU>(Decoded{OP_DIVU, static_cast<uint8_t>(rs), static_cast<uint8_t>(rt), 0, 0}, c.r,
                 c);
}
#endif

namespace {

bool side_exit_taken(const Decoded& d, const uint32_t* r) {
    switch (d.op) {
#define EMU_TAKEN(op)                                                                              \
    case op:                                                                                       \
        return taken<op>(d, r);
        EMU_COND_OPS(EMU_TAKEN)
#undef EMU_TAKEN
    default:
        return false;
    }
}

// The processor between instructions, as the loops hand it over.
struct Pipeline {
    uint32_t pc;
    uint32_t npc;
    bool delay;
    uint64_t n;        // instructions executed
    uint32_t load_reg; // a load whose value lands after the next instruction
    uint32_t load_value;
};

// A load on its way into the block at `first` lands after the block's first
// instruction, which must not read its register (false: the block is left
// to the single-step loop); unless that instruction writes the register, it
// lands now. pending: the register landed (0: none), saved: its value
// before, for a block left before its first instruction to put back.
[[gnu::always_inline]] inline bool land_at_entry(const Decoded& first, uint32_t* r,
                                                 uint32_t& load_reg, uint32_t load_value,
                                                 uint32_t& pending, uint32_t& saved) {
    pending = load_reg;
    if (pending == 0) {
        return true;
    }
    if (reads_register(first, pending)) {
        return false;
    }
    saved = r[pending];
    if (written_register(first) != pending) {
        r[pending] = load_value;
    }
    load_reg = 0;
    return true;
}

// The load state where a block is left before its word `done`, for the
// single-step loop: before the first word, the load landed at the entry is
// put back on its way (pending, its register's value before in saved);
// after it, the load of the word before, if any, is on its way. The word at
// `done` neither reads nor writes that register in the plain form, so the
// value is there already; when it writes the register, the form dropped the
// value, which is in `loaded`.
inline void leave_block(const Decoded* first, uint32_t done, uint32_t* r, uint32_t pending,
                        uint32_t saved, uint32_t loaded, uint32_t& load_reg,
                        uint32_t& load_value) {
    if (done == 0) {
        if (pending != 0) {
            r[pending] = saved;
            load_reg = pending;
        }
        return;
    }
    load_reg = block_load(first[done - 1]);
    if (load_reg != 0) {
        load_value = written_register(first[done]) == load_reg ? loaded : r[load_reg];
    }
}

// The fast loop: runs blocks one after the other while each fits before
// e.limit. Returns at a word that starts no block, or before an instruction
// that a block left to the single-step loop (a device access, an exception,
// a read of a load's register in its delay slot), possibly in a delay slot.
// A store into the running block ends it after the store, so that patched
// code is seen at once.
//
// Threaded code: each operation's handler ends in its own jump to the next
// one's (labels as values, a GNU extension that GCC and Clang share), which
// the host's branch predictor follows far better than one central switch.
// Nothing in here calls out but build_block and the invalidation of code
// written, so the state lives in locals.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#endif
// Handlers' addresses are kept in the decoded words, so there must be one
// copy of this function.
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::noclone]]
#endif
void run_blocks(Emu& e, Pipeline& s) {
    Cpu& c = cpu();
    uint32_t* const r = c.r;
    uint8_t* const mem = ram();
    Decoded* const dcache = e.dcache;
    uint8_t* const stored = e.stored;
    const uint64_t limit = e.limit;
    // the instructions left before the limit (the loop runs while s.n < limit)
    uint64_t budget = limit - s.n;
    uint32_t load_reg = s.load_reg;
    uint32_t load_value = s.load_value;

#define EMU_LABEL_PAIR(op) &&H##op, &&H##op##_LAST,
#define EMU_LABEL_PAIR2(op, T) &&H##op, &&H##op##_LAST,
#define EMU_LABEL_ONE(op) &&H##op,
#define EMU_LABEL_COND(op) &&H##op, &&H##op##_NOP, &&H##op##_NOPLAST,
#define EMU_LABEL_LOAD(op, T) &&H##op, &&H##op##_DROP, &&H##op##_LAST,
#define EMU_LABEL_FUSED(cmp, br) &&HF_##cmp##_##br,
#define EMU_LABEL_PAIRED(a, b) &&HP_##a##_##b,
#define EMU_LABEL_PRE_FUSED(pre, cmp, br) &&HA_##pre##_##cmp##_##br,
#define EMU_LABEL_NOP2(op, ...) &&H##op##_NOP,
#define EMU_LABEL_JUMP_SLOT(j, op) &&HJ_##j##_##op,
    static const void* const handlers[] = {
        &&h_none, &&h_nop, &&h_nop_last,
        EMU_ALU_OPS(EMU_LABEL_PAIR) EMU_TRAP_OPS(EMU_LABEL_PAIR) EMU_STORE_OPS(EMU_LABEL_PAIR2)
            EMU_COND_OPS(EMU_LABEL_COND) EMU_JUMP_OPS(EMU_LABEL_ONE) EMU_LOAD_OPS(EMU_LABEL_LOAD)
                EMU_FUSED_OPS(EMU_LABEL_FUSED) EMU_PAIR_OPS(EMU_LABEL_PAIRED)
                    EMU_MEM_PAIR_OPS(EMU_LABEL_PAIRED) EMU_PRE_FUSED_OPS(EMU_LABEL_PRE_FUSED)
                        EMU_LOAD_OPS(EMU_LABEL_NOP2) EMU_JUMP_OPS(EMU_LABEL_NOP2)
                            EMU_JUMP_SLOT_OPS(EMU_LABEL_JUMP_SLOT)};
    static_assert(sizeof handlers / sizeof handlers[0] == XOP_COUNT);
#undef EMU_LABEL_PAIR
#undef EMU_LABEL_PAIR2
#undef EMU_LABEL_ONE
#undef EMU_LABEL_COND
#undef EMU_LABEL_LOAD
#undef EMU_LABEL_FUSED
#undef EMU_LABEL_PAIRED
#undef EMU_LABEL_PRE_FUSED
#undef EMU_LABEL_NOP2
#undef EMU_LABEL_JUMP_SLOT

    // The blocks are followed by their entries, not by their addresses: a
    // block's end goes on at `next`, the entry of the word after its last
    // (first + len) or of its branch's target (a fixed target's entry is
    // kept in the branch's word). A jump to a register that is not an
    // aligned RAM address goes to `off_ram`, which starts no block, and
    // leaves the address in jump_pc. The pc of an entry is found from its
    // place in the cache where it is needed.
    static const Decoded off_ram{};
    uint32_t pc = s.pc;   // the block at hand's first word, where it is needed
    uint32_t jump_pc = 0; // the target of a jump to off_ram
    const Decoded* first = &off_ram; // the running block
    if (ram_aligned(pc, 4)) {
        first = &dcache[(pc - RAM_BASE) >> 2];
    } else {
        jump_pc = pc;
    }
    const Decoded* d = nullptr;    // its instruction at hand
    const Decoded* next = nullptr; // where the block goes on
    uint32_t len = 0;
    uint32_t loaded = 0;  // the value of a load that drops it
    uint32_t pending = 0; // a load that was on its way into the block
    uint32_t saved = 0;   // its register's value before
    auto pc_of = [dcache](const Decoded* p) {
        return RAM_BASE + 4 * static_cast<uint32_t>(p - dcache);
    };
    // where a register jump goes on
    auto jump_to = [&](uint32_t target) {
        if (ram_aligned(target, 4)) {
            return static_cast<const Decoded*>(&dcache[(target - RAM_BASE) >> 2]);
        }
        jump_pc = target;
        return &off_ram;
    };

#define EMU_NEXT goto*(++d)->handler
// The end of a block: the next one starts when it is built and fits the
// budget (one test: a length of 0 means none is built); otherwise
// next_block sees to it. (A block that ends with a load, whose value is on
// its way into the next, goes to next_block.)
// Each last instruction's handler has its own copy, and so its own jump into
// the next block, which the host predicts per place (the blocks' chaining).
#define EMU_BLOCK_END                                                                              \
    {                                                                                              \
        first = next;                                                                              \
        len = first->len;                                                                          \
        if (uint64_t{len} - 1 >= budget) {                                                         \
            goto next_block;                                                                       \
        }                                                                                          \
        budget -= len;                                                                             \
        next = first + len;                                                                        \
        pending = 0;                                                                               \
        d = first;                                                                                 \
        goto* d->handler;                                                                          \
    }

next_block: {
    if (first == &off_ram) {
        pc = jump_pc;
        goto between;
    }
    pc = pc_of(first);
    const uint32_t off = pc - RAM_BASE;
    if (off >= RAM_SIZE) {
        goto between; // the entry after the last word
    }
    len = first->len;
    if (len == 0) {
        len = build_block(e, off);
        if (len == 0) {
            goto between;
        }
        for (uint32_t i = 0; i < len; ++i) {
            dcache[(off >> 2) + i].handler = handlers[first[i].xop];
        }
    }
    if (len > budget) {
        goto between;
    }
    if (!land_at_entry(*first, r, load_reg, load_value, pending, saved)) {
        goto between;
    }
    budget -= len;
    next = first + len;
    d = first;
    goto* d->handler;
}

#define EMU_ALU_H(op)                                                                              \
    H##op : alu<op>(*d, r, c);                                                                     \
    EMU_NEXT;                                                                                      \
    H##op##_LAST : alu<op>(*d, r, c);                                                              \
    EMU_BLOCK_END
    EMU_ALU_OPS(EMU_ALU_H)
#undef EMU_ALU_H

h_nop:
    EMU_NEXT;
h_nop_last:
    EMU_BLOCK_END

    // an overflow is for the single-step loop to raise
#define EMU_TRAP_BODY(op)                                                                          \
    {                                                                                              \
        const uint32_t a = r[d->rs];                                                               \
        const uint32_t b = op == OP_ADDI ? d->imm : r[d->rt];                                      \
        const uint32_t v = op == OP_SUB ? a - b : a + b;                                           \
        const bool over = op == OP_SUB ? (((a ^ b) & (a ^ v)) >> 31) != 0                          \
                                       : (((a ^ v) & (b ^ v)) >> 31) != 0;                         \
        if (over) {                                                                                \
            goto bail;                                                                             \
        }                                                                                          \
        r[op == OP_ADDI ? d->rt : d->rd] = v;                                                      \
        r[0] = 0;                                                                                  \
    }
#define EMU_TRAP_HANDLERS(op)                                                                      \
    H##op : EMU_TRAP_BODY(op) EMU_NEXT;                                                            \
    H##op##_LAST : EMU_TRAP_BODY(op) EMU_BLOCK_END
    EMU_TRAP_OPS(EMU_TRAP_HANDLERS)
#undef EMU_TRAP_HANDLERS
#undef EMU_TRAP_BODY

    // A branch is never a block's last instruction: its delay slot follows.
    // A taken side exit runs the delay slot as the block's last instruction:
    // the block ends there, and the rest goes back to the budget.
#define EMU_TAKEN_EXIT                                                                             \
    {                                                                                              \
        budget += d->rest;                                                                         \
        len -= d->rest;                                                                            \
        next = &dcache[d->target];                                                                 \
        const uint8_t slot = d->exit_xop;                                                          \
        ++d;                                                                                       \
        goto* handlers[slot];                                                                      \
    }
#define EMU_COND_H(op)                                                                             \
    H##op : if (taken<op>(*d, r)) EMU_TAKEN_EXIT                                                   \
    EMU_NEXT;
    EMU_COND_OPS(EMU_COND_H)
#undef EMU_COND_H
#define EMU_COND_NOP_H(op)                                                                         \
    H##op##_NOP : if (taken<op>(*d, r)) {                                                          \
        budget += d->rest;                                                                         \
        next = &dcache[d->target];                                                                 \
        EMU_BLOCK_END                                                                              \
    }                                                                                              \
    d += 2;                                                                                        \
    goto* d->handler;                                                                              \
    H##op##_NOPLAST : if (taken<op>(*d, r)) {                                                      \
        next = &dcache[d->target];                                                                 \
    }                                                                                              \
    EMU_BLOCK_END
    EMU_COND_OPS(EMU_COND_NOP_H)
#undef EMU_COND_NOP_H
#define EMU_FUSED_BODY(cmp, br)                                                                    \
    {                                                                                              \
        const bool v = compare<cmp>(*d, r);                                                        \
        r[compare_dest<cmp>(*d)] = v ? 1 : 0;                                                      \
        ++d;                                                                                       \
        if (br == OP_BNE ? v : !v) EMU_TAKEN_EXIT                                                  \
        EMU_NEXT;                                                                                  \
    }
#define EMU_FUSED_H(cmp, br) HF_##cmp##_##br : EMU_FUSED_BODY(cmp, br)
    EMU_FUSED_OPS(EMU_FUSED_H)
#undef EMU_FUSED_H
#define EMU_PRE_FUSED_H(pre, cmp, br)                                                              \
    HA_##pre##_##cmp##_##br : alu<pre>(*d, r, c);                                                  \
    ++d;                                                                                           \
    EMU_FUSED_BODY(cmp, br)
    EMU_PRE_FUSED_OPS(EMU_PRE_FUSED_H)
#undef EMU_PRE_FUSED_H
#undef EMU_FUSED_BODY
#define EMU_PAIRED_H(a, b)                                                                         \
    HP_##a##_##b : alu<a>(*d, r, c);                                                               \
    alu<b>(d[1], r, c);                                                                            \
    d += 2;                                                                                        \
    goto* d->handler;
    EMU_PAIR_OPS(EMU_PAIRED_H)
#undef EMU_PAIRED_H
#undef EMU_TAKEN_EXIT
    // The others end their block after the delay slot; a linking one's
    // link is the address after its delay slot (its condition and its
    // target are read before the link is written: rs may be the link's
    // register).
#define EMU_JUMP_OP_J next = &dcache[d->target];
#define EMU_JUMP_OP_JAL                                                                            \
    r[REG_RA] = pc_of(d) + 8;                                                                      \
    next = &dcache[d->target];
#define EMU_JUMP_OP_BLTZAL                                                                         \
    {                                                                                              \
        const bool t = static_cast<int32_t>(r[d->rs]) < 0;                                         \
        r[REG_RA] = pc_of(d) + 8;                                                                  \
        if (t) {                                                                                   \
            next = &dcache[d->target];                                                             \
        }                                                                                          \
    }
#define EMU_JUMP_OP_BGEZAL                                                                         \
    {                                                                                              \
        const bool t = static_cast<int32_t>(r[d->rs]) >= 0;                                        \
        r[REG_RA] = pc_of(d) + 8;                                                                  \
        if (t) {                                                                                   \
            next = &dcache[d->target];                                                             \
        }                                                                                          \
    }
#define EMU_JUMP_OP_JR next = jump_to(r[d->rs]);
#define EMU_JUMP_OP_JALR                                                                           \
    {                                                                                              \
        const uint32_t target = r[d->rs];                                                          \
        r[d->rd] = pc_of(d) + 8;                                                                   \
        r[0] = 0;                                                                                  \
        next = jump_to(target);                                                                    \
    }
    // with its delay slot after it, or skipping the nop there
#define EMU_JUMP_H(op)                                                                             \
    H##op : EMU_JUMP_##op EMU_NEXT;                                                                \
    H##op##_NOP : EMU_JUMP_##op EMU_BLOCK_END
    EMU_JUMP_OPS(EMU_JUMP_H)
#undef EMU_JUMP_H
#define EMU_JUMP_SLOT_H(j, op)                                                                     \
    HJ_##j##_##op : EMU_JUMP_##j++ d;                                                              \
    alu<op>(*d, r, c);                                                                             \
    EMU_BLOCK_END
    EMU_JUMP_SLOT_OPS(EMU_JUMP_SLOT_H)
#undef EMU_JUMP_SLOT_H
#undef EMU_JUMP_OP_J
#undef EMU_JUMP_OP_JAL
#undef EMU_JUMP_OP_BLTZAL
#undef EMU_JUMP_OP_BGEZAL
#undef EMU_JUMP_OP_JR
#undef EMU_JUMP_OP_JALR

#define EMU_LOAD_H(op, T)                                                                          \
    H##op : {                                                                                      \
        uint32_t v;                                                                                \
        if (!ram_load<T>(mem, r[d->rs] + d->imm, v)) {                                             \
            goto bail;                                                                             \
        }                                                                                          \
        r[d->rt] = v;                                                                              \
        EMU_NEXT;                                                                                  \
    }                                                                                              \
    H##op##_DROP : if (!ram_load<T>(mem, r[d->rs] + d->imm, loaded)) {                             \
        goto bail;                                                                                 \
    }                                                                                              \
    EMU_NEXT;                                                                                      \
    H##op##_LAST : if (!ram_load<T>(mem, r[d->rs] + d->imm, loaded)) {                             \
        goto bail;                                                                                 \
    }                                                                                              \
    load_reg = d->rt;                                                                              \
    load_value = loaded;                                                                           \
    first = next;                                                                                  \
    goto next_block;
    EMU_LOAD_OPS(EMU_LOAD_H)
#undef EMU_LOAD_H
    // a load and the nop in its delay slot: the value lands after the nop
#define EMU_LOAD_NOP_H(op, T)                                                                      \
    H##op##_NOP : {                                                                                \
        uint32_t v;                                                                                \
        if (!ram_load<T>(mem, r[d->rs] + d->imm, v)) {                                             \
            goto bail;                                                                             \
        }                                                                                          \
        r[d->rt] = v;                                                                              \
        d += 2;                                                                                    \
        goto* d->handler;                                                                          \
    }
    EMU_LOAD_OPS(EMU_LOAD_NOP_H)
#undef EMU_LOAD_NOP_H

    // Stores. A store into a page that holds decoded words drops the forms
    // it makes stale; one into the running block ends the block after it.
#define EMU_STORE_BODY(T, into_block)                                                              \
    {                                                                                              \
        const uint32_t a = r[d->rs] + d->imm;                                                      \
        const uint32_t off = a - RAM_BASE;                                                         \
        if (!ram_aligned(a, sizeof(T))) {                                                          \
            goto bail;                                                                             \
        }                                                                                          \
        const uint32_t v = r[d->rt];                                                               \
        if constexpr (sizeof(T) == 4) {                                                            \
            st32(mem + off, v);                                                                    \
        } else if constexpr (sizeof(T) == 2) {                                                     \
            st16(mem + off, v);                                                                    \
        } else {                                                                                   \
            mem[off] = static_cast<uint8_t>(v);                                                    \
        }                                                                                          \
        stored[off >> 2] = 1;                                                                      \
        if (stored[size_t{RAM_SIZE / 4} + (off >> PAGE_SHIFT)] != 0 &&                             \
            store_into_code(e, off, pc_of(first) - RAM_BASE, len)) {                               \
            into_block                                                                             \
        }                                                                                          \
    }
#define EMU_STORE_INTO_BLOCK                                                                       \
    ++d;                                                                                           \
    goto bail;
#define EMU_STORE_H(op, T)                                                                         \
    H##op : EMU_STORE_BODY(T, EMU_STORE_INTO_BLOCK) EMU_NEXT;                                      \
    H##op##_LAST : EMU_STORE_BODY(T, ) EMU_BLOCK_END
    EMU_STORE_OPS(EMU_STORE_H)
    // the pairs: the second may stop the block as the first does
    HP_OP_SW_OP_SW : EMU_STORE_BODY(uint32_t, EMU_STORE_INTO_BLOCK)++ d;
    EMU_STORE_BODY(uint32_t, EMU_STORE_INTO_BLOCK)
    EMU_NEXT;
    HP_OP_SW_OP_ADDIU : EMU_STORE_BODY(uint32_t, EMU_STORE_INTO_BLOCK)++ d;
    alu<OP_ADDIU>(*d, r, c);
    EMU_NEXT;
HP_OP_LW_OP_LW: {
    uint32_t v;
    if (!ram_load<uint32_t>(mem, r[d->rs] + d->imm, v)) {
        goto bail;
    }
    r[d->rt] = v;
    ++d;
    if (!ram_load<uint32_t>(mem, r[d->rs] + d->imm, v)) {
        goto bail;
    }
    r[d->rt] = v;
    EMU_NEXT;
}
HP_OP_LW_OP_ADDIU: {
    uint32_t v;
    if (!ram_load<uint32_t>(mem, r[d->rs] + d->imm, v)) {
        goto bail;
    }
    r[d->rt] = v;
    ++d;
    alu<OP_ADDIU>(*d, r, c);
    EMU_NEXT;
}
#undef EMU_STORE_H
#undef EMU_STORE_INTO_BLOCK
#undef EMU_STORE_BODY
#undef EMU_NEXT
#undef EMU_BLOCK_END

h_none:
    __builtin_unreachable(); // build_block gives every word of a block its form

bail: { // before d, which is not the block's end
    const auto done = static_cast<uint32_t>(d - first);
    budget += len - done;
    leave_block(first, done, r, pending, saved, loaded, load_reg, load_value);
    pc = pc_of(d);
    // in a delay slot: where its branch goes (next, for a branch that ends
    // the block or a taken side exit; a side exit's registers are as the
    // branch saw them)
    const Decoded* const br = done != 0 ? &first[done - 1] : nullptr;
    const bool delay = br != nullptr && is_branch(br->op);
    const uint32_t npc = delay && (!is_side_exit(br->op) || side_exit_taken(*br, r))
                             ? (next == &off_ram ? jump_pc : pc_of(next))
                             : pc + 4;
    s = Pipeline{pc, npc, delay, limit - budget, load_reg, load_value};
    return;
}

between:
    s = Pipeline{pc, pc + 4, false, limit - budget, load_reg, load_value};
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#if EMU_COMPILED_BLOCKS

// The fast loop with compiled blocks: the threaded loop's contract (it
// returns where that one returns, in the same state).
void run_compiled(Emu& e, Pipeline& s, Jit& j) {
    uint32_t* const r = cpu().r;
    Decoded* const dcache = e.dcache;
    const uint64_t limit = e.limit;
    uint64_t budget = limit - s.n;
    uint32_t load_reg = s.load_reg;
    uint32_t load_value = s.load_value;
    uint32_t pc = s.pc;
    uint32_t saved = 0; // a landed load's register before, at the first entry
    JitState st{};
    st.r = r;
    st.mem = ram();
    st.stored = e.stored;
    const auto enter = reinterpret_cast<void (*)(JitState*, const void*)>(j.enter);
    for (;;) {
        if (!ram_aligned(pc, 4)) {
            break;
        }
        const uint32_t off = pc - RAM_BASE;
        Decoded* const first = &dcache[off >> 2];
        uint32_t len = first->len;
        if (len == 0 || first->handler == nullptr) {
            if (static_cast<size_t>(j.code + JIT_CODE_BYTES - j.free) < JIT_BLOCK_BYTES) {
                invalidate_all(e);
                j.free = j.blocks;
            }
            len = build_block(e, off);
            if (len == 0) {
                break;
            }
            first->handler = compile_block(j, dcache, first, len);
        }
        if (len > budget) {
            break;
        }
        uint32_t pending = 0;
        if (!land_at_entry(*first, r, load_reg, load_value, pending, saved)) {
            break;
        }
        st.budget = budget - len;
        st.pending = pending;
        enter(&st, first->handler);
        budget = st.budget;
        if (st.exit == JIT_CHAIN) {
            pc = RAM_BASE + 4 * static_cast<uint32_t>(st.next - dcache);
        } else if (st.exit == JIT_LOAD) {
            load_reg = st.load_reg;
            load_value = st.load_value;
            pc = st.npc;
        } else if (st.exit == JIT_OFF_RAM) {
            pc = st.jump_pc;
            break;
        } else {
            // as the threaded loop's bail: before word `done` of the block
            const Decoded* const b = st.first;
            const uint32_t done = st.done;
            leave_block(b, done, r, st.pending, saved, st.loaded, load_reg, load_value);
            pc = RAM_BASE + 4 * static_cast<uint32_t>(b + done - dcache);
            const Decoded* const br = done != 0 ? &b[done - 1] : nullptr;
            const bool delay = br != nullptr && is_branch(br->op);
            const uint32_t npc = !delay                   ? pc + 4
                                 : !is_side_exit(br->op)  ? st.npc
                                 : side_exit_taken(*br, r) ? br->imm
                                                           : pc + 4;
            s = Pipeline{pc, npc, delay, limit - budget, load_reg, load_value};
            return;
        }
    }
    s = Pipeline{pc, pc + 4, false, limit - budget, load_reg, load_value};
}
#endif

} // namespace

namespace detail {

void emu_interrupts_changed() {
    emu().limit = 0;
}

} // namespace detail

// The inner loop: runs until icount reaches e.limit (which an event lowers
// to 0 to end the stretch after the current instruction).
// Slow: the trace or the hazard check is on.
template <bool Slow> static void run_stretch(Emu& e) {
    Cpu& c = cpu();
    uint32_t* const r = c.r;
    uint8_t* const mem = ram();
    uint32_t pc = e.pc;
    uint32_t npc = e.npc;
    bool delay = e.delay;
    uint64_t n = e.icount;
    // the load of the instruction before (due after this one), and the load
    // of this one (due after the next)
    uint32_t due_reg = 0;
    uint32_t due_value = 0;
    uint32_t load_reg = e.load_reg;
    uint32_t load_value = e.load_value;
    uint32_t load_at = e.load_at;

    // the state as the rest of the board sees it, before anything outside the
    // loop (a device, a hook) runs
    auto sync = [&](uint32_t at) {
        e.icount = n;
        c.pc = at;
    };
    // takes an exception at instruction `at`; the loop goes on at the vector.
    // A load before it completes.
    auto raise = [&](uint32_t code, uint32_t at, bool in_delay, unsigned ce = 0) {
        r[due_reg] = due_value;
        due_reg = 0;
        r[0] = 0;
        pc = detail::cp0_exception_entry(code, at, in_delay, ce);
        npc = pc + 4;
        delay = false;
    };
    auto address_error = [&](uint32_t code, uint32_t addr, uint32_t at, bool in_delay) {
        c.badvaddr = addr;
        raise(code, at, in_delay);
    };
    // A device register's word; a hole in the device window, or an address
    // outside memory and devices, is a bus error.
    auto device_load = [&](uint32_t addr, uint32_t at, bool in_delay, uint32_t& word) {
        bool answered = false;
        word = 0;
        if (is_device(addr)) {
            sync(at);
            word = bus_device_read32(addr, answered);
        }
        if (!answered) {
            raise(EXC_DBE, at, in_delay);
        }
        return answered;
    };
    // Devices take the bytes in their lanes, the others as zero: nothing is
    // read back first.
    auto device_store = [&](uint32_t addr, uint32_t at, bool in_delay, uint32_t word) {
        bool answered = false;
        if (is_device(addr)) {
            sync(at);
            answered = bus_device_write32(addr, word);
        }
        if (!answered) {
            raise(EXC_DBE, at, in_delay);
        }
    };

    while (n < e.limit) {
        // blocks as far as they go, then one instruction here
        if constexpr (!Slow) {
            if (!delay) {
                Pipeline s{pc, npc, delay, n, load_reg, load_value};
#if EMU_COMPILED_BLOCKS
                if (Jit& j = jit(); j.on && j.code != nullptr) {
                    run_compiled(e, s, j);
                } else {
                    run_blocks(e, s);
                }
#else
                run_blocks(e, s);
#endif
                pc = s.pc;
                npc = s.npc;
                delay = s.delay;
                n = s.n;
                load_reg = s.load_reg;
                load_value = s.load_value;
                if (n >= e.limit) {
                    break;
                }
            }
        }
        const uint32_t cur = pc;
        const uint32_t off = cur - RAM_BASE;
        const bool in_delay = delay;
        ++n;
        // the load of the instruction before is due after this one (and
        // lands first when this one cannot be fetched)
        due_reg = load_reg;
        due_value = load_value;
        load_reg = 0;
        if (off >= RAM_SIZE || (cur & 3) != 0) {
            if ((cur & 3) != 0) {
                address_error(EXC_ADEL, cur, cur, in_delay);
            } else {
                raise(EXC_IBE, cur, in_delay);
            }
            continue;
        }
        const Decoded* d = &e.dcache[off >> 2];
        if (d->op == OP_UNDECODED) {
            d = decode_at(e, off);
        }
        if constexpr (Slow) {
            if (e.trace) {
                sync(cur);
                e.trace(cur, ld32(mem + off));
            }
            if (e.check_hazards && due_reg != 0) {
                const Decoded used = d->op == OP_HOOK ? decode_word(cur, d->imm) : *d;
                if (reads_register(used, due_reg) && e.hazard_sites.insert(cur).second) {
                    e.hazards.push_back(EmuHazard{load_at, cur, due_reg});
                }
            }
        }
        pc = npc;
        npc = pc + 4;
        delay = false;
        Decoded hooked;
    dispatch:
        switch (d->op) {
#define EMU_ALU(op)                                                                                \
    case op:                                                                                       \
        alu<op>(*d, r, c);                                                                         \
        break;
#define EMU_BRANCH(op)                                                                             \
    case op:                                                                                       \
        npc = branch<op>(*d, r, cur, npc);                                                         \
        delay = true;                                                                              \
        break;
            EMU_ALU_OPS(EMU_ALU)
            EMU_BRANCH_OPS(EMU_BRANCH)
#undef EMU_ALU
#undef EMU_BRANCH
        case OP_UNDECODED:
            break; // not reached: decode_at never leaves an entry undecoded
        case OP_SYSCALL:
            raise(EXC_SYS, cur, in_delay);
            break;
        case OP_BREAK:
            raise(EXC_BP, cur, in_delay);
            break;
        case OP_ADD: {
            const uint32_t a = r[d->rs];
            const uint32_t b = r[d->rt];
            const uint32_t s = a + b;
            if (((a ^ s) & (b ^ s)) >> 31) {
                raise(EXC_OV, cur, in_delay);
                break;
            }
            r[d->rd] = s;
            break;
        }
        case OP_SUB: {
            const uint32_t a = r[d->rs];
            const uint32_t b = r[d->rt];
            const uint32_t s = a - b;
            if (((a ^ b) & (a ^ s)) >> 31) {
                raise(EXC_OV, cur, in_delay);
                break;
            }
            r[d->rd] = s;
            break;
        }
        case OP_ADDI: {
            const uint32_t a = r[d->rs];
            const uint32_t s = a + d->imm;
            if (((a ^ s) & (d->imm ^ s)) >> 31) {
                raise(EXC_OV, cur, in_delay);
                break;
            }
            r[d->rt] = s;
            break;
        }
        case OP_MFC0:
            // a coprocessor's move has the delay of a load
            load_value = cp0_read(d->rd);
            load_reg = d->rt;
            break;
        case OP_MTC0:
            sync(cur);
            cp0_write(d->rd, r[d->rt]);
            break;
        case OP_RFE:
            if (e.debug_key_taken) {
                cpu().cause &= ~(0x100u << EMU_DEBUG_KEY_LINE);
                e.debug_key_taken = false;
            }
            detail::cp0_rfe();
            break;
        case OP_CACHE:
            sync(cur);
            detail::cache_op(d->imm);
            if (d->imm == 0x20) {
                invalidate_all(e);
            } else if (d->imm == 0x21) {
                // one 16-byte line
                const uint32_t line = (c.tr & ~15u) - RAM_BASE;
                if (line < RAM_SIZE) {
                    for (uint32_t i = 0; i < 16; i += 4) {
                        invalidate_word(e, line + i);
                    }
                }
            }
            break;

        // Loads. The value reaches the register after the next instruction
        // (the load delay slot): that one still sees the old value.
        case OP_LB:
        case OP_LBU: {
            const uint32_t a = r[d->rs] + d->imm;
            uint32_t v = 0;
            if (!ram_load<uint8_t>(mem, a, v)) {
                if (!device_load(a, cur, in_delay, v)) {
                    break;
                }
                v = (v >> (8 * (3 - (a & 3)))) & 0xff;
            }
            load_value = d->op == OP_LB
                             ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)))
                             : v;
            load_reg = d->rt;
            break;
        }
        case OP_LH:
        case OP_LHU: {
            const uint32_t a = r[d->rs] + d->imm;
            if ((a & 1) != 0) {
                address_error(EXC_ADEL, a, cur, in_delay);
                break;
            }
            uint32_t v = 0;
            if (!ram_load<uint16_t>(mem, a, v)) {
                if (!device_load(a, cur, in_delay, v)) {
                    break;
                }
                v = (v >> (8 * (2 - (a & 2)))) & 0xffff;
            }
            load_value = d->op == OP_LH
                             ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)))
                             : v;
            load_reg = d->rt;
            break;
        }
        case OP_LW: {
            const uint32_t a = r[d->rs] + d->imm;
            if ((a & 3) != 0) {
                address_error(EXC_ADEL, a, cur, in_delay);
                break;
            }
            if (!ram_load<uint32_t>(mem, a, load_value) &&
                !device_load(a, cur, in_delay, load_value)) {
                break;
            }
            load_reg = d->rt;
            break;
        }
        case OP_LWL:
        case OP_LWR: {
            const uint32_t a = r[d->rs] + d->imm;
            const uint32_t wa = a & ~3u;
            uint32_t m = 0;
            if (wa - RAM_BASE < RAM_SIZE) {
                m = ld32(mem + (wa - RAM_BASE));
            } else if (!device_load(wa, cur, in_delay, m)) {
                break;
            }
            // big-endian lanes: byte (a & 3) of the word is the leftmost
            // byte that lwl fills, the rightmost that lwr fills
            const uint32_t b = a & 3;
            const uint32_t old = due_reg == d->rt ? due_value : r[d->rt];
            if (d->op == OP_LWL) {
                const uint32_t keep = (1u << (8 * b)) - 1;
                load_value = (m << (8 * b)) | (old & keep);
            } else {
                const uint32_t shift = 8 * (3 - b);
                const uint32_t keep = ~(0xffffffffu >> shift);
                load_value = (m >> shift) | (old & keep);
            }
            load_reg = d->rt;
            break;
        }

        // Stores. Each drops the decoded form of the word it writes.
        case OP_SB: {
            const uint32_t a = r[d->rs] + d->imm;
            if (!ram_store<uint8_t>(e, mem, a, r[d->rt])) {
                device_store(a, cur, in_delay, (r[d->rt] & 0xff) << (8 * (3 - (a & 3))));
            }
            break;
        }
        case OP_SH: {
            const uint32_t a = r[d->rs] + d->imm;
            if ((a & 1) != 0) {
                address_error(EXC_ADES, a, cur, in_delay);
                break;
            }
            if (!ram_store<uint16_t>(e, mem, a, r[d->rt])) {
                device_store(a, cur, in_delay, (r[d->rt] & 0xffff) << (8 * (2 - (a & 2))));
            }
            break;
        }
        case OP_SW: {
            const uint32_t a = r[d->rs] + d->imm;
            if ((a & 3) != 0) {
                address_error(EXC_ADES, a, cur, in_delay);
                break;
            }
            if (!ram_store<uint32_t>(e, mem, a, r[d->rt])) {
                device_store(a, cur, in_delay, r[d->rt]);
            }
            break;
        }
        case OP_SWL:
        case OP_SWR: {
            const uint32_t a = r[d->rs] + d->imm;
            const uint32_t wa = a & ~3u;
            const bool ram_word = wa - RAM_BASE < RAM_SIZE;
            // a device takes the stored bytes alone (the rest as zero)
            const uint32_t m = ram_word ? ld32(mem + (wa - RAM_BASE)) : 0;
            const uint32_t b = a & 3;
            const uint32_t v = r[d->rt];
            uint32_t out;
            if (d->op == OP_SWL) {
                const uint32_t shift = 8 * b;
                out = (m & ~(0xffffffffu >> shift)) | (v >> shift);
            } else {
                const uint32_t shift = 8 * (3 - b);
                out = (v << shift) | (m & ((1u << shift) - 1));
            }
            if (ram_word) {
                st32(mem + (wa - RAM_BASE), out);
                note_store(e, wa - RAM_BASE);
            } else {
                device_store(wa, cur, in_delay, out);
            }
            break;
        }
        case OP_RI:
            raise(EXC_RI, cur, in_delay);
            break;
        case OP_CPU:
            raise(EXC_CPU, cur, in_delay, d->rt);
            break;
        case OP_HALT:
            // the halt loop needs a nop in its delay slot; otherwise it is the
            // jump it looks like
            if (off + 4 < RAM_SIZE && ld32(mem + off + 4) == 0) {
                e.halted = true;
                e.status = static_cast<int>(r[REG_A0]);
                pc = cur;
                npc = cur + 4;
                e.limit = 0;
                break;
            }
            npc = d->imm;
            delay = true;
            break;
        case OP_ENDED:
            e.halted = true;
            e.status = static_cast<int>(r[REG_A0]);
            e.ran_off = true;
            e.ran_off_at = cur;
            pc = cur;
            npc = cur + 4;
            e.limit = 0;
            break;
        case OP_HOOK: {
            sync(cur);
            auto it = e.hooks.find(cur);
            if (it != e.hooks.end() && it->second) {
                // the hook sees the registers with the load before done;
                // the instruction still sees them without it
                const uint32_t before = r[due_reg];
                r[due_reg] = due_value;
                r[0] = 0;
                it->second();
                r[due_reg] = before;
                r[0] = 0;
            }
            hooked = decode_word(cur, d->imm);
            d = &hooked;
            goto dispatch;
        }
        }
        // the load before lands now, unless this instruction wrote the
        // register itself
        if (due_reg != 0 && written_register(*d) != due_reg) {
            r[due_reg] = due_value;
        }
        if constexpr (Slow) {
            if (load_reg != 0) {
                load_at = cur;
            }
        }
        r[0] = 0; // an instruction that names r0 as its destination writes nothing
    }
    e.pc = pc;
    e.npc = npc;
    e.delay = delay;
    e.load_reg = load_reg;
    e.load_value = load_value;
    e.load_at = load_at;
    e.icount = n;
    c.pc = pc;
}

void emu_reset() {
    reset();
    memory_use_board_layout();
    detail::memory_set_code_write_hook(code_written);
    set_stall_limit(0);
    Emu& e = emu();
    madvise(e.dcache, size_t{RAM_SIZE} / 4 * sizeof(Decoded), MADV_DONTNEED);
    madvise(e.stored, STORE_MAP_BYTES, MADV_DONTNEED);
    // everything from the struct's defaults but the caches' storage
    Decoded* const dcache = e.dcache;
    uint8_t* const stored = e.stored;
    uint8_t* const code_pages = e.code_pages;
    std::vector<uint32_t> code_page_list = std::move(e.code_page_list);
    code_page_list.clear();
    e = Emu{};
    e.dcache = dcache;
    e.stored = stored;
    e.code_pages = code_pages;
    e.code_page_list = std::move(code_page_list);
#if EMU_COMPILED_BLOCKS
    jit().free = jit().blocks; // no block is compiled any more
#endif
    emu_set_pc(RAM_BASE);
    timer_use_clock([] { return emu().icount / EMU_INSTRUCTIONS_PER_US; });
}

void emu_add_image_range(uint32_t begin, uint32_t end) {
    emu().image.emplace_back(begin, end);
}

void emu_set_pc(uint32_t pc) {
    Emu& e = emu();
    land_load(e);
    e.pc = pc;
    e.npc = pc + 4;
    e.delay = false;
    e.halted = false;
    e.ran_off = false;
    cpu().pc = pc;
}

EmuStop emu_run(uint64_t max_instructions) {
    Emu& e = emu();
    e.stop = false;
    for (;;) {
        if (e.halted) {
            return EmuStop::Halted;
        }
        if (e.stop) {
            return EmuStop::Stopped;
        }
        if (e.icount >= max_instructions) {
            return EmuStop::Limit;
        }
        if (e.poll && e.icount >= e.next_poll) {
            e.next_poll = e.icount + e.poll_interval;
            e.poll();
            continue;
        }
        // interrupts are taken between instructions; in a delay slot the
        // branch is restarted
        if (detail::cp0_interrupt_pending()) {
            Cpu& c = cpu();
            if (e.debug_key && (c.cause & (0x100u << EMU_DEBUG_KEY_LINE)) != 0) {
                e.debug_key = false;
                e.debug_key_taken = true;
            }
            land_load(e);
            e.pc = detail::cp0_exception_entry(EXC_INT, e.pc, e.delay, 0);
            e.npc = e.pc + 4;
            e.delay = false;
        }
        uint64_t end = max_instructions;
        const uint64_t stretch = e.poll ? e.next_poll : e.icount + DEFAULT_STRETCH;
        if (stretch < end) {
            end = stretch;
        }
        e.limit = end;
        if (e.trace || e.check_hazards) {
            run_stretch<true>(e);
        } else {
            run_stretch<false>(e);
        }
    }
}

void emu_compile_blocks(bool on) {
#if EMU_COMPILED_BLOCKS
    Jit& j = jit();
    if (j.on != on) {
        // the blocks' handlers are the threaded loop's or compiled code
        invalidate_all(emu());
        j.free = j.blocks;
        j.on = on;
    }
#else
    (void)on;
#endif
}

bool emu_compiles_blocks() {
#if EMU_COMPILED_BLOCKS
    return jit().on && jit().code != nullptr;
#else
    return false;
#endif
}

void emu_check_hazards(bool on) {
    Emu& e = emu();
    e.check_hazards = on;
    e.limit = 0;
}

const std::vector<EmuHazard>& emu_hazards() {
    return emu().hazards;
}

void emu_stop() {
    Emu& e = emu();
    e.stop = true;
    e.limit = 0;
}

uint64_t emu_instructions() {
    return emu().icount;
}
int emu_halt_status() {
    return emu().status;
}
bool emu_ran_off_image() {
    return emu().ran_off;
}
uint32_t emu_ran_off_address() {
    return emu().ran_off_at;
}

void emu_set_pc_hook(uint32_t addr, std::function<void()> hook) {
    Emu& e = emu();
    if (hook) {
        e.hooks[addr] = std::move(hook);
    } else {
        e.hooks.erase(addr);
    }
    const uint32_t off = (addr & ~3u) - RAM_BASE;
    if (off < RAM_SIZE) {
        invalidate_word(e, off);
    }
}

void emu_set_trace(std::function<void(uint32_t, uint32_t)> trace) {
    Emu& e = emu();
    e.trace = std::move(trace);
    e.limit = 0;
}

void emu_set_poll(uint64_t interval, std::function<void()> poll) {
    Emu& e = emu();
    e.poll_interval = interval > 0 ? interval : 1;
    e.poll = std::move(poll);
    e.next_poll = e.icount;
    e.limit = 0;
}

void emu_set_line(unsigned line, bool level) {
    if (line > 7) {
        return;
    }
    Cpu& c = cpu();
    const uint32_t bit = 0x100u << line;
    c.cause = level ? (c.cause | bit) : (c.cause & ~bit);
    if (line == EMU_DEBUG_KEY_LINE) {
        emu().debug_key = false;
        emu().debug_key_taken = false;
    }
    detail::emu_interrupts_changed();
}

void emu_debug_key() {
    emu_set_line(EMU_DEBUG_KEY_LINE, true);
    emu().debug_key = true;
}

} // namespace sim
