// Console channels, the serial, screen and keyboard drivers, scan-code
// decoding and the hexadecimal printing routines.
#include "board/console.h"

#include <stdarg.h>
#include <stdio.h>

#include "board/hw.h"

namespace board {

// Output calls pick an entry here by channel number, and put() then uses kind to decide which
// register type dev is cast back to. The kind and the pointer in an entry must therefore agree,
// since nothing else checks the cast. Channel 3 is in range but has no device, so output to it
// falls into the default case of put() and is dropped.
const con_if con_if_out[CON_CHANNELS] = {
    {CON_UART, &uart_if[0]},
    {CON_UART, &uart_if[1]},
    {CON_SCREEN, &vga_if},
    {CON_NONE, nullptr},
};

// The same number can mean different devices by direction: channel 2 writes to the screen but
// reads from the first keyboard.
const con_if con_if_in[CON_CHANNELS] = {
    {CON_UART, &uart_if[0]},
    {CON_UART, &uart_if[1]},
    {CON_KEYBOARD, &ps2_if[0]},
    {CON_KEYBOARD, &ps2_if[1]},
};

// A German layout; characters are Latin-1 codes.
// clang-format off
constexpr keymap_entry __keymap_german[KEYMAP_KEYS + 1] = {
    {0x1c, 'a', 'A', 0},       {0x32, 'b', 'B', 0},       {0x21, 'c', 'C', 0},
    {0x23, 'd', 'D', 0},       {0x24, 'e', 'E', 0x80},    {0x2b, 'f', 'F', 0},
    {0x34, 'g', 'G', 0},       {0x33, 'h', 'H', 0},       {0x43, 'i', 'I', 0},
    {0x3b, 'j', 'J', 0},       {0x42, 'k', 'K', 0},       {0x4b, 'l', 'L', 0},
    {0x3a, 'm', 'M', 0xb5},    {0x31, 'n', 'N', 0},       {0x44, 'o', 'O', 0},
    {0x4d, 'p', 'P', 0},       {0x15, 'q', 'Q', '@'},     {0x2d, 'r', 'R', 0},
    {0x1b, 's', 'S', 0},       {0x2c, 't', 'T', 0},       {0x3c, 'u', 'U', 0},
    {0x2a, 'v', 'V', 0},       {0x1d, 'w', 'W', 0},       {0x22, 'x', 'X', 0},
    {0x1a, 'y', 'Y', 0},       {0x35, 'z', 'Z', 0},       // letters
    {0x16, '1', '!', 0},       {0x1e, '2', '"', 0},       {0x26, '3', 0xa7, 0},
    {0x25, '4', '$', 0},       {0x2e, '5', '%', 0},       {0x36, '6', '&', 0},
    {0x3d, '7', '/', '{'},     {0x3e, '8', '(', '['},     {0x46, '9', ')', ']'},
    {0x45, '0', '=', '}'},     // digits
    {0x4e, 0xdf, '?', '\\'},   {0x29, ' ', ' ', ' '},     {0x41, ',', ';', 0},
    {0x49, '.', ':', 0},       {0x4a, '-', '_', 0},       {0x52, 0xe4, 0xc4, 0},
    {0x4c, 0xf6, 0xd6, 0},     {0x54, 0xfc, 0xdc, 0},     {0x5a, '\n', '\n', '\n'},
    {0x5b, '+', '*', '~'},     {0x5d, '#', '\'', 0},      {0x0e, '^', 0xb0, 0},
    {0x61, '<', '>', '|'},     {0x66, 8, 8, 8},           // Backspace
    {0, 0, 0, 0},
};
// clang-format on
static_assert(__keymap_german[KEYMAP_KEYS].code == 0 && __keymap_german[KEYMAP_KEYS - 1].code != 0);

// A prefix byte and the code it applies to arrive in separate con_readchar calls, so the flags
// must outlive a call. There is one state for both keyboard ports, not one per port.
kbd_state con_kbd = {0, false, false};

namespace {

struct modifier {
    uint8_t code;
    uint32_t bit;
};
// con_readchar tries these codes before the key map. Both 0x12 and 0x59 map to the shift bit, so
// either one selects the shifted column.
constexpr modifier modifiers[] = {
    {0x11, KBD_ALT}, {0x12, KBD_SHIFT}, {0x59, KBD_SHIFT}, {0x14, KBD_CONTROL}};

constexpr uint8_t SC_EXTENDED = 0xe0;
constexpr uint8_t SC_RELEASE = 0xf0;

// the Latin-1 characters the screen shows at their 8-bit code; every other
// character goes as its signed value
constexpr uint8_t screen_latin1[] = {0xa7, 0xb0, 0xb5, 0xc4, 0xd6, 0xdc, 0xdf, 0xe4, 0xf6, 0xfc};
// the screen's character set has the ampersand at this code
constexpr uint32_t SCREEN_AMPERSAND = 230;

constexpr char hex_digits[] = "0123456789ABCDEF";

// Negative and too large numbers both give nullptr, which put() accepts and ignores, so callers
// need no range check of their own.
const con_if* out_channel(int channel) {
    return channel >= 0 && channel < CON_CHANNELS ? &con_if_out[channel] : nullptr;
}

const con_if* in_channel(int channel) {
    return channel >= 0 && channel < CON_CHANNELS ? &con_if_in[channel] : nullptr;
}

// Polls without a timeout: the caller is held until the screen reports ready. Each register write
// to the screen in this namespace goes through this wait first.
void vga_wait(const vga_regs* screen) {
    while ((hw_read32(screen->ctrl) & VGA_CTRL_READY) == 0) {
    }
}

// sets command bits in the control register, keeping the others
void vga_command(const vga_regs* screen, uint32_t bits) {
    vga_wait(screen);
    // The ready bit is masked out of the value read back, so the status just polled is not written
    // into the register along with the command.
    hw_write32(screen->ctrl, (hw_read32(screen->ctrl) & ~VGA_CTRL_READY) | bits);
}

// line_ends is the only difference between _putchar and writechar. With it, a newline becomes a
// pair: a serial port gets '\r' and then '\n', while the screen gets '\n', a line clear and then
// '\r'.
void put(const con_if* c, int ch, bool line_ends) {
    if (c == nullptr) {
        return;
    }
    switch (c->kind) {
    case CON_UART: {
        const auto* port = static_cast<const uart_regs*>(c->dev);
        if (line_ends && ch == '\n') {
            UART_writechar(port, '\r');
        }
        UART_writechar(port, ch);
        break;
    }
    case CON_SCREEN: {
        const auto* screen = static_cast<const vga_regs*>(c->dev);
        cg_writechar(screen, ch);
        if (line_ends && ch == '\n') {
            // The clear comes after the newline has been written, so it is issued for the line
            // being entered and not the one just finished.
            cg_clr_line(screen);
            cg_writechar(screen, '\r');
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void _putchar(int channel, int ch) {
    put(out_channel(channel), ch, true);
}

void writechar(int channel, int ch) {
    put(out_channel(channel), ch, false);
}

// Both drivers return -1 when they have no character to give, and the loop turns that into
// waiting. The narrowing makes codes above 0x7f negative: 0xe4 comes back as -28, so compare with
// signed values.
int readchar(int channel) {
    const con_if* c = in_channel(channel);
    if (c == nullptr || (c->kind != CON_UART && c->kind != CON_KEYBOARD)) {
        return -1;
    }
    for (;;) {
        int r = c->kind == CON_UART ? UART_readchar(static_cast<const uart_regs*>(c->dev))
                                    : con_readchar(static_cast<const ps2_port*>(c->dev));
        if (r >= 0) {
            return static_cast<int8_t>(static_cast<uint8_t>(r));
        }
    }
}

void flush(int channel) {
    const con_if* c = in_channel(channel);
    if (c == nullptr) {
        return;
    }
    if (c->kind == CON_UART) {
        const auto* port = static_cast<const uart_regs*>(c->dev);
        // Reading stops when the port has nothing ready or after a zero byte, which is itself
        // consumed.
        while (hw_read32(port->stat) & UART_STAT_RX_READY) {
            if ((hw_read32(port->data) & 0xff) == 0) {
                break;
            }
        }
    } else if (c->kind == CON_KEYBOARD) {
        while (con_readchar(static_cast<const ps2_port*>(c->dev)) > 0) {
        }
    }
}

int _getchar() {
    return readchar(0);
}

void UART_writechar(const uart_regs* port, int ch) {
    if (port == nullptr) {
        return;
    }
    while (hw_read32(port->stat) & UART_STAT_TX_BUSY) {
    }
    // The mask undoes sign extension, so a character passed as -28 goes out as 0xe4.
    hw_write32(port->data, static_cast<uint32_t>(ch) & 0xff);
}

// Does not wait: -1 means nothing has arrived, and it cannot be confused with data, which is
// always 0 to 255.
int UART_readchar(const uart_regs* port) {
    if (port == nullptr || (hw_read32(port->stat) & UART_STAT_RX_READY) == 0) {
        return -1;
    }
    return static_cast<int>(hw_read32(port->data) & 0xff);
}

// Unlike UART_readchar, this blocks until a byte arrives; -1 is returned only for a null port.
int PS2_readchar(const ps2_port* port) {
    if (port == nullptr) {
        return -1;
    }
    while ((hw_read32(port->stat) & PS2_STAT_RX_READY) == 0) {
    }
    return static_cast<int>(hw_read32(port->data) & 0xff);
}

// Consumes exactly one scan byte per call and returns a character only when that byte completes a
// key press. For example, 0x12 sets the shift bit and gives -1, then 0x1c gives 'A'; the release
// 0xf0, 0x1c gives -1 twice.
int con_readchar(const ps2_port* port) {
    if (port == nullptr) {
        return -1;
    }
    int b = PS2_readchar(port);
    for (const modifier& m : modifiers) {
        if (b == m.code) {
            // A modifier code after the release prefix clears its bit, otherwise it sets it. The
            // prefix is used up here, or the next key press would be taken for a release.
            if (con_kbd.nextrelease) {
                con_kbd.mode &= ~m.bit;
            } else {
                con_kbd.mode |= m.bit;
            }
            con_kbd.nextrelease = false;
            return -1;
        }
    }
    if (b == SC_EXTENDED) {
        con_kbd.extended = true;
        return -1;
    }
    if (b == SC_RELEASE) {
        con_kbd.nextrelease = true;
        return -1;
    }
    const keymap_entry* key = nullptr;
    // The search relies on the closing entry with code 0, which the static_assert after the table
    // guards.
    for (const keymap_entry* k = __keymap_german; k->code != 0; ++k) {
        if (k->code == b) {
            key = k;
            break;
        }
    }
    int ch = 0;
    if (key != nullptr) {
        // two modifiers together, or control, leave the key unshifted
        ch = con_kbd.mode == KBD_SHIFT ? key->shift
             : con_kbd.mode == KBD_ALT ? key->alt
                                       : key->normal;
    }
    bool press = !con_kbd.nextrelease;
    con_kbd.nextrelease = false;
    con_kbd.extended = false;
    // A zero column means the key gives nothing with that modifier, so alt with 'a' is reported as
    // -1, just like an unknown code or a release.
    return key != nullptr && ch != 0 && press ? ch : -1;
}

void cg_writechar(const vga_regs* screen, int ch) {
    if (screen == nullptr) {
        return;
    }
    auto c8 = static_cast<uint8_t>(ch);
    // Going through int8_t sign-extends the code: 0xe9 becomes 0xffffffe9, while 0xe4 is in
    // screen_latin1 and is put back to 0xe4 below.
    auto code = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c8)));
    for (uint8_t l : screen_latin1) {
        if (c8 == l) {
            code = c8;
        }
    }
    if (c8 == '&') {
        code = SCREEN_AMPERSAND;
    }
    vga_wait(screen);
    hw_write32(screen->data, code);
}

void cg_set_csr_x(const vga_regs* screen, uint32_t x) {
    if (screen == nullptr) {
        return;
    }
    vga_wait(screen);
    hw_write32(screen->csr_x, x);
}

void cg_set_csr_y(const vga_regs* screen, uint32_t y) {
    if (screen == nullptr) {
        return;
    }
    vga_wait(screen);
    hw_write32(screen->csr_y, y);
}

void cg_clr_line(const vga_regs* screen) {
    if (screen == nullptr) {
        return;
    }
    vga_command(screen, VGA_CTRL_CLEAR_LINE);
}

void cg_clr_screen(const vga_regs* screen) {
    if (screen == nullptr) {
        return;
    }
    // Clearing comes first; each cursor write then waits for ready, so the position is set only
    // once the screen accepts registers again.
    vga_command(screen, VGA_CTRL_CLEAR_SCREEN);
    cg_set_csr_x(screen, 0);
    cg_set_csr_y(screen, 0);
}

void Screen_clr() {
    cg_clr_screen(&vga_if);
}
void Screen_line_clr() {
    cg_clr_line(&vga_if);
}
void Screen_csr_set_x(uint32_t x) {
    cg_set_csr_x(&vga_if, x);
}
void Screen_csr_set_y(uint32_t y) {
    cg_set_csr_y(&vga_if, y);
}
// One information word holds three fields: width in bits 0 to 11, height in bits 12 to 23 and rate
// in bits 24 to 31. A value of 0x3C1E0280 would read as 640, 480 and 60.
uint32_t Screen_get_resx() {
    return hw_read32(VGA_SCREEN_INFO) & 0xfff;
}
uint32_t Screen_get_resy() {
    return (hw_read32(VGA_SCREEN_INFO) >> 12) & 0xfff;
}
uint32_t Screen_get_fps() {
    return hw_read32(VGA_SCREEN_INFO) >> 24;
}

// Counts characters of the text, not bytes sent: "a\n" returns 2 although the serial port receives
// three. Null prints nothing and returns 0.
int sputs(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int n = 0;
    for (; text[n] != '\0'; ++n) {
        _putchar(0, text[n]);
    }
    return n;
}

void print_byte(uint32_t b) {
    _putchar(0, hex_digits[(b >> 4) & 0xf]);
    _putchar(0, hex_digits[b & 0xf]);
}

void print_word(uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        // No mask is needed, because print_byte looks only at the low eight bits. 0x1234ABCD is
        // printed as 12, 34, AB, CD.
        print_byte(w >> shift);
    }
}

// A nonzero relative numbers the lines from 0, otherwise from the address of data. With per_line
// 16 and length 20, the lines start at offsets 0 and 16, and the second shows four bytes. A length
// of zero or less prints nothing.
void memdump(const void* data, int relative, int per_line, int length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t addr = relative ? 0 : hw_address_unmapped(data);
    int left = length;
    while (left > 0) {
        print_word(addr);
        sputs(": ");
        for (int i = 0; i < per_line; ++i) {
            if (i >= left) {
                sputs("   ");
                break;
            }
            print_byte(bytes[i]);
            sputs(" ");
        }
        sputs("   ");
        for (int i = 0; i < per_line && i < left; ++i) {
            uint8_t c = bytes[i];
            _putchar(0, c >= 32 && c <= 127 ? c : '.');
        }
        sputs("\n");
        if (per_line <= 0) {
            // nothing advances: one line is all there is to write
            break;
        }
        addr += static_cast<uint32_t>(per_line);
        bytes += per_line;
        left -= per_line;
    }
}

void PrintBuffer8(const void* data, int per_line, int length) {
    memdump(data, 1, per_line, length);
}

int con_printf(const char* format, ...) {
    char text[CON_PRINTF_MAX + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text would have had, so n serves only to detect an
    // error; the count returned comes from sputs, which sees the text after any cut.
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return n < 0 ? 0 : sputs(text);
}

} // namespace board
