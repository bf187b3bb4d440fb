// The emulator's blocks compiled to x86-64 code (src/emu only): the code
// buffer, the state the compiled code reports in, and the compiler of one
// block. cpu.cpp builds the blocks and runs them; this is only their code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emu/decoded.h"

// The blocks are compiled to host code on x86-64 hosts (unless built with
// MICROREYES_EMU_NO_COMPILE); elsewhere the threaded loop runs them.
#if defined(__x86_64__) && !defined(MICROREYES_EMU_NO_COMPILE)
#define EMU_COMPILED_BLOCKS 1
#else
#define EMU_COMPILED_BLOCKS 0
#endif

#if EMU_COMPILED_BLOCKS
namespace sim::detail {

// On an x86-64 host the blocks are compiled to host code instead of run by
// the threaded loop of cpu.cpp: the same blocks (build_block), the same
// forms of their words, the same budget and the same ways out, but each word
// becomes a few host instructions on the register file in memory, and a
// block's end jumps straight into the next block's code when that is
// compiled and fits the budget. The compiled code keeps the register file, board memory, the
// written-word map and the budget in host registers (rbx, r12, r13, r14;
// r15 holds a branch's outcome or target across its delay slot) and says
// how it left in a JitState.
enum JitExit : uint32_t {
    JIT_CHAIN,   // at `next`, which is not compiled or does not fit the budget
    JIT_LOAD,    // at npc, with a load on its way (load_reg, load_value)
    JIT_OFF_RAM, // a jump to jump_pc, which is no aligned RAM address
    JIT_BAIL,    // before word `done` of block `first`, for the single-step loop
};
struct JitState {
    uint32_t* r;
    uint8_t* mem;
    uint8_t* stored;
    uint64_t budget;
    const Decoded* first;
    const Decoded* next;
    uint32_t exit;
    uint32_t done;
    // JIT_BAIL in a jump's delay slot: where the jump goes; JIT_LOAD: the
    // address where the run goes on
    uint32_t npc;
    uint32_t loaded;  // a load's value that its form drops
    uint32_t pending; // the load landed at the entry (0 once another block runs)
    uint32_t jump_pc;
    uint32_t load_reg;
    uint32_t load_value;
};

// The code buffer: the shared entry and exits, then the blocks one after
// the other; when it is full, every block is dropped and compiled again as
// it is reached.
inline constexpr size_t JIT_CODE_BYTES = size_t{64} << 20;
inline constexpr size_t JIT_BLOCK_BYTES = 32768; // more than any block (64 words and a slot) needs
struct Jit {
    uint8_t* code = nullptr; // null: no buffer, the threaded loop runs
    uint8_t* free = nullptr;
    uint8_t* blocks = nullptr;
    uint8_t* enter = nullptr; // void(JitState*, const void* block)
    uint8_t* exit = nullptr;
    uint8_t* exit_chain = nullptr;   // rax: the entry
    uint8_t* exit_off_ram = nullptr; // r15d: the address
    bool on = true;
};

// The buffer, made at the first call (code null when the host refuses
// executable memory).
Jit& jit();

// Compiles the block of `len` words whose first entry is b (in dcache, the
// decoded entries of board memory) at j.free; returns its code. j.free must
// leave JIT_BLOCK_BYTES.
const void* compile_block(Jit& j, const Decoded* dcache, const Decoded* b, uint32_t len);

// cpu.cpp's, called from the compiled code. A store into a page that holds
// decoded words (board-memory offsets): drops the forms it makes stale; true
// when the word is one of the `words` of the running block from `begin`.
bool emu_store_into_code(uint32_t off, uint32_t begin, uint32_t words);
// div and divu of registers rs and rt, as the R3000's divider gives them.
void emu_div(uint32_t rs, uint32_t rt);
void emu_divu(uint32_t rs, uint32_t rt);

} // namespace sim::detail
#endif
