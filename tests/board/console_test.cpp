// Console channels, drivers, keyboard decoding and the printing routines,
// through the device models.
#include "board/console.h"

#include <vector>

#include "board/hw.h"
#include "board_fixture.h"

using namespace board;

namespace {

using Console = BoardTest;

// Clearing the sent bytes between the two calls keeps the carriage return of _putchar from hiding
// one wrongly added by writechar.
TEST_F(Console, SerialChannelsAddCarriageReturnOnlyInPutchar) {
    _putchar(0, '\n');
    EXPECT_EQ(sim::uart_sent(0), "\r\n");
    sim::uart_clear_sent(0);
    writechar(0, '\n');
    EXPECT_EQ(sim::uart_sent(0), "\n");
    _putchar(1, 'x');
    EXPECT_EQ(sim::uart_sent(1), "x");
    // channel 3 and channels out of range have no device
    _putchar(3, 'y');
    // These are the values just outside the range on either side. The checks after them look at
    // both serial ports and the screen, so a byte that strayed to another channel would show.
    _putchar(-1, 'y');
    _putchar(4, 'y');
    EXPECT_EQ(sim::uart_sent(0), "\n");
    EXPECT_EQ(sim::uart_sent(1), "x");
    EXPECT_EQ(sim::screen_text().find('y'), std::string::npos);
}

TEST_F(Console, SerialDriverWaitsForTheTransmitter) {
    // The text alone would not prove that the driver waits; the overrun count of 0 does.
    sim::uart_set_tx_busy_reads(0, 3);
    sputs("hello\n");
    EXPECT_EQ(sim::uart_sent(0), "hello\r\n");
    EXPECT_EQ(sim::uart_overruns(0), 0u);
}

TEST_F(Console, ScreenLineFeedClearsTheNewLineAndReturns) {
    // something on row 1 that the line feed must empty
    hw_write32(VGA_CURSOR_ROW, 1);
    for (char c : std::string("old")) {
        hw_write32(VGA_CHAR, static_cast<uint32_t>(c));
    }
    // Typing "old" moved the column to 3, so both cursor registers go back to 0 before the console
    // writes.
    hw_write32(VGA_CURSOR_ROW, 0);
    hw_write32(VGA_CURSOR_COL, 0);
    _putchar(2, 'a');
    _putchar(2, 'b');
    _putchar(2, '\n');
    // If "old" had survived on row 1, the fourth character would be 'o' instead of a line end.
    EXPECT_EQ(sim::screen_text().substr(0, 4), "ab\n\n");
    EXPECT_EQ(sim::screen_cursor_col(), 0u);
    EXPECT_EQ(sim::screen_cursor_row(), 1u);
    // without the line-end handling the column stays
    writechar(2, 'c');
    writechar(2, '\n');
    // The 'c' moved the column from 0 to 1, and the raw line feed changes only the row.
    EXPECT_EQ(sim::screen_cursor_col(), 1u);
    EXPECT_EQ(sim::screen_cursor_row(), 2u);
}

TEST_F(Console, ScreenKeepsTheShownFrameBitWhenClearingALine) {
    hw_write32(VGA_CONTROL, VGA_CTRL_SHOW_FRAME);
    _putchar(2, '\n');
    Screen_clr();
    // Checked after both a line feed and a full clear, either of which could overwrite the control
    // register. The mask leaves the other bits free.
    EXPECT_EQ(hw_read32(VGA_CONTROL) & VGA_CTRL_SHOW_FRAME, VGA_CTRL_SHOW_FRAME);
}

TEST_F(Console, ScreenCharacterSet) {
    // ch is an int built through char, so where char is signed 0xa7 reaches the driver as -89, and
    // the screen must still hold the byte 0xa7.
    struct Case {
        int ch;
        uint8_t code;
    };
    const Case cases[] = {
        {'&', 230},
        {static_cast<char>(0xa7), 0xa7},
        {static_cast<char>(0xe4), 0xe4},
        {static_cast<char>(0xdf), 0xdf},
        {'A', 'A'},
    };
    for (const Case& c : cases) {
        // Clearing first puts each character at the start of the screen text, where t[0] finds it.
        Screen_clr();
        cg_writechar(&vga_if, c.ch);
        std::string t = sim::screen_text();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(static_cast<uint8_t>(t[0]), c.code) << "character " << c.ch;
    }
}

TEST_F(Console, ScreenShortcuts) {
    EXPECT_EQ(Screen_get_resx(), 800u);
    EXPECT_EQ(Screen_get_resy(), 600u);
    EXPECT_EQ(Screen_get_fps(), 60u);
    Screen_csr_set_x(5);
    Screen_csr_set_y(3);
    _putchar(2, 'q');
    // Row 3 and column 5 appear as three line ends and five spaces; with the 'q' and its own line
    // end that makes the 10 characters compared.
    EXPECT_EQ(sim::screen_text().substr(0, 10), "\n\n\n     q\n");
    Screen_clr();
    EXPECT_EQ(sim::screen_cursor_col(), 0u);
    EXPECT_EQ(sim::screen_cursor_row(), 0u);
    EXPECT_EQ(sim::screen_text().find('q'), std::string::npos);
}

// Each case starts with clear keyboard flags; every byte gives one result.
TEST_F(Console, ScanCodeDecoding) {
    // codes and results run in step: -1 marks a byte that yields no character, such as a modifier,
    // the 0xf0 release prefix or the 0xe0 prefix. So "shift released" needs four results for its
    // four bytes.
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        std::vector<int> results;
    };
    const Case cases[] = {
        {"shift held", {0x12, 0x1c}, {-1, 'A'}},
        {"shift released", {0x12, 0xf0, 0x12, 0x1c}, {-1, -1, -1, 'a'}},
        {"key release", {0x1c, 0xf0, 0x1c}, {'a', -1, -1}},
        {"alt+q", {0x11, 0x15}, {-1, '@'}},
        {"control keeps the column", {0x14, 0x1c}, {-1, 'a'}},
        {"two modifiers", {0x12, 0x11, 0x1c}, {-1, -1, 'a'}},
        {"right shift", {0x59, 0x16}, {-1, '!'}},
        {"Enter", {0x5a}, {'\n'}},
        {"unknown code", {0x07}, {-1}},
        {"alt column empty", {0x11, 0x1c}, {-1, -1}},
        {"extended alt", {0xe0, 0x11, 0x15}, {-1, -1, '@'}},
        {"umlaut", {0x52}, {0xe4}},
        {"shift+3", {0x12, 0x26}, {-1, 0xa7}},
        {"z and y swapped", {0x1a, 0x35}, {'y', 'z'}},
        {"alt+0", {0x11, 0x45}, {-1, '}'}},
        {"Backspace", {0x66}, {8}},
    };
    for (const Case& c : cases) {
        // Some cases end with a modifier still held, which would otherwise change the next case's
        // characters.
        con_kbd = kbd_state{0, false, false};
        sim::ps2_type(0, c.codes);
        std::vector<int> got;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            // One read for each byte, and 0xe4 comes back as the positive 228, unlike in readchar,
            // which sign-extends it.
            got.push_back(con_readchar(&ps2_if[0]));
        }
        EXPECT_EQ(got, c.results) << c.what;
    }
}

TEST_F(Console, KeymapHoldsFiftyKeys) {
    int keys = 0;
    // The table ends at an entry with code 0, which is not counted.
    for (const keymap_entry* k = __keymap_german; k->code != 0; ++k) {
        ++keys;
    }
    EXPECT_EQ(keys, 50);
    EXPECT_EQ(__keymap_german[0].code, 0x1c); // a
}

TEST_F(Console, ReadcharSkipsModifiersAndSignExtends) {
    // Shift and 'a' give 'A'; the shift release and the umlaut key follow. readchar passes over
    // the bytes without a character, so two calls use up all five, and 0xe4 arrives as -28.
    sim::ps2_type(0, {0x12, 0x1c, 0xf0, 0x12, 0x52});
    EXPECT_EQ(readchar(2), 'A');
    EXPECT_EQ(readchar(2), static_cast<int8_t>(0xe4));
    sim::uart_receive(0, "\xfc");
    EXPECT_EQ(readchar(0), static_cast<int8_t>(0xfc));
    sim::uart_receive(1, "k");
    EXPECT_EQ(readchar(1), 'k');
    EXPECT_EQ(readchar(5), -1);
}

TEST_F(Console, ReadcharWaitsForInput) {
    // With nothing received, readchar would poll without end; the stall limit turns that wait into
    // an exception the test can expect. The driver's own read below it returns -1 at once instead.
    sim::set_stall_limit(1000);
    EXPECT_THROW(readchar(0), sim::Stall);
    EXPECT_EQ(UART_readchar(&uart_if[0]), -1);
}

TEST_F(Console, FlushStopsAfterAZeroByte) {
    // The explicit length 5 keeps the bytes behind the embedded zero; without it the string would
    // end after "ab".
    sim::uart_receive(0, std::string("ab\0cd", 5));
    flush(0);
    EXPECT_EQ(_getchar(), 'c');
    // Only 'd' is left and no zero byte follows, so this flush has to end when the receiver is
    // empty.
    flush(0);
    EXPECT_EQ(hw_read32(UART0_BASE + UART_STAT) & UART_STAT_RX_READY, 0u);
}

TEST_F(Console, HexPrinting) {
    print_word(0x0012ABCD);
    print_byte(0x0a);
    // The result 2 counts 'x' and the line feed, not the carriage return that is added on the way
    // out.
    EXPECT_EQ(sputs("x\n"), 2);
    EXPECT_EQ(sim::uart_sent(0), "0012ABCD0Ax\r\n");
}

TEST_F(Console, MemdumpLines) {
    // Ten bytes at four to a line give lines of 4, 4 and 2. 0x1f and 0x80 are not printable ASCII
    // and appear as dots in the text column.
    const uint8_t data[] = {'A', 'B', 'C', 'D', 0x1f, 0x80, 'G', 'H', 'I', 'J'};
    PrintBuffer8(data, 4, 10);
    EXPECT_EQ(sim::uart_sent(0), crlf("00000000: 41 42 43 44    ABCD\n"
                                      "00000004: 1F 80 47 48    ..GH\n"
                                      "00000008: 49 4A       IJ\n"));
}

TEST_F(Console, MemdumpAtBoardAddresses) {
    // The bytes are written through a pointer the host can use, yet the dump must show the board
    // address, 40000200.
    auto* p = static_cast<uint8_t*>(hw_pointer(PROGRAM_BASE + 0x200));
    p[0] = 'z';
    memdump(p, 0, 2, 1);
    EXPECT_EQ(sim::uart_sent(0), crlf("40000200: 7A       z\n"));
}

TEST_F(Console, MemdumpWithoutBytesPerLineWritesOneLine) {
    const uint8_t data[] = {1, 2, 3};
    // A line size of 0 or below must not loop forever: one line with the address and no bytes
    // comes out. A length of 0, tested last, writes nothing at all.
    PrintBuffer8(data, 0, 3);
    EXPECT_EQ(sim::uart_sent(0), crlf("00000000:    \n"));
    sim::uart_clear_sent(0);
    PrintBuffer8(data, -4, 3);
    EXPECT_EQ(sim::uart_sent(0), crlf("00000000:    \n"));
    sim::uart_clear_sent(0);
    PrintBuffer8(data, 4, 0);
    EXPECT_EQ(sim::uart_sent(0), "");
}

} // namespace
