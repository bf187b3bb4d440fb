// The debug monitor on the simulated board: stops arrive as breakpoint
// exceptions and debug interrupts, commands are typed on serial port 0, and
// the test plays the processor by moving the pc to where the patched code
// would take it.
#include "board/debug.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "board/hw.h"
#include "board/regs.h"
#include "board_fixture.h"

using namespace board;

namespace {

// Real MIPS instruction words, because the tests compare the monitor's disassembly text as well as
// the memory words. Each li is encoded as addiu from zero: 0x24040001 puts 1 into a0.
constexpr uint32_t LI_A0_1 = 0x24040001;  // li a0,1
constexpr uint32_t BREAK_0 = 0x0000000d;  // break 0, the program's own
constexpr uint32_t ADDU_V0 = 0x00851021;  // addu v0,a0,a1
constexpr uint32_t ADDIU_T0 = 0x25080001; // addiu t0,t0,1
constexpr uint32_t LI_V0_1 = 0x24020001;  // li v0,1
constexpr uint32_t LI_V0_2 = 0x24020002;  // li v0,2
constexpr uint32_t NOP = 0x00000000;      // sll zero,zero,0
// The branch offset counts words from the delay slot: 3 words past the address + 4 gives + 16, so
// a branch at 40002000 goes to 40002010.
constexpr uint32_t BEQ_A0_3 = 0x10800003; // beq a0,zero,.+16
constexpr uint32_t JR_T9 = 0x03200008;    // jr t9
// Offset -1 from the delay slot is the branch itself, a loop that ends only by an interrupt.
constexpr uint32_t B_SELF = 0x1000ffff;   // b .

constexpr uint32_t CODE = 0x40001000;
// Exclusive end: the range holds 16 words, of which SetUp writes the first 8. Comparing the whole
// range also catches a stray write behind the program.
constexpr uint32_t CODE_END = 0x40001040;

// The helpers are static because the state they work on, the simulated processor, memory and
// serial port and the monitor's tables, is global. Raising an exception or interrupt returns once
// the monitor has let the program go on, so a test can look at the pc, the patched words and the
// printed text straight after it.
class Debug : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        libsys_init();
        sim::cpu().r[REG_SP] = STACK_TOP;
        sim::cpu().sr |= 0x1; // interrupts on
        // Word i lies at CODE + 4 * i. The tests lean on this layout: the program's own break is
        // at CODE + 4, the addu that gets the breakpoints at CODE + 8, and CODE + 12 is where its
        // re-arm word goes.
        code(CODE, {LI_A0_1, BREAK_0, ADDU_V0, LI_V0_1, LI_V0_2, NOP, LI_V0_1, LI_V0_2});
    }

    static void code(uint32_t addr, const std::vector<uint32_t>& words) {
        for (uint32_t w : words) {
            hw_mem_write32(addr, w);
            addr += 4;
        }
    }
    static uint32_t word(uint32_t addr) { return hw_mem_read32(addr); }
    static std::vector<uint32_t> words(uint32_t from, uint32_t to) {
        std::vector<uint32_t> v;
        for (uint32_t a = from; a < to; a += 4) {
            v.push_back(word(a));
        }
        return v;
    }
    static bool input_waiting() {
        return (hw_read32(UART0_BASE + UART_STAT) & UART_STAT_RX_READY) != 0;
    }

    // The program executes the break word at addr (in a delay slot when
    // delay), the monitor reads keys; returns what it printed.
    static std::string stop_at(uint32_t addr, const std::string& keys, bool delay = false) {
        // Drops the output of earlier stops, so the returned text belongs to this stop alone. The
        // keys have to be queued before the exception is raised, since the monitor reads them
        // while it is being handled.
        sim::uart_clear_sent(0);
        sim::uart_receive(0, keys);
        sim::cpu().pc = addr;
        sim::raise_exception(XCPT_CODE_BP, 0, delay);
        // A leftover key would be taken as a command at the next stop, so keys must end with the
        // command that resumes the program, or be empty where the monitor is expected to re-arm
        // silently.
        EXPECT_FALSE(input_waiting()) << "the monitor left keys unread at " << std::hex << addr;
        return sim::uart_sent(0);
    }
    // The debug key while the program is at addr.
    static std::string key_at(uint32_t addr, const std::string& keys) {
        sim::uart_clear_sent(0);
        sim::uart_receive(0, keys);
        sim::cpu().pc = addr;
        // Needs interrupts enabled and the line unmasked. Unlike a break, the interrupt arrives
        // before the instruction at addr has run, so go resumes at addr itself.
        sim::raise_interrupt(DBG_IRQ_LINE);
        EXPECT_FALSE(input_waiting()) << "the monitor left keys unread at " << std::hex << addr;
        return sim::uart_sent(0);
    }
    // Instruction-cache invalidations by address.
    static std::map<uint32_t, int> invalidations() {
        // The counts add up from the last simulator reset, so they cover every stop of a test so
        // far. A patched word has to be invalidated each time it is written, or the processor
        // could go on running the old instruction from its cache.
        std::map<uint32_t, int> m;
        for (const sim::CacheOp& op : sim::cache_ops()) {
            if (op.op == 0x21) {
                ++m[op.addr];
            }
        }
        return m;
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The register part of the display for the registers r with the markers of
// a first stop (every non-zero value marked).
std::string first_registers(const uint32_t (&r)[32]) {
    static const char* const names[32] = {"ze", "at", "v0", "v1", "a0", "a1", "a2", "a3",
                                          "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                                          "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7",
                                          "s8", "s9", "k0", "k1", "gp", "sp", "fp", "ra"};
    std::string text;
    for (uint32_t n = 0; n < 32; ++n) {
        char buf[32];
        // Register 8 holding 0BADCAFE gives " 8 (t0) : 0BADCAFE*  ", and a zero value has a blank
        // in place of the star, so the columns stay aligned. Line ends are plain newlines: the
        // caller passes the text through crlf before comparing.
        std::snprintf(buf, sizeof buf, "%2u (%s) : %08X%s  ", n, names[n], r[n], r[n] ? "*" : " ");
        text += buf;
        if (n % 4 == 3) {
            text += "\n";
        }
    }
    return text;
}

TEST_F(Debug, FirstStopMarksEveryNonZeroValueAndTheNextOnlyWhatChanged) {
    sim::Cpu& c = sim::cpu();
    for (uint32_t n = 1; n < 32; ++n) {
        // Every third register is zero and the others have distinct values, so both markers occur
        // and two swapped registers would show. The stack pointer is set again below because the
        // loop overwrites it.
        c.r[n] = n % 3 == 0 ? 0 : 0x01010101u * n;
    }
    c.r[REG_SP] = STACK_TOP;
    c.lo = 0x1234;
    c.hi = 0;
    uint32_t shown[32];
    for (uint32_t n = 0; n < 32; ++n) {
        // Registers 26 and 27, k0 and k1, are expected as zero in the display whatever the program
        // had in them: k0 is loaded with 1A1A1A1A above.
        shown[n] = n == 0 || n == 26 || n == 27 ? 0 : c.r[n];
    }
    std::string out = stop_at(CODE + 4, "g");
    // Status 404 is the enable bit 0x1 that SetUp set, moved up two places by the exception entry,
    // plus the mask bit 0x400 of the debug line. Cause 24 is exception code 9, a breakpoint,
    // shifted left by 2.
    EXPECT_EQ(out, crlf("\n"
                        " Status : 00000404*    Cause : 00000024*      EPC : 40001004*  "
                        "BadAddr : 00000000   \n"
                        "   MDLO : 00001234*     MDHI : 00000000   \n"
                        "Registers:\n" +
                        first_registers(shown) +
                        "\n"
                        "40001000:     li\ta0,1\n"
                        "40001004:  -> break\t0\n"
                        "40001008:     addu\tv0,a0,a1\n"));

    // the same stop again with one register changed
    c.r[8] = 0x0badcafe;
    // The stop is at the same address on purpose: EPC, Status and Cause keep their values and lose
    // their stars, which leaves t0 as the only marked value.
    out = stop_at(CODE + 4, "g");
    std::string display = out.substr(0, out.find("40001000:"));
    EXPECT_TRUE(contains(display, " 8 (t0) : 0BADCAFE*  ")) << display;
    EXPECT_EQ(std::count(display.begin(), display.end(), '*'), 1) << display;
}

TEST_F(Debug, GoAtTheProgramsOwnBreakContinuesAfterIt) {
    stop_at(CODE + 4, "g");
    // The program's own break has no replaced instruction to run, so go moves on to the next word
    // and leaves the break in memory.
    EXPECT_EQ(sim::cpu().pc, CODE + 8);
    EXPECT_EQ(word(CODE + 4), BREAK_0);
    // keys other than the commands are ignored
    stop_at(CODE + 4, "x\r\n?g");
    EXPECT_EQ(sim::cpu().pc, CODE + 8);
}

TEST_F(Debug, BreakpointIsHitReArmedAndHitAgain) {
    const std::vector<uint32_t> program = words(CODE, CODE_END);
    // Leading blanks and the 0x prefix are accepted, and the line is echoed just as it was typed.
    std::string out = key_at(CODE, "b  0x40001008\ng");
    EXPECT_TRUE(contains(out, crlf("Enter breakpoint:   0x40001008\n"
                                   "Insert breakpoint at 40001008\n"
                                   "40001008: b   addu\tv0,a0,a1\n")))
        << out;
    EXPECT_EQ(word(CODE + 8), dbg_user_word(0));
    EXPECT_EQ(g_bp_index, 1);
    EXPECT_EQ(invalidations()[CODE + 8], 1);
    EXPECT_EQ(sim::cpu().pc, CODE);

    // the listing of another stop shows the breakpoint with the instruction it replaced
    out = stop_at(CODE + 4, "g");
    EXPECT_TRUE(contains(out, crlf("40001008: b   addu\tv0,a0,a1\n"))) << out;
    EXPECT_EQ(sim::cpu().pc, CODE + 8);

    for (int pass = 0; pass < 2; ++pass) {
        out = stop_at(CODE + 8, "g");
        EXPECT_TRUE(contains(out, crlf("40001004:     break\t0\n"
                                       "40001008: b-> addu\tv0,a0,a1\n"
                                       "4000100C:     li\tv0,1\n")))
            << pass << out;
        EXPECT_EQ(sim::cpu().pc, CODE + 8); // the instruction itself runs next
        // To run the replaced instruction, go puts it back and places the re-arm word on the one
        // after it. Until that word is hit, the breakpoint is out of the code.
        EXPECT_EQ(word(CODE + 8), ADDU_V0);
        EXPECT_EQ(word(CODE + 12), dbg_rearm_word(0));

        // past it: re-armed without a stop
        EXPECT_EQ(stop_at(CODE + 12, ""), "");
        EXPECT_EQ(sim::cpu().pc, CODE + 12);
        std::vector<uint32_t> now = words(CODE, CODE_END);
        EXPECT_EQ(now[2], dbg_user_word(0));
        // Index 2 is CODE + 8. With the breakpoint's word set back in the copy, the comparison
        // proves that no other word differs.
        now[2] = program[2];
        EXPECT_EQ(now, program) << "pass " << pass;
    }
    // Two passes, each with one write to place the re-arm word and one to restore the li, make 4.
    EXPECT_EQ(invalidations()[CODE + 12], 4); // placed and put back on each pass
}

// Stepping onto a branch stops in its delay slot; the next step stops at
// whichever of the fall-through and the target runs.
TEST_F(Debug, StepThroughABranchAndItsDelaySlot) {
    constexpr uint32_t B = 0x40002000;
    struct Case {
        const char* name;
        uint32_t branch;
        uint32_t a0, t9;
        bool taken;
    };
    const Case cases[] = {
        {"beq taken", BEQ_A0_3, 0, 0, true},
        {"beq not taken", BEQ_A0_3, 5, 0, false},
        {"jr to the frame's t9", JR_T9, 5, B + 16, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case repeats the fixture's setup, so that no breakpoint or step word and no cache
        // count of the case before is left. The registers are set last because the reset comes
        // first.
        sim::reset();
        libsys_clear_state();
        sim::timer_use_virtual();
        libsys_init();
        sim::cpu().r[REG_SP] = STACK_TOP;
        sim::cpu().sr |= 0x1;
        sim::cpu().r[4] = k.a0;
        sim::cpu().r[25] = k.t9;
        code(B, {k.branch, ADDIU_T0, LI_V0_1, NOP, LI_V0_2});
        const std::vector<uint32_t> program = words(B, B + 20);

        key_at(B, "s");
        // The step from the branch places one word only, in the delay slot. Where the branch goes
        // is dealt with at the next stop.
        EXPECT_EQ(word(B + 4), DBG_STEP_NEXT);
        EXPECT_EQ(word(B + 8), LI_V0_1);
        EXPECT_EQ(word(B + 16), LI_V0_2);
        EXPECT_EQ(sim::cpu().pc, B);

        // An exception in a delay slot reports the branch as EPC, yet the listing has to point at
        // the slot, 40002004.
        std::string out = stop_at(B + 4, "s", true);
        EXPECT_TRUE(contains(out, crlf("40002004:  -> addiu\tt0,t0,1\n"))) << out;
        EXPECT_EQ(word(B + 4), ADDIU_T0);
        // From the slot both possible successors are caught, the fall-through at B + 8 and the
        // target at B + 16. For jr the target comes from t9 as saved at the stop.
        EXPECT_EQ(word(B + 8), DBG_STEP_NEXT);
        EXPECT_EQ(word(B + 16), DBG_STEP_TARGET);
        EXPECT_EQ(sim::cpu().pc, B); // the branch runs again with its delay slot

        const uint32_t lands = k.taken ? B + 16 : B + 8;
        out = stop_at(lands, "g");
        EXPECT_TRUE(
            contains(out, crlf(k.taken ? "40002010:  -> li\tv0,2\n" : "40002008:  -> li\tv0,1\n")))
            << out;
        // Whichever of the two words is hit, both are taken out again.
        EXPECT_EQ(words(B, B + 20), program);
        EXPECT_EQ(sim::cpu().pc, lands);
        // Each of the three words is written once to place the stop and once to restore the
        // instruction; an entry for any other address would fail the comparison.
        const std::map<uint32_t, int> each_twice = {{B + 4, 2}, {B + 8, 2}, {B + 16, 2}};
        EXPECT_EQ(invalidations(), each_twice);
    }
}

TEST_F(Debug, StepFromABreakpointStopsAfterItAndReArmsIt) {
    key_at(CODE, "b40001008\ng");
    stop_at(CODE + 8, "s");
    // The re-arm word does both jobs here: when it is hit it puts the breakpoint back and, because
    // the resume was a step, also stops with a display. After go it would have passed silently.
    EXPECT_EQ(word(CODE + 12), dbg_rearm_word(0));
    std::string out = stop_at(CODE + 12, "g");
    EXPECT_TRUE(contains(out, crlf("4000100C:  -> li\tv0,1\n"))) << out;
    EXPECT_EQ(word(CODE + 8), dbg_user_word(0));
    EXPECT_EQ(word(CODE + 12), LI_V0_1);
}

TEST_F(Debug, StepOntoABreakpointSetAtTheStopPlacesNothing) {
    key_at(CODE, "b40001000\ns");
    // The key stopped the program before the instruction at CODE ran, so the new breakpoint there
    // is the next thing to be executed. It ends the step by itself; an address of 0 shows that the
    // step slot is free.
    EXPECT_EQ(word(CODE), dbg_user_word(0));
    EXPECT_EQ(word(CODE + 4), BREAK_0);
    EXPECT_EQ(mgmt_bp_ss[0].addr, 0u);
    std::string out = stop_at(CODE, "g");
    EXPECT_TRUE(contains(out, crlf("40001000: b-> li\ta0,1\n"))) << out;
}

// A re-arm word in the delay slot of a breakpoint on a branch would resume at
// the branch and stop at the breakpoint again for ever: the program is caught
// after the branch and its delay slot instead.
TEST_F(Debug, BreakpointOnABranchReArmsAfterItsDelaySlot) {
    constexpr uint32_t B = 0x40002000;
    code(B, {BEQ_A0_3, ADDIU_T0, LI_V0_1, NOP, LI_V0_2});
    const std::vector<uint32_t> program = words(B, B + 20);
    key_at(CODE, "b40002000\ng");
    stop_at(B, "g");
    EXPECT_EQ(word(B), BEQ_A0_3);
    EXPECT_EQ(word(B + 4), ADDIU_T0);
    // The same re-arm word goes to both places the branch can reach. Hitting either one restores
    // both and puts the breakpoint back.
    EXPECT_EQ(word(B + 8), dbg_rearm_word(0));
    EXPECT_EQ(word(B + 16), dbg_rearm_word(0));
    EXPECT_EQ(stop_at(B + 16, ""), "");
    std::vector<uint32_t> now = words(B, B + 20);
    EXPECT_EQ(now[0], dbg_user_word(0));
    now[0] = BEQ_A0_3;
    EXPECT_EQ(now, program);
}

TEST_F(Debug, BreakpointOnTheWordAfterTheStopSurvivesTheReArm) {
    const std::vector<uint32_t> program = words(CODE, CODE_END);
    key_at(CODE, "b40001008\ng");
    stop_at(CODE + 8, "b4000100c\ng");
    // The re-arm word of breakpoint 0 temporarily covers breakpoint 1. When it is removed, the
    // word to restore is the break of breakpoint 1 and not the li beneath it.
    EXPECT_EQ(word(CODE + 12), dbg_rearm_word(0));
    EXPECT_EQ(stop_at(CODE + 12, ""), "");
    EXPECT_EQ(word(CODE + 8), dbg_user_word(0));
    EXPECT_EQ(word(CODE + 12), dbg_user_word(1));
    // The silent re-arm left the pc at CODE + 12, where breakpoint 1 now fires. The listing shows
    // the li it replaced, not a break.
    std::string out = stop_at(CODE + 12, "g");
    EXPECT_TRUE(contains(out, crlf("4000100C: b-> li\tv0,1\n"))) << out;
    EXPECT_EQ(stop_at(CODE + 16, ""), "");
    std::vector<uint32_t> now = words(CODE, CODE_END);
    EXPECT_EQ(now[2], dbg_user_word(0));
    EXPECT_EQ(now[3], dbg_user_word(1));
    now[2] = program[2];
    now[3] = program[3];
    EXPECT_EQ(now, program);
}

TEST_F(Debug, RunToTheReturnAddress) {
    constexpr uint32_t F = 0x40004000, RA = 0x40004100;
    code(F, {LI_V0_1, ADDIU_T0, LI_V0_2});
    code(RA, {LI_V0_2, NOP});
    sim::cpu().r[REG_RA] = RA;
    key_at(F, "P");
    // The temporary stop goes straight to the address in ra; the words of the function itself stay
    // as they are.
    EXPECT_EQ(word(RA), DBG_STEP_NEXT);
    EXPECT_EQ(word(F + 4), ADDIU_T0);
    std::string out = stop_at(RA, "g");
    EXPECT_TRUE(contains(out, crlf("40004100:  -> li\tv0,2\n"))) << out;
    EXPECT_EQ(word(RA), LI_V0_2);
    EXPECT_EQ(sim::cpu().pc, RA);
}

TEST_F(Debug, RunToTheReturnFromTheProgramsOwnBreakRunsPastIt) {
    constexpr uint32_t RA = 0x40004100;
    code(RA, {LI_V0_2, NOP});
    sim::cpu().r[REG_RA] = RA;
    stop_at(CODE + 4, "P");
    // Resuming from the program's own break skips it here just as go does, or the break would be
    // hit again before the return.
    EXPECT_EQ(sim::cpu().pc, CODE + 8);
    EXPECT_EQ(word(RA), DBG_STEP_NEXT);
    EXPECT_EQ(word(CODE + 4), BREAK_0);
}

TEST_F(Debug, BreakpointHitBeforeTheReturnTakesTheReturnStopOut) {
    constexpr uint32_t F = 0x40004000, RA = 0x40004100;
    code(F, {LI_V0_1, ADDIU_T0, LI_V0_2, NOP, LI_V0_1, LI_V0_2});
    code(RA, {LI_V0_2, NOP});
    sim::cpu().r[REG_RA] = RA;
    key_at(F, "b40004010\nP");
    EXPECT_EQ(word(RA), DBG_STEP_NEXT);
    stop_at(F + 16, "g");
    // Any stop ends the pending run to the return. Were the word left at the return address, a
    // later go would stop there unasked.
    EXPECT_EQ(word(RA), LI_V0_2);
    EXPECT_EQ(word(F + 20), dbg_rearm_word(0));
}

TEST_F(Debug, ReturnAddressOutsideProgramMemoryIsRefused) {
    sim::cpu().r[REG_RA] = 0;
    // The refusal leaves the monitor waiting for commands, so a g is still needed to let the
    // program go on.
    std::string out = key_at(CODE, "Pg");
    EXPECT_TRUE(contains(out, crlf("40001004:     break\t0\n"
                                   "No return breakpoint at 00000000: not a word of program "
                                   "memory\n")))
        << out;
    EXPECT_EQ(mgmt_bp_ss[0].addr, 0u);
}

TEST_F(Debug, DebugKeyStopsARunningLoopAndGoResumesIt) {
    constexpr uint32_t L = 0x40006000;
    code(L, {B_SELF, NOP});
    std::string out = key_at(L, "g");
    EXPECT_TRUE(contains(out, crlf("  Cause : 00000400*"))) << out;
    EXPECT_TRUE(contains(out, crlf("40006000:  -> b.T\t0x40006000\n"
                                   "40006004:     sll\tzero,zero,0\n")))
        << out;
    EXPECT_EQ(sim::cpu().pc, L);
    EXPECT_EQ(word(L), B_SELF);
    // with the line masked the key does nothing
    interrupt_disable(DBG_IRQ_LINE);
    sim::uart_clear_sent(0);
    sim::raise_interrupt(DBG_IRQ_LINE);
    EXPECT_EQ(sim::uart_sent(0), "");
}

TEST_F(Debug, RefusedBreakpointsPrintOneLineAndChangeNothing) {
    constexpr uint32_t T = 0x40005000;
    std::string keys;
    // Runs one past the limit: 16 addresses from 40005000 to 4000503C are accepted and the last
    // one, 40005040, finds the table full. Every word is a different li, so an instruction saved
    // in the wrong entry would show.
    for (uint32_t i = 0; i <= DBG_USER_BPS; ++i) {
        code(T + 4 * i, {LI_V0_1 + i});
        char line[16];
        std::snprintf(line, sizeof line, "b%08x\n", T + 4 * i);
        keys += line;
    }
    keys += "g";
    std::string out = key_at(CODE, keys);
    EXPECT_TRUE(contains(out, crlf("Enter breakpoint: 40005040\n"
                                   "No breakpoint at 40005040: all 16 are in use\n")))
        << out;
    EXPECT_EQ(g_bp_index, DBG_USER_BPS);
    for (uint32_t i = 0; i < DBG_USER_BPS; ++i) {
        EXPECT_EQ(word(T + 4 * i), dbg_user_word(i)) << i;
        EXPECT_EQ(user_bp[i].insn, LI_V0_1 + i) << i;
    }
    // The refused address keeps its instruction, 0x24020001 + 16.
    EXPECT_EQ(word(T + 64), LI_V0_1 + 16);
}

TEST_F(Debug, BreakpointAddressesThatAreRefused) {
    struct Case {
        const char* typed;
        const char* line;
    };
    const Case cases[] = {
        {"3ffffffc", "No breakpoint at 3FFFFFFC: not a word of program memory\n"},
        {"80000000", "No breakpoint at 80000000: not a word of program memory\n"},
        {"40001002", "No breakpoint at 40001002: not a word of program memory\n"},
        {"a0010000", "No breakpoint at A0010000: not a word of program memory\n"},
        {"ffffffffff", "No breakpoint at FFFFFFFF: not a word of program memory\n"},
        {"xyz", "No breakpoint: no hexadecimal address\n"},
        {"40001008", "No breakpoint at 40001008: one is set there\n"},
    };
    key_at(CODE, "b40001008\ng");
    // Taken after the first breakpoint was set, so its break word is part of what has to stay
    // unchanged.
    const std::vector<uint32_t> program = words(CODE, CODE_END);
    for (const Case& k : cases) {
        std::string out = key_at(CODE, std::string("b") + k.typed + "\ng");
        std::string expected = crlf(std::string("Enter breakpoint: ") + k.typed + "\n" + k.line);
        size_t at = out.find("Enter breakpoint: ");
        // Compares everything from the prompt to the end of the output, so a second message or a
        // new listing after the refusal would fail.
        EXPECT_EQ(at == std::string::npos ? out : out.substr(at), expected) << k.typed;
        EXPECT_EQ(words(CODE, CODE_END), program) << k.typed;
        EXPECT_EQ(g_bp_index, 1) << k.typed;
        // Matters most for the duplicate address: saving again would record the break word as the
        // instruction, and the addu would be lost.
        EXPECT_EQ(user_bp[0].insn, ADDU_V0) << k.typed;
    }
    // the line that held no number is gone: the next address is read
    key_at(CODE, "bzz\nb4000100c\ng");
    // It gets number 1 because number 0 is still at CODE + 8 and none of the refused addresses
    // used up an entry.
    EXPECT_EQ(word(CODE + 12), dbg_user_word(1));
}

} // namespace
