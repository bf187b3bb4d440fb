// The simulated board through its bus: memory, mapped objects, the video
// interface with its character screen, timer, serial and PS/2 models.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/devices.h"
#include "board/hw.h"
#include "board/regs.h"
#include "board/sim/sim.h"

using namespace board;

namespace {

class Sim : public ::testing::Test {
  protected:
    void SetUp() override { sim::reset(); }
};

TEST_F(Sim, BoardMemoryHoldsWordsAndReadsZeroAfterReset) {
    hw_mem_write32(PROGRAM_BASE + 0x100, 0x0000000d);
    hw_mem_write32(STACK_TOP - 0x8000, 0x12345678);
    EXPECT_EQ(hw_mem_read32(PROGRAM_BASE + 0x100), 0x0000000du);
    EXPECT_EQ(hw_read32(STACK_TOP - 0x8000), 0x12345678u);
    // the host pointer and the bus see the same word
    auto* p = static_cast<uint32_t*>(hw_pointer(PROGRAM_BASE + 0x100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0x0000000du);
    EXPECT_EQ(hw_address_unmapped(p), PROGRAM_BASE + 0x100);
    sim::reset();
    EXPECT_EQ(hw_mem_read32(PROGRAM_BASE + 0x100), 0u);
    EXPECT_EQ(hw_pointer(0x10000000), nullptr);
}

TEST_F(Sim, ByteLanesAreBigEndian) {
    hw_mem_write32(PROGRAM_BASE, 0x11223344);
    EXPECT_EQ(sim::bus_read8(PROGRAM_BASE), 0x11);
    EXPECT_EQ(sim::bus_read8(PROGRAM_BASE + 3), 0x44);
    EXPECT_EQ(sim::bus_read16(PROGRAM_BASE + 2), 0x3344);
    sim::bus_write8(PROGRAM_BASE + 1, 0xaa);
    EXPECT_EQ(hw_mem_read32(PROGRAM_BASE), 0x11aa3344u);
}

TEST_F(Sim, MappedObjectsGetDeterministicAlignedAddresses) {
    std::vector<uint32_t> a(10, 7), b(3, 9);
    uint32_t aa = hw_address_of(a.data(), 40);
    uint32_t ab = hw_address_of(b.data(), 12);
    EXPECT_EQ(aa, sim::MAP_WINDOW_BASE);
    EXPECT_EQ(ab % 16, 0u);
    EXPECT_GE(ab, aa + 40);
    EXPECT_EQ(hw_address_of(a.data(), 40), aa); // the same object, the same address
    EXPECT_EQ(hw_read32(aa + 4 * 9), 7u);
    EXPECT_EQ(hw_read32(aa + 40), 0u); // beyond the object
    hw_write32(ab + 4, 5);
    EXPECT_EQ(b[1], 5u);
    hw_address_release(a.data());
    EXPECT_EQ(hw_read32(aa), 0u);
    // a store made again after its release lands where the first one was
    std::vector<uint32_t> c(10, 1);
    EXPECT_EQ(hw_address_of(c.data(), 40), aa);
    // an object in board memory is not mapped again
    EXPECT_EQ(hw_address_of(hw_pointer(PROGRAM_BASE + 0x40), 8), PROGRAM_BASE + 0x40);
}

TEST_F(Sim, CharacterScreenPrintsScrollsAndClears) {
    EXPECT_EQ(hw_read32(VGA_CONTROL) & VGA_CTRL_READY, VGA_CTRL_READY);
    for (char c : std::string("ab\ncd\r\nx")) {
        hw_write32(VGA_CHAR, static_cast<uint32_t>(c));
    }
    // the line feed keeps the column, the carriage return goes to column 0
    EXPECT_EQ(sim::screen_text().substr(0, 10), "ab\n  cd\nx\n");
    hw_write32(VGA_CURSOR_COL, 0);
    hw_write32(VGA_CURSOR_ROW, 1);
    hw_write32(VGA_CONTROL, VGA_CTRL_CLEAR_LINE);
    EXPECT_EQ(sim::screen_text().substr(0, 5), "ab\n\nx");
    // scrolling at the bottom row
    hw_write32(VGA_CURSOR_ROW, sim::screen_rows() - 1);
    hw_write32(VGA_CHAR, 'z');
    hw_write32(VGA_CHAR, '\n');
    std::string t = sim::screen_text();
    EXPECT_EQ(t.substr(0, 3), "\nx\n");
    EXPECT_EQ(t.substr(t.size() - 2), "z\n");
    hw_write32(VGA_CONTROL, VGA_CTRL_CLEAR_SCREEN);
    EXPECT_EQ(sim::screen_text(), std::string(sim::screen_rows() - 1, '\n'));
}

TEST_F(Sim, ScreenInformationHoldsTheMode) {
    uint32_t info = hw_read32(VGA_SCREEN_INFO);
    EXPECT_EQ(info & 0xfff, 800u);
    EXPECT_EQ((info >> 12) & 0xfff, 600u);
    EXPECT_EQ(info >> 24, 60u);
    sim::video_set_mode(640, 640, 25);
    EXPECT_EQ(hw_read32(VGA_SCREEN_INFO), 640u | (640u << 12) | (25u << 24));
}

// What the image module does with a pixel store, and what the screen shows.
TEST_F(Sim, VideoShowsTheStoreUntilItIsRepointed) {
    sim::video_set_mode(4, 2, 60);
    std::vector<uint32_t> store = {1, 2, 3, 4, 5, 6, 7, 8};
    sim::Frame f;
    uint32_t addr = hw_address_of(store.data(), 32);
    hw_write32(VGA_FB_ADDR0, addr);
    hw_write32(VGA_FB_ADDR1, addr);
    EXPECT_FALSE(sim::video_snapshot(f)); // control bit 1 not set
    hw_write32(VGA_CONTROL, hw_read32(VGA_CONTROL) | VGA_CTRL_SHOW_FRAME);
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.width, 4u);
    EXPECT_EQ(f.height, 2u);
    EXPECT_EQ(f.words, store);
    store[7] = 80; // drawn while shown
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words[7], 80u);

    std::vector<sim::Frame> released;
    sim::video_set_release_hook([&](const sim::Frame& fr) { released.push_back(fr); });
    hw_address_release(store.data());
    store.assign(8, 0);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].words[7], 80u);
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words[7], 80u); // still shown after the release

    std::vector<uint32_t> small = {9}; // smaller than the screen
    hw_write32(VGA_FB_ADDR0, hw_address_of(small.data(), 4));
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words, (std::vector<uint32_t>{9, 0, 0, 0, 0, 0, 0, 0}));
    hw_address_release(small.data());
    EXPECT_EQ(released.size(), 2u);

    hw_write32(VGA_FB_ADDR0, 0xa0000000); // a device address shows nothing
    EXPECT_FALSE(sim::video_snapshot(f));
}

// The screen reads what the bus would read word by word: board memory up to
// its end, mapped objects up to their last byte, a store in board memory that
// runs into the window of mapped objects through the window from there on.
TEST_F(Sim, VideoReadsStoresAsTheBusDoes) {
    sim::video_set_mode(4, 2, 60);
    hw_write32(VGA_CONTROL, VGA_CTRL_SHOW_FRAME);
    sim::Frame f;

    // in board memory
    for (uint32_t i = 0; i < 8; ++i) {
        sim::bus_write32(0x40200000u + 4 * i, 0x100u + i);
    }
    hw_write32(VGA_FB_ADDR0, 0x40200000u);
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words,
              (std::vector<uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}));

    // the last two words of board memory, then nothing
    sim::bus_write32(sim::RAM_END - 8, 0x11u);
    sim::bus_write32(sim::RAM_END - 4, 0x22u);
    hw_write32(VGA_FB_ADDR0, sim::RAM_END - 8);
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words, (std::vector<uint32_t>{0x11, 0x22, 0, 0, 0, 0, 0, 0}));

    // two words below the window, then the object mapped at its start
    std::vector<uint32_t> object = {0x31, 0x32, 0x33};
    ASSERT_EQ(hw_address_of(object.data(), 12), sim::MAP_WINDOW_BASE);
    sim::bus_write32(sim::MAP_WINDOW_BASE - 8, 0x21u);
    sim::bus_write32(sim::MAP_WINDOW_BASE - 4, 0x22u);
    hw_write32(VGA_FB_ADDR0, sim::MAP_WINDOW_BASE - 8);
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words, (std::vector<uint32_t>{0x21, 0x22, 0x31, 0x32, 0x33, 0, 0, 0}));
    hw_write32(VGA_FB_ADDR0, 0);
    hw_address_release(object.data());

    // an object that ends inside a word: its bytes, then zeros
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    const uint32_t at = hw_address_of(bytes.data(), 6);
    hw_write32(VGA_FB_ADDR0, at);
    ASSERT_TRUE(sim::video_snapshot(f));
    uint32_t first = 0, second = 0;
    const uint8_t tail[4] = {5, 6, 0, 0};
    std::memcpy(&first, bytes.data(), 4);
    std::memcpy(&second, tail, 4);
    EXPECT_EQ(f.words, (std::vector<uint32_t>{first, second, 0, 0, 0, 0, 0, 0}));
    hw_write32(VGA_FB_ADDR0, 0);
    hw_address_release(bytes.data());
}

// A store handed over at its release stays shown as it was, without a copy,
// until the screen is pointed elsewhere; one not shown stays the caller's.
TEST_F(Sim, AHandedOverStoreIsShownUntilRepointed) {
    sim::video_set_mode(4, 2, 60);
    hw_write32(VGA_CONTROL, VGA_CTRL_SHOW_FRAME);
    auto* store = static_cast<uint32_t*>(std::malloc(24)); // shorter than the screen
    for (uint32_t i = 0; i < 6; ++i) {
        store[i] = 10 + i;
    }
    hw_write32(VGA_FB_ADDR0, hw_address_of(store, 24));
    std::vector<sim::Frame> released;
    int notices = 0;
    sim::video_set_release_hook([&](const sim::Frame& fr) { released.push_back(fr); });
    sim::video_set_release_notice([&] { ++notices; });
    ASSERT_TRUE(hw_address_hand_over(store));
    const std::vector<uint32_t> shown = {10, 11, 12, 13, 14, 15, 0, 0};
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].words, shown);
    EXPECT_EQ(notices, 1);
    sim::Frame f;
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words, shown);

    // the next store: the kept one goes (the sanitizer build sees it freed)
    std::vector<uint32_t> next = {1, 2, 3, 4, 5, 6, 7, 8};
    hw_write32(VGA_FB_ADDR0, hw_address_of(next.data(), 32));
    ASSERT_TRUE(sim::video_snapshot(f));
    EXPECT_EQ(f.words, next);
    auto* other = static_cast<uint32_t*>(std::malloc(16));
    hw_address_of(other, 16);
    EXPECT_FALSE(hw_address_hand_over(other)); // not the shown store
    std::free(other);
    hw_address_release(next.data());
    EXPECT_EQ(notices, 2);
}

TEST_F(Sim, ReleasingAStoreNotShownDoesNotCallTheHook) {
    int calls = 0;
    sim::video_set_release_hook([&](const sim::Frame&) { ++calls; });
    std::vector<uint32_t> a(4), b(4);
    hw_write32(VGA_FB_ADDR0, hw_address_of(a.data(), 16));
    hw_address_of(b.data(), 16);
    hw_address_release(a.data()); // control bit 1 clear: nothing shown
    hw_write32(VGA_CONTROL, VGA_CTRL_SHOW_FRAME);
    hw_address_release(b.data()); // not the shown store
    EXPECT_EQ(calls, 0);
}

TEST_F(Sim, VirtualClockMovesOnEveryReadAndTakesWrites) {
    sim::timer_use_virtual(1999998, 1);
    EXPECT_EQ(hw_read32(TIMER_USEC), 999999u);
    EXPECT_EQ(hw_read32(TIMER_SEC), 2u);
    EXPECT_EQ(sim::timer_now_us(), 2000000u);
    hw_write32(TIMER_SEC, 40);
    hw_write32(TIMER_USEC, 250);
    EXPECT_EQ(sim::timer_now_us(), 40000250u);
}

TEST_F(Sim, HostClockStartsAtResetAndNeverGoesBack) {
    uint64_t a = sim::timer_now_us();
    uint32_t s = hw_read32(TIMER_SEC);
    uint64_t b = sim::timer_now_us();
    EXPECT_LE(a, b);
    EXPECT_LT(s, 5u);
}

TEST_F(Sim, SerialPortStatusAndLog) {
    const uint32_t stat = UART0_BASE + UART_STAT, data = UART0_BASE + UART_DATA;
    EXPECT_EQ(hw_read32(stat), 0u);
    hw_write32(data, 'a');
    hw_write32(data, 'b'); // without waiting for the transmitter
    EXPECT_EQ(sim::uart_overruns(0), 1u);
    EXPECT_EQ(hw_read32(stat) & UART_STAT_TX_BUSY, UART_STAT_TX_BUSY);
    EXPECT_EQ(hw_read32(stat) & UART_STAT_TX_BUSY, 0u);
    EXPECT_EQ(sim::uart_sent(0), "ab");
    sim::uart_receive(1, "z");
    EXPECT_EQ(hw_read32(UART1_BASE + UART_STAT), UART_STAT_RX_READY);
    EXPECT_EQ(hw_read32(UART1_BASE + UART_DATA), uint32_t{'z'});
    EXPECT_EQ(hw_read32(UART1_BASE + UART_STAT), 0u);
    hw_write32(sys_uart_baud, baudrate);
    EXPECT_EQ(sim::uart_baud(0), 13u);
}

TEST_F(Sim, CoprocessorZeroAndCacheOperations) {
    EXPECT_EQ(CP0_PRID_read(), sim::cpu().prid);
    CP0_TR_write(0x1234);
    uint32_t w = 0;
    CP0_TR_read_ptr(&w);
    EXPECT_EQ(w, 0x1234u);
    const uint32_t v = 0x40000100;
    CP0_TR_write_ptr(&v);
    EXPECT_EQ(CP0_TR_read(), v);
    ICACHE_invalidate_all();
    ICACHE_invalidate_at(0x40000200);
    DCACHE_invalidate_at(0x40000300);
    DCACHE_invalidate_all();
    const auto& ops = sim::cache_ops();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].op, 0x20u);
    EXPECT_EQ(ops[1].op, 0x21u);
    EXPECT_EQ(ops[1].addr, 0x40000200u);
    EXPECT_EQ(ops[2].op, 0x23u);
    EXPECT_EQ(ops[2].addr, 0x40000300u);
    EXPECT_EQ(ops[3].op, 0x22u);
    EXPECT_EQ(CP0_TR_read(), 0x40000300u);
}

TEST_F(Sim, SystemRegisters) {
    hw_write32(sys_led_port, 5);
    hw_write32(sys_control, 3);
    EXPECT_EQ(sim::led_port(), 5u);
    EXPECT_EQ(sim::sys_control(), 3u);
    EXPECT_EQ(hw_read32(0xa0020000), 0u); // nothing answers there
    EXPECT_EQ(GetPort(0), 0);
    EXPECT_EQ(GetPort(1), 0);
    EXPECT_EQ(GetPort(2), 2);
    EXPECT_EQ(GetPort(-1), 2);
}

TEST_F(Sim, PollingARegisterThatNeverChangesStalls) {
    sim::set_stall_limit(100);
    for (int i = 0; i < 99; ++i) {
        hw_read32(UART0_BASE + UART_STAT);
    }
    hw_read32(TIMER_SEC); // any other access starts the count again
    for (int i = 0; i < 99; ++i) {
        hw_read32(UART0_BASE + UART_STAT);
    }
    EXPECT_THROW(
        {
            for (int i = 0; i < 200; ++i) {
                hw_read32(UART0_BASE + UART_STAT);
            }
        },
        sim::Stall);
}

} // namespace
