// Exceptions and interrupts: the exception frame the entry code saves, the
// handler tables by exception code and interrupt line, the dispatchers and
// the report of an unhandled exception.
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
// A handler's result for an exception it did not handle.
inline constexpr uint32_t XCPT_NOT_HANDLED = 0x80000000;

// An exception handler returns 0 when it handled the exception; an interrupt
// handler's result is not used.
using xcpt_handler = uint32_t (*)(xcpt_frame* frame);

extern xcpt_handler g_xcpt_handler[32]; // by exception code; 0 never used
extern xcpt_handler g_irq_handler[8];   // by interrupt line
extern const char* const _xcpt_code_str[32];
// The register labels of the report, " 0 (ze) : " to "31 (ra) : ".
extern const char* const xcpt_reg_label[32];

void xcpt_register(uint32_t code, xcpt_handler handler);      // codes 1 to 31
void interrupt_register(uint32_t line, xcpt_handler handler); // lines 0 to 7
void interrupt_enable(uint32_t line);
uint32_t interrupt_disable(uint32_t line); // previous Status, 0 above line 7
uint32_t interrupt_set(uint32_t line);     // previous Cause, 0 above line 7
uint32_t interrupt_clr(uint32_t line);

uint32_t _xcpt_dispatch(xcpt_frame* frame);
uint32_t _irq_dispatch(xcpt_frame* frame);
// Called by the entry code: dispatches, and ends the program with the
// register dump when the exception was not handled.
void _xcpt_deliver(xcpt_frame* frame);

// The address of the instruction that raised the exception: EPC, or EPC + 4
// in a branch delay slot.
uint32_t xcpt_fault_pc(const xcpt_frame* frame);

} // namespace board
