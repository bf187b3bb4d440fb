// Exception and interrupt dispatch as the simulator delivers them: the
// frame, handler results, the unhandled-exception report and the order of
// interrupt lines.
#include "board/xcpt.h"

#include <cstdio>
#include <vector>

#include "board/hw.h"
#include "board_fixture.h"

using namespace board;

namespace {

// Raises exceptions and interrupts on the simulated CPU and checks the saved frame, the state
// after return, the printed report and the order of handlers. The fixture gives the general
// registers distinct patterns, their number repeated in each byte (r5 is 0x05050505), so a lost or
// swapped register is visible. It then sets sp, lo, hi and a status with interrupts on and the
// eight line masks set. Handlers are plain functions that record into the globals seen and order,
// which the tests read afterwards. Fatal cases run inside sim::run, whose status is the exception
// code.
class Xcpt : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        sim::Cpu& c = sim::cpu();
        for (uint32_t n = 1; n < 32; ++n) {
            c.r[n] = 0x01010101u * n;
        }
        c.r[REG_SP] = 0x7fffeff4;
        c.lo = 0x11111111;
        c.hi = 0x22222222;
        c.sr = 0x0000ff01;
    }
};

// The report's register lines for the registers set up above.
std::string register_lines(uint32_t sp) {
    static const char* const names[32] = {"ze", "at", "v0", "v1", "a0", "a1", "a2", "a3",
                                          "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                                          "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7",
                                          "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    std::string text;
    for (uint32_t n = 0; n < 32; ++n) {
        // Register 0 is zero by definition, and 26 and 27 are shown as zero because the frame
        // doesn't save them.
        uint32_t v = n == 0 || n == 26 || n == 27 ? 0 : n == 29 ? sp : 0x01010101u * n;
        // One entry takes 21 characters and the zero, so 32 bytes are enough.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2u (%s) : %08X   ", n, names[n], v);
        text += buf;
        if (n % 4 == 3) {
            text += "\n";
        }
    }
    return text;
}

TEST_F(Xcpt, UnhandledAddressErrorPrintsTheReportAndEndsWithItsCode) {
    sim::cpu().pc = 0x40000200;
    // The report prints the word at the exception address, so the instruction must really be in
    // memory.
    hw_mem_write32(0x40000200, 0x8c820001); // lw v0, 1(a0)
    bool resumed = false;
    int status = sim::run([&] {
        // The bad address follows from that instruction: a0 holds 0x04040404, and offset 1 makes
        // it unaligned for a word load.
        sim::raise_exception(XCPT_CODE_ADEL, 0x04040405);
        resumed = true;
        return 99;
    });
    EXPECT_EQ(status, 4);
    EXPECT_TRUE(sim::halted());
    EXPECT_FALSE(resumed);
    // Exception entry shifts the low mode bits of the status left by two, so 0xFF01 is shown as
    // 0xFF04. The cause holds the code from bit 2 up: 4 << 2 is 0x10.
    EXPECT_EQ(sim::uart_sent(0),
              crlf("\n"
                   " Status : 0000FF04     Cause : 00000010       EPC : 40000200   "
                   "BadAddr : 04040405   \n"
                   "   MDLO : 11111111      MDHI : 22222222   \n"
                   "Registers:\n" +
                   register_lines(0x7fffeff4) +
                   "\n"
                   "Unhandled exception <AdEL> at PC : 40000200\n"
                   "Instruction at exception address : 8C820001\n"
                   "Terminate.\n"));
    std::string lines = crlf(register_lines(0x7fffeff4));
    // The helper also built the expected report above, so its first row is checked here against a
    // literal.
    EXPECT_NE(lines.find(" 0 (ze) : 00000000    1 (at) : 01010101    2 (v0) : 02020202    "
                         "3 (v1) : 03030303   \r\n"),
              std::string::npos);
}

TEST_F(Xcpt, ExceptionInADelaySlotReportsTheSlotInstruction) {
    // pc stands at the slot instruction, but EPC must name the branch 4 bytes before it, since
    // resuming has to repeat the branch.
    sim::cpu().pc = 0x40000304;
    hw_mem_write32(0x40000300, 0x10000003); // the branch
    hw_mem_write32(0x40000304, 0xfc000000); // the reserved instruction in its slot
    int status = sim::run([] {
        sim::raise_exception(10, 0, true);
        return 99;
    });
    EXPECT_EQ(status, 10);
    std::string out = sim::uart_sent(0);
    // The top bit marks the delay slot, and 10 << 2 gives the 0x28.
    EXPECT_NE(out.find("  Cause : 80000028   "), std::string::npos);
    EXPECT_NE(out.find("    EPC : 40000300   "), std::string::npos);
    // Here the report adds 4 to EPC again, so that address and word belong to the instruction that
    // failed.
    EXPECT_NE(out.find("Unhandled exception <RI> at PC : 40000304\r\n"
                       "Instruction at exception address : FC000000\r\n"),
              std::string::npos);
}

// What a handler saw on entry, kept outside the frame because the frame is on the simulated stack
// and its contents matter only during dispatch.
struct Seen {
    uint32_t frame_addr = 0;
    uint32_t sp_in_handler = 0;
    xcpt_frame copy{};
};
Seen seen;

uint32_t skip_instruction(xcpt_frame* frame) {
    seen.frame_addr = hw_address_unmapped(frame);
    seen.sp_in_handler = sim::cpu().r[REG_SP];
    // Copied before the changes below, so the test can compare the frame as it was delivered.
    seen.copy = *frame;
    // resume after the faulting instruction, with a result in v0
    frame->epc += 4;
    frame->regs[REG_V0] = 77;
    // Zero means handled: the registers are then restored from the changed frame.
    return 0;
}

TEST_F(Xcpt, HandlerChangesTakeEffectOnResume) {
    xcpt_register(12, skip_instruction);
    sim::cpu().pc = 0x40000400;
    sim::cpu().r[26] = 0xdead; // k0 is not saved
    sim::raise_exception(12);
    EXPECT_EQ(sim::cpu().pc, 0x40000404u);
    EXPECT_EQ(sim::cpu().r[REG_V0], 77u);
    EXPECT_EQ(sim::cpu().r[REG_SP], 0x7fffeff4u);
    EXPECT_EQ(sim::cpu().r[5], 0x05050505u);
    EXPECT_EQ(sim::cpu().sr, 0x0000ff01u); // the return from exception pops the stack
    // the frame: 32 KB below sp, rounded down to 8, handlers 16 bytes below it
    EXPECT_EQ(seen.frame_addr, 0x7fff6ff0u);
    EXPECT_EQ(seen.sp_in_handler, 0x7fff6fe0u);
    EXPECT_EQ(seen.copy.status, 0x0000ff04u);
    EXPECT_EQ(seen.copy.cause, 12u << 2);
    EXPECT_EQ(seen.copy.epc, 0x40000400u);
    EXPECT_EQ(seen.copy.regs[0], 0u);
    // k0 held 0xdead when the exception was raised, so a zero here shows that the frame leaves it
    // out.
    EXPECT_EQ(seen.copy.regs[26], 0u);
    EXPECT_EQ(seen.copy.regs[27], 0u);
    EXPECT_EQ(seen.copy.regs[31], 0x1f1f1f1fu);
    EXPECT_EQ(seen.copy.lo, 0x11111111u);
    EXPECT_EQ(seen.copy.hi, 0x22222222u);
    EXPECT_EQ(sim::uart_sent(0), "");
}

// Declines the exception, which leads to the same fatal report as having no handler. It also
// serves as a recognisable entry for the registration test.
uint32_t refuse(xcpt_frame*) {
    return XCPT_NOT_HANDLED;
}

TEST_F(Xcpt, HandlerThatRefusesIsFatal) {
    xcpt_register(12, refuse);
    EXPECT_EQ(sim::run([] {
                  sim::raise_exception(12);
                  return 0;
              }),
              12);
    EXPECT_NE(sim::uart_sent(0).find("Unhandled exception <Ov>"), std::string::npos);
}

TEST_F(Xcpt, RegistrationIgnoresCodesAndLinesOutOfRange) {
    // Code 0 is refused as well as 32: it is the interrupt code, and interrupts have their own
    // table by line.
    xcpt_register(0, refuse);
    xcpt_register(32, refuse);
    interrupt_register(8, refuse);
    // Both tables are searched in full, so an entry stored under a wrong index is found too.
    for (xcpt_handler h : g_xcpt_handler) {
        EXPECT_EQ(h, nullptr);
    }
    for (xcpt_handler h : g_irq_handler) {
        EXPECT_EQ(h, nullptr);
    }
}

TEST_F(Xcpt, CodeNames) {
    EXPECT_STREQ(_xcpt_code_str[0], "Int");
    EXPECT_STREQ(_xcpt_code_str[4], "AdEL");
    EXPECT_STREQ(_xcpt_code_str[14], "NCD/VCEI");
    EXPECT_STREQ(_xcpt_code_str[16], "Res(16)");
    EXPECT_STREQ(_xcpt_code_str[23], "WATCH");
    EXPECT_STREQ(_xcpt_code_str[31], "VCED");
}

TEST_F(Xcpt, StatusAndCauseBitsOfTheLines) {
    sim::cpu().sr = 0;
    interrupt_enable(2);
    EXPECT_EQ(CP0_SR_read(), 0x400u);
    // There are eight lines, 0 to 7; number 8 must change nothing rather than touch the bit above
    // the masks.
    interrupt_enable(8);
    EXPECT_EQ(CP0_SR_read(), 0x400u);
    // The result tells what was set before the change, so a second disable would give 0.
    EXPECT_EQ(interrupt_disable(2), 0x400u);
    EXPECT_EQ(CP0_SR_read(), 0u);
    EXPECT_EQ(interrupt_disable(8), 0u);
    EXPECT_EQ(interrupt_set(1), 0u);
    EXPECT_EQ(CP0_CR_read(), 0x200u);
    EXPECT_EQ(interrupt_clr(1), 0x200u);
    EXPECT_EQ(CP0_CR_read(), 0u);
    EXPECT_EQ(interrupt_set(9), 0u);
    EXPECT_EQ(CP0_CR_read(), 0u);
}

// Survives from one test to the next, so a test that uses it clears it first.
std::vector<int> order;
uint32_t line1(xcpt_frame*) {
    order.push_back(1);
    return 0;
}
uint32_t line2(xcpt_frame*) {
    order.push_back(2);
    return 0;
}
uint32_t line3(xcpt_frame*) {
    order.push_back(3);
    return 0;
}

TEST_F(Xcpt, PendingLinesRunInOrder) {
    order.clear();
    sim::cpu().sr = 0;
    interrupt_register(1, line1);
    interrupt_register(2, line2);
    interrupt_register(3, line3);
    interrupt_enable(2);
    interrupt_enable(1);
    sim::set_interrupt_line(3, true); // pending, not enabled
    sim::set_interrupt_line(2, true);
    interrupt_set(1);
    EXPECT_TRUE(order.empty()); // interrupts are off
    sim::cpu().pc = 0x40000800;
    CP0_SR_write(CP0_SR_read() | 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // An interrupt resumes at the interrupted instruction, so pc isn't moved on.
    EXPECT_EQ(sim::cpu().pc, 0x40000800u);
    EXPECT_EQ(sim::cpu().sr & 1, 1u);
}

TEST_F(Xcpt, DevicePulseReachesItsHandlerOnce) {
    order.clear();
    interrupt_register(3, line3);
    interrupt_enable(3);
    // The fixture's status already has interrupts on, so the handler runs before this call
    // returns.
    sim::raise_interrupt(3);
    EXPECT_EQ(order, (std::vector<int>{3}));
    // No pending bit may remain, or the handler would run again for the same pulse.
    EXPECT_EQ(CP0_CR_read() & 0xff00, 0u);
    // a line without a handler is ignored
    interrupt_enable(4);
    EXPECT_TRUE(sim::check_interrupts() == false);
    sim::raise_interrupt(4);
    EXPECT_EQ(order, (std::vector<int>{3}));
}

} // namespace
