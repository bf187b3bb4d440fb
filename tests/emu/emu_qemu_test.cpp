// A second opinion on the emulator's arithmetic: generated programs (random
// and edge operands through the ALU, shift, multiply/divide, load/store and
// branch instructions, every result stored to memory) run on our emulator
// and, as MIPS Linux user programs, on qemu-mips; the stored results must be
// the same. Divisions by zero are left out: MIPS leaves their result open and
// qemu's differs from the R3000's divider, which the emulator follows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../optional_tools.h"
#include "../program_run.h"
#include "emu/elf.h"
#include "emu/emu.h"
#include "board/sim/sim.h"
#include "random_operand.h"

namespace {

namespace fs = std::filesystem;

// Writes the body of a test program: each case leaves one or more words at
// $s7 (advancing it); `what` names each word's case.
struct Generator {
    // Seeded once in the constructor, so with the same standard library a seed gives the same
    // program each time and a mismatch can be run again.
    std::mt19937 rng;
    std::string body;
    // what[i] describes the word at results + 4 * i, so its size is also the number of words the
    // program stores.
    std::vector<std::string> what;

    explicit Generator(uint32_t seed) : rng(seed) {}

    // Uniform in 0 to n - 1. n must not be 0, as n - 1 would wrap to 0xffffffff.
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }
    uint32_t operand() { return random_operand(rng); }
    void line(const std::string& s) { body += "\t" + s + "\n"; }
    void li(const char* reg, uint32_t v) {
        char b[64];
        std::snprintf(b, sizeof b, "li\t%s, 0x%08x", reg, v);
        line(b);
    }
    // Stores $t2, so a case must leave its result there. Advancing $s7 and adding to `what` happen
    // together here; doing one without the other would shift the name of every later word.
    void record(const std::string& text) {
        line("sw\t$t2, 0($s7)");
        line("addiu\t$s7, $s7, 4");
        what.push_back(text);
    }
    static std::string hex(uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%08x", v);
        return b;
    }

    void alu() {
        static const char* const ops[] = {"addu", "subu", "and",  "or",   "xor", "nor", "slt",
                                          "sltu", "sllv", "srlv", "srav", "add", "sub"};
        const std::string op = ops[pick(sizeof ops / sizeof ops[0])];
        uint32_t a = operand(), b = operand();
        // a signed overflow would trap (and end the Linux program): keep clear
        const auto sa = static_cast<int64_t>(static_cast<int32_t>(a));
        const auto sb = static_cast<int64_t>(static_cast<int32_t>(b));
        if ((op == "add" && (sa + sb > INT32_MAX || sa + sb < INT32_MIN)) ||
            (op == "sub" && (sa - sb > INT32_MAX || sa - sb < INT32_MIN))) {
            // With b = 0 neither add nor sub can overflow, whatever a is.
            b = 0;
        }
        li("$t0", a);
        li("$t1", b);
        line(op + "\t$t2, $t0, $t1");
        record(op + " " + hex(a) + ", " + hex(b));
    }

    void immediate() {
        static const char* const ops[] = {"addiu", "slti", "sltiu", "andi", "ori",
                                          "xori",  "sll",  "srl",   "sra",  "lui"};
        const std::string op = ops[pick(sizeof ops / sizeof ops[0])];
        const uint32_t a = operand();
        uint32_t imm;
        if (op == "sll" || op == "srl" || op == "sra") {
            imm = pick(32);
        } else if (op == "andi" || op == "ori" || op == "xori" || op == "lui") {
            // The logical instructions zero-extend their immediate and lui takes 16 plain bits, so
            // the range is 0 to 65535.
            imm = pick(65536);
        } else {
            // The unsigned subtraction wraps for the lower half: a pick of 0 gives 0xffff8000,
            // which the cast to int32_t below turns into -32768 for the assembler.
            imm = pick(65536) - 32768; // signed 16 bits
        }
        li("$t0", a);
        const std::string imm_text = std::to_string(static_cast<int32_t>(imm));
        if (op == "lui") {
            line("lui\t$t2, " + imm_text);
        } else {
            line(op + "\t$t2, $t0, " + imm_text);
        }
        record(op + " " + hex(a) + ", " + imm_text);
    }

    void muldiv() {
        static const char* const ops[] = {"mult", "multu", "div", "divu"};
        const std::string op = ops[pick(4)];
        const uint32_t a = operand();
        uint32_t b = operand();
        if (b == 0 && (op == "div" || op == "divu")) {
            // Replaced before the operands are loaded and recorded, so the case's text shows the
            // divisor really used.
            b = 7;
        }
        li("$t0", a);
        li("$t1", b);
        // With $zero as destination the assembler emits the bare divide. With another one, div is
        // a macro that adds checks and moves the quotient itself.
        line(op == "div" || op == "divu" ? op + "\t$zero, $t0, $t1" : op + "\t$t0, $t1");
        line("mflo\t$t2");
        record(op + " " + hex(a) + ", " + hex(b) + " lo");
        // Reading LO leaves HI alone, so one multiply or divide yields two recorded words.
        line("mfhi\t$t2");
        record(op + " " + hex(a) + ", " + hex(b) + " hi");
    }

    // Records five words: the loaded register, then the four scratch words. $s5 points at the 16
    // bytes of scratch.
    void memory() {
        // four random words, one store, one load, then the words again
        for (int i = 0; i < 4; ++i) {
            li("$t0", static_cast<uint32_t>(rng()));
            line("sw\t$t0, " + std::to_string(4 * i) + "($s5)");
        }
        static const char* const stores[] = {"sb", "sh", "sw", "swl", "swr"};
        static const char* const loads[] = {"lb", "lbu", "lh", "lhu", "lw", "lwl", "lwr"};
        const std::string st = stores[pick(5)];
        const std::string ld = loads[pick(7)];
        auto offset = [this](const std::string& op) {
            // Offsets run from 0 to 12, so a word at the highest one ends at byte 15, the last of
            // scratch. Halfword and word accesses are rounded down to their alignment, as an
            // unaligned one raises an address error: 11 becomes 10 for sh and 8 for sw.
            const uint32_t o = pick(13);
            if (op == "sh" || op == "lh" || op == "lhu") {
                return o & ~1u;
            }
            if (op == "sw" || op == "lw") {
                return o & ~3u;
            }
            return o;
        };
        const uint32_t so = offset(st), lo = offset(ld);
        li("$t0", static_cast<uint32_t>(rng()));
        line(st + "\t$t0, " + std::to_string(so) + "($s5)");
        // lwl and lwr replace only part of the register, so $t2 needs a known value first.
        // Big-endian lwl at offset 1 fills the upper three bytes and keeps the lowest one of this
        // value.
        li("$t2", static_cast<uint32_t>(rng()));
        line(ld + "\t$t2, " + std::to_string(lo) + "($s5)");
        line("nop"); // the load delay slot (qemu does not keep it)
        const std::string text =
            st + " at " + std::to_string(so) + ", " + ld + " at " + std::to_string(lo);
        record(text);
        // Reading all four words back shows the bytes the store changed and also that it left its
        // neighbours alone.
        for (int i = 0; i < 4; ++i) {
            line("lw\t$t2, " + std::to_string(4 * i) + "($s5)");
            line("nop");
            record(text + ": word " + std::to_string(i));
        }
    }

    void branch() {
        static const char* const two[] = {"beq", "bne"};
        static const char* const one[] = {"blez", "bgtz", "bltz", "bgez"};
        const uint32_t a = operand();
        // Two separate operands are seldom equal, so about one time in three b copies a, to have
        // beq taken and bne fall through.
        const uint32_t b = pick(3) == 0 ? a : operand();
        li("$t0", a);
        li("$t1", b);
        // The adds below accumulate in $t2, so it starts at zero. 0x10 is added only on the taken
        // path and 0x100 only on the other, which makes the stored sum tell them apart.
        line("move\t$t2, $zero");
        std::string op;
        if (pick(2) == 0) {
            op = two[pick(2)];
            line(op + "\t$t0, $t1, 1f");
        } else {
            op = one[pick(4)];
            line(op + "\t$t0, 1f");
        }
        line("addiu\t$t2, $t2, 1");
        line("addiu\t$t2, $t2, 0x100");
        line("b\t2f");
        line("nop");
        // Numeric labels may be defined again and again; 1f and 2f mean the next one ahead, so
        // each branch case can reuse them.
        body += "1:\taddiu\t$t2, $t2, 0x10\n2:\n";
        record(op + " " + hex(a) + ", " + hex(b));
    }

    // The word count differs from `cases`: muldiv records two words, memory five and the others
    // one each.
    void generate(int cases) {
        for (int i = 0; i < cases; ++i) {
            switch (pick(5)) {
            case 0:
                alu();
                break;
            case 1:
                immediate();
                break;
            case 2:
                muldiv();
                break;
            case 3:
                memory();
                break;
            default:
                branch();
                break;
            }
        }
    }
};

// The program around a body: on the board it halts; under Linux it writes
// the results to the standard output and exits.
std::string program_text(const std::string& body, size_t words, bool linux_user) {
    // The body relies on $s7 and $s5 being set here and must not use them for anything else.
    std::string s = "\t.include \"board.inc\"\n\t.text\n\t.globl\t_start\n_start:\n"
                    "\tla\t$s7, results\n\tla\t$s5, scratch\n";
    s += body;
    if (linux_user) {
        // System call 4004 is write and 4001 is exit in the o32 Linux numbering. The length is $s7
        // - results, the bytes recorded so far.
        s += "\tli\t$v0, 4004\n\tli\t$a0, 1\n\tla\t$a1, results\n\tsubu\t$a2, $s7, $a1\n"
             "\tsyscall\n\tli\t$v0, 4001\n\tli\t$a0, 0\n\tsyscall\n";
    } else {
        s += "\tHALT\t0\n";
    }
    // On MIPS .align takes a power of two, so scratch starts on a 16-byte boundary and results on
    // a word.
    s += "\t.data\n\t.align\t4\nscratch:\t.space\t16\n\t.bss\n\t.align\t2\nresults:\t.space\t" +
         std::to_string(4 * words) + "\n";
    return s;
}

TEST(EmuQemu, GeneratedProgramsStoreTheSameResultsAsQemu) {
    REQUIRE_TOOL(tools::mips_as, "binutils-mips-linux-gnu");
    REQUIRE_TOOL(tools::mips_ld, "binutils-mips-linux-gnu");
    REQUIRE_TOOL(tools::qemu_mips, "qemu-user");
    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path dir =
        fs::temp_directory_path() / ("microreyes-emu-qemu-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string inc = std::string(MICROREYES_SOURCE_DIR) + "/tests/board/asm";
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        g.generate(400);
        const size_t words = g.what.size();
        std::vector<uint8_t> qemu_out;
        std::vector<uint8_t> board_bytes;
        for (const bool linux_user : {false, true}) {
            const std::string name = linux_user ? "linux" : "board";
            const fs::path src = dir / (name + ".S"), obj = dir / (name + ".o"),
                           elf = dir / (name + ".elf"), out = dir / (name + ".out");
            // The temporary stream is closed at the end of this statement, so the source is
            // complete on disk before the assembler reads it.
            std::ofstream(src) << program_text(g.body, words, linux_user);
            // -G0 keeps data out of the small-data section addressed through $gp, which the
            // program never sets.
            ASSERT_EQ(shell_status(tools::mips_as + " -march=mips1 -EB -G0 -O0 -I '" + inc +
                                   "' -o '" + obj.string() + "' '" + src.string() + "'"),
                      0);
            ASSERT_EQ(shell_status(tools::mips_ld + " -EB -T '" + inc + "/board.ld' -o '" +
                                   elf.string() + "' '" + obj.string() + "'"),
                      0);
            if (linux_user) {
                ASSERT_EQ(shell_status(tools::qemu_mips + " '" + elf.string() + "' > '" +
                                       out.string() + "'"),
                          0);
                const std::string o = read_file(out);
                qemu_out.assign(o.begin(), o.end());
            } else {
                const std::string b = read_file(elf);
                board_bytes.assign(b.begin(), b.end());
            }
        }
        // The comparison below indexes up to byte 4 * words - 1, so a short output must stop the
        // test here.
        ASSERT_EQ(qemu_out.size(), 4 * words);

        sim::ElfImage image;
        std::string error;
        ASSERT_TRUE(sim::elf_parse(board_bytes, image, error)) << error;
        sim::emu_reset();
        sim::elf_load(board_bytes, image);
        sim::emu_set_pc(image.entry);
        // The limit turns a program that never halts into a failure instead of a hang.
        ASSERT_EQ(sim::emu_run(10000000), sim::EmuStop::Halted);
        uint32_t results = 0;
        ASSERT_TRUE(sim::elf_symbol(image, "results", results));
        int mismatches = 0;
        // ADD_FAILURE does not end the test, so up to ten mismatches are reported for each seed.
        for (size_t i = 0; i < words && mismatches < 10; ++i) {
            // The Linux program wrote its memory as it stood, big-endian: bytes 12 34 56 78 make
            // 0x12345678.
            const uint32_t want = uint32_t{qemu_out[4 * i]} << 24 |
                                  uint32_t{qemu_out[4 * i + 1]} << 16 |
                                  uint32_t{qemu_out[4 * i + 2]} << 8 | qemu_out[4 * i + 3];
            const uint32_t got = sim::bus_read32(results + static_cast<uint32_t>(4 * i));
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << g.what[i] << ": emulator " << std::hex << got << ", qemu " << want;
            }
        }
    }
    // A failed ASSERT returns before this, which leaves the sources and outputs in the directory.
    fs::remove_all(dir);
}

} // namespace
