// Fuzz target of the debug monitor on the simulated board: the input is what
// arrives on console 0 while a small program runs under the monitor. The
// program starts at its own break instruction; each time the monitor lets it
// go on, the harness plays the processor (straight on, jumps and branches
// taken as the registers say, a break word stops it with its delay-slot bit)
// for as many instructions as the next input byte says, then the debug key
// stops it wherever it is (0xff and four bytes: the debug key at that
// address, any address). When the input is used up the run ends. Nothing
// may fault, hang, or leave a word of the program other than its own or a
// break instruction.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board/debug.h"
#include "board/disasm.h"
#include "board/hw.h"
#include "board/regs.h"
#include "board/syscalls.h"
#include "board/sim/sim.h"

using namespace board;

namespace {

constexpr uint32_t CODE = 0x40001000;
constexpr int MAX_STOPS = 32;

// li a0,1; break 0; a call to a function, a branch taken or not by a0, a
// loop back to the start; the function adds to t0 and returns.
constexpr uint32_t PROGRAM[] = {
    0x24040001, // 00 li a0,1
    0x0000000d, // 04 break 0
    0x00851021, // 08 addu v0,a0,a1
    0x0c000410, // 0c jal 0x40001040 (the 256 MB region of the pc)
    0x24020001, // 10 li v0,1 (delay slot)
    0x10800003, // 14 beq a0,zero,0x40001024
    0x24020002, // 18 li v0,2 (delay slot)
    0x00000000, // 1c nop
    0x03200008, // 20 jr t9 (t9 holds CODE)
    0x00000000, // 24 nop (delay slot)
    0x1000fff5, // 28 b 0x40001000
    0x00000000, // 2c nop (delay slot)
    0x00000000, // 30
    0x00000000, // 34
    0x00000000, // 38
    0x00000000, // 3c
    0x25080001, // 40 addiu t0,t0,1
    0x03e00008, // 44 jr ra
    0x00000000, // 48 nop (delay slot)
};
constexpr uint32_t CODE_END = CODE + sizeof PROGRAM;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool at_end() const { return pos >= size; }
    uint8_t next() { return pos < size ? data[pos++] : 0; }
};

struct InputEnded {};

// Whether the jump or branch w at addr goes to its target, and where.
bool taken(uint32_t addr, uint32_t w, uint32_t* target) {
    char text[TDIS_TEXT_SIZE];
    uint32_t base = 0;
    const int32_t cls = tdisasm(text, addr, w, 0, nullptr, target, &base);
    const uint32_t* r = sim::cpu().r;
    const auto rs = static_cast<int32_t>(r[(w >> 21) & 31]);
    const auto rt = static_cast<int32_t>(r[(w >> 16) & 31]);
    switch (cls) {
    case TDIS_CLASS_JUMP:
        return true;
    case TDIS_CLASS_JUMPREG:
        *target = r[base & 31];
        return true;
    case TDIS_CLASS_BRANCH:
        switch (w >> 26) {
        case 0x04:
            return rs == rt;
        case 0x05:
            return rs != rt;
        case 0x06:
            return rs <= 0;
        case 0x07:
            return rs > 0;
        case 0x01:
            return (((w >> 16) & 1) != 0) == (rs >= 0);
        default:
            return false;
        }
    default:
        return false;
    }
}

bool is_branch(uint32_t addr, uint32_t w) {
    char text[TDIS_TEXT_SIZE];
    uint32_t target = 0, base = 0;
    const int32_t cls = tdisasm(text, addr, w, 0, nullptr, &target, &base);
    return cls == TDIS_CLASS_JUMP || cls == TDIS_CLASS_BRANCH || cls == TDIS_CLASS_JUMPREG;
}

// Runs the program from cpu().pc for up to n instructions; true when it
// stopped at a break word (the monitor has been through it then).
bool play(int n) {
    sim::Cpu& c = sim::cpu();
    uint32_t pc = c.pc;
    for (int i = 0; i < n; ++i) {
        if (!dbg_patchable(pc) || pc < CODE || pc >= CODE_END + 64) {
            break;
        }
        const uint32_t w = hw_mem_read32(pc);
        if (IsBreak(w)) {
            c.pc = pc;
            sim::raise_exception(XCPT_CODE_BP, 0, false);
            return true;
        }
        if (!is_branch(pc, w)) {
            pc += 4;
            continue;
        }
        uint32_t target = pc + 8;
        const bool go = taken(pc, w, &target);
        const uint32_t slot = pc + 4;
        if (IsBreak(hw_mem_read32(slot))) {
            c.pc = slot;
            sim::raise_exception(XCPT_CODE_BP, 0, true);
            return true;
        }
        if ((w >> 26) == 0x03 || ((w >> 26) == 0x01 && ((w >> 20) & 1) != 0) ||
            ((w >> 26) == 0 && (w & 0x3f) == 0x09)) {
            c.r[(w >> 26) == 0 ? ((w >> 11) & 31) : REG_RA] = pc + 8; // the link
        }
        pc = go ? target : pc + 8;
        ++i; // the delay slot
    }
    c.pc = pc;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::reset();
    libsys_clear_state();
    sim::timer_use_virtual();
    libsys_init();
    sim::Cpu& c = sim::cpu();
    c.r[REG_SP] = STACK_TOP;
    c.r[25] = CODE;
    c.sr |= 0x1; // interrupts on
    for (uint32_t i = 0; i < sizeof PROGRAM / 4; ++i) {
        hw_mem_write32(CODE + 4 * i, PROGRAM[i]);
    }

    // console 0 receives the input a byte at a time as the monitor reads it
    Input in{data, size};
    sim::uart_set_rx_empty_hook(0, [&in] {
        if (in.at_end()) {
            throw InputEnded{};
        }
        const char ch = static_cast<char>(in.next());
        sim::uart_receive(0, std::string_view(&ch, 1));
    });

    try {
        c.pc = CODE + 4;
        sim::raise_exception(XCPT_CODE_BP, 0, false);
        for (int stop = 0; stop < MAX_STOPS && !in.at_end(); ++stop) {
            sim::uart_clear_sent(0);
            const uint8_t steps = in.next();
            if (steps == 0xff) {
                // the debug key wherever the next four bytes say the program is
                uint32_t pc = 0;
                for (int i = 0; i < 4; ++i) {
                    pc = pc << 8 | in.next();
                }
                c.pc = pc;
                sim::raise_interrupt(DBG_IRQ_LINE);
            } else if (!play(steps)) {
                sim::raise_interrupt(DBG_IRQ_LINE);
            }
        }
    } catch (const InputEnded&) {
    }
    sim::uart_set_rx_empty_hook(0, nullptr);

    // the monitor writes break words and puts back what they replaced
    for (uint32_t i = 0; i < sizeof PROGRAM / 4; ++i) {
        const uint32_t w = hw_mem_read32(CODE + 4 * i);
        if (w != PROGRAM[i] && !IsBreak(w)) {
            abort();
        }
    }
    return 0;
}
