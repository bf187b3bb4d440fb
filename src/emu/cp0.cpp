// Coprocessor 0 of the emulated processor: its registers as mfc0 and mtc0
// see them, the exception entry (Cause, EPC, the Status push, the vector),
// rfe and the interrupt condition. The host build's exception delivery uses
// the same entry for its processor part.
#include "emu/cp0.h"

#include "board/sim/sim.h"
#include "emu/emu.h"

namespace sim {
namespace {

constexpr uint32_t CAUSE_IP_MASK = 0x0000ff00;
constexpr uint32_t CAUSE_SW_MASK = 0x00000300;
constexpr uint32_t SR_IEC = 0x1;
// the R3000's Status has no bits 27, 26, 24, 23, 7 and 6: they read as zero
constexpr uint32_t SR_WRITABLE = 0xf27fff3f;

} // namespace

uint32_t cp0_read(unsigned reg) {
    const Cpu& c = cpu();
    switch (reg) {
    case 8:
        return c.badvaddr;
    case 12:
        return c.sr;
    case 13:
        return c.cause;
    case 14:
        return c.epc;
    case 15:
        return c.prid;
    case 31:
        return c.tr;
    default:
        return 0;
    }
}

void cp0_write(unsigned reg, uint32_t value) {
    Cpu& c = cpu();
    switch (reg) {
    case 12:
        c.sr = value & SR_WRITABLE;
        detail::emu_interrupts_changed();
        break;
    case 13:
        c.cause = (c.cause & ~CAUSE_SW_MASK) | (value & CAUSE_SW_MASK);
        detail::emu_interrupts_changed();
        break;
    case 31:
        c.tr = value;
        break;
    default:
        break;
    }
}

namespace detail {

void cp0_rfe() {
    Cpu& c = cpu();
    // KUp/IEp to current, KUo/IEo to previous; KUo/IEo keep their values
    c.sr = (c.sr & ~0xfu) | ((c.sr >> 2) & 0xfu);
    emu_interrupts_changed();
}

bool cp0_interrupt_pending() {
    const Cpu& c = cpu();
    return (c.sr & SR_IEC) != 0 && (c.sr & c.cause & CAUSE_IP_MASK) != 0;
}

} // namespace detail
} // namespace sim
