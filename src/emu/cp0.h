// Inside the emulator: the parts of coprocessor 0 that only the emulated
// processor uses (the exception entry itself is the simulated board's, shared
// with the host build's exception delivery).
#pragma once

#include <cstdint>

namespace sim::detail {

// rfe: pops the Status KU/IE pairs.
void cp0_rfe();
// An interrupt is pending, enabled by its mask bit and IEc.
bool cp0_interrupt_pending();
// Status, Cause or a line changed: the emulator checks for an interrupt
// before its next instruction.
void emu_interrupts_changed();

} // namespace sim::detail
