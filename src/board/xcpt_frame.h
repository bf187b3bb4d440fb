// The exception entry's contract: the frame the entry code saves (start.S on
// the board, the simulated processor on the host) and the runtime routine it
// then calls. Below the runtime and the simulated board, which both use it.
#pragma once

#include <stdint.h>

namespace board {

// What the entry code saves, 38 words; register n is regs[n] (r0, k0 and
// k1 are stored as 0).
struct xcpt_frame {
    uint32_t status;
    uint32_t cause;
    uint32_t epc; // where to resume
    uint32_t badvaddr;
    uint32_t regs[32];
    uint32_t lo;
    uint32_t hi;
};
static_assert(sizeof(xcpt_frame) == 38 * 4);

// Word indexes of the frame, and the registers the runtime reads by name.
inline constexpr int XCPT_FRAME_WORDS = 38;
inline constexpr int XCPT_REG0 = 4; // word of r0
inline constexpr int REG_V0 = 2;
inline constexpr int REG_A0 = 4;
inline constexpr int REG_A1 = 5;
inline constexpr int REG_SP = 29;
inline constexpr int REG_RA = 31;

// The frame lies this far below the interrupted stack pointer (rounded down
// to 8); handlers run on a stack 16 bytes below the frame.
inline constexpr uint32_t XCPT_FRAME_DISTANCE = 0x8000;

inline constexpr uint32_t CAUSE_BD = 0x80000000; // in a branch delay slot
inline constexpr uint32_t XCPT_CODE_INT = 0;
inline constexpr uint32_t XCPT_CODE_ADEL = 4;
inline constexpr uint32_t XCPT_CODE_SYS = 8;
inline constexpr uint32_t XCPT_CODE_BP = 9;

// Called by the entry code: dispatches, and ends the program with the
// register dump when the exception was not handled (board/xcpt.cpp).
void _xcpt_deliver(xcpt_frame* frame);

} // namespace board
