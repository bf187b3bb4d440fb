// The live window: the scan codes of host keys, and under SDL's dummy
// video driver the window of a demo run: its surface after a frame, keys
// typed into it arriving at PS/2 port 0, and closing it ending the run.
#include "host/window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/console.h"
#include "board/regs.h"
#include "host/launch.h"
#include "board/sim/sim.h"
#include "board/syscalls.h"
#include "demo/demo.h"
#include "host/ps2_keys.h"

#if MICROREYES_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Ps2Keys, MakeAndBreakCodesOfSetTwo) {
    struct Case {
        uint32_t usage;
        const char* name;
        Bytes make, brk;
    };
    const Case cases[] = {
        {0x04, "a", {0x1c}, {0xf0, 0x1c}},
        {0x1c, "y (z of the German layout)", {0x35}, {0xf0, 0x35}},
        {0x27, "0", {0x45}, {0xf0, 0x45}},
        {0x28, "Enter", {0x5a}, {0xf0, 0x5a}},
        {0x64, "the key left of Z", {0x61}, {0xf0, 0x61}},
        {0xe1, "left Shift", {0x12}, {0xf0, 0x12}},
        {0xe5, "right Shift", {0x59}, {0xf0, 0x59}},
        {0xe0, "left Control", {0x14}, {0xf0, 0x14}},
        {0xe4, "right Control", {0xe0, 0x14}, {0xe0, 0xf0, 0x14}},
        {0xe6, "right Alt", {0xe0, 0x11}, {0xe0, 0xf0, 0x11}},
        {0x4f, "right arrow", {0xe0, 0x74}, {0xe0, 0xf0, 0x74}},
        {0x58, "keypad Enter", {0xe0, 0x5a}, {0xe0, 0xf0, 0x5a}},
        {0x40, "F7", {0x83}, {0xf0, 0x83}},
        {0x46, "Print Screen", {0xe0, 0x12, 0xe0, 0x7c}, {0xe0, 0xf0, 0x7c, 0xe0, 0xf0, 0x12}},
        {0x48, "Pause", {0xe1, 0x14, 0x77, 0xe1, 0xf0, 0x14, 0xf0, 0x77}, {}},
        {0x00, "no key", {}, {}},
        {0x68, "F13 (not on a PS/2 keyboard)", {}, {}},
        {0x1000, "beyond the table", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::ps2_key_codes(c.usage, true), c.make) << c.name;
        EXPECT_EQ(sim::ps2_key_codes(c.usage, false), c.brk) << c.name;
    }
}

#if MICROREYES_HAVE_SDL2

// The demo as the board program, with a frame-buffer hook set on the board
// that the launcher has just reset.
std::function<void(int, uint32_t)> g_fb_hook;
int demo_with_hook(int argc, char** argv) {
    sim::video_set_fb_write_hook(g_fb_hook);
    return demo_main(argc, argv);
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        sim::reset();
    }
    void TearDown() override {
        sim::window_close();
        g_fb_hook = nullptr;
        unsetenv("SDL_VIDEODRIVER");
        sim::reset();
    }
};

// The bytes waiting at PS/2 port 0, read as the driver reads them.
Bytes ps2_received() {
    Bytes bytes;
    while (sim::bus_read32(board::PS2_0_BASE + board::PS2_STAT) & board::PS2_STAT_RX_READY) {
        bytes.push_back(static_cast<uint8_t>(sim::bus_read32(board::PS2_0_BASE + board::PS2_DATA)));
    }
    return bytes;
}

void push_key(SDL_Scancode key, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

sim::LaunchPictures shown_in_window() {
    sim::LaunchPictures pictures;
    pictures.window = true;
    return pictures;
}

uint32_t rgb_of(uint32_t word) {
    return ((word & 0xffu) << 16) | (word & 0xff00u) | ((word >> 16) & 0xffu);
}

TEST_F(Window, SurfaceShowsTheDemosFirstFrameUnderTheCursor) {
    // the window as the demo launcher keeps it; the first frame is looked at
    // when the second one takes the screen
    bool looked = false;
    int screens = 0;
    sim::Frame frame;
    std::vector<uint32_t> surface;
    uint32_t sw = 0, sh = 0;
    uint32_t col = 0, row = 0;
    g_fb_hook = [&](int reg, uint32_t) {
        if (reg != 0 || ++screens != 2) {
            return;
        }
        looked = sim::video_snapshot(frame) && sim::window_surface(surface, sw, sh);
        col = sim::screen_cursor_col();
        row = sim::screen_cursor_row();
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = sim::launch_board_main("window-test", demo_with_hook, nullptr, shown_in_window());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(looked);
    ASSERT_EQ(frame.width, 800u);
    ASSERT_EQ(frame.height, 600u);
    ASSERT_EQ(sw, 800u);
    ASSERT_EQ(sh, 600u + sim::WINDOW_STATUS_HEIGHT);

    // every pixel is the frame's, the view's top row (the store's last) first,
    // but the cursor's underline in the cell where the screen keeps it
    size_t lit = 0, wrong = 0, cursor = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const uint32_t want = rgb_of(frame.words[size_t{599 - y} * 800 + x]);
            const uint32_t got = surface[size_t{y} * 800 + x];
            const bool under_cursor = x / 8 == col && y / 16 == row &&
                                      y % 16 >= 16 - sim::WINDOW_CURSOR_ROWS;
            if (under_cursor) {
                cursor += got == sim::WINDOW_TEXT_RGB;
                continue;
            }
            lit += want != 0;
            wrong += got != want;
        }
    }
    EXPECT_GT(lit, 1000u); // the frame has a picture
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(cursor, 8u * sim::WINDOW_CURSOR_ROWS);
}

TEST_F(Window, CharacterScreenTextIsDrawnInItsCells) {
    std::string error;
    ASSERT_TRUE(sim::window_open("window-test", error)) << error;
    // "&" is the screen's code 230; the cursor moves on to the third cell
    sim::bus_write32(board::VGA_CHAR, 'A');
    sim::bus_write32(board::VGA_CHAR, 230);
    sim::window_refresh(sim::WindowStatus{});
    std::vector<uint32_t> s;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(sim::window_surface(s, w, h));
    auto cell = [&](uint32_t c) {
        std::vector<bool> lit;
        for (uint32_t y = 0; y < 14; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                lit.push_back(s[size_t{y} * w + c * 8 + x] == sim::WINDOW_TEXT_RGB);
        return lit;
    };
    const std::vector<bool> a = cell(0), amp = cell(1), blank = cell(3);
    EXPECT_NE(std::count(a.begin(), a.end(), true), 0);
    EXPECT_NE(std::count(amp.begin(), amp.end(), true), 0);
    EXPECT_NE(a, amp);
    EXPECT_EQ(std::count(blank.begin(), blank.end(), true), 0);
    // the cursor is under the third cell
    EXPECT_EQ(s[size_t{15} * w + 2 * 8], sim::WINDOW_TEXT_RGB);
    EXPECT_EQ(s[size_t{15} * w + 3 * 8], 0u);
}

TEST_F(Window, KeysArriveAtPs2PortZeroAsScanCodesInOrder) {
    std::string error;
    ASSERT_TRUE(sim::window_open("window-test", error)) << error;
    int debug_keys = 0;
    sim::window_set_debug_key([&debug_keys] { ++debug_keys; });
    // Shift+A, the right arrow, then Ctrl+T (the debug key: no T sent)
    push_key(SDL_SCANCODE_LSHIFT, true);
    push_key(SDL_SCANCODE_A, true);
    push_key(SDL_SCANCODE_A, false);
    push_key(SDL_SCANCODE_LSHIFT, false);
    push_key(SDL_SCANCODE_RIGHT, true);
    push_key(SDL_SCANCODE_RIGHT, false);
    push_key(SDL_SCANCODE_RCTRL, true);
    push_key(SDL_SCANCODE_T, true);
    push_key(SDL_SCANCODE_T, false);
    push_key(SDL_SCANCODE_RCTRL, false);
    push_key(SDL_SCANCODE_T, true);
    EXPECT_TRUE(sim::window_poll());
    const Bytes want = {0x12, 0x1c, 0xf0, 0x1c, 0xf0, 0x12, 0xe0, 0x74, 0xe0, 0xf0,
                        0x74, 0xe0, 0x14, 0xe0, 0xf0, 0x14, 0x2c};
    EXPECT_EQ(ps2_received(), want);
    EXPECT_EQ(debug_keys, 1);
}

TEST_F(Window, TheBoardsKeyboardDriverReadsTheKeysTyped) {
    board::libsys_clear_state();
    std::string error;
    ASSERT_TRUE(sim::window_open("window-test", error)) << error;
    // the keys where a German keyboard has Shift+Z and ö
    push_key(SDL_SCANCODE_LSHIFT, true);
    push_key(SDL_SCANCODE_Y, true);
    push_key(SDL_SCANCODE_Y, false);
    push_key(SDL_SCANCODE_LSHIFT, false);
    push_key(SDL_SCANCODE_SEMICOLON, true);
    push_key(SDL_SCANCODE_SEMICOLON, false);
    EXPECT_TRUE(sim::window_poll());
    EXPECT_EQ(board::readchar(2), 'Z');
    EXPECT_EQ(board::readchar(2), static_cast<int8_t>(0xf6));
}

TEST_F(Window, ClosingTheWindowEndsTheRunWithStatus130) {
    // the close request arrives while the first frame is drawn
    g_fb_hook = [](int reg, uint32_t) {
        if (reg != 0) {
            return;
        }
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = sim::launch_board_main("window-test", demo_with_hook, nullptr, shown_in_window());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, sim::LAUNCH_EXIT_INTERRUPTED);
    EXPECT_NE(err.find("window-test: window closed\n"), std::string::npos);
    // one frame was drawn, the next one not begun
    size_t frames = 0;
    for (size_t at = out.find("pPixelBuf"); at != std::string::npos;
         at = out.find("pPixelBuf", at + 1)) {
        ++frames;
    }
    EXPECT_EQ(frames, 1u);
    EXPECT_FALSE(sim::window_is_open());
}

TEST_F(Window, WithoutADisplayTheWindowIsRefusedInOneLine) {
    const char* saved = getenv("DISPLAY");
    const std::string display = saved != nullptr ? saved : "";
    const char* saved_wl = getenv("WAYLAND_DISPLAY");
    const std::string wayland = saved_wl != nullptr ? saved_wl : "";
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    EXPECT_FALSE(sim::window_open("window-test", error));
    EXPECT_EQ(error, "--window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    if (saved != nullptr)
        setenv("DISPLAY", display.c_str(), 1);
    if (saved_wl != nullptr)
        setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

#else

TEST(Window, Skipped) {
    GTEST_SKIP() << "SDL2 was not found (Debian package libsdl2-dev): no window to test";
}

#endif

} // namespace
