// Exception and interrupt delivery on the host build's simulated board: the
// processor's part (coprocessor 0, shared with the emulator), then what the
// board's entry and exit code do around the dispatcher.
#include "board/sim/devices.h"
#include "board/sim/sim.h"
#include "board/xcpt_frame.h"

namespace sim {
namespace {

constexpr uint32_t CAUSE_IP_MASK = 0x0000ff00;
constexpr uint32_t SR_IEC = 0x1;

// codes that record the faulting address in BadVAddr
bool records_address(uint32_t code) {
    return code >= 1 && code <= 5;
}

void deliver(uint32_t code, bool delay_slot) {
    Cpu& c = cpu();
    // the processor: Cause, EPC, and the push of the KU/IE stack
    (void)detail::cp0_exception_entry(code, c.pc, delay_slot, 0);

    // the entry code: the frame 32 KB below the interrupted stack pointer
    uint32_t frame_addr = (c.r[board::REG_SP] - board::XCPT_FRAME_DISTANCE) & ~7u;
    auto* f = static_cast<board::xcpt_frame*>(mem_pointer(frame_addr));
    if (f == nullptr || mem_pointer(frame_addr + sizeof(board::xcpt_frame) - 1) == nullptr) {
        throw std::runtime_error("sim: the exception frame is not in board memory");
    }
    f->status = c.sr;
    f->cause = c.cause;
    f->epc = c.epc;
    f->badvaddr = c.badvaddr;
    for (int n = 0; n < 32; ++n) {
        f->regs[n] = c.r[n];
    }
    f->regs[0] = 0;
    f->regs[26] = 0;
    f->regs[27] = 0;
    f->lo = c.lo;
    f->hi = c.hi;
    c.r[board::REG_SP] = frame_addr - 16;

    board::_xcpt_deliver(f);

    // the exit code: registers but r0, k0 and k1, Status, then rfe at EPC
    for (int n = 1; n < 32; ++n) {
        if (n != 26 && n != 27) {
            c.r[n] = f->regs[n];
        }
    }
    c.lo = f->lo;
    c.hi = f->hi;
    c.sr = f->status;
    c.sr = (c.sr & ~0xfu) | ((c.sr >> 2) & 0xfu);
    c.pc = f->epc;
}

} // namespace

void raise_exception(uint32_t code, uint32_t badvaddr, bool delay_slot) {
    if (records_address(code)) {
        cpu().badvaddr = badvaddr;
    }
    deliver(code, delay_slot);
}

void syscall() {
    raise_exception(board::XCPT_CODE_SYS);
}

void set_interrupt_line(unsigned line, bool level) {
    if (line > 7) {
        return;
    }
    uint32_t bit = 0x100u << line;
    cpu().cause = level ? (cpu().cause | bit) : (cpu().cause & ~bit);
}

bool check_interrupts() {
    const Cpu& c = cpu();
    if ((c.sr & SR_IEC) == 0 || (c.sr & c.cause & CAUSE_IP_MASK) == 0) {
        return false;
    }
    deliver(board::XCPT_CODE_INT, false);
    return true;
}

void raise_interrupt(unsigned line) {
    set_interrupt_line(line, true);
    check_interrupts();
    set_interrupt_line(line, false);
}

} // namespace sim
