// Exceptions and interrupts: the handler tables by exception code and
// interrupt line, the dispatchers and the report of an unhandled exception
// (the frame the entry code saves is in board/xcpt_frame.h).
#pragma once

#include <stdint.h>

#include "board/xcpt_frame.h"

namespace board {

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

// The address of the instruction that raised the exception: EPC, or EPC + 4
// in a branch delay slot.
uint32_t xcpt_fault_pc(const xcpt_frame* frame);

} // namespace board
