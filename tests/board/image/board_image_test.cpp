// The board test program on the board emulator: system calls through the
// syscall instruction, the unhandled-exception report and its exit status, a
// handler that skips the faulting instruction, interrupts, and newlib's
// printf and malloc on the runtime's system-call layer.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include "board/image/emu_run.h"
#include "png_readback.h"

namespace {

const std::string kImage = std::string(MICROREYES_BOARD_DIR) + "/board-test.elf";
const std::string kEmu = MICROREYES_EMU;

// serial port 0 sends a carriage return before every line feed; the line
// reader echoes what it reads with the same pair
const std::string kHello = "argc 1 argv[0] \"This-MIPS-program\"\r\n";

class BoardProgram : public EmuProgramTest {
  protected:
    BoardProgram() : EmuProgramTest(kEmu, kImage) {}

    // Runs the case named by the first input line; the rest is its input.
    RunResult run(const std::string& input) { return run_with_input(input, 200000000); }
};

// The eight hexadecimal digits that follow `label` in text, or "".
std::string word_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? "" : text.substr(at + label.size(), 8);
}

std::string hex8(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "%08X", v);
    return b;
}

uint32_t parse_hex(const std::string& s) {
    return static_cast<uint32_t>(strtoul(s.c_str(), nullptr, 16));
}

// The emulator takes a picture at the size its image record gives when the
// program frees it, not at the screen's 800 x 600.
TEST_F(BoardProgram, PicturesAreTakenAtTheirOwnSize) {
    const std::string in = dir_ + "/input";
    FILE* f = fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("picture\n", f);
    fclose(f);
    const RunResult r = run_in(dir_, shell_quoted(emu_) + " " + shell_quoted(image_) +
                                         " --input input --frames frames --max-instructions "
                                         "200000000");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const PngReadBack png = read_png_rgb(dir_ + "/frames/frame-000.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 48u);
    EXPECT_EQ(png.at(5, 5), std::make_tuple(255, 0, 0));
    EXPECT_EQ(png.at(60, 40), std::make_tuple(0, 0, 255));
}

TEST_F(BoardProgram, SystemCallsThroughTheSyscallInstruction) {
    const RunResult r = run("syscalls\n1234\nhello board\nabcdefg\n");
    // call 10 ends the program with status 0 before the fall-back status 3
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string pc = word_after(r.out, "after 7 at ");
    ASSERT_EQ(pc.size(), 8u) << r.out;
    EXPECT_EQ(r.out, kHello + "syscalls\r\n" +
                         "-42|0|text\r\n"                           // 1 and 4
                         "1234\r\nread 1234\r\n"                    // 5, with the echo
                         "hello board\r\nline 13 [hello board]\r\n" // 8: CR LF stored
                         "abcdefg\r\nsmall 3 [abc]\r\n"             // 8: size 4 keeps 3
                         "\r\nUnknown syscall (00000007) at " +
                         pc + "\r\nafter 7 at " + pc + "\r\n");
}

struct ReportCase {
    const char* name;
    const char* address_label; // the program's line naming the faulting code
    uint32_t pc_offset;        // faulting instruction from that address
};

class BoardReport : public BoardProgram, public testing::WithParamInterface<ReportCase> {};

// An unaligned load with no handler: the register dump, then status 4. In a
// branch delay slot the report names the load, one after EPC.
TEST_P(BoardReport, UnalignedLoadWithoutHandler) {
    const ReportCase c = GetParam();
    const RunResult r = run(std::string(c.name) + "\n");
    EXPECT_EQ(r.status, 4) << r.out;
    const std::string where = word_after(r.out, c.address_label);
    ASSERT_EQ(where.size(), 8u) << r.out;
    const std::string pc = hex8(parse_hex(where) + c.pc_offset);
    // EPC is the load, or in a delay slot the jump before it
    EXPECT_EQ(word_after(r.out, "    EPC : "), where) << r.out;
    EXPECT_NE(r.out.find("Registers:\r\n 0 (ze) : 00000000    1 (at) : "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\r\nUnhandled exception <AdEL> at PC : " + pc +
                         "\r\n"
                         "Instruction at exception address : 8C820000\r\n"
                         "Terminate.\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
    // the unaligned address, and the exception code 4 in Cause bits 2 to 6
    const std::string from = word_after(r.out, " from ");
    ASSERT_EQ(from.size(), 8u) << r.out;
    EXPECT_EQ(word_after(r.out, "BadAddr : "), from) << r.out;
    const uint32_t cause = parse_hex(word_after(r.out, "  Cause : "));
    EXPECT_EQ(cause & 0x7c, 4u << 2) << r.out;
    // Cause bit 31 tells the delay slot
    EXPECT_EQ((cause & 0x80000000u) != 0, c.pc_offset != 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardReport,
                         testing::Values(ReportCase{"unaligned", "load at ", 0},
                                         ReportCase{"delay", "jump at ", 4}),
                         [](const testing::TestParamInfo<ReportCase>& i) {
                             return std::string(i.param.name);
                         });

size_t count_of(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A call through a null pointer: one report (the word there is not read),
// then the bus error's status 6.
TEST_F(BoardProgram, NullFunctionPointerGivesOneReport) {
    const RunResult r = run("null\n");
    EXPECT_EQ(r.status, 6) << r.out;
    EXPECT_EQ(count_of(r.out, "Unhandled exception"), 1u) << r.out;
    EXPECT_NE(r.out.find("Unhandled exception <IBE> at PC : 00000000\r\n"
                         "Instruction at exception address : (not in memory)\r\n"
                         "Terminate.\r\n"),
              std::string::npos)
        << r.out;
}

TEST_F(BoardProgram, HandlerSkipsTheFaultingInstruction) {
    const RunResult r = run("skip\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // the skipped load leaves v0 as it was; the frame held the fault's state
    EXPECT_EQ(r.out, kHello + "skip\r\n"
                              "skipped 1 code 4 badvaddr ok a0 ok epc ok\r\n"
                              "aligned 33333333 skipped 00005A5A frame placed\r\n");
}

// Start-up ran the static constructors, set the stack and copied the vector
// stub; operator new takes its memory from the heap above `end`; main's
// return runs the exit handlers, and _exit flushes what they wrote.
TEST_F(BoardProgram, StartUpPreparesTheCppRuntime) {
    const RunResult r = run("startup\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, kHello + "startup\r\n"
                              "constructed 1 value 7 new heap stack top vector stub\r\n"
                              "exit handler");
}

// An interrupt between any two instructions gives back every register, HI
// and LO, whatever its handler used.
TEST_F(BoardProgram, InterruptGivesBackEveryRegister) {
    const RunResult r = run("preserve\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, kHello + "preserve\r\ninterrupts 1 lost 00000000\r\n");
}

TEST_F(BoardProgram, InterruptLinesReachTheirHandlersInLineOrder) {
    const RunResult r = run("interrupt\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, kHello + "interrupt\r\n"
                              "one: 1\r\n"
                              "held: 1\r\n"
                              "both: 101\r\n"
                              "count 3\r\n");
}

TEST_F(BoardProgram, NewlibPrintfMathAndMallocOnTheBoard) {
    const RunResult r = run("newlib\n");
    EXPECT_EQ(r.status, 0) << r.out;
    char expected[512];
    const long long big = -1234567890123LL;
    snprintf(expected, sizeof expected,
             "%d %5.2f %s %llx %g\r\n"
             "sqrt %.17g div %lld mod %lld float %.9g\r\n"
             "sin %.12g pow %.12g strtod %.17g\r\n"
             "malloc ok above end heap\r\n",
             -7, 3.14159, "str", 0x123456789abcdefULL, 1e-5, sqrt(2.0), big / 1000, big % 1000,
             static_cast<double>(1.5f * 2.25f), sin(2.0), pow(2.0, 0.5), 2.5e3);
    EXPECT_EQ(r.out, kHello + "newlib\r\n" + expected);
}

} // namespace
