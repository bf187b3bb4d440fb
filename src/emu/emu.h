// The board emulator (host build only): a MIPS-I processor of the R3000
// kind that runs a board program image instruction by instruction on the
// simulated board. Its loads and stores reach board memory (in the board's
// layout) and the same device models as the host build's tests; coprocessor
// 0 and the exception entry are the processor's only, the image's own code
// does the rest. The register file is sim::cpu().
//
// The board as the emulator makes it:
// - Clock: 50 MHz, one instruction per cycle, so the timer's microseconds
//   advance by 1 every 50 instructions (EMU_INSTRUCTIONS_PER_US); runs repeat
//   exactly and times are board time.
// - Interrupt lines 0 to 7 are Cause bits 8 to 15. Lines 0 and 1 are the
//   software bits (written through Cause). Line 2 is raised when the debug
//   key, Ctrl-T (0x14), arrives for serial port 0's receiver (emu_debug_key;
//   the key is not queued as data) and lowered by the rfe that ends the
//   exception taken for it, so that the handler finds it in Cause. Lines 3
//   to 7 are not used by any device.
// - Halt: a branch or jump to its own address with a nop (word 0) in its
//   delay slot (`1: b 1b; nop` or `j 1b; nop`, the runtime's _exit) ends the
//   run; the program's status is then $a0. Executing a zero word outside the
//   program image (emu_add_image_range) that no store has written ends the
//   run the same way, so that a program that runs off its image does not
//   hang; code the program wrote itself runs, its nops included.
// - Load delay: the instruction after a load (or an mfc0) sees its
//   register's old value;
//   the loaded value lands after it, unless that instruction writes the
//   register itself. lwl and lwr take a value still on its way, so that the
//   pair needs nothing between. An exception or interrupt in the delay slot
//   lets the load finish first.
// - Memory protection: none. The KU bits of Status are kept and stacked but
//   restrict nothing (the runtime runs with Status bits 0 and 1 set).
// - Exceptions: the vector is 0x40000080; Cause gets the code (and the
//   coprocessor number for CpU), bit 31 in a delay slot; EPC the faulting
//   instruction, or its branch in a delay slot; BadVAddr the address for
//   AdEL/AdES; the Status KU/IE pairs are pushed. rfe pops them and leaves
//   KUo/IEo as they were.
// - Division by zero and INT_MIN / -1 give what the R3000's divider gives:
//   div x / 0: LO = (x < 0 ? 1 : -1), HI = x; divu x / 0: LO = 0xffffffff,
//   HI = x; INT_MIN / -1: LO = INT_MIN, HI = 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "board/sim/sim.h"

namespace sim {

inline constexpr uint32_t EMU_CLOCK_HZ = 50000000;
inline constexpr uint64_t EMU_INSTRUCTIONS_PER_US = EMU_CLOCK_HZ / 1000000;
inline constexpr unsigned EMU_DEBUG_KEY_LINE = 2;
inline constexpr uint8_t EMU_DEBUG_KEY = 0x14;

// Exception codes as the processor puts them into Cause.
inline constexpr uint32_t EXC_INT = 0;
inline constexpr uint32_t EXC_ADEL = 4; // address error, load or fetch
inline constexpr uint32_t EXC_ADES = 5; // address error, store
inline constexpr uint32_t EXC_IBE = 6;  // bus error, fetch
inline constexpr uint32_t EXC_DBE = 7;  // bus error, data
inline constexpr uint32_t EXC_SYS = 8;
inline constexpr uint32_t EXC_BP = 9;
inline constexpr uint32_t EXC_RI = 10;
inline constexpr uint32_t EXC_CPU = 11;
inline constexpr uint32_t EXC_OV = 12;

// A fresh board in the emulator's shape: reset(), the board's memory layout,
// the timer on the instruction clock, the stall check off, no decoded
// instructions, no hooks, no image ranges, pc at 0x40000000.
void emu_reset();

// [begin, end) holds the program image (its loaded segments).
void emu_add_image_range(uint32_t begin, uint32_t end);
// Where the processor goes next (no delay slot pending); a halted program
// may be started again this way.
void emu_set_pc(uint32_t pc);

enum class EmuStop {
    Halted,  // the halt loop, or a zero word outside the image
    Limit,   // the instruction count reached the limit
    Stopped, // emu_stop from a hook or poll
};
// The fast loop's blocks compiled to host code (x86-64 hosts; the default
// there) or run by the threaded loop (off, and elsewhere). The results are
// the same either way.
void emu_compile_blocks(bool on);
bool emu_compiles_blocks();

// Runs until the program halts, `max_instructions` have been executed in all
// since emu_reset, or emu_stop. May be called again to go on.
EmuStop emu_run(uint64_t max_instructions);
// Ends emu_run after the current instruction (from a hook or poll).
void emu_stop();

uint64_t emu_instructions();
int emu_halt_status();
// True when the run ended on a zero word outside the image; its address.
bool emu_ran_off_image();
uint32_t emu_ran_off_address();

// Calls hook before the instruction at addr executes, each time, like a
// breakpoint that does not stop (null removes it). Costs nothing elsewhere.
void emu_set_pc_hook(uint32_t addr, std::function<void()> hook);
// Calls trace(pc, word) before every instruction (null: off, the default).
void emu_set_trace(std::function<void(uint32_t pc, uint32_t word)> trace);
// A load-use hazard: the instruction at `use` read register `reg` in the
// delay slot of the load at `load`, so it saw the old value.
struct EmuHazard {
    uint32_t load;
    uint32_t use;
    uint32_t reg;
};
// Records each load-use site once, in the order found (off after emu_reset;
// the run is slower while it is on).
void emu_check_hazards(bool on);
const std::vector<EmuHazard>& emu_hazards();

// Calls poll between instructions every `interval` instructions.
void emu_set_poll(uint64_t interval, std::function<void()> poll);

// Sets or clears an interrupt line (Cause bit 8 + line); the processor takes
// a pending, enabled interrupt before its next instruction.
void emu_set_line(unsigned line, bool level);
// The debug key arrived: line 2 is raised until the rfe that ends the
// exception the processor takes for it.
void emu_debug_key();

// Coprocessor 0 as mfc0 and mtc0 see it: Status (12), Cause (13; only the
// software bits 8 and 9 are writable), EPC (14), BadVAddr (8), PRId (15) and
// the cache-address register (31); other registers read 0 and ignore writes,
// EPC, BadVAddr and PRId ignore writes.
uint32_t cp0_read(unsigned reg);
void cp0_write(unsigned reg, uint32_t value);

} // namespace sim
