// The board emulator's processor: instruction semantics from the MIPS test
// programs of tests/board/asm (each records its results beside the values the
// R3000 gives), exceptions and interrupts, code written while running, the
// halt convention, the instruction clock and the two memory layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "board/regs.h"
#include "../optional_tools.h"
#include "emu/elf.h"
#include "emu/emu.h"
#include "board/sim/sim.h"
#include "emu_snapshot.h"

namespace {

std::string program_path(const std::string& name) {
    return std::string(MICROREYES_BOARD_ASM_DIR) + "/" + name + ".elf";
}

#define REQUIRE_PROGRAMS() REQUIRE_ASM_PROGRAMS()

// A fresh emulated board with the program loaded and the pc at its entry.
struct Program {
    sim::ElfImage image;

    explicit Program(const std::string& name) {
        std::ifstream in(program_path(name), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        std::string error;
        EXPECT_TRUE(sim::elf_parse(bytes, image, error)) << name << ": " << error;
        sim::emu_reset();
        sim::elf_load(bytes, image);
        sim::emu_set_pc(image.entry);
    }

    uint32_t sym(const std::string& name) const {
        uint32_t v = 0;
        EXPECT_TRUE(sim::elf_symbol(image, name, v)) << "no symbol " << name;
        return v;
    }
    uint32_t word(const std::string& name, uint32_t offset = 0) const {
        return sim::bus_read32(sym(name) + offset);
    }
    // Runs to the halt; returns its status.
    int run(uint64_t max = 1000000) const {
        EXPECT_EQ(sim::emu_run(max), sim::EmuStop::Halted);
        EXPECT_FALSE(sim::emu_ran_off_image());
        return sim::emu_halt_status();
    }
};

// The (got, expected) pairs a program recorded.
void expect_recorded(const Program& p) {
    const uint32_t n = p.word("ncases");
    ASSERT_GT(n, 0u);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(p.word("results", 8 * i), p.word("results", 8 * i + 4)) << "case " << i + 1;
    }
}

class EmuPrograms : public ::testing::TestWithParam<const char*> {};

TEST_P(EmuPrograms, RecordedResultsAreTheR3000s) {
    REQUIRE_PROGRAMS();
    Program p(GetParam());
    EXPECT_EQ(p.run(), 0);
    expect_recorded(p);
}

INSTANTIATE_TEST_SUITE_P(Classes, EmuPrograms, ::testing::Values("alu", "mem", "branch", "blocks"));

using Snapshot = EmuSnapshot;

// Runs a program in stretches of `step` instructions, the state at each stop.
std::vector<Snapshot> run_in_steps(const char* name, uint64_t step, bool single_step) {
    Program p(name);
    // the hazard check runs every instruction through the single-step loop
    sim::emu_check_hazards(single_step);
    std::vector<Snapshot> out;
    for (uint64_t limit = step;; limit += step) {
        const sim::EmuStop stop = sim::emu_run(limit);
        out.push_back(emu_snapshot(stop));
        if (stop != sim::EmuStop::Limit || limit > 1000000) {
            break;
        }
    }
    return out;
}

// The fast loop's blocks, compiled to host code and threaded, against the
// single-step loop, stopped at every step-th instruction (within blocks and
// between them).
TEST(EmuBlocks, RunAsTheSingleStepLoopDoes) {
    REQUIRE_PROGRAMS();
#if defined(__x86_64__) && !defined(MICROREYES_EMU_NO_COMPILE)
    EXPECT_TRUE(sim::emu_compiles_blocks()); // the default on this host
#endif
    struct Restore {
        ~Restore() { sim::emu_compile_blocks(true); }
    } restore;
    for (const bool compiled : {true, false}) {
        sim::emu_compile_blocks(compiled);
        const char* const how = compiled ? "compiled" : "threaded";
        for (const char* name : {"alu", "mem", "branch", "blocks", "selfmod", "xcpt"}) {
            for (const uint64_t step :
                 {uint64_t{1}, uint64_t{5}, uint64_t{13}, uint64_t{1000000}}) {
                const auto want = run_in_steps(name, step, true);
                const auto got = run_in_steps(name, step, false);
                ASSERT_EQ(got.size(), want.size()) << how << " " << name << " in steps of " << step;
                for (size_t i = 0; i < want.size(); ++i) {
                    ASSERT_TRUE(got[i] == want[i])
                        << how << " " << name << " in steps of " << step << ": stop " << i
                        << " at " << want[i].instructions << " instructions, pc " << std::hex
                        << got[i].pc << " against " << want[i].pc;
                }
            }
        }
    }
}

// ---- exceptions and interrupts ----

struct LogEntry {
    const char* where; // symbol of the faulting instruction (or "" when checked apart)
    uint32_t code;
    bool bd;
    uint32_t badvaddr; // 0: not checked
    uint32_t ce = 0;
};

TEST(EmuExceptions, EveryKindIsDeliveredAsTheR3000Does) {
    REQUIRE_PROGRAMS();
    Program p("xcpt");
    // line 3 rises once as the branch at case_line3_branch executes, and the
    // device lowers it when the handler acknowledges interrupts
    int raised = 0;
    sim::emu_set_pc_hook(p.sym("case_line3_branch"), [&raised] {
        if (raised++ == 0)
            sim::emu_set_line(3, true);
    });
    sim::emu_set_pc_hook(p.sym("int_path"), [] { sim::emu_set_line(3, false); });
    EXPECT_EQ(p.run(), 0);

    const LogEntry expected[] = {
        {"case_add", sim::EXC_OV, false, 0},
        {"case_addi", sim::EXC_OV, false, 0},
        {"case_sub", sim::EXC_OV, false, 0},
        {"case_lw", sim::EXC_ADEL, false, 0x40100001},
        {"case_lw0", sim::EXC_ADEL, false, 0x40100001},
        {"case_sw", sim::EXC_ADES, false, 0x40100002},
        {"case_lh", sim::EXC_ADEL, false, 0x40100001},
        {"case_sh", sim::EXC_ADES, false, 0x40100003},
        {"", sim::EXC_ADEL, false, 0}, // the fetch at an odd jr target
        {"case_dbe", sim::EXC_DBE, false, 0},
        {"", sim::EXC_IBE, false, 0}, // the fetch at 0x20000000
        {"case_sys", sim::EXC_SYS, false, 0},
        {"case_bp", sim::EXC_BP, false, 0},
        {"case_mul", sim::EXC_RI, false, 0},
        {"case_movn", sim::EXC_RI, false, 0},
        {"case_clz", sim::EXC_RI, false, 0},
        {"case_ll", sim::EXC_RI, false, 0},
        {"case_beql", sim::EXC_RI, false, 0},
        {"case_bltzl", sim::EXC_RI, false, 0},
        {"case_teq", sim::EXC_RI, false, 0},
        {"case_tlbwi", sim::EXC_RI, false, 0},
        {"case_mfc1", sim::EXC_CPU, false, 0, 1},
        {"case_lwc1", sim::EXC_CPU, false, 0, 1},
        {"case_cop2", sim::EXC_CPU, false, 0, 2},
        {"case_bd_branch", sim::EXC_ADEL, true, 0x40100001},
        {"case_nested", sim::EXC_SYS, false, 0},
        {"inner_break", sim::EXC_BP, false, 0},
        {"case_int_taken", sim::EXC_INT, false, 0},
        {"case_line3_branch", sim::EXC_INT, true, 0},
    };
    constexpr uint32_t n = sizeof expected / sizeof expected[0];
    ASSERT_EQ(p.word("log_count"), n);
    for (uint32_t i = 0; i < n; ++i) {
        const LogEntry& e = expected[i];
        SCOPED_TRACE(std::string("log entry ") + std::to_string(i + 1) + " " + e.where);
        const uint32_t cause = p.word("log_count", 16 * (i + 1));
        const uint32_t epc = p.word("log_count", 16 * (i + 1) + 4);
        const uint32_t bad = p.word("log_count", 16 * (i + 1) + 12);
        EXPECT_EQ((cause >> 2) & 0x1f, e.code);
        EXPECT_EQ(cause >> 31, e.bd ? 1u : 0u);
        EXPECT_EQ((cause >> 28) & 3, e.ce);
        if (e.where[0] != '\0') {
            EXPECT_EQ(epc, p.sym(e.where));
        }
        if (e.badvaddr != 0) {
            EXPECT_EQ(bad, e.badvaddr);
        }
    }
    // the odd fetch: EPC and BadVAddr are the target; the bus error's EPC too
    EXPECT_EQ(p.word("log_count", 16 * 9 + 4) & 3, 2u);
    EXPECT_EQ(p.word("log_count", 16 * 9 + 4), p.word("log_count", 16 * 9 + 12));
    EXPECT_EQ(p.word("log_count", 16 * 11 + 4), 0x20000000u);
    // the software interrupt's pending bit, and line 3's
    EXPECT_NE(p.word("log_count", 16 * 28) & 0x100, 0u);
    EXPECT_NE(p.word("log_count", 16 * 29) & 0x800, 0u);

    // an overflow leaves the destination as it was
    EXPECT_EQ(p.word("result_add"), 0x1234u);
    EXPECT_EQ(p.word("result_sub"), 0x1234u);
    // Status 0x2d pushed by the syscall (0x34) and by the nested break (0x10),
    // popped by each rfe (0x14, then 0x15); rfe alone keeps KUo/IEo
    EXPECT_EQ(p.word("log_count", 16 * 26 + 8), 0x34u);
    EXPECT_EQ(p.word("log_count", 16 * 27 + 8), 0x10u);
    EXPECT_EQ(p.word("after_inner_sr"), 0x14u);
    EXPECT_EQ(p.word("sr_after_nested"), 0x15u);
    EXPECT_EQ(p.word("sr_after_rfe"), 0x2bu);
    // a masked line is not taken, an enabled one at once, only enabled lines
    EXPECT_EQ(p.word("count_masked"), 27u);
    EXPECT_EQ(p.word("count_taken"), 28u);
    EXPECT_EQ(p.word("count_line1"), 28u);
    // the branch interrupted before its delay slot is restarted: the slot ran once
    EXPECT_EQ(p.word("result_line3"), 1u);
}

// An instruction that cannot be fetched: the load before it lands first (the
// handler's first instruction sees it), and nothing else does, however the
// instructions before it ran (single steps, threaded or compiled blocks).
TEST(EmuExceptions, AFetchErrorLandsTheLoadBeforeItAndNoOther) {
    struct Case {
        const char* what;
        std::vector<uint32_t> code;
        uint32_t handler_first; // the vector's first word: a0 := the register looked at
        int status;
    };
    const Case cases[] = {
        // mfc0 t0, sr; ori t0, t0, 0x83c (in the mfc0's delay, writing t0
        // itself: its value stays); three addiu; jr zero; nop
        {"a load overwritten in its delay slot long before",
         {0x40086000, 0x3508083c, 0x25290001, 0x25290001, 0x25290001, 0x00000008, 0},
         0x01002025, 0x83c},
        // lui t3, 0x4000; jr zero; lw t2, 0x40(t3) (in the jump's delay slot)
        {"a load in the delay slot of the jump", {0x3c0b4000, 0x00000008, 0x8d6a0040}, 0x01402025,
         0x12345678},
    };
    struct Restore {
        ~Restore() { sim::emu_compile_blocks(true); }
    } restore;
    for (const Case& c : cases) {
        for (const int how : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (how == 0   ? ", compiled blocks"
                                                : how == 1 ? ", threaded blocks"
                                                           : ", single steps"));
            sim::emu_compile_blocks(how == 0);
            sim::emu_reset();
            sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 0x100);
            for (size_t i = 0; i < c.code.size(); ++i) {
                sim::bus_write32(sim::RAM_BASE + 4 * static_cast<uint32_t>(i), c.code[i]);
            }
            sim::bus_write32(sim::RAM_BASE + 0x40, 0x12345678);
            sim::bus_write32(sim::EMU_VECTOR, c.handler_first);
            sim::bus_write32(sim::EMU_VECTOR + 4, 0x1000ffff); // b .; nop: halt
            sim::emu_set_pc(sim::RAM_BASE);
            sim::emu_check_hazards(how == 2);
            ASSERT_EQ(sim::emu_run(1000), sim::EmuStop::Halted);
            EXPECT_EQ(sim::emu_halt_status(), c.status);
            EXPECT_EQ((sim::cpu().cause >> 2) & 0x1f, sim::EXC_IBE);
        }
    }
}

TEST(EmuExceptions, DebugKeyRaisesLineTwoUntilTaken) {
    // vector: a0 := 2, halt; main: Status := line 2 enabled (or not), IEc; spin
    const uint32_t words[] = {0x34080000, 0x40886000, 0x1000ffff, 0x25290001};
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "line 2 enabled" : "line 2 masked");
        sim::emu_reset();
        sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 0x100);
        for (uint32_t i = 0; i < 4; ++i)
            sim::bus_write32(sim::RAM_BASE + 4 * i, words[i] | (i == 0 && enabled ? 0x401 : 0));
        if (!enabled)
            sim::bus_write32(sim::RAM_BASE, 0x34080001);
        sim::bus_write32(sim::EMU_VECTOR, 0x24040002);
        sim::bus_write32(sim::EMU_VECTOR + 4, 0x1000ffff);
        sim::emu_set_pc(sim::RAM_BASE);
        EXPECT_EQ(sim::emu_run(100), sim::EmuStop::Limit);
        sim::emu_debug_key();
        EXPECT_NE(sim::cpu().cause & 0x400, 0u);
        if (enabled) {
            EXPECT_EQ(sim::emu_run(200), sim::EmuStop::Halted);
            EXPECT_EQ(sim::emu_halt_status(), 2);
            EXPECT_NE(sim::cpu().cause & 0x400, 0u); // held while the handler runs
            EXPECT_EQ((sim::cpu().cause >> 2) & 0x1f, sim::EXC_INT);
        } else {
            EXPECT_EQ(sim::emu_run(200), sim::EmuStop::Limit);
            EXPECT_NE(sim::cpu().cause & 0x400, 0u); // still pending
        }
    }
}

TEST(EmuExceptions, DebugKeyLineFallsAtTheReturnFromItsException) {
    // main: Status := line 2 enabled, IEc; spin. vector: t3 := Cause, t2 += 1,
    // return with rfe in the jump's delay slot
    const uint32_t main_words[] = {0x34080401, 0x40886000, 0x1000ffff, 0x25290001};
    const uint32_t vector_words[] = {0x400b6800, 0x401a7000, 0x254a0001, 0x03400008, 0x42000010};
    sim::emu_reset();
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 0x100);
    for (uint32_t i = 0; i < 4; ++i)
        sim::bus_write32(sim::RAM_BASE + 4 * i, main_words[i]);
    for (uint32_t i = 0; i < 5; ++i)
        sim::bus_write32(sim::EMU_VECTOR + 4 * i, vector_words[i]);
    sim::emu_set_pc(sim::RAM_BASE);
    EXPECT_EQ(sim::emu_run(100), sim::EmuStop::Limit);
    sim::emu_debug_key();
    EXPECT_EQ(sim::emu_run(300), sim::EmuStop::Limit);
    EXPECT_EQ(sim::cpu().r[10], 1u);         // the handler ran once
    EXPECT_NE(sim::cpu().r[11] & 0x400, 0u); // and saw line 2 in Cause
    EXPECT_EQ(sim::cpu().cause & 0x400, 0u); // which fell at its rfe
}

// Runs `words` from RAM_BASE with a vector that halts with the exception
// code as the status; the halt loop after the words gives status 0.
// `ready` runs on the fresh board.
int run_words(const std::vector<uint32_t>& words, const std::function<void()>& ready = nullptr,
              uint64_t max = 1000) {
    // vector: a0 := (Cause >> 2) & 0x1f, halt
    const uint32_t vector_words[] = {0x40046800, 0, 0x00042082, 0x3084001f, 0x1000ffff, 0};
    sim::emu_reset();
    if (ready)
        ready();
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 0x100);
    uint32_t at = sim::RAM_BASE;
    for (const uint32_t w : words) {
        sim::bus_write32(at, w);
        at += 4;
    }
    for (const uint32_t w : {0x24040000u, 0x1000ffffu, 0u}) { // a0 := 0, halt
        sim::bus_write32(at, w);
        at += 4;
    }
    for (uint32_t i = 0; i < 6; ++i)
        sim::bus_write32(sim::EMU_VECTOR + 4 * i, vector_words[i]);
    sim::emu_set_pc(sim::RAM_BASE);
    EXPECT_EQ(sim::emu_run(max), sim::EmuStop::Halted);
    return sim::emu_halt_status();
}

TEST(EmuDevices, HolesInTheDeviceWindowAreBusErrors) {
    constexpr uint32_t LUI_T0_A001 = 0x3c08a001, LUI_T0_A000 = 0x3c08a000;
    const struct {
        const char* name;
        uint32_t lui, access;
        int status;
    } cases[] = {
        {"lw of a hole", LUI_T0_A001, 0x8d094000, int{sim::EXC_DBE}},
        {"lb of a hole", LUI_T0_A001, 0x81094000, int{sim::EXC_DBE}},
        {"lhu of a hole", LUI_T0_A001, 0x95094002, int{sim::EXC_DBE}},
        {"lwl of a hole", LUI_T0_A001, 0x89094001, int{sim::EXC_DBE}},
        {"sw to a hole", LUI_T0_A001, 0xad094000, int{sim::EXC_DBE}},
        {"sb to a hole", LUI_T0_A001, 0xa1094003, int{sim::EXC_DBE}},
        {"swr to a hole", LUI_T0_A001, 0xb9094003, int{sim::EXC_DBE}},
        {"lw of the LED port", LUI_T0_A000, 0x8d090000, 0},
        {"sb to the LED port", LUI_T0_A000, 0xa1090003, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_words({c.lui, c.access, 0}), c.status);
    }
}

TEST(EmuDevices, PartialStoresToADeviceReadNothingBack) {
    // t1 := UART 0; t0 := 'X'; swr t0, 3(t1); t2 := the data register
    const std::vector<uint32_t> words = {0x3c09a001, 0x24080058, 0xb9280003, 0x8d2a0000, 0};
    EXPECT_EQ(run_words(words, [] { sim::uart_receive(0, "AB"); }), 0);
    EXPECT_EQ(sim::uart_sent(0), "X");
    EXPECT_EQ(sim::cpu().r[10] & 0xff, uint32_t{'A'}); // the first byte still waited
}

TEST(EmuCp0, StatusBitsTheR3000LacksReadAsZero) {
    sim::emu_reset();
    sim::cp0_write(12, 0xfffffffc);
    EXPECT_EQ(sim::cp0_read(12) >> 24, 0xf2u);
    EXPECT_EQ(sim::cp0_read(12), 0xf27fff3cu);
    sim::cp0_write(12, 0);
    EXPECT_EQ(sim::cp0_read(12), 0u);
}

// ---- code written while running ----

TEST(EmuCode, StoresIntoCodeAndCacheOperationsAreSeen) {
    REQUIRE_PROGRAMS();
    Program p("selfmod");
    EXPECT_EQ(p.run(), 0x5a);
    EXPECT_EQ(p.word("first"), 1u);
    EXPECT_EQ(p.word("second"), 7u);
    EXPECT_EQ(p.word("third"), 0x45u);
    EXPECT_EQ(p.word("tr"), 0x40004560u);
    EXPECT_EQ(p.word("prid"), sim::EMU_PRID);
    const auto& ops = sim::cache_ops();
    ASSERT_EQ(ops.size(), 4u);
    const sim::CacheOp want[] = {
        {0x20, 0x40001230}, {0x21, 0x40001230}, {0x22, 0x40004560}, {0x23, 0x40004560}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ops[i].op, want[i].op);
        EXPECT_EQ(ops[i].addr, want[i].addr);
    }
}

// A loop that patches its own block at every turn has that block compiled
// again each time, far more code than the buffer for compiled blocks holds;
// the subroutine it calls stays compiled until the buffer fills. The blocks
// dropped then are compiled again as they are reached, and the run is the
// single-step loop's.
TEST(EmuCode, CompiledBlocksOutliveAFullCodeBuffer) {
    constexpr uint32_t TURNS = 20000;
    std::vector<uint32_t> code(132, 0);
    const uint32_t start[] = {
        0x3c084000,          // lui t0, 0x4000
        0x35080100,          // ori t0, t0, 0x100: the loop
        0x3c0b4001,          // lui t3, 0x4001: a data area
        0x340c0000 | TURNS,  // ori t4, zero, TURNS
        0x08000040,          // j loop
        0,
    };
    std::copy(std::begin(start), std::end(start), code.begin());
    code[64] = 0xad00009c; // loop: sw zero, 156(t0): the nop at word 103, in this block
    for (uint32_t i = 0; i < 37; ++i) {
        code[65 + i] = 0xad6c0000 | (4 * i); // sw t4, 4i(t3)
    }
    code[102] = 0x0c000080; // jal sub (its delay slot: the patched nop)
    code[104] = 0x1580ffd7; // bne t4, zero, loop
    code[106] = 0x1000ffff; // b .; nop: halt
    code[128] = 0x258cffff; // sub: addiu t4, t4, -1
    code[129] = 0x03e00008; //      jr ra
    code[130] = 0x25ad0007; //      addiu t5, t5, 7
    std::vector<EmuSnapshot> ends;
    for (const bool single_step : {false, true}) {
        sim::emu_reset();
        sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 4 * static_cast<uint32_t>(code.size()));
        for (size_t i = 0; i < code.size(); ++i) {
            sim::bus_write32(sim::RAM_BASE + 4 * static_cast<uint32_t>(i), code[i]);
        }
        sim::emu_set_pc(sim::RAM_BASE);
        sim::emu_check_hazards(single_step);
        ends.push_back(emu_snapshot(sim::emu_run(10000000)));
    }
    EXPECT_EQ(ends[0].stop, sim::EmuStop::Halted);
    EXPECT_EQ(ends[0].r[12], 0u);
    EXPECT_EQ(ends[0].r[13], 7 * TURNS);
    EXPECT_TRUE(ends[0] == ends[1]);
}

TEST(EmuCode, TheCacheOperationLogStaysBounded) {
    // t1 := 100000; loop: cache 0x22 with tr = t1, t1 -= 1, until 0
    const std::vector<uint32_t> words = {0x3c090001, 0x352986a0, 0x4089f800, 0x42000022,
                                         0x2529ffff, 0x1520fffc, 0};
    EXPECT_EQ(run_words(words, nullptr, 1000000), 0);
    const auto& ops = sim::cache_ops();
    EXPECT_GE(ops.size(), sim::CACHE_OPS_KEPT);
    EXPECT_LE(ops.size(), 2 * sim::CACHE_OPS_KEPT);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().op, 0x22u); // the latest is the last one made, with t1 = 1
    EXPECT_EQ(ops.back().addr, 1u);
}

TEST(EmuCode, AWordPatchedFromOutsideIsExecutedAsPatched) {
    // a0 := 1, halt; then the first word is patched (as the debug monitor
    // does through hw_mem_write32) and the program run again
    sim::emu_reset();
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 12);
    sim::bus_write32(sim::RAM_BASE, 0x24040001);
    sim::bus_write32(sim::RAM_BASE + 4, 0x1000ffff);
    sim::emu_set_pc(sim::RAM_BASE);
    ASSERT_EQ(sim::emu_run(100), sim::EmuStop::Halted);
    EXPECT_EQ(sim::emu_halt_status(), 1);
    sim::bus_write32(sim::RAM_BASE, 0x24040002);
    sim::emu_set_pc(sim::RAM_BASE);
    ASSERT_EQ(sim::emu_run(200), sim::EmuStop::Halted);
    EXPECT_EQ(sim::emu_halt_status(), 2);
}

// ---- halting, the instruction limit, the clock ----

struct HaltCase {
    const char* name;
    std::vector<uint32_t> words; // from RAM_BASE, also the image
    sim::EmuStop stop;
    int status;
    bool ran_off;
    uint64_t instructions;
};

TEST(EmuHalt, TheHaltLoopAndRunningOffTheImageEndTheRun) {
    const uint32_t j_self = 0x08000000 | ((sim::RAM_BASE + 4) >> 2 & 0x03ffffff);
    const HaltCase cases[] = {
        {"b self; nop", {0x24040007, 0x1000ffff, 0}, sim::EmuStop::Halted, 7, false, 2},
        {"j self; nop", {0x24040009, j_self, 0}, sim::EmuStop::Halted, 9, false, 2},
        {"b self with work in the slot loops",
         {0x24040001, 0x1000ffff, 0x24840001},
         sim::EmuStop::Limit,
         0,
         false,
         1000},
        {"bne to itself is no halt",
         {0x24040001, 0x1480ffff, 0},
         sim::EmuStop::Limit,
         0,
         false,
         1000},
        {"off the image", {0x24040003}, sim::EmuStop::Halted, 3, true, 2},
        {"nops in the image, then off it", {0x24040004, 0, 0, 0}, sim::EmuStop::Halted, 4, true, 5},
    };
    for (const HaltCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::emu_reset();
        const auto size = static_cast<uint32_t>(4 * c.words.size());
        sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + size);
        for (size_t i = 0; i < c.words.size(); ++i)
            sim::bus_write32(sim::RAM_BASE + static_cast<uint32_t>(4 * i), c.words[i]);
        sim::emu_set_pc(sim::RAM_BASE);
        EXPECT_EQ(sim::emu_run(1000), c.stop);
        EXPECT_EQ(sim::emu_instructions(), c.instructions);
        if (c.stop == sim::EmuStop::Halted) {
            EXPECT_EQ(sim::emu_halt_status(), c.status);
            EXPECT_EQ(sim::emu_ran_off_image(), c.ran_off);
        }
    }
}

TEST(EmuHalt, CodeTheProgramWroteOutsideTheImageRuns) {
    // t0 := 0x40010000; there: nop, a0 := 9, b self, nop (stored one by one);
    // jr t0. Past what was written the run ends as off the image.
    const std::vector<uint32_t> words = {
        0x3c084001, 0xad000000, 0x3c092404, 0x35290009, 0xad090004, 0x3c091000,
        0x3529ffff, 0xad090008, 0xad00000c, 0x01000008, 0,
    };
    EXPECT_EQ(run_words(words), 9);
    EXPECT_FALSE(sim::emu_ran_off_image());
    // the same jump to words never written
    std::vector<uint32_t> jump_only = {0x3c084001, 0x24040003, 0x01000008, 0};
    EXPECT_EQ(run_words(jump_only), 3);
    EXPECT_TRUE(sim::emu_ran_off_image());
    EXPECT_EQ(sim::emu_ran_off_address(), 0x40010000u);
}

TEST(EmuClock, TheTimerCountsOneMicrosecondPerFiftyInstructions) {
    sim::emu_reset();
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + 8);
    sim::bus_write32(sim::RAM_BASE, 0x1000ffff);     // b self
    sim::bus_write32(sim::RAM_BASE + 4, 0x25290001); // addiu t1, t1, 1
    sim::emu_set_pc(sim::RAM_BASE);
    ASSERT_EQ(sim::emu_run(5000), sim::EmuStop::Limit);
    EXPECT_EQ(sim::bus_read32(board::TIMER_USEC), 100u);
    EXPECT_EQ(sim::bus_read32(board::TIMER_SEC), 0u);
    ASSERT_EQ(sim::emu_run(sim::EMU_CLOCK_HZ + 5000), sim::EmuStop::Limit);
    EXPECT_EQ(sim::bus_read32(board::TIMER_SEC), 1u);
    EXPECT_EQ(sim::bus_read32(board::TIMER_USEC), 100u);
    // settimeofday moves the clock, which then goes on with the count
    sim::bus_write32(board::TIMER_SEC, 7);
    ASSERT_EQ(sim::emu_run(sim::EMU_CLOCK_HZ + 10000), sim::EmuStop::Limit);
    EXPECT_EQ(sim::bus_read32(board::TIMER_SEC), 7u);
    EXPECT_EQ(sim::bus_read32(board::TIMER_USEC), 200u);
}

// ---- the loader's symbols ----

TEST(EmuElf, FunctionsAreFoundByTheirCOrCppName) {
    const struct {
        std::map<std::string, uint32_t> symbols;
        bool found;
        uint32_t value;
    } cases[] = {
        {{{"ImageFree", 1}}, true, 1},
        {{{"_Z9ImageFreeP5Image", 2}}, true, 2},
        {{{"_Z9ImageFreeP5Image", 2}, {"ImageFree", 1}}, true, 1},
        {{{"_Z10ImageFreeXv", 3}}, false, 0},
        {{{"_ZN2ns9ImageFreeEv", 4}}, false, 0},
        {{{"ImageFreeAll", 5}, {"_Z9ImageFree", 6}}, false, 0},
    };
    for (const auto& c : cases) {
        sim::ElfImage image;
        image.symbols = c.symbols;
        uint32_t v = 0;
        EXPECT_EQ(sim::elf_function(image, "ImageFree", v), c.found) << c.symbols.begin()->first;
        if (c.found) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// Host memory the process holds now, in bytes.
uint64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

TEST(EmuElf, AZeroPartAsLargeAsMemoryIsClearedWithoutCommittingIt) {
    // one segment of 6 bytes from the file and the rest of board memory but
    // 16 bytes as its zero part; words before, inside and after it are set
    // first, so that the clearing shows at its partial pages and whole ones
    sim::emu_reset();
    const uint32_t begin = sim::RAM_BASE + 0x1002;
    const uint32_t end = sim::RAM_END - 0x10;
    const struct {
        uint32_t addr;
        uint32_t after; // the word after loading
    } words[] = {
        {sim::RAM_BASE + 0x1000, 0xffff1122}, // the segment starts in its third byte
        {sim::RAM_BASE + 0x1004, 0x33445566}, // the file part
        {sim::RAM_BASE + 0x1008, 0},          // the zero part in the first page
        {sim::RAM_BASE + 0x5000, 0},          // a whole page
        {end - 4, 0},                         // the last page, up to the end
        {end, 0xffffffff},                    // past the end
    };
    for (const auto& w : words) {
        sim::bus_write32(w.addr, 0xffffffff);
    }
    const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    sim::ElfImage image;
    image.entry = begin & ~3u;
    image.segments.push_back(sim::ElfSegment{begin, end - begin, 6, 0});
    const uint64_t before = resident_bytes();
    sim::elf_load(bytes, image);
    EXPECT_LT(resident_bytes(), before + (uint64_t{64} << 20));
    for (const auto& w : words) {
        EXPECT_EQ(sim::bus_read32(w.addr), w.after) << std::hex << w.addr;
    }
}

// ---- the two memory layouts ----

TEST(EmuMemory, HostAndBoardLayoutsAgreeOnTheBusDifferInBytes) {
    const uint32_t addr = sim::RAM_BASE + 0x2000;
    for (const bool board : {false, true}) {
        SCOPED_TRACE(board ? "board layout" : "host layout");
        if (board)
            sim::emu_reset();
        else
            sim::reset();
        EXPECT_EQ(sim::memory_board_layout(), board);
        sim::bus_write32(addr, 0x11223344);
        EXPECT_EQ(sim::bus_read32(addr), 0x11223344u);
        EXPECT_EQ(sim::bus_read8(addr), 0x11u);
        EXPECT_EQ(sim::bus_read16(addr + 2), 0x3344u);
        const auto* bytes = static_cast<const uint8_t*>(sim::mem_pointer(addr));
        uint32_t host_word = 0;
        std::memcpy(&host_word, bytes, 4);
        if (board) {
            EXPECT_EQ(bytes[0], 0x11u); // big-endian bytes
        } else {
            EXPECT_EQ(host_word, 0x11223344u); // a host word pointer sees the word
        }
        // the window of mapped objects exists only in the host layout
        EXPECT_EQ(sim::mem_pointer(sim::MAP_WINDOW_BASE) != nullptr, board);
        // beyond board memory: no memory, no crash
        EXPECT_EQ(sim::mem_pointer(0x90000000), nullptr);
        EXPECT_EQ(sim::mem_extent(0x90000000), 0u);
        EXPECT_EQ(sim::bus_read32(0x90000000), 0u);
        sim::bus_write32(0xfffffffc, 1);
        EXPECT_EQ(sim::bus_read32(0xfffffffc), 0u);
    }
    sim::reset();
}

} // namespace
