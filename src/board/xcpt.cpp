// Exception and interrupt dispatch, the handler tables and the report of an
// unhandled exception.
#include "board/xcpt.h"

#include "board/console.h"
#include "board/hw.h"
#include "board/platform.h"
#include "board/regs.h"

namespace board {

// Routes a saved exception frame to a registered handler. _xcpt_deliver passes the frame to
// _xcpt_dispatch, which sends code 0 on to _irq_dispatch and looks other codes up in the exception
// table; if the result is XCPT_NOT_HANDLED, the frame is printed and the program halts. The
// interrupt functions work on the live Status and Cause registers, while dispatch reads the copies
// in the frame.
xcpt_handler g_xcpt_handler[32];
xcpt_handler g_irq_handler[8];

// Has an entry for each 5-bit code, so the report's lookup needs no range check.
const char* const _xcpt_code_str[32] = {
    "Int",     "Mod",     "TLBL",    "TLBS",    "AdEL",    "AdES",    "IBE",      "DBE",
    "Sys",     "Bp",      "RI",      "CpU",     "Ov",      "Tr",      "NCD/VCEI", "MC/FPE",
    "Res(16)", "Res(17)", "Res(18)", "Res(19)", "Res(20)", "Res(21)", "Res(22)",  "WATCH",
    "Res(24)", "Res(25)", "Res(26)", "Res(27)", "Res(28)", "Res(29)", "Res(30)",  "VCED",
};

const char* const xcpt_reg_label[32] = {
    " 0 (ze) : ", " 1 (at) : ", " 2 (v0) : ", " 3 (v1) : ", " 4 (a0) : ", " 5 (a1) : ",
    " 6 (a2) : ", " 7 (a3) : ", " 8 (t0) : ", " 9 (t1) : ", "10 (t2) : ", "11 (t3) : ",
    "12 (t4) : ", "13 (t5) : ", "14 (t6) : ", "15 (t7) : ", "16 (s0) : ", "17 (s1) : ",
    "18 (s2) : ", "19 (s3) : ", "20 (s4) : ", "21 (s5) : ", "22 (s6) : ", "23 (s7) : ",
    "24 (t8) : ", "25 (t9) : ", "26 (k0) : ", "27 (k1) : ", "28 (gp) : ", "29 (sp) : ",
    "30 (fp) : ", "31 (ra) : ",
};

namespace {

constexpr uint32_t STATUS_IM0 = 0x100;
constexpr uint32_t CAUSE_IP0 = 0x100;

// The code is bits 2 to 6 of Cause: 0x20 gives 8, a system call.
uint32_t xcpt_code(const xcpt_frame* frame) {
    return (frame->cause >> 2) & 0x1f;
}

void report(const xcpt_frame* frame) {
    sputs("\n");
    sputs(" Status : ");
    print_word(frame->status);
    sputs("   ");
    sputs("  Cause : ");
    print_word(frame->cause);
    sputs("   ");
    sputs("    EPC : ");
    print_word(frame->epc);
    sputs("   ");
    sputs("BadAddr : ");
    print_word(frame->badvaddr);
    sputs("   ");
    sputs("\n");
    sputs("   MDLO : ");
    print_word(frame->lo);
    sputs("   ");
    sputs("   MDHI : ");
    print_word(frame->hi);
    sputs("   ");
    sputs("\n");
    sputs("Registers:\n");
    for (int n = 0; n < 32; ++n) {
        sputs(xcpt_reg_label[n]);
        print_word(frame->regs[n]);
        sputs("   ");
        if (n % 4 == 3) {
            sputs("\n");
        }
    }
    sputs("\n");
    uint32_t pc = xcpt_fault_pc(frame);
    sputs("Unhandled exception <");
    sputs(_xcpt_code_str[xcpt_code(frame)]);
    sputs("> at PC : ");
    print_word(pc);
    sputs("\n");
    sputs("Instruction at exception address : ");
    // a jump to nowhere (a null function pointer) faulted fetching it: do
    // not fault again reading it here
    if ((pc & 3) == 0 && pc >= PROGRAM_BASE && pc < MEMORY_END) {
        print_word(hw_mem_read32(pc));
    } else {
        sputs("(not in memory)");
    }
    sputs("\n");
    sputs("Terminate.\n");
}

} // namespace

// In a delay slot EPC holds the address of the branch, so EPC 0x1000 with the BD bit set means a
// fault at 0x1004.
uint32_t xcpt_fault_pc(const xcpt_frame* frame) {
    return (frame->cause & CAUSE_BD) != 0 ? frame->epc + 4 : frame->epc;
}

void xcpt_register(uint32_t code, xcpt_handler handler) {
    if (code >= 1 && code <= 31) {
        g_xcpt_handler[code] = handler;
    }
}

void interrupt_register(uint32_t line, xcpt_handler handler) {
    if (line <= 7) {
        g_irq_handler[line] = handler;
    }
}

void interrupt_enable(uint32_t line) {
    if (line <= 7) {
        CP0_SR_write(CP0_SR_read() | (STATUS_IM0 << line));
    }
}

// The result is the whole Status word from before the change, not just this line's bit.
uint32_t interrupt_disable(uint32_t line) {
    if (line > 7) {
        return 0;
    }
    uint32_t sr = CP0_SR_read();
    CP0_SR_write(sr & ~(STATUS_IM0 << line));
    return sr;
}

uint32_t interrupt_set(uint32_t line) {
    if (line > 7) {
        return 0;
    }
    uint32_t cr = CP0_CR_read();
    CP0_CR_write(cr | (CAUSE_IP0 << line));
    return cr;
}

uint32_t interrupt_clr(uint32_t line) {
    if (line > 7) {
        return 0;
    }
    uint32_t cr = CP0_CR_read();
    CP0_CR_write(cr & ~(CAUSE_IP0 << line));
    return cr;
}

uint32_t _xcpt_dispatch(xcpt_frame* frame) {
    uint32_t code = xcpt_code(frame);
    if (code == XCPT_CODE_INT) {
        return _irq_dispatch(frame);
    }
    if (g_xcpt_handler[code] != nullptr) {
        return g_xcpt_handler[code](frame);
    }
    return XCPT_NOT_HANDLED;
}

uint32_t _irq_dispatch(xcpt_frame* frame) {
    uint32_t pending = ((frame->status & frame->cause) >> 8) & 0xff;
    // Lower lines go first and several can be served in one pass; the mask is fixed before the
    // first handler runs.
    for (uint32_t line = 0; line < 8; ++line) {
        if ((pending & (1u << line)) != 0 && g_irq_handler[line] != nullptr) {
            g_irq_handler[line](frame);
        }
    }
    // Also 0 when no handler ran, so an interrupt without one does not lead to the report.
    return 0;
}

void _xcpt_deliver(xcpt_frame* frame) {
    // Any result other than XCPT_NOT_HANDLED counts as handled, not just 0.
    if (_xcpt_dispatch(frame) != XCPT_NOT_HANDLED) {
        return;
    }
    report(frame);
    platform_flush_and_halt(static_cast<int>(xcpt_code(frame)));
}

} // namespace board
