// The debug monitor: stops the program on a breakpoint instruction or on the
// debug interrupt (line 2), shows the registers with change markers and the
// instructions around the stop on console 0, and sets breakpoints, continues,
// steps one instruction or runs to the return address by patching break
// instructions into the program's code.
#pragma once

#include <stdint.h>

#include "board/xcpt.h"

namespace board {

// A break instruction carries a 20-bit code in bits 6-25; the monitor's codes
// are kind * 4096 + index, the kind in the code's top eight bits.
inline constexpr bool IsBreak(uint32_t word) {
    return (word & 0xfc00003fu) == 0x0000000du;
}
inline constexpr uint32_t BreakGetType(uint32_t word) {
    return (word >> 6) & 0xff000u;
}
inline constexpr uint32_t BreakGetIndex(uint32_t word) {
    return (word >> 6) & 0xfffu;
}

inline constexpr uint32_t DBG_KIND_USER = 0x10000;  // user breakpoint
inline constexpr uint32_t DBG_KIND_STEP = 0x20000;  // single step finished
inline constexpr uint32_t DBG_KIND_REARM = 0x30000; // left a user breakpoint

inline constexpr uint32_t dbg_user_word(uint32_t index) {
    return ((DBG_KIND_USER + index) << 6) | 0xdu;
}
inline constexpr uint32_t dbg_rearm_word(uint32_t index) {
    return ((DBG_KIND_REARM + index) << 6) | 0xdu;
}
// single step: the next instruction, and a jump or branch target
inline constexpr uint32_t DBG_STEP_NEXT = 0x0080004d;
inline constexpr uint32_t DBG_STEP_TARGET = 0x0080008d;
static_assert(DBG_STEP_NEXT == ((DBG_KIND_STEP + 1) << 6 | 0xd));
static_assert(DBG_STEP_TARGET == ((DBG_KIND_STEP + 2) << 6 | 0xd));

// The interrupt line the board raises for the debug key.
inline constexpr uint32_t DBG_IRQ_LINE = 2;

// A patched word: its address and the instruction it replaced. A management
// slot with address 0 is unused (0 is never program memory).
struct dbg_bp {
    uint32_t addr;
    uint32_t insn;
};

inline constexpr int DBG_USER_BPS = 16;
extern dbg_bp user_bp[DBG_USER_BPS];
extern int g_bp_index; // user breakpoints set
extern dbg_bp mgmt_bp_ss[2];
extern dbg_bp mgmt_bp_ru[2];
extern int g_is_ss; // 1 while the user is stepping
extern xcpt_frame xcp_last;
inline constexpr int DBG_BUF_SIZE = 80;
extern char g_buf[DBG_BUF_SIZE];

// Clears the monitor's state and hooks it to interrupt line 2 (enabled) and
// the breakpoint exception.
void dbg_init();
uint32_t debug_break(xcpt_frame* frame); // the monitor, then 0 (handled)
uint32_t debug_int(xcpt_frame* frame);
void dbg_handler(xcpt_frame* frame);
// The marker text of a register: " " when unchanged, "*" otherwise.
const char* reg_changed(uint32_t now, uint32_t before);

// Where user breakpoints may go: a word of program memory.
bool dbg_patchable(uint32_t addr);

} // namespace board
