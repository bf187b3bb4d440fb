// The PS/2 driver against the keyboard, mouse and empty-port models, with the
// messages it prints on the standard output.
#include "board/ps2.h"

#include <cstdio>
#include <vector>

#include "board/hw.h"
#include "board_fixture.h"

using namespace board;

namespace {

// Runs the driver against simulated port models and checks it from both sides: the return value,
// printed text and `ps2_if` entry on the driver's side, and the bytes and LED states the model
// recorded on the other. Port 0 has the keyboard and port 1 the mouse, until a test attaches
// something else.
class Ps2 : public BoardTest {
  protected:
    // Captures only what `PS2_init` prints, so `out` can be compared as a whole; the result is 1
    // for a keyboard, 2 for a mouse and negative for a failure.
    int32_t init(int port, std::string& out) {
        testing::internal::CaptureStdout();
        int32_t r = PS2_init(port);
        out = testing::internal::GetCapturedStdout();
        return r;
    }
    // Reads the bit back from the port's status register, not from anything the driver remembers.
    static bool passing(int port) { return (hw_read32(ps2_if[port].stat) & PS2_STAT_PASS) != 0; }
};

TEST_F(Ps2, Ports) {
    EXPECT_EQ(PS2_get_num_if(), 2);
    EXPECT_EQ(PS2_get_if(0), &ps2_if[0]);
    EXPECT_EQ(PS2_get_if(1)->stat, 0xa0010304u);
    EXPECT_EQ(PS2_get_if(1)->data, 0xa0010300u);
    EXPECT_EQ(PS2_get_if(2), nullptr);
    EXPECT_EQ(PS2_get_if(-1), nullptr);
}

TEST_F(Ps2, KeyboardInSetTwo) {
    std::string out;
    EXPECT_EQ(init(0, out), 1);
    // the keyboard model identifies itself as an MF2 keyboard, bytes AB 83
    EXPECT_EQ(out, "PS2_init(0) - Initialize... Success\n"
                   "PS2_init(0) - Keyboard detected\n"
                   "PS2_init(0) - Device-ID: AB83\n"
                   "PS2_init(0) - Current scan code set = 2\n");
    EXPECT_EQ(ps2_if[0].kind, PS2_KIND_KEYBOARD);
    EXPECT_TRUE(passing(0));
    // Reset, identify, then 0xf0 with 0x00, which asks for the current scan code set.
    std::vector<uint8_t> sent = {0xff, 0xf2, 0xf0, 0x00};
    std::vector<uint8_t> leds;
    // Four passes over three LED masks make 12 changes of two bytes each; with the final all-off
    // command the model sees 13 LED values.
    for (int pass = 0; pass < 4; ++pass) {
        for (uint8_t l : std::vector<uint8_t>{2, 4, 1}) {
            sent.insert(sent.end(), {0xed, l});
            leds.push_back(l);
        }
    }
    sent.insert(sent.end(), {0xed, 0x00});
    leds.push_back(0);
    EXPECT_EQ(sim::ps2_sent(0), sent);
    EXPECT_EQ(sim::ps2_keyboard_leds(0), leds);
}

TEST_F(Ps2, KeyboardGreetingWaitsBetweenLedChanges) {
    std::string out;
    uint64_t before = sim::timer_now_us();
    init(0, out);
    // One wait of at least 100 ms for each of the 12 lit patterns, 1.2 s in all on the simulated
    // clock.
    EXPECT_GE(sim::timer_now_us() - before, 12u * 100000u);
}

TEST_F(Ps2, KeyboardInAnotherSetIsSwitchedToSetTwo) {
    sim::ps2_keyboard_set_scan_set(0, 3);
    std::string out;
    EXPECT_EQ(init(0, out), 1);
    EXPECT_NE(out.find("PS2_init(0) - Current scan code set = 3\n"
                       "PS2_init(0) - Set scan code set = 2\n"),
              std::string::npos);
    // The message alone would not prove the switch, so the model is asked as well.
    EXPECT_EQ(sim::ps2_keyboard_scan_set(0), 2);
}

TEST_F(Ps2, Mouse) {
    std::string out;
    EXPECT_EQ(init(1, out), 2);
    EXPECT_EQ(out, "PS2_init(1) - Initialize... Success\n"
                   "PS2_init(1) - Mouse device detected\n"
                   "PS2_init(1) - Device-ID: 00\n"
                   "PS2_init(1) - Enable stream mode...Success\n");
    EXPECT_EQ(ps2_if[1].kind, PS2_KIND_MOUSE);
    EXPECT_TRUE(passing(1));
    EXPECT_EQ(sim::ps2_sent(1), (std::vector<uint8_t>{0xff, 0xf2, 0xf4}));
}

TEST_F(Ps2, NoDevice) {
    sim::ps2_attach(1, sim::Ps2Device::None);
    std::string out;
    int32_t r = init(1, out);
    // Bit 31 makes the code negative. It is the printed 81000001 with 0x00010000 added.
    EXPECT_EQ(static_cast<uint32_t>(r), 0x81010001u);
    EXPECT_LT(r, 0);
    EXPECT_EQ(out, "PS2_init(1) - Initialize... PS2_cmd(1): no ACK received. Result = 81000001\n"
                   "Reset error 81010001\n");
    EXPECT_EQ(ps2_if[1].kind, PS2_KIND_NONE);
    EXPECT_FALSE(passing(1));
}

TEST_F(Ps2, ReadChecksOnceWithOneOrNoTries) {
    sim::ps2_attach(0, sim::Ps2Device::None);
    for (int tries : {1, 0, -5}) {
        uint64_t before = sim::timer_now_us();
        EXPECT_EQ(PS2_byte_read(0, tries), PS2_TIMEOUT) << tries;
        EXPECT_EQ(sim::timer_now_us(), before) << tries; // no wait at all
    }
    uint64_t before = sim::timer_now_us();
    EXPECT_EQ(PS2_byte_read(0, 3), PS2_TIMEOUT);
    // Three tries wait only between checks: two waits of about 1 ms, with none after the last.
    uint64_t waited = sim::timer_now_us() - before;
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, 3000u);
    sim::ps2_type(0, {0x1c});
    EXPECT_EQ(PS2_byte_read(0, 1), 0x1c);
}

TEST_F(Ps2, CommandWithoutAcknowledge) {
    testing::internal::CaptureStdout();
    int32_t r = PS2_cmd(0, 0x01, 10); // the keyboard asks to resend
    std::string out = testing::internal::GetCapturedStdout();
    // The unexpected reply stays in the low byte: 0xfe gives 0x810100fe, while the message prints
    // the bare reply.
    EXPECT_EQ(static_cast<uint32_t>(r), 0x810100feu);
    EXPECT_EQ(out, "PS2_cmd(0): no ACK received. Result = 000000FE\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(PS2_cmd(0, 0xf4, 10), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Ps2, FlushReadsUntilATimeout) {
    sim::ps2_type(0, {1, 2, 3});
    // The timeout is the normal end of a flush, reached once the three bytes are gone.
    EXPECT_EQ(PS2_flush(0), PS2_TIMEOUT);
    EXPECT_EQ(hw_read32(ps2_if[0].stat) & PS2_STAT_RX_READY, 0u);
}

// A self-test code other than 0xaa is an error, never a device kind.
TEST_F(Ps2, FailedSelfTestIsNegative) {
    // 0x01 is also what `PS2_init` returns for a keyboard, so a code passed on unchanged would
    // look like success.
    for (uint8_t code : std::vector<uint8_t>{0xfc, 0x01}) {
        sim::ps2_keyboard_set_self_test(0, code);
        std::string out;
        int32_t r = init(0, out);
        EXPECT_LT(r, 0);
        EXPECT_EQ(static_cast<uint32_t>(r), 0x81010000u | code);
        char expected[64];
        std::snprintf(expected, sizeof expected, "PS2_init(0) - Initialize... BAT error %08X\n",
                      code);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(ps2_if[0].kind, PS2_KIND_NONE);
    }
}

} // namespace
