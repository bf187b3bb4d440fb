// System calls through the simulator's system-call exception, the
// file-descriptor layer over the console, the heap, time and start-up.
#include "board/syscalls.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "board/console.h"
#include "board/debug.h"
#include "board/hw.h"
#include "board/host/host_start.h"
#include "board_fixture.h"

using namespace board;

namespace {

// Runs system calls on the simulated CPU and calls the library functions directly, then checks
// registers, UART and screen output, memory and errno. The fixture installs the handlers after the
// base set-up and puts pc at a known address. The call helper loads r2, r4 and r5 and raises the
// exception, so a result is read back from the same CPU state. Calls that end the program are
// wrapped in sim::run, which turns the ending into a status the test can compare.
class Syscalls : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        syscalls_init();
        sim::cpu().pc = 0x40000500;
    }
    // the system-call instruction at pc with v0, a0, a1
    static void call(uint32_t number, uint32_t a0 = 0, uint32_t a1 = 0) {
        sim::cpu().r[2] = number;
        sim::cpu().r[4] = a0;
        sim::cpu().r[5] = a1;
        sim::syscall();
    }
    // Copies the text and its zero with no length check, so addr must be mapped with room for
    // both. The returned host pointer lets a test look at the same bytes that the call reaches by
    // board address.
    static char* board_text(uint32_t addr, const char* text) {
        auto* p = static_cast<char*>(hw_pointer(addr));
        std::strcpy(p, text);
        return p;
    }
};

TEST_F(Syscalls, PrintIntegerContinuesAfterTheInstruction) {
    call(1, static_cast<uint32_t>(-42));
    EXPECT_EQ(sim::cpu().pc, 0x40000504u);
    call(1, 0);
    EXPECT_EQ(sim::cpu().pc, 0x40000508u);
    // INT_MIN has no positive counterpart in int, so its digits can't come from a plain negation.
    call(1, static_cast<uint32_t>(INT_MIN));
    // The three outputs run together because the call adds no separator: -42, then 0, then
    // -2147483648.
    EXPECT_EQ(sim::uart_sent(0), "-420-2147483648");
}

TEST_F(Syscalls, Itoa) {
    EXPECT_STREQ(itoa(0), "0");
    EXPECT_STREQ(itoa(1234), "1234");
    EXPECT_STREQ(itoa(-7), "-7");
    EXPECT_STREQ(itoa(INT_MAX), "2147483647");
}

TEST_F(Syscalls, PrintText) {
    board_text(0x40002000, "hi\n");
    call(4, 0x40002000);
    EXPECT_EQ(sim::uart_sent(0), "hi\r\n");
}

TEST_F(Syscalls, ReadIntegerReturnsItInV0) {
    sim::uart_receive(0, "-17\r");
    call(5);
    EXPECT_EQ(static_cast<int32_t>(sim::cpu().r[2]), -17);
    EXPECT_EQ(sim::uart_sent(0), "-17\r\n"); // the echo
    // Eleven digits exceed 32 bits; the result must stop at INT_MAX and not wrap.
    sim::uart_receive(0, "99999999999\r");
    call(5);
    EXPECT_EQ(static_cast<int32_t>(sim::cpu().r[2]), INT_MAX);
}

TEST_F(Syscalls, ReadLineKeepsWhatDoesNotFitForTheNextRead) {
    sim::uart_receive(0, "hello\r");
    char* buf = board_text(0x40003000, "..........");
    // The size counts the closing zero, so 5 gives four characters, and the o and the line end
    // wait for the next call.
    call(8, 0x40003000, 5);
    EXPECT_STREQ(buf, "hell");
    // No new input arrives here; the text comes wholly from what the first read left over.
    call(8, 0x40003000, 16);
    EXPECT_STREQ(buf, "o\r\n");
}

TEST_F(Syscalls, TextsAndLinesStayInsideTheMemoryThatHoldsThem) {
    // a mapped host object of 4 bytes: a text without its zero and a line
    // longer than the object must not reach past it
    char store[8] = {'a', 'b', 'c', 'd', 'X', 'X', 'X', 'X'};
    // Only the first 4 of the 8 bytes are mapped; the X bytes behind them are guards that show an
    // overrun.
    const uint32_t addr = hw_address_of(store, 4);
    call(4, addr);
    EXPECT_EQ(sim::uart_sent(0), "abcd");
    sim::uart_clear_sent(0);
    sim::uart_receive(0, "hello\r");
    call(8, addr, 64);
    // The requested 64 is cut to the 4 mapped bytes: three characters and the zero.
    EXPECT_EQ(std::string(store, 4), std::string("hel\0", 4));
    EXPECT_EQ(std::string(store + 4, 4), "XXXX");
    // The array lives on this function's stack, so its mapping has to go before the function
    // returns.
    hw_address_release(store);
}

TEST_F(Syscalls, ExitEndsTheProgram) {
    bool after = false;
    int status = sim::run([&] {
        call(10);
        after = true;
        return 5;
    });
    // The 0 comes from the exit call; the 5 would appear only if the call returned into the
    // lambda.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(sim::halted());
    EXPECT_FALSE(after);
}

TEST_F(Syscalls, UnknownCallIsReportedAndSkipped) {
    sim::cpu().pc = 0x40000600;
    call(7);
    // The report shows the address of the instruction itself, while pc afterwards is 4 further on.
    EXPECT_EQ(sim::uart_sent(0), "\r\nUnknown syscall (00000007) at 40000600\r\n");
    EXPECT_EQ(sim::cpu().pc, 0x40000604u);
}

TEST_F(Syscalls, WriteRoutesFileDescriptorsToChannels) {
    // The result counts the caller's bytes, 3, although the UART gets 4 because a carriage return
    // goes in before the line feed.
    EXPECT_EQ(board::write(1, "a\nb", 3), 3);
    EXPECT_EQ(sim::uart_sent(0), "a\r\nb");
    EXPECT_EQ(board::write(5, "c", 1), 1);
    EXPECT_EQ(sim::uart_sent(0), "a\r\nbc");
    EXPECT_EQ(board::write(2, "x\n", 2), 2);
    EXPECT_EQ(sim::screen_text().substr(0, 2), "x\n");
    EXPECT_EQ(sim::screen_cursor_row(), 1u);
    EXPECT_EQ(sim::screen_cursor_col(), 0u);
    // A zero or negative count returns 0 and sends nothing, as the unchanged UART text below
    // confirms.
    EXPECT_EQ(board::write(1, "zz", 0), 0);
    EXPECT_EQ(board::write(1, "zz", -3), 0);
    EXPECT_EQ(sim::uart_sent(0), "a\r\nbc");
}

TEST_F(Syscalls, ReadStoresTheLineEndAsCarriageReturnAndLineFeed) {
    sim::uart_receive(0, "xy\r");
    char buf[8] = {};
    // Three received characters become four stored bytes, since the line end takes two.
    EXPECT_EQ(board::read(0, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "xy\r\n");
    EXPECT_EQ(sim::uart_sent(0), "xy\r\n");
    sim::uart_receive(0, "q\n");
    EXPECT_EQ(board::read(0, buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "q\r\n");
}

TEST_F(Syscalls, ReadNeverStoresBeyondCount) {
    sim::uart_receive(0, "xy\r");
    char buf[4] = {'-', '-', '-', '-'};
    // The full line end would need a fourth byte. With one byte left only the line feed is stored,
    // and the last dash stays untouched.
    EXPECT_EQ(board::read(0, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 4), "xy\n-");
    sim::uart_receive(0, "abc");
    EXPECT_EQ(board::read(0, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(board::read(0, buf, 0), 0);
    // The read of 2 stopped at its count and the read of 0 took nothing, so c is still waiting.
    EXPECT_EQ(_getchar(), 'c');
}

TEST_F(Syscalls, ReadStopsAtEndOfTransmission) {
    // The z is no hex digit, so the escape ends at 04. That byte ends the read and is neither
    // stored nor counted.
    sim::uart_receive(0, "ab\x04z");
    char buf[8] = {};
    EXPECT_EQ(board::read(0, buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
}

TEST_F(Syscalls, ReadFromTheKeyboardEchoesOnTheScreen) {
    sim::ps2_type(0, {0x22, 0x5a}); // x, Enter
    char buf[8] = {};
    // Descriptor 2 takes keys and echoes to the screen; the buffer gets both line-end characters
    // while the screen text shows one newline.
    EXPECT_EQ(board::read(2, buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "x\r\n");
    EXPECT_EQ(sim::screen_text().substr(0, 2), "x\n");
}

TEST_F(Syscalls, SleepCountsMilliseconds) {
    uint64_t before = sim::timer_now_us();
    board::sleep(10);
    uint64_t slept = sim::timer_now_us() - before;
    EXPECT_GE(slept, 10000u);
    // The 100 microseconds above the requested 10000 leave room for the polling itself.
    EXPECT_LT(slept, 10100u);
}

TEST_F(Syscalls, TimeServicesReadTheTimer) {
    sim::timer_use_virtual(5123456, 0);
    struct tms t {};
    // 5123456 microseconds give 5 whole seconds as the result and 5123 milliseconds in tms_utime.
    EXPECT_EQ(board::times(&t), 5);
    EXPECT_EQ(t.tms_utime, 5123);
    EXPECT_EQ(board::times(nullptr), 5);
    struct timeval tv {};
    EXPECT_EQ(board::gettimeofday(&tv, nullptr), 0);
    EXPECT_EQ(tv.tv_sec, 5);
    EXPECT_EQ(tv.tv_usec, 123456);
    // The microseconds exceed one second and must be carried: 7 s + 2500000 us becomes 9 s and
    // 500000 us.
    struct timeval set = {7, 2500000};
    EXPECT_EQ(board::settimeofday(&set, nullptr), 0);
    board::gettimeofday(&tv, nullptr);
    EXPECT_EQ(tv.tv_sec, 9);
    EXPECT_EQ(tv.tv_usec, 500000);
    struct rusage ru {};
    EXPECT_EQ(board::getrusage(0, &ru), 0);
    EXPECT_EQ(ru.ru_utime.tv_sec, 9);
    EXPECT_EQ(ru.ru_stime.tv_usec, 500000);
}

TEST_F(Syscalls, HeapStartsAtEndAndStopsAtTheStack) {
    char* end = board_end();
    EXPECT_EQ(hw_address_unmapped(end), sim::HOST_PROGRAM_END);
    EXPECT_EQ(board::sbrk(0), end);
    // The result is the break before the move, so the 16 bytes begin at end and the next query
    // gives end + 16.
    EXPECT_EQ(board::sbrk(16), end);
    EXPECT_EQ(board::sbrk(0), end + 16);
    // A request that would run into the stack ends the program with status 1 instead of returning
    // an error, hence the run wrapper.
    int status = sim::run([] {
        board::sbrk(INT_MAX);
        return 0;
    });
    EXPECT_EQ(status, 1);
}

TEST_F(Syscalls, FileOperations) {
    struct stat st {};
    EXPECT_EQ(board::fstat(1, &st), 0);
    EXPECT_EQ(st.st_mode, 8192u);
    EXPECT_EQ(st.st_blksize, 0);
    EXPECT_EQ(board::isatty(0), 1);
    EXPECT_EQ(board::getpid(), 1);
    EXPECT_EQ(board::close(3), 0);
    struct Case {
        const char* call;
        std::function<int()> run;
        int error;
    };
    const Case cases[] = {
        {"open", [] { return board::open("f", 0, 0); }, 5},
        {"lseek", [] { return board::lseek(0, 0, 0); }, 29},
        {"kill", [] { return board::kill(1, 9); }, 22},
        {"link", [] { return board::link("a", "b"); }, 31},
        {"unlink", [] { return board::unlink("a"); }, 2},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a value left by the previous one can't satisfy the check.
        errno = 0;
        EXPECT_EQ(c.run(), -1) << c.call;
        EXPECT_EQ(errno, c.error) << c.call;
    }
}

TEST_F(Syscalls, LibsysInitPreparesTheBoard) {
    // The board is made dirty first, with changed control registers, a character on the screen and
    // unread input, so the checks below show that start-up resets them.
    hw_write32(VGA_CONTROL, VGA_CTRL_SHOW_FRAME);
    hw_write32(SYS_CONTROL, 7);
    _putchar(2, 'z');
    sim::uart_receive(0, "junk");
    libsys_clear_state();
    libsys_init();
    EXPECT_EQ(sim::screen_text().find('z'), std::string::npos);
    EXPECT_EQ(hw_read32(VGA_CONTROL), VGA_CTRL_READY);
    EXPECT_EQ(sim::sys_control(), 0u);
    EXPECT_EQ(g_xcpt_handler[8], syscalls_handler);
    // the debug monitor on the breakpoint exception and line 2, enabled
    EXPECT_EQ(g_xcpt_handler[9], debug_break);
    EXPECT_EQ(g_irq_handler[2], debug_int);
    EXPECT_NE(CP0_SR_read() & 0x400, 0u);
    EXPECT_EQ(hw_read32(UART0_BASE + UART_STAT) & UART_STAT_RX_READY, 0u);
}

// demo_main is a plain function that can't capture, so it leaves what it saw in these globals for
// the test.
int seen_argc;
std::string seen_arg;
uint32_t seen_sr;
int demo_main(int argc, char** argv) {
    seen_argc = argc;
    seen_arg = argv[0];
    seen_sr = CP0_SR_read();
    return 3;
}

TEST_F(Syscalls, HostStartRunsMainWithTheStartArgument) {
    EXPECT_EQ(board_host_main(demo_main), 3);
    EXPECT_EQ(seen_argc, 1);
    // The quotation marks are part of the argument.
    EXPECT_EQ(seen_arg, "\"This-MIPS-program\"");
    EXPECT_EQ(seen_sr & 3, 3u);
    EXPECT_TRUE(sim::halted());
}

} // namespace
